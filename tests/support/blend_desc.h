// The engine's two blend states: opaque (every channel written, no blending) and straight alpha
// (source alpha over the target, for colour and alpha alike).
#pragma once

#include <spryte/Platform.h>

namespace testsupport
{

inline D3D11_BLEND_DESC OpaqueBlendDesc()
{
    D3D11_BLEND_DESC d{};
    d.RenderTarget[0].RenderTargetWriteMask = 0x0F;
    return d;
}

inline D3D11_BLEND_DESC AlphaBlendDesc()
{
    D3D11_BLEND_DESC d{};
    d.RenderTarget[0] = {TRUE,
                         D3D11_BLEND_SRC_ALPHA,
                         D3D11_BLEND_INV_SRC_ALPHA,
                         D3D11_BLEND_OP_ADD,
                         D3D11_BLEND_SRC_ALPHA,
                         D3D11_BLEND_INV_SRC_ALPHA,
                         D3D11_BLEND_OP_ADD,
                         0x0F};
    return d;
}

} // namespace testsupport
