// What the device layer asks of the window layer: display modes and presenting frames.

#include "internal.h"

#include <algorithm>
#include <cstring>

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
    w->lastFrame.waitedForVBlank = waitForVBlank;

    if (waitForVBlank)
        s.backend->WaitForVBlank(*w);
    w->lastFrame.index = ++s.presentCount;
    user::DeliverScheduledInput();
    return true;
}

} // namespace platform
