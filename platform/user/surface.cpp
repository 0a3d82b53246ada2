// What the device layer asks of the window layer: display modes and presenting frames.

#include "internal.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace platform
{

namespace
{

void KeepFrame(user::Window& w, const void* pixels, UINT width, UINT height, UINT pitch, bool bgra)
{
    testing::PresentedFrame& frame = w.lastFrame;
    frame.width = width;
    frame.height = height;
    frame.sourceWasBgra = bgra;
    frame.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    const auto* src = static_cast<const std::uint8_t*>(pixels);
    std::uint8_t* dst = frame.rgba.data();
    for (UINT y = 0; y < height; ++y, src += pitch, dst += width * 4)
    {
        if (!bgra)
        {
            std::memcpy(dst, src, width * 4);
            continue;
        }
        for (UINT x = 0; x < width; ++x)
        {
            dst[x * 4 + 0] = src[x * 4 + 2];
            dst[x * 4 + 1] = src[x * 4 + 1];
            dst[x * 4 + 2] = src[x * 4 + 0];
            dst[x * 4 + 3] = src[x * 4 + 3];
        }
    }
    w.hasFrame = true;
}

// A present with sync behaves as a flip chain that holds one frame: the frame goes up at the
// first vertical blank after both now and the blank of the frame before it, and the call waits
// only while that earlier frame is still waiting for its blank. A game that paces itself to
// just before the blank thus keeps every blank, and one that is late loses no more than it
// must.
void QueueForVBlank(user::Window& w, std::chrono::nanoseconds period)
{
    using Clock = std::chrono::steady_clock;
    // Every window's blanks fall on one grid, as on one display.
    static const Clock::time_point origin = Clock::now();
    const Clock::time_point now = Clock::now();
    if (w.shownAt > now)
        std::this_thread::sleep_until(w.shownAt);
    const Clock::time_point from = std::max(now, w.shownAt);
    w.shownAt = origin + ((from - origin) / period + 1) * period;
}

} // namespace

UINT GetDisplayModes(DisplayMode* modes, UINT capacity)
{
    const std::vector<DisplayMode> all = user::GetBackend().DisplayModes();
    if (modes)
        std::copy_n(all.begin(), std::min<std::size_t>(capacity, all.size()), modes);
    return static_cast<UINT>(all.size());
}

DisplayMode GetWindowDisplayMode(HWND window)
{
    return user::GetBackend().CurrentMode(user::LookupWindow(window));
}

namespace
{

// What every present does besides showing the frame: the vertical blank, the count, the input
// scheduled for it.
void Presented(user::Window& w, bool waitForVBlank)
{
    user::State& s = user::GetState();
    w.lastFrame.waitedForVBlank = waitForVBlank;
    if (waitForVBlank && s.vblankWait)
        QueueForVBlank(w, s.backend->RefreshPeriod(w));
    w.lastFrame.index = ++s.presentCount;
    user::DeliverScheduledInput();
}

} // namespace

bool WindowsAreX11()
{
    // Asks without starting the layer: a process that made no window has none on X11.
    const user::State& s = user::StateAsIs();
    return s.backend && s.backend->OnX11();
}

bool WindowsWillBeX11()
{
    const user::State& s = user::StateAsIs();
    return s.backend ? s.backend->OnX11() : user::BackendWouldBeX11();
}

void* WaylandDisplayOfWindows()
{
    user::State& s = user::StateAsIs();
    return s.backend ? s.backend->WaylandDisplay() : nullptr;
}

void* WaylandSurfaceOf(HWND window)
{
    user::Window* w = user::LookupWindow(window);
    return w ? user::GetBackend().WaylandSurface(*w) : nullptr;
}

unsigned long X11WindowOf(HWND window)
{
    user::Window* w = user::LookupWindow(window);
    return w ? user::GetBackend().X11Window(*w) : 0;
}

bool PresentedToWindow(HWND window, bool waitForVBlank)
{
    user::Window* w = user::LookupWindow(window);
    if (!w)
        return false;
    Presented(*w, waitForVBlank);
    return true;
}

bool PresentToWindow(HWND window, const void* pixels, UINT width, UINT height, UINT pitch,
                     bool bgra, bool waitForVBlank)
{
    user::State& s = user::GetState();
    user::Window* w = user::LookupWindow(window);
    if (!w)
        return false;
    // A frame must hold its rows; a pitch shorter than a row would read past each row's end.
    if (!pixels || width == 0 || height == 0 || pitch / 4 < width ||
        static_cast<std::uint64_t>(width) * height > (1ull << 28))
        return false;

    // A window that cannot show the frame right now (minimized, say) still counts the present.
    s.backend->Present(*w, pixels, width, height, pitch, bgra);

    // Headless, the layer keeps the frame for inspection; a real window shows it instead.
    if (s.backend->Kind() == testing::WindowBackend::Headless)
        KeepFrame(*w, pixels, width, height, pitch, bgra);
    Presented(*w, waitForVBlank);
    return true;
}

} // namespace platform
