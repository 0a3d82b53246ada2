/*
 * Keeps the view and sampler that a derived loader fills in, binds them for drawing and releases
 * them at the end. The fields hold plain owning pointers, so a loader must release the old objects
 * before it stores new ones.
 */
#include <spryte/render/igpTextureObject.h>

#include <spryte/app/igpDirectXDeviceMan.h>

#include <cstring>

namespace Veko
{

namespace
{

// The one buffer GetName hands out, shared by every texture object.
char nameBuffer[128];

// At most this many bytes of a name's text are copied into the buffer.
constexpr std::size_t kNameCopyBytes = 64;

// Resetting the pointer makes a second call do nothing instead of releasing the same reference
// twice.
template <typename T>
void ReleaseAndNull(T*& p)
{
    if (p)
    {
        p->Release();
        p = nullptr;
    }
}

} // namespace

igpTextureObject::igpTextureObject()
    : name(Uninitialized), width(0), height(0), textureSlot(0), samplerSlot(0),
      pShaderResourceView(nullptr), pSampler(nullptr), hasAlpha(false)
{
}

igpTextureObject::~igpTextureObject()
{
    ReleaseAndNull(pShaderResourceView);
    ReleaseAndNull(pSampler);
}

void igpTextureObject::proClear()
{
    ReleaseAndNull(pShaderResourceView);
    ReleaseAndNull(pSampler);
    name = Uninitialized;
    width = 0;
    height = 0;
    textureSlot = 0;
    samplerSlot = 0;
    hasAlpha = false;
}

bool igpTextureObject::HasAlpha() const
{
    return hasAlpha;
}

void igpTextureObject::ActivateTexture()
{
    ID3D11DeviceContext* context = igpDirectXDeviceMan::GetContext();
    // A null view is bound as it is and unbinds the slot, so an empty texture does not show the
    // one drawn before it.
    context->PSSetShaderResources(textureSlot, 1, &pShaderResourceView);
    context->PSSetSamplers(samplerSlot, 1, &pSampler);
}

void igpTextureObject::SetName(Name textureName)
{
    name = textureName;
}

char* igpTextureObject::GetName() const
{
    std::strncpy(nameBuffer, NameText(name), kNameCopyBytes);
    // strncpy writes no terminator when the text fills all 64 bytes.
    nameBuffer[kNameCopyBytes] = '\0';
    return nameBuffer;
}

const char* igpTextureObject::NameText(Name textureName)
{
    switch (textureName)
    {
    case NullShader:
        return "igpTextureObject::NullShader";
    case Duckweed:
        return "igpTextureObject::Duckweed";
    case HotPink:
        return "igpTextureObject::HotPink";
    case Uninitialized:
        return "igpTextureObject::Uninitialized";
    }
    // Reached by integers cast to Name that match no enumerator.
    return "igpTextureObject::Unknown";
}

} // namespace Veko
