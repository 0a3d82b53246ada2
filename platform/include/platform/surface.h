// What the window layer offers the device layer: the displays' modes and the surface a swap
// chain presents to. Implemented by platform_user; used by platform_d3d11.
#pragma once

#include "../winapi/wintypes.h"

#include <cstdint>

namespace platform
{

struct DisplayMode
{
    UINT width;
    UINT height;
    // Refresh rate as a rational; numerator 0 means the display reports no rate (as under
    // Xvfb). Never divide by it without looking.
    UINT refreshNumerator;
    UINT refreshDenominator;
};

// The modes of the primary display, best first. Writes at most `capacity` modes to `modes`
// (which may be null when capacity is 0) and returns how many there are.
WINAPI_EXPORT UINT GetDisplayModes(DisplayMode* modes, UINT capacity);

// The refresh rate of the display showing the window (or the primary display), in the same
// rational form; {0, 1} when unknown.
WINAPI_EXPORT DisplayMode GetWindowDisplayMode(HWND window);

// Shows a frame in the window's client area. `pixels` holds `height` rows of `width`
// 32-bit pixels, `pitch` bytes apart, in the byte order R, G, B, A (bgra = false) or
// B, G, R, A (bgra = true). With waitForVBlank the call returns after the display's next
// vertical blank (headless: the next tick of a simulated 60 Hz clock). Returns false when
// the window is gone.
WINAPI_EXPORT bool PresentToWindow(HWND window, const void* pixels, UINT width, UINT height,
                                   UINT pitch, bool bgra, bool waitForVBlank);

// Whether the layer's windows are X11 windows (the SDL2 backend on X11, once started).
WINAPI_EXPORT bool WindowsAreX11();
// Whether they are, or will be once the layer starts (a display named in DISPLAY, SDL's driver
// left to the layer or named x11, not forced headless), without starting it.
WINAPI_EXPORT bool WindowsWillBeX11();
// For a swap chain that shows its frames itself (GL on the window): the X11 window id of the
// window, 0 when it has none (headless, another window system).
WINAPI_EXPORT unsigned long X11WindowOf(HWND window);
// The same on Wayland: the wl_display connection of the layer's Wayland windows (null before
// the first is made, or not on Wayland), and a window's wl_surface (null when it has none).
WINAPI_EXPORT void* WaylandDisplayOfWindows();
WINAPI_EXPORT void* WaylandSurfaceOf(HWND window);
// Everything PresentToWindow does for a frame the caller showed itself: the wait for the
// vertical blank, the present count and the input scheduled after it. False when the window
// is gone.
WINAPI_EXPORT bool PresentedToWindow(HWND window, bool waitForVBlank);

} // namespace platform
