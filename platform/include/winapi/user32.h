// The Win32 window, message and input subset of this platform layer (platform_user):
// window classes and windows, the thread's message queue and window procedures, painting,
// message boxes, cursors, and the keyboard and mouse state.
//
// Everything here is meant for one thread, the one that creates the windows and pumps their
// messages; nothing is locked. Character messages carry the character's Unicode code point
// in wParam (ASCII characters keep their usual codes).
//
// The windows are real ones through SDL2 where a display exists (DISPLAY or WAYLAND_DISPLAY
// set, and SDL's video starts), and headless otherwise: no display, input only from the test
// interface (platform/user_testing.h), message boxes written to standard error and answered at
// once. The environment setting VEKO_PLATFORM_HEADLESS=1 forces the headless backend.
#pragma once

#include "wintypes.h"

// ---------------------------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------------------------

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct POINT
{
    LONG x;
    LONG y;
};
using LPPOINT = POINT*;

struct SIZE
{
    LONG cx;
    LONG cy;
};

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct WNDCLASSEXA
{
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};
static_assert(sizeof(WNDCLASSEXA) == 80, "WNDCLASSEXA has the platform's layout");

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;
static_assert(sizeof(MSG) == 48, "MSG has the platform's layout");

struct PAINTSTRUCT
{
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;
static_assert(sizeof(PAINTSTRUCT) == 72, "PAINTSTRUCT has the platform's layout");

// lParam of WM_NCCREATE and WM_CREATE.
struct CREATESTRUCTA
{
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
static_assert(sizeof(CREATESTRUCTA) == 80, "CREATESTRUCTA has the platform's layout");

// ---------------------------------------------------------------------------------------------
// Word and parameter helpers
// ---------------------------------------------------------------------------------------------

constexpr WORD LOWORD(ULONG_PTR value)
{
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(ULONG_PTR value)
{
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(ULONG_PTR value)
{
    return static_cast<BYTE>(value & 0xFF);
}
constexpr BYTE HIBYTE(ULONG_PTR value)
{
    return static_cast<BYTE>((value >> 8) & 0xFF);
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high)
{
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high)
{
    return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr LRESULT MAKELRESULT(WORD low, WORD high)
{
    return static_cast<LRESULT>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
// Signed client coordinates of mouse messages.
constexpr int GET_X_LPARAM(LPARAM lp)
{
    return static_cast<SHORT>(LOWORD(static_cast<ULONG_PTR>(lp)));
}
constexpr int GET_Y_LPARAM(LPARAM lp)
{
    return static_cast<SHORT>(HIWORD(static_cast<ULONG_PTR>(lp)));
}
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM wp)
{
    return static_cast<SHORT>(HIWORD(wp));
}

// An integer resource id (cursor ids, class atoms) in a string parameter.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTATOM(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

// ---------------------------------------------------------------------------------------------
// Window messages
// ---------------------------------------------------------------------------------------------

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_XBUTTONDOWN = 0x020B;
constexpr UINT WM_XBUTTONUP = 0x020C;
constexpr UINT WM_XBUTTONDBLCLK = 0x020D;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
constexpr UINT WM_MOUSELAST = 0x020E;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND wParam.
constexpr WPARAM SC_CLOSE = 0xF060;

// Key state flags in the wParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr WPARAM MK_XBUTTON1 = 0x0020;
constexpr WPARAM MK_XBUTTON2 = 0x0040;
constexpr WORD XBUTTON1 = 0x0001;
constexpr WORD XBUTTON2 = 0x0002;
constexpr int WHEEL_DELTA = 120;

// ---------------------------------------------------------------------------------------------
// Window styles, class styles, show commands
// ---------------------------------------------------------------------------------------------

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000; // WS_BORDER | WS_DLGFRAME
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_TILED = WS_OVERLAPPED;
constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
static_assert(WS_OVERLAPPEDWINDOW == 0x00CF0000);

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_OVERLAPPEDWINDOW = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_NOCLOSE = 0x0200;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// System colours; a class background brush is given as COLOR_xxx + 1.
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;

// ---------------------------------------------------------------------------------------------
// Messages queue, message boxes, cursors, system metrics
// ---------------------------------------------------------------------------------------------

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;

// ---------------------------------------------------------------------------------------------
// Virtual-key codes. Letters and digits are their upper-case ASCII codes: 'A' to 'Z' (0x41 to
// 0x5A) and '0' to '9' (0x30 to 0x39).
// ---------------------------------------------------------------------------------------------

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_XBUTTON1 = 0x05;
constexpr int VK_XBUTTON2 = 0x06;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SELECT = 0x29;
constexpr int VK_PRINT = 0x2A;
constexpr int VK_EXECUTE = 0x2B;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_SLEEP = 0x5F;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD1 = 0x61;
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD3 = 0x63;
constexpr int VK_NUMPAD4 = 0x64;
constexpr int VK_NUMPAD5 = 0x65;
constexpr int VK_NUMPAD6 = 0x66;
constexpr int VK_NUMPAD7 = 0x67;
constexpr int VK_NUMPAD8 = 0x68;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_F13 = 0x7C;
constexpr int VK_F14 = 0x7D;
constexpr int VK_F15 = 0x7E;
constexpr int VK_F16 = 0x7F;
constexpr int VK_F17 = 0x80;
constexpr int VK_F18 = 0x81;
constexpr int VK_F19 = 0x82;
constexpr int VK_F20 = 0x83;
constexpr int VK_F21 = 0x84;
constexpr int VK_F22 = 0x85;
constexpr int VK_F23 = 0x86;
constexpr int VK_F24 = 0x87;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA;      // ';:' on a US keyboard
constexpr int VK_OEM_PLUS = 0xBB;   // '=+'
constexpr int VK_OEM_COMMA = 0xBC;  // ',<'
constexpr int VK_OEM_MINUS = 0xBD;  // '-_'
constexpr int VK_OEM_PERIOD = 0xBE; // '.>'
constexpr int VK_OEM_2 = 0xBF;      // '/?'
constexpr int VK_OEM_3 = 0xC0;      // '`~'
constexpr int VK_OEM_4 = 0xDB;      // '[{'
constexpr int VK_OEM_5 = 0xDC;      // '\|'
constexpr int VK_OEM_6 = 0xDD;      // ']}'
constexpr int VK_OEM_7 = 0xDE;      // ''"'
constexpr int VK_OEM_102 = 0xE2;    // the extra key of 102-key keyboards

// ---------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------

extern "C"
{

    // Window classes. RegisterClassExA returns the class atom, 0 on failure (cbSize not 80, no
    // window procedure, no name, or a class of that name already registered).
    WINAPI_EXPORT ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc);
    WINAPI_EXPORT BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);

    // Windows. CreateWindowExA takes the outer (frame) size; the client area is what is left
    // inside the frame that AdjustWindowRect adds, clipped to the display. It sends WM_NCCREATE and
    // WM_CREATE; a window created with WS_VISIBLE is shown at once.
    WINAPI_EXPORT HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName,
                                              DWORD style, int x, int y, int width, int height,
                                              HWND parent, HMENU menu, HINSTANCE instance,
                                              LPVOID param);
    // Sends WM_DESTROY, then WM_NCDESTROY; the handle is invalid afterwards and the window's queued
    // messages are dropped.
    WINAPI_EXPORT BOOL WINAPI DestroyWindow(HWND window);
    WINAPI_EXPORT BOOL WINAPI IsWindow(HWND window);
    WINAPI_EXPORT BOOL WINAPI IsWindowVisible(HWND window);
    // Grows a client rectangle to the window rectangle of the given style (the frame and caption).
    // FALSE, with the rectangle left as it was, when an edge would leave the range of a LONG.
    WINAPI_EXPORT BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
    WINAPI_EXPORT BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu,
                                                 DWORD exStyle);
    // Returns non-zero when the window was visible before the call.
    WINAPI_EXPORT BOOL WINAPI ShowWindow(HWND window, int command);
    // Sends WM_PAINT to the window procedure at once when the window needs painting.
    WINAPI_EXPORT BOOL WINAPI UpdateWindow(HWND window);
    WINAPI_EXPORT BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
    // The window (frame) rectangle in screen coordinates.
    WINAPI_EXPORT BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
    WINAPI_EXPORT BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
    WINAPI_EXPORT int WINAPI GetWindowTextA(HWND window, LPSTR text, int capacity);
    WINAPI_EXPORT BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
    WINAPI_EXPORT BOOL WINAPI ValidateRect(HWND window, const RECT* rect);

    // Painting: BeginPaint validates the window and fills the PAINTSTRUCT (the whole client area).
    WINAPI_EXPORT HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
    WINAPI_EXPORT BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);

    // The message queue of the thread. PeekMessageA returns, in this order: posted messages (those
    // of PostMessageA and the characters of TranslateMessage), input (keys, characters, mouse, the
    // close button as WM_CLOSE), WM_PAINT for a window that needs painting, and last, once
    // PostQuitMessage was called and nothing else waits, WM_QUIT (whatever the filter). With
    // PM_REMOVE the message leaves the queue, and a removed key or mouse-button message updates the
    // key state that GetKeyState reports. A call that returns FALSE leaves *msg as it was.
    WINAPI_EXPORT BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax,
                                           UINT removeFlags);
    WINAPI_EXPORT BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Calls the window procedure at once.
    WINAPI_EXPORT LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam);
    // For WM_KEYDOWN (WM_SYSKEYDOWN) of a key that types a character, posts WM_CHAR (WM_SYSCHAR)
    // with it: control characters too (Escape 27, Return 13, Backspace 8, Tab 9, Ctrl+letter).
    // Returns non-zero when it posted a character.
    WINAPI_EXPORT BOOL WINAPI TranslateMessage(const MSG* msg);
    // Calls the window procedure of the message's window; 0 for messages without a window.
    WINAPI_EXPORT LRESULT WINAPI DispatchMessageA(const MSG* msg);
    // The default handling: WM_CLOSE destroys the window, WM_PAINT validates it, WM_NCCREATE
    // returns TRUE, WM_ERASEBKGND returns 1 when the class has a background brush, Alt+F4 and
    // SC_CLOSE send WM_CLOSE; everything else returns 0.
    WINAPI_EXPORT LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam);
    // Makes the queue return WM_QUIT with wParam exitCode.
    WINAPI_EXPORT void WINAPI PostQuitMessage(int exitCode);

    // Modal message box: returns the button chosen (IDOK, ...), 0 on failure.
    WINAPI_EXPORT int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

    // Cursors: the standard cursors (IDC_ARROW, ...) with a null instance; null otherwise.
    WINAPI_EXPORT HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
    WINAPI_EXPORT HCURSOR WINAPI SetCursor(HCURSOR cursor);

    // Keyboard and mouse state. GetKeyState: bit 15 (the result is negative) when the key was down
    // as of the last key or mouse-button message removed from the queue, bit 0 its toggle state
    // (flips at every press; Caps Lock on). GetAsyncKeyState: bit 15 when the key or button is
    // down at the moment of the call. A value outside 0 to 255 names no key: both return 0.
    WINAPI_EXPORT SHORT WINAPI GetKeyState(int virtualKey);
    WINAPI_EXPORT SHORT WINAPI GetAsyncKeyState(int virtualKey);
    // All 256 entries of the GetKeyState table at once, one byte each: 0x80 down, 0x01 toggled.
    WINAPI_EXPORT BOOL WINAPI GetKeyboardState(BYTE* keyState);
    // The cursor in screen coordinates.
    WINAPI_EXPORT BOOL WINAPI GetCursorPos(LPPOINT point);
    WINAPI_EXPORT BOOL WINAPI SetCursorPos(int x, int y);
    WINAPI_EXPORT BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
    WINAPI_EXPORT BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);

    WINAPI_EXPORT int WINAPI GetSystemMetrics(int index);

} // extern "C"
