// igpTexture: the texture that the public texture class owns. Every load uses filter
// D3D11_FILTER_MIN_MAG_MIP_LINEAR unless another is given.
#pragma once

#include "../Platform.h"
#include "../SpryteExport.h"
#include "igpTextureProto.h"

namespace Veko
{

class SPRYTE_API igpTexture : public igpTextureProto
{
public:
    // Loads "HotPink.t.proto.veko".
    igpTexture();
    explicit igpTexture(const char* const fileName);
    igpTexture(const char* const fileName, D3D11_FILTER filter);

    void Set(const char* const fileName);
    void Set(const char* const fileName, D3D11_FILTER filter);
};

} // namespace Veko
