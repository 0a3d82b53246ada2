// aocTexture: an image a game loads from a texture file, for its textured sprites. Keep it
// alive while sprites use it.
#pragma once

#include "../SpryteExport.h"

#include <cstdint>

namespace Veko
{

class igpTexture;

class SPRYTE_API aocTexture
{
public:
    // The sampler filter, as the device's filter codes; a value is passed on unchanged.
    enum FILTER : std::uint32_t
    {
        MIN_MAG_MIP_POINT = 0x00,
        MIN_MAG_POINT_MIP_LINEAR = 0x01,
        MIN_POINT_MAG_LINEAR_MIP_POINT = 0x04,
        MIN_POINT_MAG_MIP_LINEAR = 0x05,
        MIN_LINEAR_MAG_MIP_POINT = 0x10,
        MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x11,
        MIN_MAG_LINEAR_MIP_POINT = 0x14,
        MIN_MAG_MIP_LINEAR = 0x15, // the default
        ANISOTROPIC = 0x55
    };

    // Loads "HotPink.t.proto.veko".
    aocTexture();
    explicit aocTexture(const char* const fileName);
    aocTexture(const char* const fileName, FILTER filter);
    aocTexture(const aocTexture&) = delete;
    aocTexture& operator=(const aocTexture&) = delete;
    // Deletes the owned texture.
    virtual ~aocTexture();

    // Reloads the owned texture from another file.
    void Set(const char* const fileName);
    void Set(const char* const fileName, FILTER filter);

protected:
    igpTexture* pIgpTexture;
};

} // namespace Veko
