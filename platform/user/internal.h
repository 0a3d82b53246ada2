// The state of the window layer and the interface its two backends (SDL2, headless) implement.
// The Win32 semantics (classes, windows, the queue, key tables) live in the layer; a backend
// only shows native windows, turns native events into the layer's input calls, presents frames
// and answers display and cursor questions.
#pragma once

#include "platform/surface.h"
#include "platform/user_testing.h"
#include "winapi/user32.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::user
{

struct WindowClass
{
    ATOM atom = 0;
    WNDCLASSEXA wc{};
    std::string name;
    std::string menuName;
};

struct Window
{
    HWND handle = nullptr;
    HDC dc = nullptr;
    const WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    std::string className;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;
    HMENU menu = nullptr;
    int requestedX = 0, requestedY = 0, requestedWidth = 0, requestedHeight = 0;

    // Geometry in screen coordinates: the client area and the frame insets around it.
    POINT clientOrigin{};
    LONG clientWidth = 0;
    LONG clientHeight = 0;
    RECT insets{}; // left, top, right, bottom thickness of the frame

    bool visible = false;
    bool shownOnce = false;
    int lastShowCommand = -1;
    bool needsPaint = false;
    bool needsErase = false;
    bool sizeChanged = false; // WM_SIZE waits for the next pump
    bool destroying = false;
    unsigned paintMessages = 0;

    bool hasFrame = false;
    testing::PresentedFrame lastFrame;
    // The vertical blank at which the frame presented last with sync goes (or went) up.
    std::chrono::steady_clock::time_point shownAt{};

    void* native = nullptr; // the backend's window

    RECT WindowRect() const
    {
        return {clientOrigin.x - insets.left, clientOrigin.y - insets.top,
                clientOrigin.x + clientWidth + insets.right,
                clientOrigin.y + clientHeight + insets.bottom};
    }
};

class Backend
{
public:
    virtual ~Backend() = default;

    virtual testing::WindowBackend Kind() const = 0;
    // True when printable keys deliver their characters as text input of their own (which the
    // backend hands to CharInput), so that TranslateMessage adds only control characters.
    virtual bool KeysCarryText() const = 0;

    // Creates the native window for `w` (hidden). May correct the client size and origin to
    // what the system gave.
    virtual bool CreateNativeWindow(Window& w) = 0;
    virtual void DestroyNativeWindow(Window& w) = 0;
    virtual void ShowNativeWindow(Window& w, int command) = 0;
    virtual void SetNativeTitle(Window& w) = 0;
    virtual void SetCursorShape(int cursorId) = 0; // IDC_ id, 0 hides the cursor

    // Moves pending native events into the layer.
    virtual void Pump() = 0;

    // Shows a validated frame (pitch >= width * 4) in the window.
    virtual bool Present(Window& w, const void* pixels, UINT width, UINT height, UINT pitch,
                         bool bgra) = 0;
    // The window's X11 window id, for presenting with GL; 0 when it is not an X11 window.
    virtual unsigned long X11Window(Window&) { return 0; }
    // Whether the windows are X11 windows.
    virtual bool OnX11() const { return false; }
    // The window's Wayland surface (a wl_surface), null when it is not a Wayland window; the
    // display connection (wl_display) of the layer's Wayland windows, null without one.
    virtual void* WaylandSurface(Window&) { return nullptr; }
    virtual void* WaylandDisplay() { return nullptr; }
    // The time between two vertical blanks of the window's display.
    virtual std::chrono::nanoseconds RefreshPeriod(Window& w) = 0;

    virtual std::vector<DisplayMode> DisplayModes() = 0;
    virtual DisplayMode CurrentMode(const Window* w) = 0;
    // The area windows may take, in screen coordinates.
    virtual RECT DisplayBounds() = 0;

    // The physical cursor and buttons where the backend can read them; false leaves it to the
    // layer's own record of the input it was given.
    virtual bool PhysicalCursor(POINT& screen) = 0;
    virtual bool PhysicalButton(int virtualKey, bool& down) = 0;
    virtual void WarpCursor(int x, int y) = 0;
    // Toggle states of Caps Lock, Num Lock and Scroll Lock when the layer starts.
    virtual void InitialToggles(bool& caps, bool& num, bool& scroll) = 0;

    // Whether a person could answer a dialog; if so, ShowMessageBox shows one and returns the
    // button id (0 when it could not).
    virtual bool CanAskPerson() = 0;
    virtual int ShowMessageBox(const Window* owner, const char* text, const char* caption,
                               UINT type) = 0;
};

std::unique_ptr<Backend> CreateHeadlessBackend();
struct State;
// The backend a program gets: SDL2 where a display is configured and opens, headless where
// none is configured or VEKO_PLATFORM_HEADLESS=1 (sets or clears s.displayUnusable).
std::unique_ptr<Backend> ChooseBackend(State& s);
// Whether ChooseBackend would start SDL2's X11 driver (without starting anything).
bool BackendWouldBeX11();
// Null when SDL2 video cannot start: when no display is configured (DISPLAY and
// WAYLAND_DISPLAY unset or empty), `failure` is left empty; when one is configured but cannot
// be opened, it receives what went wrong.
std::unique_ptr<Backend> CreateSdlBackend(std::string* failure = nullptr);

struct QueuedMessage
{
    MSG msg{};
    int sidedKey = 0; // for key messages: VK_LSHIFT and the like, else wParam
};

struct ScheduledInput
{
    std::uint64_t frame = 0;
    std::function<void()> deliver;
};

struct VirtualDisplay
{
    UINT width = 1920;
    UINT height = 1080;
    std::vector<DisplayMode> modes;
};

struct State
{
    std::unique_ptr<Backend> backend;

    std::map<std::string, std::unique_ptr<WindowClass>> classes; // by lower-case name
    ATOM nextAtom = 0xC000;

    std::map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> windowOrder; // creation order
    HWND focus = nullptr;
    HWND lastCreated = nullptr;

    std::deque<QueuedMessage> posted;
    std::deque<QueuedMessage> input;
    bool quitRequested = false;
    int quitCode = 0;
    bool holdNativeInput = false; // the peek after WM_QUIT looks at the queue only

    BYTE keyState[256]{};   // as of the last removed message: 0x80 down, 0x01 toggled
    BYTE asyncState[256]{}; // the input delivered so far: 0x80 down
    POINT cursor{};
    HCURSOR cursorShape = nullptr;

    std::vector<testing::MessageBoxRecord> messageBoxes;
    int messageBoxAnswer = 0;

    std::vector<ScheduledInput> scheduled;
    std::uint64_t presentCount = 0;

    VirtualDisplay display;
    bool vblankWait = true;
    bool failRegisterClass = false;
    bool failCreateWindow = false;
    // Set when a display is configured but cannot be opened: no window can be made then
    // (rather than running unseen on the headless backend).
    bool displayUnusable = false;
};

// The layer's state; the backend is chosen on first use.
State& GetState();
Backend& GetBackend();
// The state as it is, without choosing a backend (null before first use).
State& StateAsIs();
Window* LookupWindow(HWND handle);

// Calls the window's procedure (null window: 0).
LRESULT CallWindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
// Sends the WM_SIZE messages that resizes left pending.
void SendPendingSizeMessages();
// Destroys every window and forgets all state (the backend stays).
void ClearState();
// Caps Lock, Num Lock and Scroll Lock toggled as the backend finds them.
void ApplyInitialToggles(State& s);

// Input entry points, shared by the backends and the scripted input of tests.
// A generic VK_SHIFT, VK_CONTROL or VK_MENU is taken as the left key.
void KeyInput(HWND target, int sidedKey, bool down, bool repeat);
void CharInput(HWND target, unsigned codePoint);
void MouseMoveInput(HWND target, POINT screen);
void MouseButtonInput(HWND target, int virtualKey, bool down);
void MouseWheelInput(HWND target, int delta, bool horizontal);
void CloseInput(HWND target);
void ResizedInput(HWND target, LONG clientWidth, LONG clientHeight);
void MovedInput(HWND target, POINT clientOrigin);
void ExposedInput(HWND target);
void FocusInput(HWND target, bool gained);
// Runs scripted input that has come due; after every present.
void DeliverScheduledInput();

// Keys: the generic key of a sided one (VK_LSHIFT -> VK_SHIFT), the set-1 scan code of a key,
// whether a key is an extended one, and the character a key types (0 for none).
int GenericKey(int sidedKey);
unsigned ScanCode(int virtualKey);
bool IsExtendedKey(int virtualKey);
struct KeyModifiers
{
    bool shift, control, alt, capsLock, numLock;
};
unsigned CharacterForKey(int virtualKey, KeyModifiers mods, bool printable);

// Frame insets of a style (what AdjustWindowRectEx adds on each side).
RECT FrameInsets(DWORD style, BOOL menu, DWORD exStyle);

// The default button of a message-box type.
int DefaultMessageBoxButton(UINT type);

} // namespace platform::user
