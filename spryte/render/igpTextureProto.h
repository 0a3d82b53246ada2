// igpTextureProto: a texture object that owns its 2D texture and loads it from a texture file:
// a 20-byte header (kind at offset 4, width at 8, height at 12, little-endian) followed by
// width * height 32-bit pixels, top row first.
#pragma once

#include "Platform.h"
#include "SpryteExport.h"
#include "igpTextureObject.h"

namespace Veko
{

class SPRYTE_API igpTextureProto : public igpTextureObject
{
public:
    igpTextureProto();
    // As the default, then Set(fileName, filter).
    igpTextureProto(const char* const fileName, D3D11_FILTER filter);
    // Releases the 2D texture; the base then releases the view and the sampler.
    ~igpTextureProto() override;

    // Replaces whatever the object holds with the image of the file. A file that cannot be
    // opened is replaced by "HotPink.t.veko". Kinds 0 and 3 are B8G8R8A8, 1 and 2 R8G8B8A8;
    // kinds 2 and 3 carry alpha. A kind outside 0..3, a zero size, or a file too short for its
    // header or its pixels leaves no texture and no view; the sampler is made whenever a file
    // was opened. Size and alpha keep the header's values when the header is complete,
    // otherwise (and when not even "HotPink.t.veko" opens) they are 0 and false. Without a
    // device only the header's values are taken.
    void Set(const char* const fileName, D3D11_FILTER filter);

    ID3D11Texture2D* pTexture2D;

protected:
    // Releases the 2D texture.
    void proClear();
};

} // namespace Veko
