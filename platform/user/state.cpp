// The layer's state, the choice of backend, and the input entry points that turn key, mouse and
// window events into queued messages.

#include "internal.h"

#include "platform/warning.h"
#include "winapi/kernel32.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform::user
{

namespace
{

// Needs the exact value "1"; an unset variable or another text leaves the choice to ChooseBackend.
bool ForcedHeadless()
{
    const char* value = std::getenv("VEKO_PLATFORM_HEADLESS");
    return value && std::strcmp(value, "1") == 0;
}

} // namespace

// Tries SDL first and falls back to the headless backend, so the caller has a backend in either
// case. An empty failure text means a quiet fallback; otherwise displayUnusable is set as well.
std::unique_ptr<Backend> ChooseBackend(State& s)
{
    s.displayUnusable = false;
    if (!ForcedHeadless())
    {
        std::string failure;
        if (auto sdl = CreateSdlBackend(&failure))
            return sdl;
        if (!failure.empty())
        {
            // A display was asked for and is not there: windows fail, so that the game says
            // so instead of running where nobody sees it.
            s.displayUnusable = true;
            platform::Warn("%s; no window can be made (VEKO_PLATFORM_HEADLESS=1 runs without "
                           "one)",
                           failure.c_str());
        }
    }
    return CreateHeadlessBackend();
}

// Predicts the choice from the environment alone and opens no display. With DISPLAY set, an unset,
// empty or "x11" SDL_VIDEODRIVER gives true, while "wayland" gives false.
bool BackendWouldBeX11()
{
    if (ForcedHeadless())
        return false;
    // CreateSdlBackend asks for x11 first whenever DISPLAY names a display.
    const char* x11 = std::getenv("DISPLAY");
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    return x11 && *x11 && (!chosen || !*chosen || std::strcmp(chosen, "x11") == 0);
}

namespace
{

std::vector<DisplayMode> DefaultModes()
{
    return {{1920, 1080, 60, 1},
            {1280, 720, 60, 1},
            {1024, 768, 60, 1},
            {800, 600, 60, 1},
            {640, 480, 60, 1}};
}

} // namespace

void ApplyInitialToggles(State& s)
{
    // The backend fills these in, and they stay off where it leaves them alone. Writing the whole
    // byte also clears the down bit, so a lock key starts as released.
    bool caps = false, num = false, scroll = false;
    s.backend->InitialToggles(caps, num, scroll);
    const auto set = [&](int key, bool on) { s.keyState[key] = on ? 0x01 : 0x00; };
    set(VK_CAPITAL, caps);
    set(VK_NUMLOCK, num);
    set(VK_SCROLL, scroll);
}

State& StateAsIs()
{
    // Never destroyed: native windows and the display connection go with the process, and no
    // static destructor may run into a backend that is already gone.
    static State* state = new State;
    // Returns the state without choosing a backend, so s.backend may still be null. Code that runs
    // during the choice needs this function, as GetState would start the choice again.
    return *state;
}

namespace
{

bool Down(const BYTE* table, int key)
{
    return (table[key & 0xFF] & 0x80) != 0;
}

// Keeps the generic entry of a sided key (VK_SHIFT for VK_LSHIFT) in step with both sides.
void UpdateGeneric(BYTE* table, int sidedKey)
{
    // Keys that are not modifiers leave the table as it is. For a modifier, the sided entry must
    // already hold its new value when this is called.
    int left = 0, right = 0;
    switch (GenericKey(sidedKey))
    {
    case VK_SHIFT:
        left = VK_LSHIFT, right = VK_RSHIFT;
        break;
    case VK_CONTROL:
        left = VK_LCONTROL, right = VK_RCONTROL;
        break;
    case VK_MENU:
        left = VK_LMENU, right = VK_RMENU;
        break;
    default:
        return;
    }
    const int generic = GenericKey(sidedKey);
    const bool down = Down(table, left) || Down(table, right);
    // Replaces just the down bit and keeps the other seven.
    table[generic] = static_cast<BYTE>((table[generic] & 0x7F) | (down ? 0x80 : 0));
}

// Builds the button and modifier flags of mouse messages from the physical state. A caller that
// changes a button must do so first, so that a left press carries MK_LBUTTON and its release does
// not.
WPARAM MouseKeyFlags(const State& s)
{
    WPARAM flags = 0;
    if (Down(s.asyncState, VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (Down(s.asyncState, VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (Down(s.asyncState, VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (Down(s.asyncState, VK_XBUTTON1))
        flags |= MK_XBUTTON1;
    if (Down(s.asyncState, VK_XBUTTON2))
        flags |= MK_XBUTTON2;
    if (Down(s.asyncState, VK_SHIFT))
        flags |= MK_SHIFT;
    if (Down(s.asyncState, VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

// Packs two signed 16-bit values, x in the low word. A point left of the client area survives: x =
// -5 is stored as 0xFFFB and reads back as -5 when the word is taken as signed.
LPARAM PointParam(LONG x, LONG y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)),
                      static_cast<WORD>(static_cast<SHORT>(y)));
}

// The right and bottom edges are outside: an origin at x = 100 with a width of 640 covers 100 to
// 739.
bool InsideClient(const Window& w, POINT screen)
{
    return screen.x >= w.clientOrigin.x && screen.y >= w.clientOrigin.y &&
           screen.x < w.clientOrigin.x + w.clientWidth &&
           screen.y < w.clientOrigin.y + w.clientHeight;
}

// The topmost visible window whose client area holds the point (the newest counts as topmost).
HWND WindowAt(const State& s, POINT screen)
{
    for (auto it = s.windowOrder.rbegin(); it != s.windowOrder.rend(); ++it)
    {
        const auto found = s.windows.find(*it);
        if (found != s.windows.end() && found->second->visible &&
            InsideClient(*found->second, screen))
            return *it;
    }
    return nullptr;
}

// Stamps the message with the time and cursor position of the moment it is queued, not of its
// removal. The sidedKey argument is for TrackKeyState; callers pass 0 for messages that are
// neither key nor button.
void Enqueue(State& s, HWND target, UINT message, WPARAM wParam, LPARAM lParam, int sidedKey)
{
    QueuedMessage q;
    q.msg.hwnd = target;
    q.msg.message = message;
    q.msg.wParam = wParam;
    q.msg.lParam = lParam;
    q.msg.time = GetTickCount();
    q.msg.pt = s.cursor;
    q.sidedKey = sidedKey;
    s.input.push_back(q);
}

} // namespace

State& GetState()
{
    State& s = StateAsIs();
    // The first call does the setup. The backend must be in place before ApplyInitialToggles,
    // which asks it for the lock keys, and the null test keeps later calls from repeating the
    // work.
    if (!s.backend)
    {
        s.backend = ChooseBackend(s);
        s.display.modes = DefaultModes();
        ApplyInitialToggles(s);
    }
    return s;
}

Backend& GetBackend()
{
    return *GetState().backend;
}

// Gives null for a null handle or one no longer in the table. The pointer lasts as long as the
// window does, so look it up again after running a window procedure.
Window* LookupWindow(HWND handle)
{
    if (!handle)
        return nullptr;
    State& s = GetState();
    const auto it = s.windows.find(handle);
    return it == s.windows.end() ? nullptr : it->second.get();
}

LRESULT CallWindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = LookupWindow(handle);
    if (!w || !w->proc)
        return 0;
    // Counted before the call, since w must not be used once the procedure has run.
    if (message == WM_PAINT)
        ++w->paintMessages;
    const WNDPROC proc = w->proc; // the window may be gone when the procedure returns
    return proc(handle, message, wParam, lParam);
}

// Sends WM_SIZE straight to the procedures of windows that ResizedInput has marked. Several
// resizes between two peeks thus become one message with the latest size.
void SendPendingSizeMessages()
{
    State& s = GetState();
    bool pending = false;
    for (HWND handle : s.windowOrder)
    {
        const Window* w = LookupWindow(handle);
        pending = pending || (w && w->sizeChanged);
    }
    if (!pending)
        return; // the common case, every peek: no copy of the order
    // A window procedure may create or destroy windows: walk a copy.
    const std::vector<HWND> order = s.windowOrder;
    for (HWND handle : order)
    {
        // Looked up again for each handle, because an earlier procedure in this loop may have
        // destroyed the window.
        Window* w = LookupWindow(handle);
        if (!w || !w->sizeChanged)
            continue;
        // Cleared before the call, so a procedure that peeks for messages does not receive the
        // same WM_SIZE again. A resize made during the call sets the flag anew, and a later run
        // reports it.
        w->sizeChanged = false;
        CallWindowProcedure(handle, WM_SIZE, SIZE_RESTORED,
                            PointParam(w->clientWidth, w->clientHeight));
    }
}

// Returns the state to its starting values but keeps the chosen backend. The lock keys end up off;
// ApplyInitialToggles is not called from here.
void ClearState()
{
    State& s = GetState();
    // Native windows go first, as the backend needs the Window objects that the next statement
    // destroys.
    for (auto& [handle, window] : s.windows)
        s.backend->DestroyNativeWindow(*window);
    s.windows.clear();
    s.windowOrder.clear();
    s.classes.clear();
    s.nextAtom = 0xC000;
    s.focus = nullptr;
    s.lastCreated = nullptr;
    s.posted.clear();
    s.input.clear();
    s.quitRequested = false;
    s.quitCode = 0;
    s.holdNativeInput = false;
    std::memset(s.keyState, 0, sizeof s.keyState);
    std::memset(s.asyncState, 0, sizeof s.asyncState);
    s.cursor = {};
    s.cursorShape = nullptr;
    s.messageBoxes.clear();
    s.messageBoxAnswer = 0;
    s.scheduled.clear();
    s.presentCount = 0;
    s.display = VirtualDisplay{};
    s.display.modes = DefaultModes();
    s.vblankWait = true;
    s.failRegisterClass = false;
    s.failCreateWindow = false;
}

// Records a key change in the physical table at once and queues the message for it. GetKeyState
// follows later, when that message leaves the queue.
void KeyInput(HWND target, int sidedKey, bool down, bool repeat)
{
    if (sidedKey <= 0 || sidedKey > 0xFF)
        return;
    // A generic modifier stands for its left key, as input sent with it does on the platform;
    // the generic entry then follows both sides like any other press.
    if (sidedKey == VK_SHIFT)
        sidedKey = VK_LSHIFT;
    else if (sidedKey == VK_CONTROL)
        sidedKey = VK_LCONTROL;
    else if (sidedKey == VK_MENU)
        sidedKey = VK_LMENU;
    State& s = GetState();
    const int generic = GenericKey(sidedKey);
    // Read before the entry is overwritten, because a second press without a release between
    // counts as a repeat.
    const bool wasDown = Down(s.asyncState, sidedKey);
    s.asyncState[sidedKey] = down ? 0x80 : 0x00;
    UpdateGeneric(s.asyncState, sidedKey);

    // Taken after the update, so a press of Alt or Ctrl counts itself: pressing Ctrl alone gives
    // WM_KEYDOWN, pressing Alt alone gives WM_SYSKEYDOWN.
    const bool alt = Down(s.asyncState, VK_MENU);
    const bool control = Down(s.asyncState, VK_CONTROL);
    // Alt combinations, F10 and Alt itself are system keys, unless Ctrl is down as well.
    const bool system = !control && (alt || generic == VK_MENU || generic == VK_F10);
    const UINT message =
        down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);

    // Bit 29 means Alt is down, bit 30 that the key was down before, and bit 31 a release.
    // Releasing 'A', scan code 0x1E, gives 0xC01E0001; a first press of right Ctrl, extended with
    // code 0x1D, gives 0x011D0001.
    DWORD bits = 1; // repeat count
    bits |= (ScanCode(sidedKey) & 0xFF) << 16;
    if (IsExtendedKey(sidedKey))
        bits |= 1u << 24;
    if (alt)
        bits |= 1u << 29;
    if (!down)
        bits |= (1u << 30) | (1u << 31);
    else if (wasDown || repeat)
        bits |= 1u << 30;

    // With no target and no focus the message is still queued, with a null window. GetKeyState
    // therefore keeps up once it is removed, though DispatchMessageA delivers it to no procedure.
    Enqueue(s, target ? target : s.focus, message, static_cast<WPARAM>(generic),
            static_cast<LPARAM>(bits), sidedKey);
}

// Queues text directly as WM_CHAR in the input queue, so it keeps its place among the key
// messages. The lParam of 1 is a repeat count of one without a scan code.
void CharInput(HWND target, unsigned codePoint)
{
    State& s = GetState();
    Enqueue(s, target ? target : s.focus, WM_CHAR, codePoint, 1, 0);
}

void MouseMoveInput(HWND target, POINT screen)
{
    State& s = GetState();
    // Moved even if no window is hit, so later messages and GetCursorPos's fallback see the new
    // position.
    s.cursor = screen;
    if (!target)
        target = WindowAt(s, screen);
    const Window* w = LookupWindow(target);
    if (!w)
        return;
    const WPARAM flags = MouseKeyFlags(s);
    const LPARAM where = PointParam(screen.x - w->clientOrigin.x, screen.y - w->clientOrigin.y);
    // Moves coalesce, as on the original platform: a waiting move of the same window is updated.
    if (!s.input.empty() && s.input.back().msg.message == WM_MOUSEMOVE &&
        s.input.back().msg.hwnd == target)
    {
        QueuedMessage& last = s.input.back();
        last.msg.wParam = flags;
        last.msg.lParam = where;
        last.msg.time = GetTickCount();
        last.msg.pt = screen;
        return;
    }
    Enqueue(s, target, WM_MOUSEMOVE, flags, where, 0);
}

void MouseButtonInput(HWND target, int virtualKey, bool down)
{
    UINT message = 0;
    WORD xButton = 0;
    switch (virtualKey)
    {
    case VK_LBUTTON:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case VK_RBUTTON:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case VK_MBUTTON:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    case VK_XBUTTON1:
    case VK_XBUTTON2:
        message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        xButton = virtualKey == VK_XBUTTON1 ? XBUTTON1 : XBUTTON2;
        break;
    default:
        return;
    }
    State& s = GetState();
    // The button state changes even if the lookup below finds no window. Doing this before
    // MouseKeyFlags makes the flags describe the state after the event.
    s.asyncState[virtualKey] = down ? 0x80 : 0x00;
    if (!target)
        target = WindowAt(s, s.cursor);
    const Window* w = LookupWindow(target);
    if (!w)
        return;
    // The high word names the X button and is 0 for the others. Pressing the second X button with
    // no other key or button down gives 0x00020040.
    const WPARAM wParam = MouseKeyFlags(s) | (static_cast<WPARAM>(xButton) << 16);
    // The wParam holds flags here, so the button's own code is passed along for TrackKeyState.
    Enqueue(s, target, message, wParam,
            PointParam(s.cursor.x - w->clientOrigin.x, s.cursor.y - w->clientOrigin.y), virtualKey);
}

// Without a target, the wheel goes to the focused window and not to the one under the cursor. The
// position is in screen coordinates, unlike in the other mouse messages.
void MouseWheelInput(HWND target, int delta, bool horizontal)
{
    State& s = GetState();
    if (!target)
        target = s.focus;
    if (!LookupWindow(target))
        return;
    // The delta goes into the high word as a signed 16-bit value: -120 is stored as 0xFF88.
    const WPARAM wParam = MouseKeyFlags(s) |
                          (static_cast<WPARAM>(static_cast<WORD>(static_cast<SHORT>(delta))) << 16);
    Enqueue(s, target, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, wParam,
            PointParam(s.cursor.x, s.cursor.y), 0);
}

// Merely asks: the window stays until its procedure acts on WM_CLOSE.
void CloseInput(HWND target)
{
    State& s = GetState();
    if (LookupWindow(target))
        Enqueue(s, target, WM_CLOSE, 0, 0, 0);
}

void ResizedInput(HWND target, LONG clientWidth, LONG clientHeight)
{
    Window* w = LookupWindow(target);
    // An unchanged size is dropped, so a repeated report causes neither WM_SIZE nor a repaint.
    if (!w || (w->clientWidth == clientWidth && w->clientHeight == clientHeight))
        return;
    w->clientWidth = clientWidth;
    w->clientHeight = clientHeight;
    w->sizeChanged = true;
    w->needsPaint = true;
    w->needsErase = true;
}

// Keeps the origin used for client coordinates and hit tests up to date; no message is queued.
void MovedInput(HWND target, POINT clientOrigin)
{
    if (Window* w = LookupWindow(target))
        w->clientOrigin = clientOrigin;
}

void ExposedInput(HWND target)
{
    if (Window* w = LookupWindow(target))
    {
        w->needsPaint = true;
        w->needsErase = true;
    }
}

void FocusInput(HWND target, bool gained)
{
    State& s = GetState();
    // A loss counts only for the window that holds the focus. If the new window's gain is reported
    // before the old one's loss, the late loss does not clear the new focus.
    if (gained)
        s.focus = target;
    else if (s.focus == target)
        s.focus = nullptr;
}

void DeliverScheduledInput()
{
    State& s = GetState();
    std::vector<ScheduledInput> due;
    // Entries for later frames move to the front, and due ones to the back in their scheduled
    // order. At presentCount 5, frames 3, 7, 5 leave 7 waiting and deliver 3, then 5.
    auto keep =
        std::stable_partition(s.scheduled.begin(), s.scheduled.end(),
                              [&](const ScheduledInput& in) { return in.frame > s.presentCount; });
    due.assign(std::make_move_iterator(keep), std::make_move_iterator(s.scheduled.end()));
    s.scheduled.erase(keep, s.scheduled.end());
    // The due entries have already left s.scheduled, so a callback may schedule more input without
    // disturbing this loop. What it adds waits for the next call.
    for (auto& in : due)
        in.deliver();
}

} // namespace platform::user
