// The thread's message queue, translation and dispatch, the key state tables and the cursor.

#include "internal.h"

#include "winapi/kernel32.h"

#include <cstring>

using namespace platform::user;

namespace
{

// Applies the window and range filters of PeekMessageA to one queued message. A null window
// accepts messages for every window and for none, while the handle value -1 accepts just those
// without a window.
bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (window == reinterpret_cast<HWND>(-1))
    {
        if (msg.hwnd)
            return false;
    }
    else if (window && msg.hwnd != window)
        return false;
    // Two zeros mean no range filter. Otherwise both ends are inclusive, and a minimum above the
    // maximum matches nothing.
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

bool IsKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}

// Lists the messages that change a mouse button's state; moves and wheel turns are left out, so
// TrackKeyState ignores them.
bool IsButtonMessage(UINT message)
{
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
        return true;
    default:
        return false;
    }
}

bool IsDownMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_LBUTTONDOWN ||
           message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_XBUTTONDOWN;
}

// A press flips the toggle bit (a held key repeating does not).
void SetKey(BYTE* table, int key, bool down)
{
    // Bit 0x80 means down and bit 0x01 is the toggle. From 0x00, a press gives 0x81, a repeat
    // keeps 0x81, the release gives 0x01, the next press 0x80 and its release 0x00.
    BYTE& entry = table[key & 0xFF];
    if (down && !(entry & 0x80))
        entry ^= 0x01;
    entry = static_cast<BYTE>((entry & 0x01) | (down ? 0x80 : 0x00));
}

// The key state follows the messages as they leave the queue.
void TrackKeyState(State& s, const QueuedMessage& q)
{
    const UINT message = q.msg.message;
    if (!IsKeyMessage(message) && !IsButtonMessage(message))
        return;
    const bool down = IsDownMessage(message);
    // The wParam of a key message holds the generic modifier, and that of a button message holds
    // flags, so the key stored beside the message takes precedence. It is 0 when none was
    // recorded, and wParam is then used.
    const int key = q.sidedKey ? q.sidedKey : static_cast<int>(q.msg.wParam);
    SetKey(s.keyState, key, down);
    const int generic = GenericKey(key);
    if (generic != key)
    {
        int left = VK_LSHIFT, right = VK_RSHIFT;
        if (generic == VK_CONTROL)
            left = VK_LCONTROL, right = VK_RCONTROL;
        else if (generic == VK_MENU)
            left = VK_LMENU, right = VK_RMENU;
        // The generic entry is down while either side is. With both Shift keys held, releasing the
        // left one leaves VK_SHIFT down because the right entry still has 0x80.
        SetKey(s.keyState, generic, ((s.keyState[left] | s.keyState[right]) & 0x80) != 0);
    }
}

// Finds the oldest message that passes the filters and copies it out; those skipped stay in place
// and in order. A caller passes trackKeys for the input queue, so the key state changes when a key
// or button message is removed and not when it is merely looked at.
bool TakeFrom(std::deque<QueuedMessage>& queue, LPMSG msg, HWND window, UINT filterMin,
              UINT filterMax, bool remove, State* trackKeys)
{
    for (auto it = queue.begin(); it != queue.end(); ++it)
    {
        if (!Matches(it->msg, window, filterMin, filterMax))
            continue;
        *msg = it->msg;
        if (remove)
        {
            // Copied first, because the erase destroys the element that TrackKeyState still has to
            // read.
            const QueuedMessage taken = *it;
            queue.erase(it);
            if (trackKeys)
                TrackKeyState(*trackKeys, taken);
        }
        return true;
    }
    return false;
}

// The standard cursors (IDC_ARROW and the rest): one shared object each, whose address is the
// cursor's handle.
struct StandardCursor
{
    int id;
    HICON__ object{};
};

// Handles are addresses into this array, so its elements must stay where they are for as long as
// the program runs.
StandardCursor g_cursors[] = {{32512}, {32513}, {32514}, {32515}, {32516}, {32642}, {32643},
                              {32644}, {32645}, {32646}, {32648}, {32649}, {32650}, {32651}};

} // namespace

// Looks for a message in a fixed order: posted messages, then input, then a window that needs
// painting, then the quit request. It does not wait, and returns FALSE when none of these has
// something to give.
extern "C" BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax,
                                    UINT removeFlags)
{
    if (!msg)
        return FALSE;
    State& s = GetState();
    // WM_QUIT comes only from an otherwise empty queue; the peek right after it does not take
    // native input in, so that a loop draining the queue ends with WM_QUIT as its last message
    // even while the mouse moves. The input waits for the next peek.
    if (!s.holdNativeInput)
        s.backend->Pump();
    // Cleared whether or not the pump ran, so the hold lasts for a single peek.
    s.holdNativeInput = false;
    // Runs before the queues are searched, so window procedures learn of a new size ahead of the
    // messages returned here. This happens even when the caller is just looking and does not
    // remove.
    SendPendingSizeMessages();
    const bool remove = (removeFlags & PM_REMOVE) != 0;

    // Posted messages pass no state to TakeFrom: a WM_KEYDOWN sent through PostMessageA does not
    // alter what GetKeyState reports.
    if (TakeFrom(s.posted, msg, window, filterMin, filterMax, remove, nullptr))
        return TRUE;
    if (TakeFrom(s.input, msg, window, filterMin, filterMax, remove, &s))
        return TRUE;

    // WM_PAINT is made up on demand and sits in no queue, so Matches does not see it and the range
    // has to be tested here.
    const bool paintInRange =
        (filterMin == 0 && filterMax == 0) || (filterMin <= WM_PAINT && WM_PAINT <= filterMax);
    if (paintInRange)
    {
        for (HWND handle : s.windowOrder)
        {
            const Window* w = LookupWindow(handle);
            if (!w || !w->visible || !w->needsPaint)
                continue;
            if (window == reinterpret_cast<HWND>(-1) || (window && window != handle))
                continue;
            *msg = MSG{handle, WM_PAINT, 0, 0, GetTickCount(), s.cursor};
            return TRUE; // stays until the window is validated
        }
    }

    // The window and range filters are not applied to WM_QUIT, so a loop that peeks for one window
    // still receives it. Without PM_REMOVE the request stays set and the next peek can report it
    // again.
    if (s.quitRequested)
    {
        *msg = MSG{nullptr, WM_QUIT,        static_cast<WPARAM>(static_cast<INT_PTR>(s.quitCode)),
                   0,       GetTickCount(), s.cursor};
        if (remove)
        {
            s.quitRequested = false;
            s.holdNativeInput = true;
        }
        return TRUE;
    }
    return FALSE;
}

// A null window is accepted and gives a message that belongs to no window; a handle that is not in
// the window table is refused.
extern "C" BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = GetState();
    if (window && !LookupWindow(window))
        return FALSE;
    QueuedMessage q;
    q.msg = MSG{window, message, wParam, lParam, GetTickCount(), s.cursor};
    s.posted.push_back(q);
    return TRUE;
}

// Runs the window procedure before returning and bypasses the queues, so earlier queued messages
// remain waiting.
extern "C" LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcedure(window, message, wParam, lParam);
}

// Turns a key press into a character message at the back of the posted queue. As PeekMessageA
// searches that queue before input, the character arrives ahead of key messages still waiting in
// the input queue.
extern "C" BOOL WINAPI TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    State& s = GetState();
    // Reads the state that follows removed messages, not the physical one, so the modifiers are
    // those in force when this key was typed, even if Shift has been released since.
    const auto down = [&](int key) { return (s.keyState[key] & 0x80) != 0; };
    const KeyModifiers mods{down(VK_SHIFT), down(VK_CONTROL), down(VK_MENU),
                            (s.keyState[VK_CAPITAL] & 0x01) != 0,
                            (s.keyState[VK_NUMLOCK] & 0x01) != 0};
    // Where the backend sends typed text of its own, only control characters come from here.
    const bool printable = !s.backend->KeysCarryText() || msg->message == WM_SYSKEYDOWN;
    const unsigned character =
        CharacterForKey(static_cast<int>(msg->wParam & 0xFF), mods, printable);
    if (!character)
        return FALSE;
    QueuedMessage q;
    // The character takes over the time, position and lParam of its key press, so it carries the
    // same repeat count and scan code.
    q.msg = MSG{msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                character, msg->lParam,
                msg->time, msg->pt};
    s.posted.push_back(q);
    return TRUE;
}

// Messages without a window, WM_QUIT among them, reach no procedure and yield 0.
extern "C" LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    if (!msg || !msg->hwnd)
        return 0;
    return CallWindowProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Sets a flag in place of queuing a message, which lets PeekMessageA hold WM_QUIT back until the
// rest is drained. A second call before then replaces the exit code.
extern "C" void WINAPI PostQuitMessage(int exitCode)
{
    State& s = GetState();
    s.quitRequested = true;
    s.quitCode = exitCode;
}

// Virtual keys are 1 to 254; other values name no key and are never down (not an alias of
// their low byte).
static bool IsVirtualKey(int virtualKey)
{
    return virtualKey >= 0 && virtualKey <= 0xFF;
}

extern "C" SHORT WINAPI GetKeyState(int virtualKey)
{
    if (!IsVirtualKey(virtualKey))
        return 0;
    const BYTE entry = GetState().keyState[virtualKey];
    // The down bit moves to the sign bit, so a caller can test for a negative result: an entry of
    // 0x81 becomes 0x8001.
    return static_cast<SHORT>(((entry & 0x80) ? 0x8000 : 0) | (entry & 0x01));
}

// Copies the whole table, so the caller's buffer must be at least as large as keyState. The bytes
// keep the table's layout, with 0x80 for down and 0x01 for the toggle.
extern "C" BOOL WINAPI GetKeyboardState(BYTE* keyState)
{
    if (!keyState)
        return FALSE;
    std::memcpy(keyState, GetState().keyState, sizeof GetState().keyState);
    return TRUE;
}

extern "C" SHORT WINAPI GetAsyncKeyState(int virtualKey)
{
    if (!IsVirtualKey(virtualKey))
        return 0;
    State& s = GetState();
    const int key = virtualKey;
    bool down = false;
    // VK_CANCEL lies between the button codes but is not a mouse button. When the backend cannot
    // tell a button's state, the tracked table below answers instead.
    if (key >= VK_LBUTTON && key <= VK_XBUTTON2 && key != VK_CANCEL &&
        s.backend->PhysicalButton(key, down))
        return static_cast<SHORT>(down ? 0x8000 : 0);
    s.backend->Pump(); // the physical state includes what arrived since the last pump
    return static_cast<SHORT>((s.asyncState[key] & 0x80) ? 0x8000 : 0);
}

extern "C" BOOL WINAPI GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    State& s = GetState();
    POINT physical{};
    *point = s.backend->PhysicalCursor(physical) ? physical : s.cursor;
    return TRUE;
}

extern "C" BOOL WINAPI SetCursorPos(int x, int y)
{
    // The tracked position is updated at once through MouseMoveInput, without waiting for the
    // backend to report the warp, and the window under the new point gets a WM_MOUSEMOVE.
    State& s = GetState();
    s.backend->WarpCursor(x, y);
    MouseMoveInput(nullptr, POINT{x, y});
    return TRUE;
}

// Subtracts the client area's origin without clamping: with the origin at (100, 50), screen point
// (90, 60) becomes (-10, 10). On failure the point is left untouched.
extern "C" BOOL WINAPI ScreenToClient(HWND window, LPPOINT point)
{
    const Window* w = LookupWindow(window);
    if (!w || !point)
        return FALSE;
    point->x -= w->clientOrigin.x;
    point->y -= w->clientOrigin.y;
    return TRUE;
}

extern "C" BOOL WINAPI ClientToScreen(HWND window, LPPOINT point)
{
    const Window* w = LookupWindow(window);
    if (!w || !point)
        return FALSE;
    point->x += w->clientOrigin.x;
    point->y += w->clientOrigin.y;
    return TRUE;
}

extern "C" HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // Modules carry no cursor resources here; the standard cursors are shared objects.
    if (instance || !name || !IS_INTRESOURCE(name))
        return nullptr;
    const int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
    for (StandardCursor& c : g_cursors)
        if (c.id == id)
            return &c.object;
    return nullptr;
}

extern "C" HCURSOR WINAPI SetCursor(HCURSOR cursor)
{
    State& s = GetState();
    const HCURSOR previous = s.cursorShape;
    s.cursorShape = cursor;
    // A handle that is not from g_cursors keeps this default and shows the standard arrow.
    int id = cursor ? 32512 : 0; // a null cursor hides it
    for (StandardCursor& c : g_cursors)
        if (&c.object == cursor)
            id = c.id;
    s.backend->SetCursorShape(id);
    return previous;
}
