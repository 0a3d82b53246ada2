// Format facts and conversions of the device's texel formats.
#pragma once

#include "winapi/dxgi.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform::d3d11
{

// Bytes per texel of the formats textures can have here; 0 for every other format.
inline UINT TextureTexelSize(DXGI_FORMAT format)
{
    switch (format)
    {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_D32_FLOAT:
        return 4;
    default:
        return 0;
    }
}

inline bool IsColorFormat(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM;
}

inline bool IsDepthFormat(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_D32_FLOAT;
}

// float -> 8-bit UNORM: NaN gives 0, the value is clamped to [0, 1], scaled by 255, 0.5 added
// and the result truncated.
inline std::uint8_t FloatToUnorm8(float value)
{
    if (!(value > 0.0f)) // NaN, negative, zero
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

inline float Unorm8ToFloat(std::uint8_t value)
{
    return static_cast<float>(value) / 255.0f;
}

// Writes one colour texel (r, g, b, a in [0, 1]) in the byte order of a colour format.
inline void PackColor(DXGI_FORMAT format, const float rgba[4], std::uint8_t out[4])
{
    const std::uint8_t r = FloatToUnorm8(rgba[0]);
    const std::uint8_t g = FloatToUnorm8(rgba[1]);
    const std::uint8_t b = FloatToUnorm8(rgba[2]);
    const std::uint8_t a = FloatToUnorm8(rgba[3]);
    if (format == DXGI_FORMAT_B8G8R8A8_UNORM)
    {
        out[0] = b;
        out[1] = g;
        out[2] = r;
    }
    else
    {
        out[0] = r;
        out[1] = g;
        out[2] = b;
    }
    out[3] = a;
}

// Byte size of one element of an index or vertex-attribute format; 0 when not such a format.
inline UINT FormatElementSize(DXGI_FORMAT format)
{
    switch (format)
    {
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
    case DXGI_FORMAT_R32G32B32A32_UINT:
    case DXGI_FORMAT_R32G32B32A32_SINT:
        return 16;
    case DXGI_FORMAT_R32G32B32_FLOAT:
    case DXGI_FORMAT_R32G32B32_UINT:
    case DXGI_FORMAT_R32G32B32_SINT:
        return 12;
    case DXGI_FORMAT_R32G32_FLOAT:
    case DXGI_FORMAT_R32G32_UINT:
    case DXGI_FORMAT_R32G32_SINT:
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
    case DXGI_FORMAT_R16G16B16A16_UNORM:
        return 8;
    case DXGI_FORMAT_R32_FLOAT:
    case DXGI_FORMAT_R32_UINT:
    case DXGI_FORMAT_R32_SINT:
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
        return 4;
    case DXGI_FORMAT_R16_UINT:
        return 2;
    default:
        return 0;
    }
}

} // namespace platform::d3d11
