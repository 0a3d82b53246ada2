// The SDL2 backend: real windows on X11 or Wayland, the real keyboard and mouse, message boxes
// through SDL where a person can answer them. Frames go through each window's SDL surface (the
// one drawing path of a window).

#include "internal.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(VEKO_HAVE_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include <cstdlib>
#include <cstring>
#include <thread>

namespace platform::user
{

namespace
{

// Virtual keys of the keys whose SDL key code carries no character, by scan code.
int VirtualKeyFromScancode(int scancode)
{
    // SDL numbers the letter scan codes in alphabetical order and the virtual keys of letters are
    // their upper-case ASCII codes, so an offset is enough: SDL_SCANCODE_C is A + 2 and gives 'C'.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + (scancode - SDL_SCANCODE_A);
    // SDL places 0 after 9, while ASCII places it before 1. The run therefore covers 1 to 9 only,
    // and 0 has its own case in the switch.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + (scancode - SDL_SCANCODE_1);
    // F1 to F12 and F13 to F24 are two separate runs in SDL's numbering, so one range over all 24
    // would pick up unrelated keys in between.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return VK_F1 + (scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return VK_F13 + (scancode - SDL_SCANCODE_F13);
    // As on the top row, SDL's keypad 0 follows 9, but VK_NUMPAD0 comes before VK_NUMPAD1, so KP_0
    // is mapped in the switch.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return VK_NUMPAD1 + (scancode - SDL_SCANCODE_KP_1);
    switch (scancode)
    {
    case SDL_SCANCODE_0:
        return '0';
    // The main, keypad and second Return keys become one virtual key, so the code that receives it
    // can no longer tell them apart.
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_RETURN2:
        return VK_RETURN;
    case SDL_SCANCODE_ESCAPE:
        return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE:
        return VK_BACK;
    case SDL_SCANCODE_TAB:
        return VK_TAB;
    case SDL_SCANCODE_SPACE:
        return VK_SPACE;
    case SDL_SCANCODE_MINUS:
        return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS:
        return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET:
        return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET:
        return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
        return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON:
        return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE:
        return VK_OEM_7;
    case SDL_SCANCODE_GRAVE:
        return VK_OEM_3;
    case SDL_SCANCODE_COMMA:
        return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD:
        return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH:
        return VK_OEM_2;
    case SDL_SCANCODE_NONUSBACKSLASH:
        return VK_OEM_102;
    case SDL_SCANCODE_CAPSLOCK:
        return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN:
        return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK:
        return VK_SCROLL;
    case SDL_SCANCODE_PAUSE:
        return VK_PAUSE;
    case SDL_SCANCODE_INSERT:
        return VK_INSERT;
    case SDL_SCANCODE_HOME:
        return VK_HOME;
    case SDL_SCANCODE_PAGEUP:
        return VK_PRIOR;
    case SDL_SCANCODE_DELETE:
        return VK_DELETE;
    case SDL_SCANCODE_END:
        return VK_END;
    case SDL_SCANCODE_PAGEDOWN:
        return VK_NEXT;
    case SDL_SCANCODE_RIGHT:
        return VK_RIGHT;
    case SDL_SCANCODE_LEFT:
        return VK_LEFT;
    case SDL_SCANCODE_DOWN:
        return VK_DOWN;
    case SDL_SCANCODE_UP:
        return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE:
        return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS:
        return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS:
        return VK_ADD;
    case SDL_SCANCODE_KP_0:
        return VK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD:
        return VK_DECIMAL;
    case SDL_SCANCODE_APPLICATION:
    case SDL_SCANCODE_MENU:
        return VK_APPS;
    case SDL_SCANCODE_HELP:
        return VK_HELP;
    case SDL_SCANCODE_SELECT:
        return VK_SELECT;
    case SDL_SCANCODE_EXECUTE:
        return VK_EXECUTE;
    case SDL_SCANCODE_CLEAR:
    case SDL_SCANCODE_KP_CLEAR:
        return VK_CLEAR;
    case SDL_SCANCODE_SLEEP:
        return VK_SLEEP;
    // Modifiers come out as their left or right key, not as VK_CONTROL or VK_SHIFT: KeyInput
    // expects sided keys and would take a generic one as the left key.
    case SDL_SCANCODE_LCTRL:
        return VK_LCONTROL;
    case SDL_SCANCODE_LSHIFT:
        return VK_LSHIFT;
    case SDL_SCANCODE_LALT:
        return VK_LMENU;
    case SDL_SCANCODE_LGUI:
        return VK_LWIN;
    case SDL_SCANCODE_RCTRL:
        return VK_RCONTROL;
    case SDL_SCANCODE_RSHIFT:
        return VK_RSHIFT;
    case SDL_SCANCODE_RALT:
        return VK_RMENU;
    case SDL_SCANCODE_RGUI:
        return VK_RWIN;
    default:
        // 0 stands for a key without a virtual key here; VirtualKeyFromSdl hands it on to its
        // caller unchanged.
        return 0;
    }
}

// Virtual keys of the key codes that carry a character: the layout decides these.
int VirtualKeyFromCharacter(SDL_Keycode key)
{
    // SDL key codes of letters are lower-case ASCII and virtual keys are upper-case, hence the
    // change of base: SDLK_c is SDLK_a + 2 and gives 'C'.
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    switch (key)
    {
    case SDLK_RETURN:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_MINUS:
        return VK_OEM_MINUS;
    // Both characters belong to one virtual key: a US layout has '=' unshifted on it, others such
    // as the German one have '+'.
    case SDLK_EQUALS:
    case SDLK_PLUS:
        return VK_OEM_PLUS;
    case SDLK_LEFTBRACKET:
        return VK_OEM_4;
    case SDLK_RIGHTBRACKET:
        return VK_OEM_6;
    case SDLK_BACKSLASH:
        return VK_OEM_5;
    case SDLK_SEMICOLON:
        return VK_OEM_1;
    case SDLK_QUOTE:
        return VK_OEM_7;
    case SDLK_BACKQUOTE:
        return VK_OEM_3;
    case SDLK_COMMA:
        return VK_OEM_COMMA;
    case SDLK_PERIOD:
        return VK_OEM_PERIOD;
    case SDLK_SLASH:
        return VK_OEM_2;
    // An unshifted '<' is found on the extra key beside the left Shift of ISO keyboards, the same
    // key that the scan code table reaches through NONUSBACKSLASH.
    case SDLK_LESS:
        return VK_OEM_102;
    case SDLK_DELETE:
        return VK_DELETE;
    default:
        // 0 sends VirtualKeyFromSdl on to the scan code, so a character missing here, such as an
        // accented letter, is still mapped by the position of its key.
        return 0;
    }
}

#if defined(VEKO_HAVE_X11)
// A window manager is running when the root window names its check window.
bool X11WindowManagerRunning()
{
    // This is a connection of its own to the server that DISPLAY names, separate from SDL's. It is
    // closed again before the function returns.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool running = false;
    // True asks for the atom only if it already exists. None then means that no client of this
    // server has ever used the name, so no window manager has set the property.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads one item from offset 0 of the root window's property and leaves the property in
        // place. Xlib returns Success for an absent property too, so success alone proves nothing.
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                               &type, &format, &items, &after, &data) == Success)
        {
            // An absent property comes back with type None, and one of another type with no items.
            // Both tests together accept only a real window id.
            running = type == XA_WINDOW && items == 1;
            if (data)
                XFree(data);
        }
    }
    XCloseDisplay(display);
    return running;
}
#endif

// The layer keeps the native window as an untyped pointer. It is null before CreateNativeWindow
// succeeds and after DestroyNativeWindow, so callers that can run at such times must test the
// result.
SDL_Window* Native(const Window& w)
{
    return static_cast<SDL_Window*>(w.native);
}

// Events travel from Pump through Handle, which finds the layer's window through ids_ and calls
// the shared input functions; frames go the other way through Present. An object may be
// constructed only once SDL's video subsystem runs: its constant members read the current driver,
// and its destructor gives the subsystem back.
class SdlBackend final : public Backend
{
public:
    ~SdlBackend() override
    {
        // Cursors and the GL library belong to the video subsystem, so they are released before it
        // is shut down.
        for (SDL_Cursor* cursor : cursors_)
            if (cursor)
                SDL_FreeCursor(cursor);
        // SDL counts the loads of its GL library, so only a load that succeeded in Present may be
        // matched by an unload here.
        if (holdsGl_)
            SDL_GL_UnloadLibrary();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    testing::WindowBackend Kind() const override { return testing::WindowBackend::Sdl; }
    // Asked anew at each call because text input can be switched on and off while the program
    // runs. While it is active, Handle receives SDL_TEXTINPUT events and passes their characters
    // to CharInput.
    bool KeysCarryText() const override { return SDL_IsTextInputActive() == SDL_TRUE; }

    bool CreateNativeWindow(Window& w) override
    {
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (w.style & WS_THICKFRAME)
            flags |= SDL_WINDOW_RESIZABLE;
        // WS_CAPTION consists of two bits, one of which is WS_BORDER. Comparing with the full mask
        // keeps a window that has just WS_BORDER from being given a title bar.
        if ((w.style & WS_CAPTION) != WS_CAPTION)
            flags |= SDL_WINDOW_BORDERLESS;
        // CW_USEDEFAULT in the x position leaves both coordinates to the system. Otherwise the
        // client origin is passed, not the requested frame corner, because SDL positions a window
        // by its client area.
        const bool placed = w.requestedX != CW_USEDEFAULT;
        const int x = placed ? w.clientOrigin.x : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
        const int y = placed ? w.clientOrigin.y : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
        // A client area of 0 by 0 is created as 1 by 1, and ReadGeometry below then stores the
        // size really obtained in the window.
        SDL_Window* window =
            SDL_CreateWindow(w.title.c_str(), x, y, std::max<LONG>(1, w.clientWidth),
                             std::max<LONG>(1, w.clientHeight), flags);
        if (!window)
            return false;
        // This must precede ReadGeometry, which takes the SDL window from here. The id entry is
        // what lets later events find the layer's handle.
        w.native = window;
        ids_[SDL_GetWindowID(window)] = w.handle;
        ReadGeometry(w);
        return true;
    }

    void DestroyNativeWindow(Window& w) override
    {
        // A window without a native one is accepted, so a second call does nothing more. The id
        // has to be read before SDL_DestroyWindow, after which the pointer is invalid; events
        // still queued for that id then resolve to a null handle.
        if (SDL_Window* window = Native(w))
        {
            ids_.erase(SDL_GetWindowID(window));
            SDL_DestroyWindow(window);
        }
        w.native = nullptr;
    }

    void ShowNativeWindow(Window& w, int command) override
    {
        SDL_Window* window = Native(w);
        if (!window)
            return;
        switch (command)
        {
        // Hiding changes no geometry the layer needs to learn, so it returns before the read at
        // the end.
        case SW_HIDE:
            SDL_HideWindow(window);
            return;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            // The window is created hidden, so it is shown before its state is changed; the
            // maximize and restore cases follow the same order.
            SDL_ShowWindow(window);
            SDL_MinimizeWindow(window);
            break;
        case SW_SHOWMAXIMIZED:
            SDL_ShowWindow(window);
            SDL_MaximizeWindow(window);
            break;
        case SW_RESTORE:
            SDL_ShowWindow(window);
            SDL_RestoreWindow(window);
            break;
        default:
            SDL_ShowWindow(window);
            break;
        }
        // The window manager may have placed or sized the window differently from what was asked.
        // Reading it back here means the layer need not wait for the events.
        ReadGeometry(w);
    }

    void SetNativeTitle(Window& w) override
    {
        if (SDL_Window* window = Native(w))
            SDL_SetWindowTitle(window, w.title.c_str());
    }

    void SetCursorShape(int id) override
    {
        if (id == 0)
        {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        // The arrow is the starting value, so an id without a case below, the plain arrow's among
        // them, shows the arrow.
        SDL_SystemCursor shape = SDL_SYSTEM_CURSOR_ARROW;
        switch (id)
        {
        case 32513:
            shape = SDL_SYSTEM_CURSOR_IBEAM;
            break;
        case 32514:
            shape = SDL_SYSTEM_CURSOR_WAIT;
            break;
        case 32515:
            shape = SDL_SYSTEM_CURSOR_CROSSHAIR;
            break;
        case 32642:
            shape = SDL_SYSTEM_CURSOR_SIZENWSE;
            break;
        case 32643:
            shape = SDL_SYSTEM_CURSOR_SIZENESW;
            break;
        case 32644:
            shape = SDL_SYSTEM_CURSOR_SIZEWE;
            break;
        case 32645:
            shape = SDL_SYSTEM_CURSOR_SIZENS;
            break;
        case 32646:
            shape = SDL_SYSTEM_CURSOR_SIZEALL;
            break;
        case 32648:
            shape = SDL_SYSTEM_CURSOR_NO;
            break;
        case 32649:
            shape = SDL_SYSTEM_CURSOR_HAND;
            break;
        case 32650:
            shape = SDL_SYSTEM_CURSOR_WAITARROW;
            break;
        default:
            break;
        }
        // One system cursor per shape is created at first use and kept for the destructor to free.
        // The reference makes the assignment below fill the array slot itself. If creation fails
        // the slot stays null: the previous shape remains and the next call tries again.
        SDL_Cursor*& cursor = cursors_[shape];
        if (!cursor)
            cursor = SDL_CreateSystemCursor(shape);
        if (cursor)
            SDL_SetCursor(cursor);
        // Needed after an earlier id of 0, which hid the pointer; setting a shape does not make it
        // visible again.
        SDL_ShowCursor(SDL_ENABLE);
    }

    void Pump() override
    {
        SDL_Event e;
        // SDL_PollEvent also collects what the system has pending, so the loop ends once nothing
        // is left. SDL requires this on the thread that initialised video.
        while (SDL_PollEvent(&e))
            Handle(e);
    }

    bool OnX11() const override
    {
        // SDL returns null while no video driver is running, so the pointer is tested before the
        // comparison.
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && std::strcmp(driver, "x11") == 0;
    }

    void* WaylandSurface(Window& w) override
    {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
        SDL_SysWMinfo info;
        // SDL_GetWindowWMInfo reads the version to learn which layout of the structure the caller
        // was compiled with, and fails when it is not filled in.
        SDL_VERSION(&info.version);
        // Support compiled into SDL does not mean that this driver is running. The subsystem must
        // be checked before the union is read, since under X11 the same bytes hold other fields.
        if (SDL_Window* window = Native(w); window &&
                                            SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
                                            info.subsystem == SDL_SYSWM_WAYLAND)
            return info.info.wl.surface;
#else
        (void)w;
#endif
        return nullptr;
    }

    void* WaylandDisplay() override
    {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
        // The connection is the video driver's, the same for every window.
        for (const auto& [id, hwnd] : ids_)
        {
            // The connection can be reached only through a window, so the result is null until the
            // first one has been created and again after the last is destroyed.
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (SDL_Window* window = SDL_GetWindowFromID(id);
                window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
                info.subsystem == SDL_SYSWM_WAYLAND)
                return info.info.wl.display;
        }
#endif
        return nullptr;
    }

    unsigned long X11Window(Window& w) override
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        // The same order as in WaylandSurface: the window, then the query, then the subsystem, and
        // only then the union's X11 member. Anything else ends in 0, which tells the caller that
        // there is no X11 window.
        if (SDL_Window* window = Native(w); window &&
                                            SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
                                            info.subsystem == SDL_SYSWM_X11)
            return static_cast<unsigned long>(info.info.x11.window);
#else
        (void)w;
#endif
        return 0;
    }

    bool Present(Window& w, const void* pixels, UINT width, UINT height, UINT pitch,
                 bool bgra) override
    {
        // The caller's pixels are wrapped in a surface, copied or scaled into the window's own
        // surface, and that is then put on screen. The bgra flag selects the order of the bytes in
        // memory, which is what SDL's names ending in 32 describe on either endianness.
        SDL_Window* window = Native(w);
        if (!window)
            return false;
        // On Wayland the window surface is SDL's texture-backed one, drawn with a GL context of
        // SDL's on this thread. SDL skips making its context current when its own record says
        // it is, and another GL user of the thread (the GL executor makes its contexts current
        // through EGL) makes that record wrong: SDL's context is current only during the
        // update, so SDL makes it current for real each time and the other user's next call
        // finds its own context released, not replaced.
        // SDL's EGL display on the layer's wl_display is the same as the GL executor's there
        // (EGL hands out one display per connection): SDL would terminate it with the last
        // window it drew to, so it is kept until the layer ends, as the connection is.
        if (wayland_ && !glTried_)
        {
            // Set before the attempt, so a library that fails to load is not tried again with
            // every frame.
            glTried_ = true;
            holdsGl_ = SDL_GL_LoadLibrary(nullptr) == 0;
        }
        // A guard object, because the function has several ways out after this point: its
        // destructor releases SDL's context on each of them. It carries a copy of the flag since a
        // local struct cannot reach the backend's members.
        struct ReleaseSdlContext
        {
            bool wayland;
            ~ReleaseSdlContext()
            {
                if (wayland)
                    SDL_GL_MakeCurrent(nullptr, nullptr);
            }
        } release{wayland_};
        // This release corrects SDL's record before drawing starts, while the guard's release
        // clears the thread for the other GL user afterwards. Both are needed.
        if (wayland_)
            SDL_GL_MakeCurrent(nullptr, nullptr);
        // The surface belongs to the window and must not be freed here. It is fetched for every
        // frame because a resize makes the earlier one invalid.
        SDL_Surface* target = SDL_GetWindowSurface(window);
        if (!target)
            return false;
        // SDL reads the pixels only; the surface merely wraps them.
        SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<void*>(pixels), static_cast<int>(width), static_cast<int>(height), 32,
            static_cast<int>(pitch), bgra ? SDL_PIXELFORMAT_BGRA32 : SDL_PIXELFORMAT_RGBA32);
        if (!frame)
            return false;
        // The frame replaces the window's pixels; its alpha is not a blend factor.
        SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
        // A frame of another size is stretched over the whole client area without keeping its
        // proportions: 640 by 480 in a window of 1280 by 720 is doubled in width and enlarged by
        // half in height.
        const bool sameSize = frame->w == target->w && frame->h == target->h;
        const int blitted = sameSize ? SDL_BlitSurface(frame, nullptr, target, nullptr)
                                     : SDL_BlitScaled(frame, nullptr, target, nullptr);
        // Frees the wrapper alone; SDL does not own pixels it was handed this way, so the caller's
        // buffer stays valid. The wrapper is no longer needed once the blit is done, whether it
        // worked or not.
        SDL_FreeSurface(frame);
        // A failed blit skips the update, so a half-made picture is not sent to the screen.
        return blitted == 0 && SDL_UpdateWindowSurface(window) == 0;
    }

    std::chrono::nanoseconds RefreshPeriod(Window& w) override
    {
        // The surface path has no vertical-blank signal: blanks follow a clock running at the
        // display's rate (60 Hz where the display reports none).
        const DisplayMode mode = CurrentMode(&w);
        std::int64_t hz = 60;
        // Whole hertz are enough for this clock: 144/1 gives a period of 6,944,444 ns. A rate of
        // 0, which SDL uses for unknown, skips this line and leaves 60, or 16,666,666 ns. The
        // lower limit of 1 keeps a fraction below one from causing a division by zero.
        if (mode.refreshNumerator && mode.refreshDenominator)
            hz = std::max<std::int64_t>(1, mode.refreshNumerator / mode.refreshDenominator);
        return std::chrono::nanoseconds(1'000'000'000 / hz);
    }

    std::vector<DisplayMode> DisplayModes() override
    {
        std::vector<DisplayMode> modes;
        // Only the first display is listed. SDL reports an error as a negative count, with which
        // the loop does not run and the fallback below takes over.
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i)
        {
            SDL_DisplayMode m{};
            if (SDL_GetDisplayMode(0, i, &m) != 0)
                continue;
            // SDL gives whole hertz, so the denominator is 1. A rate of 0 means unknown and is
            // passed on as such.
            const DisplayMode mode{static_cast<UINT>(m.w), static_cast<UINT>(m.h),
                                   static_cast<UINT>(std::max(0, m.refresh_rate)), 1};
            // Modes that differ only in pixel format come once.
            if (!modes.empty() && modes.back().width == mode.width &&
                modes.back().height == mode.height &&
                modes.back().refreshNumerator == mode.refreshNumerator)
                continue;
            modes.push_back(mode);
        }
        // With no mode listed, the desktop's current one is offered instead. The list can still be
        // empty if that query fails too.
        if (modes.empty())
        {
            SDL_DisplayMode m{};
            if (SDL_GetDesktopDisplayMode(0, &m) == 0)
                modes.push_back({static_cast<UINT>(m.w), static_cast<UINT>(m.h),
                                 static_cast<UINT>(std::max(0, m.refresh_rate)), 1});
        }
        return modes;
    }

    DisplayMode CurrentMode(const Window* w) override
    {
        int index = 0;
        // SDL answers -1 when it cannot tell the display, and the maximum turns that into the
        // first one. A null window, or one without a native window, also means the first display.
        if (w && Native(*w))
            index = std::max(0, SDL_GetWindowDisplayIndex(Native(*w)));
        SDL_DisplayMode m{};
        // On failure the size and rate are 0 but the denominator stays 1; RefreshPeriod sees the
        // zero rate and falls back to 60 Hz.
        if (SDL_GetCurrentDisplayMode(index, &m) != 0)
            return {0, 0, 0, 1};
        return {static_cast<UINT>(m.w), static_cast<UINT>(m.h),
                static_cast<UINT>(std::max(0, m.refresh_rate)), 1};
    }

    RECT DisplayBounds() override
    {
        SDL_Rect r{};
        // The usable area leaves out panels and docks. The second query runs only if the first
        // fails, and the fixed size is used only if both do.
        if (SDL_GetDisplayUsableBounds(0, &r) != 0 && SDL_GetDisplayBounds(0, &r) != 0)
            return {0, 0, 640, 480};
        // SDL gives a width and height, RECT wants the edges: x 0, y 27, 1920 by 1053 becomes 0,
        // 27, 1920, 1080.
        return {r.x, r.y, r.x + r.w, r.y + r.h};
    }

    // Over one of our windows the pointer is read relative to it (as of the last pump) and
    // placed by the window's position; the global query is only the fallback for a pointer
    // outside them, since some X servers (Xvfb among them) never update it.
    bool PhysicalCursor(POINT& screen) override
    {
        // A Wayland client is not told where the pointer is on the screen, so false leaves the
        // answer to the layer's own record.
        if (!x11_)
            return false;
        int x = 0, y = 0;
        if (SDL_Window* focus = SDL_GetMouseFocus())
        {
            int left = 0, top = 0;
            // SDL_GetMouseState counts from the client area of the window under the pointer, and
            // the window position is that area's corner. At 20, 30 in a window at 100, 50 the
            // pointer is at 120, 80 on the screen.
            SDL_GetMouseState(&x, &y);
            SDL_GetWindowPosition(focus, &left, &top);
            screen = {left + x, top + y};
            return true;
        }
        SDL_GetGlobalMouseState(&x, &y);
        screen = {x, y};
        return true;
    }

    bool PhysicalButton(int virtualKey, bool& down) override
    {
        if (!x11_)
            return false;
        // The same choice of source as in PhysicalCursor, so position and buttons agree: the
        // pumped state over one of the program's windows, the global query elsewhere.
        const Uint32 buttons = SDL_GetMouseFocus() ? SDL_GetMouseState(nullptr, nullptr)
                                                   : SDL_GetGlobalMouseState(nullptr, nullptr);
        int button = 0;
        switch (virtualKey)
        {
        case VK_LBUTTON:
            button = SDL_BUTTON_LEFT;
            break;
        case VK_RBUTTON:
            button = SDL_BUTTON_RIGHT;
            break;
        case VK_MBUTTON:
            button = SDL_BUTTON_MIDDLE;
            break;
        case VK_XBUTTON1:
            button = SDL_BUTTON_X1;
            break;
        case VK_XBUTTON2:
            button = SDL_BUTTON_X2;
            break;
        default:
            // Any other key is not a mouse button; down is left untouched and the caller must not
            // read it.
            return false;
        }
        // SDL_BUTTON turns a button number into its bit in the state: the right button, number 3,
        // is tested with the mask 4.
        down = (buttons & SDL_BUTTON(button)) != 0;
        return true;
    }

    void WarpCursor(int x, int y) override
    {
        SDL_WarpMouseGlobal(x, y);
    }

    void InitialToggles(bool& caps, bool& num, bool& scroll) override
    {
        const SDL_Keymod mods = SDL_GetModState();
        // The lock bits tell whether the lock is switched on, not whether its key is being held
        // down.
        caps = (mods & KMOD_CAPS) != 0;
        num = (mods & KMOD_NUM) != 0;
        scroll = (mods & KMOD_SCROLL) != 0;
    }

    bool CanAskPerson() override
    {
        // The first answer is kept for the backend's lifetime, since finding it out can mean
        // opening another X connection. A window manager started later is therefore not noticed.
        if (askChecked_)
            return canAsk_;
        askChecked_ = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        // On Wayland the compositor itself manages the windows, so no further test is made. A bare
        // X server may run without a manager, hence the check below; in a build without X11
        // support the answer there stays false.
        if (driver && std::strcmp(driver, "wayland") == 0)
            canAsk_ = true;
#if defined(VEKO_HAVE_X11)
        else if (x11_)
            canAsk_ = X11WindowManagerRunning();
#endif
        return canAsk_;
    }

    int ShowMessageBox(const Window* owner, const char* text, const char* caption,
                       UINT type) override
    {
        struct Button
        {
            int id;
            const char* label;
        };
        // The buttons are listed in the order in which they appear. The labels are string
        // literals, so the pointers copied into SDL's data stay valid during the call.
        std::vector<Button> buttons;
        switch (type & MB_TYPEMASK)
        {
        case MB_OKCANCEL:
            buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
            break;
        case MB_ABORTRETRYIGNORE:
            buttons = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
            break;
        case MB_YESNO:
            buttons = {{IDYES, "Yes"}, {IDNO, "No"}};
            break;
        case MB_RETRYCANCEL:
            buttons = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
            break;
        case MB_CANCELTRYCONTINUE:
            buttons = {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "Try Again"}, {IDCONTINUE, "Continue"}};
            break;
        // Covers MB_OK and any type value not known here, so the list is not empty and front()
        // below is valid.
        default:
            buttons = {{IDOK, "OK"}};
            break;
        }
        // The layer works this out from the type, so the button that Return presses follows the
        // same rule for every backend.
        const int preferred = DefaultMessageBoxButton(type);
        bool hasCancel = false;
        std::vector<SDL_MessageBoxButtonData> data;
        for (const Button& b : buttons)
        {
            Uint32 flags = 0;
            if (b.id == preferred)
                flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            // Escape presses Cancel, or No in a box with only Yes and No. The size test keeps No
            // from claiming the key in the Yes, No, Cancel box, where Cancel has it.
            if (b.id == IDCANCEL || (b.id == IDNO && buttons.size() == 2))
            {
                flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
                hasCancel = true;
            }
            data.push_back({flags, b.id, b.label});
        }
        // Without this flag SDL may arrange the buttons in the platform's own order instead of the
        // one listed above.
        Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        switch (type & MB_ICONMASK)
        {
        case MB_ICONHAND:
            flags |= SDL_MESSAGEBOX_ERROR;
            break;
        case MB_ICONEXCLAMATION:
            flags |= SDL_MESSAGEBOX_WARNING;
            break;
        // The question and information icons, and no icon at all, share SDL's information kind, as
        // SDL has just three.
        default:
            flags |= SDL_MESSAGEBOX_INFORMATION;
            break;
        }
        const SDL_MessageBoxData box{flags,  owner ? Native(*owner) : nullptr, caption,
                                     text,   static_cast<int>(data.size()),    data.data(),
                                     nullptr};
        int chosen = -1;
        // The call blocks until the box is closed. 0 is no button's id, so the caller can tell a
        // box that could not be shown from an answer.
        if (SDL_ShowMessageBox(&box, &chosen) != 0)
            return 0;
        // Without an Escape button the first button counts as the answer: a box with only OK gives
        // IDOK.
        if (chosen < 0) // closed without a button
            return hasCancel ? IDCANCEL : buttons.front().id;
        return chosen;
    }

private:
    HWND ToWindow(Uint32 id) const
    {
        // An id may be unknown, as when an event outlives its window. The result is then null, and
        // Handle passes that to the input functions as the target.
        const auto it = ids_.find(id);
        return it == ids_.end() ? nullptr : it->second;
    }

    // Requires a native window, which both callers have made sure of. The origin is stored each
    // time, the size only when it differs.
    void ReadGeometry(Window& w)
    {
        SDL_Window* window = Native(w);
        int x = 0, y = 0, width = 0, height = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &width, &height);
        w.clientOrigin = {x, y};
        if (width != w.clientWidth || height != w.clientHeight)
        {
            w.clientWidth = width;
            w.clientHeight = height;
            // Only a window that has been shown before gets a WM_SIZE left pending, which the next
            // pump sends. Size corrections made while it is being created do not count as a
            // resize.
            w.sizeChanged = w.shownOnce;
        }
    }

    POINT ToScreen(HWND handle, int x, int y) const
    {
        // Uses the origin the layer has recorded, without asking SDL: with the client area at 200,
        // 100 the point 15, 5 becomes 215, 105. For an unknown handle the coordinates are returned
        // as they are.
        const Window* w = LookupWindow(handle);
        if (!w)
            return {x, y};
        return {w->clientOrigin.x + x, w->clientOrigin.y + y};
    }

    static int ButtonKey(Uint8 button)
    {
        switch (button)
        {
        case SDL_BUTTON_LEFT:
            return VK_LBUTTON;
        case SDL_BUTTON_RIGHT:
            return VK_RBUTTON;
        case SDL_BUTTON_MIDDLE:
            return VK_MBUTTON;
        case SDL_BUTTON_X1:
            return VK_XBUTTON1;
        case SDL_BUTTON_X2:
            return VK_XBUTTON2;
        default:
            // 0 stands for a button beyond the five that have virtual keys.
            return 0;
        }
    }

    void Handle(const SDL_Event& e)
    {
        switch (e.type)
        {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Both codes are handed over so that the layout can decide first and the key's
            // position second. SDL marks the repeats of a held key, and the flag is passed along
            // so that they can be told from a first press.
            KeyInput(ToWindow(e.key.windowID),
                     testing::VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode),
                     e.type == SDL_KEYDOWN, e.key.repeat != 0);
            break;
        case SDL_TEXTINPUT:
        {
            // Left Alt makes system keys, whose characters TranslateMessage gives as
            // WM_SYSCHAR; the text SDL adds for them would come twice.
            const State& s = GetState();
            // With Control also down the text is let through, since Ctrl+Alt acts as AltGr and
            // types characters. Right Alt is not tested for the same reason. The asynchronous
            // state is the right one to ask: it follows the input delivered so far, while keyState
            // waits for messages to be removed.
            if ((s.asyncState[VK_LMENU] & 0x80) && !(s.asyncState[VK_CONTROL] & 0x80))
                break;
            const HWND target = ToWindow(e.text.windowID);
            // Read as unsigned bytes, because plain char may be signed and the comparisons with
            // 0xC0 and above would then fail.
            const auto* p = reinterpret_cast<const unsigned char*>(e.text.text);
            while (*p)
            {
                // UTF-8 to code points; a broken sequence yields U+FFFD.
                unsigned cp = *p++;
                // The lead byte tells how many bytes follow, and the mask below keeps its payload
                // bits. For C3 A9 one byte follows: C3 & 1F is 3, then 3 << 6 | 29 gives E9, the
                // code point of é.
                int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
                // A byte from 80 to BF cannot start a sequence, so it is replaced on its own and
                // decoding goes on with the next one.
                if (cp >= 0x80 && extra == 0)
                    cp = 0xFFFD;
                else if (extra)
                    cp &= 0x3Fu >> extra;
                for (; extra > 0; --extra)
                {
                    // The unexpected byte is not consumed, so it is decoded afresh as a possible
                    // start. The terminating zero fails this test as well, which keeps a sequence
                    // cut short from running past the end of the text.
                    if ((*p & 0xC0) != 0x80)
                    {
                        cp = 0xFFFD;
                        break;
                    }
                    cp = (cp << 6) | (*p++ & 0x3Fu);
                }
                CharInput(target, cp);
            }
            break;
        }
        case SDL_MOUSEMOTION:
        {
            const HWND target = ToWindow(e.motion.windowID);
            MouseMoveInput(target, ToScreen(target, e.motion.x, e.motion.y));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            const HWND target = ToWindow(e.button.windowID);
            // MouseButtonInput takes no position, so the layer's cursor has to be set before the
            // call; otherwise the click would be placed where the last movement ended.
            GetState().cursor = ToScreen(target, e.button.x, e.button.y);
            MouseButtonInput(target, ButtonKey(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_MOUSEWHEEL:
        {
            const HWND target = ToWindow(e.wheel.windowID);
            // With natural scrolling SDL delivers reversed amounts and says so in the direction
            // field. The sign undoes that: one notch up is 120, and a flipped -1 also becomes 120.
            const int flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            // One event can carry both axes, while Win32 has a message for each. An axis without
            // movement sends nothing.
            if (e.wheel.y)
                MouseWheelInput(target, e.wheel.y * WHEEL_DELTA * flip, false);
            if (e.wheel.x)
                MouseWheelInput(target, e.wheel.x * WHEEL_DELTA * flip, true);
            break;
        }
        case SDL_WINDOWEVENT:
        {
            const HWND target = ToWindow(e.window.windowID);
            switch (e.window.event)
            {
            // Only the request is passed on; SDL leaves the window open, and the program decides
            // whether to destroy it.
            case SDL_WINDOWEVENT_CLOSE:
                CloseInput(target);
                break;
            // SDL raises this for every change of size, including those the program makes itself.
            // SDL_WINDOWEVENT_RESIZED comes in addition for outside changes, and handling it too
            // would report those twice.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                ResizedInput(target, e.window.data1, e.window.data2);
                break;
            // The position SDL gives is that of the client area, which is what MovedInput expects,
            // so the frame insets are not subtracted.
            case SDL_WINDOWEVENT_MOVED:
                MovedInput(target, POINT{e.window.data1, e.window.data2});
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                ExposedInput(target);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                FocusInput(target, true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                FocusInput(target, false);
                break;
            default:
                break;
            }
            break;
        }
        default:
            break; // SDL_QUIT among others: the close button arrives per window
        }
    }

    // SDL window ids and the layer's handles, filled by CreateNativeWindow and emptied by
    // DestroyNativeWindow. The windows themselves are owned by the layer's state.
    std::map<Uint32, HWND> ids_;
    // Indexed by SDL_SystemCursor; null marks a shape that has not been created yet.
    SDL_Cursor* cursors_[SDL_NUM_SYSTEM_CURSORS]{};
    // Read once at construction, as the driver does not change while the subsystem is up.
    const bool x11_ = []
    {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && std::strcmp(driver, "x11") == 0;
    }();
    const bool wayland_ = []
    {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && std::strcmp(driver, "wayland") == 0;
    }();
    bool glTried_ = false;
    bool holdsGl_ = false; // SDL's GL library loaded by the layer itself
    bool askChecked_ = false;
    bool canAsk_ = false;
};

} // namespace

// The order matters: the hints that choose driver and signal handling must be set before SDL
// starts video, the framebuffer hint needs the driver to be known, and the backend object reads
// that driver as it is built.
std::unique_ptr<Backend> CreateSdlBackend(std::string* failure)
{
    // A display exists only where the environment names one; SDL would otherwise fall back to
    // drivers without a screen.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset. This way out leaves the failure text untouched, which is
    // how the caller tells a missing display from one that does not open.
    if (!(x11 && *x11) && !(wayland && *wayland))
        return nullptr;
    // Signals keep their usual meaning (SDL would otherwise turn SIGINT and SIGTERM into an
    // event that a game may never look at).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only the drivers of the displays named: SDL would otherwise fall back to its offscreen
    // driver and the game would run where nobody sees it. A driver the user names stays.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool userChose = chosen && *chosen;
    if (!userChose)
    {
        // SDL tries the names from left to right. With both variables set the list is
        // "x11,wayland", so X11 is preferred and Wayland used if it does not start.
        std::string drivers;
        if (x11 && *x11)
            drivers = "x11";
        if (wayland && *wayland)
            drivers += drivers.empty() ? "wayland" : ",wayland";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    // SDL counts the users of a subsystem. This start is paired with the quit in the backend's
    // destructor, and a failed start needs none.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        if (failure)
        {
            // Names each display that was configured, so with both set the text reads like
            // "DISPLAY=:0, WAYLAND_DISPLAY=wayland-0".
            std::string where;
            if (x11 && *x11)
                where = std::string("DISPLAY=") + x11;
            if (wayland && *wayland)
                where += (where.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
            // With the driver taken from the environment, SDL 2.26 leaves its error text
            // pointing into freed memory: only the hint's failure is read back.
            const std::string reason =
                userChose ? std::string("SDL_VIDEODRIVER=") + chosen + " not available"
                          : std::string("SDL: ") + SDL_GetError();
            *failure = "the display (" + where + ") cannot be opened (" + reason + ")";
        }
        return nullptr;
    }
    // The window's own framebuffer (shared memory on X11): a texture-backed one would make SDL
    // recreate the native window with a GPU context at the first present. SDL's Wayland driver
    // has no framebuffer of its own, so there the texture-backed one is the only one (SDL reads
    // the hint at the first window surface, after the driver is known).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!(driver && std::strcmp(driver, "wayland") == 0))
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    else
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION); // as a layer on X11 before left it
    return std::make_unique<SdlBackend>();
}

} // namespace platform::user

namespace platform::testing
{

int VirtualKeyFromSdl(std::int32_t sdlKeycode, int sdlScancode)
{
    // The mask bit marks key codes that SDL derives from a scan code, such as arrows and function
    // keys; they carry no character. For the others the layout decides: on a French keyboard the
    // key in the US Q position types a and becomes 'A'. A character without an entry, like the &
    // on that layout's first digit key, falls through to the position and becomes '1'.
    if (!(sdlKeycode & SDLK_SCANCODE_MASK))
        if (const int key = user::VirtualKeyFromCharacter(sdlKeycode))
            return key;
    return user::VirtualKeyFromScancode(sdlScancode);
}

} // namespace platform::testing
