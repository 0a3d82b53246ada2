// igpTextureProto: a texture object that owns its 2D texture and loads it from a texture file
// (a 20-byte header, kind at offset 4, width at 8, height at 12, little-endian, followed by
// width * height 32-bit pixels, top row first) or from a PNG image.
#pragma once

#include "../Platform.h"
#include "../SpryteExport.h"
#include "igpTextureObject.h"

#include <string>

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

    // Replaces whatever the object holds with the image of the file. Kinds 0 and 3 are
    // B8G8R8A8, 1 and 2 R8G8B8A8; kinds 2 and 3 carry alpha. A PNG becomes R8G8B8A8, with
    // alpha when the image has an alpha channel or transparency. A name that cannot be opened,
    // or a file that is no usable image (a kind outside 0..3, a side of 0 or above 16384,
    // pixels cut short, a damaged PNG, a texture the device refuses), shows "HotPink.t.veko"
    // instead, with its size, and warns once for that name on standard error. When not even
    // that image can be shown the texture is empty (size 0, no alpha). The sampler is made
    // whenever there is a device. Without a device only the image's size and alpha are taken.
    void Set(const char* const fileName, D3D11_FILTER filter);

    ID3D11Texture2D* pTexture2D;

protected:
    // Releases the 2D texture.
    void proClear();

private:
    // Reads the file and, with a device, makes its texture and view; false (with the reason)
    // when the file gives no image to show, and then nothing is held.
    bool privShow(const char* const fileName, std::string& reason);
};

} // namespace Veko
