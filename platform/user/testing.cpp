// The test interface of the window layer.

#include "internal.h"

#include <algorithm>
#include <cctype>

namespace platform::testing
{

using namespace platform::user;

namespace
{

// Runs the delivery at once if its frame has already been presented, otherwise keeps it in
// s.scheduled. With presentCount at 3, frames 0 to 3 run inside this call and frame 5 waits.
// Presented calls DeliverScheduledInput just after it raises the count.
void Schedule(std::uint64_t frame, std::function<void()> deliver)
{
    State& s = GetState();
    if (frame <= s.presentCount)
    {
        deliver();
        return;
    }
    s.scheduled.push_back({frame, std::move(deliver)});
}

} // namespace

bool ResetUserLayer(WindowBackend backend)
{
    State& s = StateAsIs();
    if (s.backend)
        ClearState(); // the windows go with the backend that made them
    bool ok = true;
    const bool haveBackend = s.backend != nullptr;
    // Without a backend, current is Automatic, which equals neither Headless nor Sdl, so both of
    // those cases go on to create one.
    const WindowBackend current = haveBackend ? s.backend->Kind() : WindowBackend::Automatic;
    switch (backend)
    {
    case WindowBackend::Headless:
        if (current != WindowBackend::Headless)
            s.backend = CreateHeadlessBackend();
        // CreateWindowExA refuses every window while this is set, so choosing a backend explicitly
        // clears it.
        s.displayUnusable = false;
        break;
    case WindowBackend::Sdl:
        s.displayUnusable = false;
        if (current != WindowBackend::Sdl)
        {
            auto sdl = CreateSdlBackend();
            // The result is taken before the pointer is moved from. If SDL can't start, the layer
            // still gets a headless backend and the caller learns of it from the false return.
            ok = sdl != nullptr;
            s.backend = sdl ? std::move(sdl) : CreateHeadlessBackend();
        }
        break;
    case WindowBackend::Automatic:
        s.backend.reset();
        break;
    }
    GetState(); // chooses the automatic backend where none is set
    ClearState();
    ApplyInitialToggles(s);
    return ok;
}

WindowBackend ActiveWindowBackend()
{
    return GetBackend().Kind();
}

void InjectKeyDown(int virtualKey, std::uint64_t frame)
{
    Schedule(frame, [virtualKey] { KeyInput(nullptr, virtualKey, true, false); });
}

void InjectKeyUp(int virtualKey, std::uint64_t frame)
{
    Schedule(frame, [virtualKey] { KeyInput(nullptr, virtualKey, false, false); });
}

// Both halves form one scheduled entry, so press and release come at the same frame and in this
// order.
void InjectKeyPress(int virtualKey, std::uint64_t frame)
{
    Schedule(frame,
             [virtualKey]
             {
                 KeyInput(nullptr, virtualKey, true, false);
                 KeyInput(nullptr, virtualKey, false, false);
             });
}

void InjectCharacter(unsigned codePoint, std::uint64_t frame)
{
    Schedule(frame, [codePoint] { CharInput(nullptr, codePoint); });
}

namespace
{

// The window given, or (for null) the window created last when the input is delivered.
HWND Target(HWND window)
{
    return window ? window : GetState().lastCreated;
}

} // namespace

// The handle is captured, not the Window, and is looked up on delivery, so the client origin is
// the one in force then. With the origin at (8, 31), client point (10, 20) becomes screen point
// (18, 51).
void InjectMouseMove(HWND window, int clientX, int clientY, std::uint64_t frame)
{
    Schedule(frame,
             [window, clientX, clientY]
             {
                 const Window* w = LookupWindow(Target(window));
                 // The window may have been destroyed while the input waited; the move is then
                 // dropped.
                 if (!w)
                     return;
                 MouseMoveInput(nullptr,
                                POINT{w->clientOrigin.x + clientX, w->clientOrigin.y + clientY});
             });
}

void InjectCursorScreenPos(int screenX, int screenY, std::uint64_t frame)
{
    Schedule(frame, [screenX, screenY] { MouseMoveInput(nullptr, POINT{screenX, screenY}); });
}

void InjectMouseButton(int virtualKey, bool down, std::uint64_t frame)
{
    Schedule(frame, [virtualKey, down] { MouseButtonInput(nullptr, virtualKey, down); });
}

// Target runs inside the callable, so a null window means the newest one at delivery, not at the
// time of this call.
void InjectCloseButton(HWND window, std::uint64_t frame)
{
    Schedule(frame, [window] { CloseInput(Target(window)); });
}

// Looks the class up by its lowercased name, the form RegisterClassExA uses for its keys, and
// copies it out.
bool GetRegisteredClass(const char* className, RegisteredClass* out)
{
    if (!className || !out)
        return false;
    std::string key(className);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const State& s = GetState();
    const auto it = s.classes.find(key);
    if (it == s.classes.end())
        return false;
    out->atom = it->second->atom;
    out->className = it->second->name;
    out->menuName = it->second->menuName;
    out->wc = it->second->wc;
    // The copied wc still points at strings owned by the registered class, which UnregisterClassA
    // frees. Pointing it at the strings in *out lets the result outlive the class.
    out->wc.lpszClassName = out->className.c_str();
    // An integer resource id leaves menuName empty, and lpszMenuName then keeps the id copied with
    // wc.
    if (!out->menuName.empty())
        out->wc.lpszMenuName = out->menuName.c_str();
    return true;
}

unsigned RegisteredClassCount()
{
    return static_cast<unsigned>(GetState().classes.size());
}

bool GetWindowInfo(HWND window, WindowInfo* out)
{
    const Window* w = LookupWindow(window);
    if (!w || !out)
        return false;
    out->className = w->className;
    out->title = w->title;
    out->style = w->style;
    out->exStyle = w->exStyle;
    out->instance = w->instance;
    // These are the arguments of CreateWindowExA as given, CW_USEDEFAULT included; the rectangle
    // and client size below are what came of them.
    out->requestedX = w->requestedX;
    out->requestedY = w->requestedY;
    out->requestedWidth = w->requestedWidth;
    out->requestedHeight = w->requestedHeight;
    out->windowRect = w->WindowRect();
    out->clientOrigin = w->clientOrigin;
    out->clientWidth = w->clientWidth;
    out->clientHeight = w->clientHeight;
    out->visible = w->visible;
    out->lastShowCommand = w->lastShowCommand;
    out->paintMessages = w->paintMessages;
    return true;
}

// Returns a copy, so a caller can destroy windows while walking the list. CreateWindowExA appends
// to it, which puts the oldest first.
std::vector<HWND> LiveWindows()
{
    return GetState().windowOrder;
}

// When the newest window is destroyed, ForgetWindow falls back to the newest one left, or to null.
HWND LastCreatedWindow()
{
    return GetState().lastCreated;
}

std::vector<MessageBoxRecord> RecordedMessageBoxes()
{
    return GetState().messageBoxes;
}

void ClearRecordedMessageBoxes()
{
    GetState().messageBoxes.clear();
}

void SetMessageBoxAnswer(int answer)
{
    GetState().messageBoxAnswer = answer;
}

// The pixels come from KeepFrame, which PresentToWindow calls for the headless backend.
// PresentedToWindow raises the count without keeping any.
bool GetLastPresentedFrame(HWND window, PresentedFrame* out)
{
    const Window* w = LookupWindow(window);
    if (!w || !out || !w->hasFrame)
        return false;
    *out = w->lastFrame;
    return true;
}

// One count for all windows together, and the clock that Schedule measures frames against.
std::uint64_t PresentCount()
{
    return GetState().presentCount;
}

void SetVirtualDisplay(UINT width, UINT height, const std::vector<DisplayMode>& modes)
{
    State& s = GetState();
    s.display.width = width;
    s.display.height = height;
    s.display.modes = modes;
}

// When off, Presented skips the sleep but still records in waitedForVBlank what the caller asked
// for.
void SetVBlankWait(bool on)
{
    GetState().vblankWait = on;
}

void FailRegisterClass(bool fail)
{
    GetState().failRegisterClass = fail;
}

void FailCreateWindow(bool fail)
{
    GetState().failCreateWindow = fail;
}

} // namespace platform::testing
