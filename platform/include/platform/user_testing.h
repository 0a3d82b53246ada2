// The test interface of the window layer (platform_user): choose and reset the backend, script
// input, look at the registered classes, the windows, the message boxes and the presented
// frames, shape the headless virtual display, and make window creation fail on purpose.
//
// Like the rest of the window layer, these calls belong to the thread that owns the windows.
#pragma once

#include "surface.h"
#include "../winapi/user32.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::testing
{

// ---------------------------------------------------------------------------------------------
// Backend and reset
// ---------------------------------------------------------------------------------------------

enum class WindowBackend
{
    // What a program gets: SDL2 where a display is configured (DISPLAY or WAYLAND_DISPLAY),
    // headless where none is or VEKO_PLATFORM_HEADLESS=1. A configured display that cannot be
    // opened gives one warning, and every window creation fails.
    Automatic,
    Headless,
    Sdl,
};

// Returns the layer to its first state: destroys every window, unregisters every class, empties
// the queue, the quit request, the key tables, the scripted input, the message-box records and
// the presented frames; the virtual display gets its default modes, the vertical-blank wait is
// on, no failure is armed, the cursor is at (0, 0). Then selects the backend (Headless unless
// told otherwise). Returns false when the SDL2 backend was asked for and cannot run (no
// display); the layer is headless then.
WINAPI_EXPORT bool ResetUserLayer(WindowBackend backend = WindowBackend::Headless);
// The backend in use (Headless or Sdl); selects one first if none has been chosen yet.
WINAPI_EXPORT WindowBackend ActiveWindowBackend();

// ---------------------------------------------------------------------------------------------
// Scripted input. `frame` 0 delivers the input at once: the physical state (GetAsyncKeyState,
// GetCursorPos) changes immediately and the messages wait in the queue. With frame N > 0 the
// input is delivered right after the N-th PresentToWindow of the layer (counted since the last
// reset), so that it reaches the pump of the frame after. Inputs of the same frame keep their
// order. Key and character input goes to the window that was shown or created last.
// ---------------------------------------------------------------------------------------------

WINAPI_EXPORT void InjectKeyDown(int virtualKey, std::uint64_t frame = 0);
WINAPI_EXPORT void InjectKeyUp(int virtualKey, std::uint64_t frame = 0);
// Down, then up.
WINAPI_EXPORT void InjectKeyPress(int virtualKey, std::uint64_t frame = 0);
// A character without a key (as from an input method): a WM_CHAR input message with the code.
WINAPI_EXPORT void InjectCharacter(unsigned codePoint, std::uint64_t frame = 0);
// Moves the cursor to a point of the window's client area (it may lie outside the area);
// WM_MOUSEMOVE goes to the window when the point is inside its client area. A null window
// stands for the window created last when the input is delivered (so that input can be
// scripted before the window exists).
WINAPI_EXPORT void InjectMouseMove(HWND window, int clientX, int clientY, std::uint64_t frame = 0);
// Moves the cursor to a screen point; WM_MOUSEMOVE goes to the window under it, if any.
WINAPI_EXPORT void InjectCursorScreenPos(int screenX, int screenY, std::uint64_t frame = 0);
// A mouse button (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2) at the cursor;
// the button message goes to the window under the cursor, if any.
WINAPI_EXPORT void InjectMouseButton(int virtualKey, bool down, std::uint64_t frame = 0);
// The close button of the window (null: the window created last when the input is delivered):
// WM_CLOSE in its input queue.
WINAPI_EXPORT void InjectCloseButton(HWND window, std::uint64_t frame = 0);

// ---------------------------------------------------------------------------------------------
// Classes and windows
// ---------------------------------------------------------------------------------------------

struct RegisteredClass
{
    ATOM atom = 0;
    WNDCLASSEXA wc{}; // as registered; lpszClassName and lpszMenuName point into this record
    std::string className;
    std::string menuName; // empty for a null or integer menu name
};

// The class of that name (names compare without regard to case), false when none is registered.
WINAPI_EXPORT bool GetRegisteredClass(const char* className, RegisteredClass* out);
WINAPI_EXPORT unsigned RegisteredClassCount();

struct WindowInfo
{
    std::string className;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    // What CreateWindowExA was given (CW_USEDEFAULT included).
    int requestedX = 0, requestedY = 0, requestedWidth = 0, requestedHeight = 0;
    RECT windowRect{};    // the frame, in screen coordinates
    POINT clientOrigin{}; // the client area's top-left corner, in screen coordinates
    LONG clientWidth = 0, clientHeight = 0;
    bool visible = false;
    int lastShowCommand = -1;   // the last ShowWindow command, -1 before any
    unsigned paintMessages = 0; // WM_PAINT messages the window procedure received
};

WINAPI_EXPORT bool GetWindowInfo(HWND window, WindowInfo* out);
// Live windows, oldest first.
WINAPI_EXPORT std::vector<HWND> LiveWindows();
// The window created last, null when none lives.
WINAPI_EXPORT HWND LastCreatedWindow();

// ---------------------------------------------------------------------------------------------
// Message boxes: every MessageBoxA is recorded. Where no person could answer (always headless;
// on SDL2 when no window manager runs, as under Xvfb) the box is written to standard error and
// answered at once, never blocking.
// ---------------------------------------------------------------------------------------------

struct MessageBoxRecord
{
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = 0;
    int answer = 0;
};

WINAPI_EXPORT std::vector<MessageBoxRecord> RecordedMessageBoxes();
WINAPI_EXPORT void ClearRecordedMessageBoxes();
// The answer of the boxes answered at once: 0 (the default) picks the box's default button
// (MB_DEFBUTTONn); any other value is returned as it is.
WINAPI_EXPORT void SetMessageBoxAnswer(int answer);

// ---------------------------------------------------------------------------------------------
// Presented frames
// ---------------------------------------------------------------------------------------------

struct PresentedFrame
{
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint8_t> rgba; // width * height pixels, R, G, B, A, rows top to bottom
    bool sourceWasBgra = false;
    bool waitedForVBlank = false;
    std::uint64_t index = 0; // 1 for the first present since the reset (all windows counted)
};

// The last frame presented to the window (headless; the SDL2 backend shows frames and keeps
// none); false when none was.
WINAPI_EXPORT bool GetLastPresentedFrame(HWND window, PresentedFrame* out);
// Presents since the last reset, all windows together.
WINAPI_EXPORT std::uint64_t PresentCount();

// ---------------------------------------------------------------------------------------------
// Headless virtual display and vertical blank
// ---------------------------------------------------------------------------------------------

// The virtual display: its size and its modes, best first (the refresh rate of the current mode
// is that of the first mode of the display's size, else of the first mode; a numerator of 0
// stands for a display that reports no rate). The default is 1920 x 1080 with modes
// 1920x1080, 1280x720, 1024x768, 800x600 and 640x480, each at 60/1 Hz.
WINAPI_EXPORT void SetVirtualDisplay(UINT width, UINT height,
                                     const std::vector<DisplayMode>& modes);
// With the wait on (the default), a headless present that asks for the vertical blank sleeps
// to the next tick of a 60 Hz clock; with it off it returns at once.
WINAPI_EXPORT void SetVBlankWait(bool on);

// ---------------------------------------------------------------------------------------------
// Failures on purpose (until turned off or reset)
// ---------------------------------------------------------------------------------------------

WINAPI_EXPORT void FailRegisterClass(bool fail);
WINAPI_EXPORT void FailCreateWindow(bool fail);

// ---------------------------------------------------------------------------------------------
// The key mapping of the SDL2 backend: the virtual key of an SDL key code (SDL_Keycode) and
// scan code (SDL_Scancode), with the sides of Shift, Ctrl and Alt kept (VK_LSHIFT, ...); 0 for
// keys without one. The layout decides letters, digits and punctuation through the key code;
// the scan code serves where the key code gives nothing.
// ---------------------------------------------------------------------------------------------

WINAPI_EXPORT int VirtualKeyFromSdl(std::int32_t sdlKeycode, int sdlScancode);

} // namespace platform::testing
