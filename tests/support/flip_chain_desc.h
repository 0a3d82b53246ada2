// The swap chain the end-to-end tests present a window through: two RGBA8 buffers at 60 Hz,
// windowed, flip discard.
#pragma once

#include <spryte/Platform.h>

namespace testsupport
{

inline DXGI_SWAP_CHAIN_DESC FlipChainDesc(HWND window, UINT width, UINT height)
{
    DXGI_SWAP_CHAIN_DESC sd{};
    sd.BufferDesc = {width,
                     height,
                     {60, 1},
                     DXGI_FORMAT_R8G8B8A8_UNORM,
                     DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED,
                     DXGI_MODE_SCALING_UNSPECIFIED};
    sd.SampleDesc = {1, 0};
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sd.BufferCount = 2;
    sd.OutputWindow = window;
    sd.Windowed = TRUE;
    sd.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    return sd;
}

} // namespace testsupport
