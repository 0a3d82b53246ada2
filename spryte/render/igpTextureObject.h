// igpTextureObject: one image on the GPU as the pixel stage sees it: its view and sampler, its
// size and whether its pixels carry alpha, and its name in the texture manager.
#pragma once

#include "../Platform.h"
#include "../SpryteExport.h"

#include <cstdint>

namespace Veko
{

class SPRYTE_API igpTextureObject
{
public:
    enum Name : std::int32_t
    {
        NullShader = 0,
        Duckweed = 2,
        HotPink = 9,
        Uninitialized = 15
    };

    // Name Uninitialized, size and slots 0, no view, no sampler, no alpha.
    igpTextureObject();
    igpTextureObject(const igpTextureObject&) = delete;
    igpTextureObject& operator=(const igpTextureObject&) = delete;
    // Releases the view, then the sampler.
    virtual ~igpTextureObject();

    bool HasAlpha() const;

    // Binds the view at textureSlot, then the sampler at samplerSlot, on the pixel stage of the
    // immediate context.
    void ActivateTexture();

    void SetName(Name textureName);
    // The text of this object's name, copied into one 128-byte buffer shared by every texture
    // object; the next call overwrites it.
    char* GetName() const;
    // The static text of a name (never null); unknown values give "igpTextureObject::Unknown".
    static const char* NameText(Name textureName);

    Name name;
    unsigned int width;
    unsigned int height;
    unsigned int textureSlot;
    unsigned int samplerSlot;
    ID3D11ShaderResourceView* pShaderResourceView;
    ID3D11SamplerState* pSampler;
    bool hasAlpha;

protected:
    // Releases the view and the sampler, then returns every field to its initial value.
    void proClear();
};

} // namespace Veko
