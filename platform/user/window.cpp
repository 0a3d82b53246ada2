// Window classes, windows and their geometry, painting and the default window procedure.

#include "internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform::user
{

namespace
{

// Frame metrics of the original platform at 96 dots per inch.
constexpr LONG kSizingFrame = 8; // sizing border with its padding
constexpr LONG kFixedFrame = 3;
constexpr LONG kThinBorder = 1;
constexpr LONG kCaption = 23;
constexpr LONG kMenuBar = 20;
constexpr LONG kClientEdge = 2;

std::uintptr_t g_nextHandle = 0x00010010; // never reused, so that stale handles stay invalid

// Gives class names one spelling, so that lookups ignore case. The cast to unsigned char matters
// because tolower is undefined for negative values other than EOF.
std::string Lower(const char* text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Accepts a class name or an atom passed in the pointer's value. Null has to be turned away first,
// since it would also pass IS_INTRESOURCE.
WindowClass* FindClass(LPCSTR name)
{
    State& s = GetState();
    if (!name)
        return nullptr;
    if (IS_INTRESOURCE(name))
    {
        const auto atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
        // The map is keyed by name, so finding an atom takes a walk through all classes.
        for (auto& [key, cls] : s.classes)
            if (cls->atom == atom)
                return cls.get();
        return nullptr;
    }
    const auto it = s.classes.find(Lower(name));
    return it == s.classes.end() ? nullptr : it->second.get();
}

// Removes what is still queued for a window that is going away, so that nothing is later
// dispatched to a dead handle. Messages for other windows keep their order.
void DropQueuedMessages(State& s, HWND handle)
{
    const auto forWindow = [handle](const QueuedMessage& q) { return q.msg.hwnd == handle; };
    s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(), forWindow), s.posted.end());
    s.input.erase(std::remove_if(s.input.begin(), s.input.end(), forWindow), s.input.end());
}

// Removes every trace of the window from the state. The native window goes first, while its Window
// still exists; the map entry goes last, because erasing it frees that object.
void ForgetWindow(HWND handle)
{
    State& s = GetState();
    const auto it = s.windows.find(handle);
    if (it == s.windows.end())
        return;
    s.backend->DestroyNativeWindow(*it->second);
    DropQueuedMessages(s, handle);
    s.windowOrder.erase(std::remove(s.windowOrder.begin(), s.windowOrder.end(), handle),
                        s.windowOrder.end());
    if (s.focus == handle)
        s.focus = nullptr;
    // Relies on the handle having left windowOrder already, or back() could return the dying
    // window. With A, B and C created in turn, destroying C makes B the last one, while destroying
    // A leaves C.
    if (s.lastCreated == handle)
        s.lastCreated = s.windowOrder.empty() ? nullptr : s.windowOrder.back();
    s.windows.erase(it);
}

// Tells ShowWindow whether to move the focus. Commands not listed here count as activating.
bool Activates(int command)
{
    return command != SW_HIDE && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
           command != SW_SHOWMINNOACTIVE && command != SW_MINIMIZE;
}

} // namespace

// Gives the width of the frame on each side. The border styles don't add up: the sizing frame wins
// over the dialog frame, and that over the thin border. WS_OVERLAPPEDWINDOW gives 8 at the sides
// and bottom and 8 + 23 = 31 at the top, or 51 with a menu.
RECT FrameInsets(DWORD style, BOOL menu, DWORD exStyle)
{
    LONG frame = 0;
    if (style & WS_THICKFRAME)
        frame = kSizingFrame;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = kFixedFrame;
    else if (style & WS_BORDER)
        frame = kThinBorder;
    if (exStyle & WS_EX_CLIENTEDGE)
        frame += kClientEdge;
    LONG top = frame;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a plain nonzero
    // test would give a caption to any bordered window.
    if ((style & WS_CAPTION) == WS_CAPTION)
        top += kCaption;
    if (menu)
        top += kMenuBar;
    return {frame, top, frame, frame};
}

} // namespace platform::user

using namespace platform::user;

extern "C" ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
    State& s = GetState();
    if (s.failRegisterClass || !wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpfnWndProc ||
        !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName ||
        wc->cbClsExtra < 0 || wc->cbWndExtra < 0)
        return 0;
    const std::string key = Lower(wc->lpszClassName);
    // Names that differ only in case clash here. Stopping at 0xFFFF keeps the atom counter from
    // wrapping round to 0, which callers read as failure.
    if (s.classes.count(key) || s.nextAtom == 0xFFFF)
        return 0;
    auto cls = std::make_unique<WindowClass>();
    cls->atom = s.nextAtom++;
    cls->wc = *wc;
    cls->name = wc->lpszClassName;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName))
        cls->menuName = wc->lpszMenuName;
    // The caller may free its strings after the call, so wc must point at the copies. Those live
    // in the heap object, which stays in place when the unique_ptr moves into the map.
    cls->wc.lpszClassName = cls->name.c_str();
    if (!cls->menuName.empty())
        cls->wc.lpszMenuName = cls->menuName.c_str();
    // Read before the move below, which leaves cls empty.
    const ATOM atom = cls->atom;
    s.classes.emplace(key, std::move(cls));
    return atom;
}

extern "C" BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE)
{
    State& s = GetState();
    WindowClass* cls = FindClass(className);
    if (!cls)
        return FALSE;
    // Each Window holds a plain pointer to its class, which would dangle if the class went first.
    for (auto& [handle, w] : s.windows)
        if (w->cls == cls)
            return FALSE; // windows of the class still live
    // Searches by object, not by key, because className may have been an atom.
    for (auto it = s.classes.begin(); it != s.classes.end(); ++it)
        if (it->second.get() == cls)
        {
            s.classes.erase(it);
            break;
        }
    return TRUE;
}

// Grows a client rectangle to the outer one that CreateWindowExA expects. For WS_OVERLAPPEDWINDOW
// without a menu, {0, 0, 800, 600} becomes {-8, -31, 808, 608}, 816 by 639, from which
// CreateWindowExA gets 800 by 600 back if the display is large enough.
extern "C" BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    const RECT in = FrameInsets(style, menu, exStyle);
    RECT out{};
    // The sums go to a separate rectangle, so the caller's is untouched if any of them overflows.
    if (__builtin_sub_overflow(rect->left, in.left, &out.left) ||
        __builtin_sub_overflow(rect->top, in.top, &out.top) ||
        __builtin_add_overflow(rect->right, in.right, &out.right) ||
        __builtin_add_overflow(rect->bottom, in.bottom, &out.bottom))
        return FALSE;
    *rect = out;
    return TRUE;
}

extern "C" BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu)
{
    return AdjustWindowRectEx(rect, style, menu, 0);
}

extern "C" HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName,
                                       DWORD style, int x, int y, int width, int height,
                                       HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    State& s = GetState();
    WindowClass* cls = FindClass(className);
    if (!cls || s.failCreateWindow || s.displayUnusable)
        return nullptr;
    if (parent && !LookupWindow(parent))
        return nullptr;

    auto w = std::make_unique<Window>();
    // Each window takes four numbers: the first has handle 0x10010 and device context 0x10011, the
    // next starts at 0x10014. They are spent even if creation fails further down.
    w->handle = reinterpret_cast<HWND>(g_nextHandle);
    w->dc = reinterpret_cast<HDC>(g_nextHandle + 1);
    g_nextHandle += 4;
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    w->className = cls->name;
    w->title = windowName ? windowName : "";
    // ShowWindow sets this bit along with w->visible, so the two agree while the creation messages
    // run.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->instance = instance;
    w->parent = parent;
    w->menu = menu;
    w->requestedX = x;
    w->requestedY = y;
    w->requestedWidth = width;
    w->requestedHeight = height;

    // The outer size, clipped to the display; the client area is what the frame leaves.
    const RECT bounds = s.backend->DisplayBounds();
    const LONG displayWidth = bounds.right - bounds.left;
    const LONG displayHeight = bounds.bottom - bounds.top;
    LONG outerWidth = width, outerHeight = height;
    // A default width decides both dimensions, whatever the height says. A display of 1920 by 1080
    // gives 1440 by 810.
    if (width == CW_USEDEFAULT)
    {
        outerWidth = displayWidth * 3 / 4;
        outerHeight = displayHeight * 3 / 4;
    }
    outerWidth = std::clamp<LONG>(outerWidth, 0, displayWidth);
    outerHeight = std::clamp<LONG>(outerHeight, 0, displayHeight);
    w->insets = FrameInsets(style, menu != nullptr, exStyle);
    // The frame can be wider than the window: an outer width of 10 less two borders of 8 would be
    // -6, and becomes 0.
    w->clientWidth = std::max<LONG>(0, outerWidth - w->insets.left - w->insets.right);
    w->clientHeight = std::max<LONG>(0, outerHeight - w->insets.top - w->insets.bottom);
    LONG left = x, top = y;
    // As with the size, a default x sets both coordinates and y is ignored.
    if (x == CW_USEDEFAULT)
        left = bounds.left, top = bounds.top;
    w->clientOrigin = {left + w->insets.left, top + w->insets.top};

    // Nothing is registered yet, so on failure the Window is simply freed and its procedure never
    // hears of it.
    if (!s.backend->CreateNativeWindow(*w))
        return nullptr;

    const HWND handle = w->handle;
    s.windowOrder.push_back(handle);
    s.lastCreated = handle;
    // The window must be findable before the first message, since its procedure may use the handle
    // at once. From here on only the handle is used, as w has been moved from.
    s.windows.emplace(handle, std::move(w));

    // Carries the caller's own arguments, not the clipped size or the resolved position.
    CREATESTRUCTA create{};
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    const LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    // A zero result here, or -1 from WM_CREATE below, rejects the window. The procedure may also
    // have destroyed it itself, hence the second lookup; DestroyWindow then finds nothing and
    // returns FALSE.
    if (!CallWindowProcedure(handle, WM_NCCREATE, 0, createParam) || !LookupWindow(handle))
    {
        DestroyWindow(handle);
        return nullptr;
    }
    if (CallWindowProcedure(handle, WM_CREATE, 0, createParam) == -1 || !LookupWindow(handle))
    {
        DestroyWindow(handle);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowWindow(handle, SW_SHOW);
    return handle;
}

extern "C" BOOL WINAPI DestroyWindow(HWND handle)
{
    Window* w = LookupWindow(handle);
    if (!w)
        return FALSE;
    // A procedure that calls DestroyWindow again while handling WM_DESTROY ends up here, which
    // stops endless recursion and a second round of messages.
    if (w->destroying)
        return TRUE;
    w->destroying = true;
    if (w->visible)
        GetBackend().ShowNativeWindow(*w, SW_HIDE);
    // The handle stays valid through both messages, so the procedure can still query its window.
    // Only then does ForgetWindow free it.
    CallWindowProcedure(handle, WM_DESTROY, 0, 0);
    CallWindowProcedure(handle, WM_NCDESTROY, 0, 0);
    ForgetWindow(handle);
    return TRUE;
}

extern "C" BOOL WINAPI IsWindow(HWND handle)
{
    return LookupWindow(handle) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI IsWindowVisible(HWND handle)
{
    const Window* w = LookupWindow(handle);
    return w && w->visible ? TRUE : FALSE;
}

// Returns whether the window was visible before, not whether the call succeeded.
extern "C" BOOL WINAPI ShowWindow(HWND handle, int command)
{
    Window* w = LookupWindow(handle);
    if (!w)
        return FALSE;
    const bool wasVisible = w->visible;
    w->lastShowCommand = command;
    if (command == SW_HIDE)
    {
        if (!wasVisible)
            return FALSE;
        // On hiding, the state changes before the message, so the procedure already sees the
        // window as hidden. On showing, the message comes first and the state follows.
        w->visible = false;
        w->style &= ~WS_VISIBLE;
        GetBackend().ShowNativeWindow(*w, command);
        CallWindowProcedure(handle, WM_SHOWWINDOW, FALSE, 0);
        return TRUE;
    }
    if (!wasVisible)
    {
        CallWindowProcedure(handle, WM_SHOWWINDOW, TRUE, 0);
        // The procedure may have destroyed the window, so the pointer is fetched afresh before it
        // is written through.
        if (!(w = LookupWindow(handle)))
            return FALSE;
        w->visible = true;
        w->style |= WS_VISIBLE;
        w->needsPaint = true;
        w->needsErase = true;
    }
    // Also reached when the window is already visible, so that commands such as SW_MINIMIZE still
    // get to the backend.
    GetBackend().ShowNativeWindow(*w, command);
    if (Activates(command))
        GetState().focus = handle;
    if (!w->shownOnce)
    {
        w->shownOnce = true;
        w->sizeChanged = true; // the first show reports the client size
        SendPendingSizeMessages();
    }
    return wasVisible ? TRUE : FALSE;
}

// Calls the procedure directly, without the message queue. The flag isn't cleared here but by
// BeginPaint or ValidateRect; a procedure that uses neither is asked to paint again next time.
extern "C" BOOL WINAPI UpdateWindow(HWND handle)
{
    Window* w = LookupWindow(handle);
    if (!w)
        return FALSE;
    if (w->visible && w->needsPaint)
        CallWindowProcedure(handle, WM_PAINT, 0, 0);
    return TRUE;
}

extern "C" BOOL WINAPI GetClientRect(HWND handle, LPRECT rect)
{
    const Window* w = LookupWindow(handle);
    if (!w || !rect)
        return FALSE;
    *rect = {0, 0, w->clientWidth, w->clientHeight};
    return TRUE;
}

extern "C" BOOL WINAPI GetWindowRect(HWND handle, LPRECT rect)
{
    const Window* w = LookupWindow(handle);
    if (!w || !rect)
        return FALSE;
    *rect = w->WindowRect();
    return TRUE;
}

extern "C" BOOL WINAPI SetWindowTextA(HWND handle, LPCSTR text)
{
    Window* w = LookupWindow(handle);
    if (!w)
        return FALSE;
    w->title = text ? text : "";
    GetBackend().SetNativeTitle(*w);
    return TRUE;
}

extern "C" int WINAPI GetWindowTextA(HWND handle, LPSTR text, int capacity)
{
    const Window* w = LookupWindow(handle);
    if (!w || !text || capacity <= 0)
        return 0;
    // The capacity includes the terminator: "Window" with a capacity of 4 gives "Win" and returns
    // 3. The check above keeps capacity - 1 from going negative and turning into a huge size.
    const std::size_t n = std::min(w->title.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(text, w->title.data(), n);
    text[n] = '\0';
    return static_cast<int>(n);
}

// The rectangle is ignored and the whole client area marked; a null handle marks all windows.
// Erase requests add up, so a later FALSE doesn't cancel an earlier TRUE.
extern "C" BOOL WINAPI InvalidateRect(HWND handle, const RECT*, BOOL erase)
{
    State& s = GetState();
    if (!handle)
    {
        for (auto& [h, w] : s.windows)
        {
            w->needsPaint = true;
            w->needsErase = w->needsErase || erase;
        }
        return TRUE;
    }
    Window* w = LookupWindow(handle);
    if (!w)
        return FALSE;
    w->needsPaint = true;
    w->needsErase = w->needsErase || erase;
    return TRUE;
}

extern "C" BOOL WINAPI ValidateRect(HWND handle, const RECT*)
{
    Window* w = LookupWindow(handle);
    if (!w)
        return FALSE;
    w->needsPaint = false;
    w->needsErase = false;
    return TRUE;
}

// Erases if needed, then marks the window as painted and hands out its whole client area.
extern "C" HDC WINAPI BeginPaint(HWND handle, LPPAINTSTRUCT paint)
{
    Window* w = LookupWindow(handle);
    if (!w || !paint)
        return nullptr;
    *paint = PAINTSTRUCT{};
    bool erased = true;
    if (w->needsErase)
    {
        // Cleared before the message goes out, so that a BeginPaint inside the erase handler
        // doesn't send it again.
        w->needsErase = false;
        erased =
            CallWindowProcedure(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(w->dc), 0) != 0;
        if (!(w = LookupWindow(handle)))
            return nullptr;
    }
    w->needsPaint = false;
    paint->hdc = w->dc;
    // TRUE tells the caller that the procedure left the background for it to draw.
    paint->fErase = erased ? FALSE : TRUE;
    paint->rcPaint = {0, 0, w->clientWidth, w->clientHeight};
    return w->dc;
}

// Has nothing to release, as BeginPaint has already cleared the paint flags.
extern "C" BOOL WINAPI EndPaint(HWND handle, const PAINTSTRUCT* paint)
{
    return LookupWindow(handle) && paint ? TRUE : FALSE;
}

// Closing runs in steps: Alt+F4 sends WM_SYSCOMMAND, that sends WM_CLOSE, and that destroys the
// window. The first two go through SendMessageA so that the window's own procedure can step in at
// each.
extern "C" LRESULT WINAPI DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM)
{
    switch (message)
    {
    // CreateWindowExA gives up on a zero result, so this can't fall to the default.
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    case WM_PAINT:
    {
        PAINTSTRUCT paint;
        // Calling BeginPaint is what clears needsPaint; without it the window would stay due for
        // painting.
        if (BeginPaint(handle, &paint))
            EndPaint(handle, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
    {
        const Window* w = LookupWindow(handle);
        // Nothing is drawn here. The answer only says whether the class has a background brush,
        // and BeginPaint turns a 0 into fErase.
        return w && w->cls && w->cls->wc.hbrBackground ? 1 : 0;
    }
    case WM_SYSKEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_F4) && (GetKeyState(VK_MENU) & 0x8000))
            SendMessageA(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off before
        // comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageA(handle, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

// The frame sizes repeat kCaption, kThinBorder, kFixedFrame and kSizingFrame and must change along
// with them, or programs that work out window sizes from these metrics will disagree with
// FrameInsets.
extern "C" int WINAPI GetSystemMetrics(int index)
{
    switch (index)
    {
    case SM_CXSCREEN:
        return static_cast<int>(GetBackend().CurrentMode(nullptr).width);
    case SM_CYSCREEN:
        return static_cast<int>(GetBackend().CurrentMode(nullptr).height);
    case SM_CYCAPTION:
        return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 8;
    default:
        return 0;
    }
}
