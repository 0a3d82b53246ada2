/*
 * Loads an image file into a 2D texture, a view and a sampler. Set first drops what the object
 * holds, then privShow reads the file and creates the texture and view; if that fails, the
 * fallback image takes the same path. The sampler comes last and does not depend on whether an
 * image was found. Failures end as warnings, and the record of names already warned about is
 * shared by all textures.
 */
#include <spryte/render/igpTextureProto.h>

#include "TextureImage.h"
#include <spryte/app/igpDirectXDeviceMan.h>
#include "platform/warning.h"

#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>

namespace Veko
{

namespace
{

// The image shown when the named one cannot be shown.
constexpr const char* kFallbackFile = "HotPink.t.veko";

template <typename T>
void ReleaseAndNull(T*& p)
{
    if (p)
    {
        p->Release();
        p = nullptr;
    }
}

// One warning for each name that fails, however often it is loaded: a game that reloads a
// missing image every frame says so once.
void WarnOnce(const char* fileName, const std::string& reason, const char* instead)
{
    static std::mutex mutex;
    static std::set<std::string> warned;
    // A std::string cannot be built from a null pointer, so a null name is recorded as an empty
    // one.
    const std::string name = fileName ? fileName : "";
    try
    {
        // The lock guards only the set and ends with the try block, so the warning is printed
        // without holding it.
        const std::lock_guard<std::mutex> lock(mutex);
        if (!warned.insert(name).second)
            return;
    }
    catch (const std::bad_alloc&)
    {
        // Without memory for the record the warning goes out, perhaps once more than needed.
    }
    platform::Warn("texture \"%s\": %s; %s", name.c_str(), reason.c_str(), instead);
}

} // namespace

igpTextureProto::igpTextureProto() : igpTextureObject(), pTexture2D(nullptr) {}

igpTextureProto::igpTextureProto(const char* const fileName, D3D11_FILTER filter)
    : igpTextureProto()
{
    // The delegated constructor has already nulled the pointers that Set releases first.
    Set(fileName, filter);
}

igpTextureProto::~igpTextureProto()
{
    ReleaseAndNull(pTexture2D);
}

void igpTextureProto::proClear()
{
    // Hides the base's non-virtual proClear and leaves the view, sampler and size alone; clearing
    // those takes the qualified base call.
    ReleaseAndNull(pTexture2D);
}

bool igpTextureProto::privShow(const char* const fileName, std::string& reason)
{
    // The fields are written only once every step has succeeded, so a failed attempt leaves
    // nothing to undo before the fallback is tried. Old pointers are overwritten without a
    // release, so the caller must have released them.
    TextureImage image;
    if (!image.Read(fileName, reason))
        return false;

    ID3D11Device* device = igpDirectXDeviceMan::GetDevice();
    if (device)
    {
        D3D11_TEXTURE2D_DESC textureDesc{};
        textureDesc.Width = image.width;
        textureDesc.Height = image.height;
        // One mip level in one array slice is a single subresource, matching the single
        // initialData below.
        textureDesc.MipLevels = 1;
        textureDesc.ArraySize = 1;
        textureDesc.Format = image.format;
        textureDesc.SampleDesc.Count = 1;
        textureDesc.SampleDesc.Quality = 0;
        textureDesc.Usage = D3D11_USAGE_DEFAULT;
        textureDesc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        textureDesc.CPUAccessFlags = 0;
        textureDesc.MiscFlags = 0;

        D3D11_SUBRESOURCE_DATA initialData{};
        initialData.pSysMem = image.pixels.get();
        // Rows are packed at 4 bytes a pixel: an image 256 pixels wide has a pitch of 1024 bytes.
        initialData.SysMemPitch = image.width * 4;
        initialData.SysMemSlicePitch = 0;

        ID3D11Texture2D* texture = nullptr;
        const HRESULT hr = device->CreateTexture2D(&textureDesc, &initialData, &texture);
        if (FAILED(hr) || !texture)
        {
            ReleaseAndNull(texture);
            reason = "the device refused a " + std::to_string(image.width) + " x " +
                     std::to_string(image.height) + " texture";
            return false;
        }
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc{};
        viewDesc.Format = image.format;
        viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        viewDesc.Texture2D.MostDetailedMip = 0;
        viewDesc.Texture2D.MipLevels = 1;
        ID3D11ShaderResourceView* view = nullptr;
        if (FAILED(device->CreateShaderResourceView(texture, &viewDesc, &view)) || !view)
        {
            ReleaseAndNull(view);
            // The texture is not yet in its field, so no destructor would release it.
            texture->Release();
            reason = "the device refused a view of the texture";
            return false;
        }
        pTexture2D = texture;
        pShaderResourceView = view;
    }
    // Without a device (none made yet, or already gone) only the image's values are kept.
    width = image.width;
    height = image.height;
    hasAlpha = image.hasAlpha;
    return true;
}

void igpTextureProto::Set(const char* const fileName, D3D11_FILTER filter)
{
    // Read before the release nulls the pointer. Replacing a held image also resets the name to
    // Uninitialized and both slots to 0, so they must be set again afterwards; a first load keeps
    // them.
    const bool heldImage = pTexture2D != nullptr;
    ReleaseAndNull(pTexture2D);
    ReleaseAndNull(pShaderResourceView);
    ReleaseAndNull(pSampler);
    if (heldImage)
        igpTextureObject::proClear();

    std::string reason;
    if (!privShow(fileName, reason))
    {
        // The default image in its place; when that is the name that failed, or it cannot be
        // shown either, the texture stays empty and the warning says so.
        const bool wasDefault = fileName && std::strcmp(fileName, kFallbackFile) == 0;
        // A null name does not count as the default, so the fallback is tried for it too.
        std::string defaultReason;
        if (!wasDefault && privShow(kFallbackFile, defaultReason))
        {
            WarnOnce(fileName, reason, "the default image is shown");
        }
        else
        {
            WarnOnce(fileName, reason, "the texture stays empty");
            if (!wasDefault)
                WarnOnce(kFallbackFile, defaultReason, "the texture stays empty");
            // A load made without a device leaves a size but no texture, so the clearing above was
            // skipped; without this, a 64 x 64 size would outlive the failed reload.
            width = 0;
            height = 0;
            hasAlpha = false;
        }
    }

    ID3D11Device* device = igpDirectXDeviceMan::GetDevice();
    if (!device)
        return;
    D3D11_SAMPLER_DESC samplerDesc{};
    samplerDesc.Filter = filter;
    // Wrapping repeats the image outside 0..1: a coordinate of 1.25 samples at 0.25.
    samplerDesc.AddressU = D3D11_TEXTURE_ADDRESS_WRAP;
    samplerDesc.AddressV = D3D11_TEXTURE_ADDRESS_WRAP;
    samplerDesc.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
    samplerDesc.MipLODBias = 0.0f;
    samplerDesc.MaxAnisotropy = 0;
    samplerDesc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    samplerDesc.BorderColor[0] = 0.0f;
    samplerDesc.BorderColor[1] = 0.0f;
    samplerDesc.BorderColor[2] = 0.0f;
    samplerDesc.BorderColor[3] = 0.0f;
    samplerDesc.MinLOD = 0.0f;
    samplerDesc.MaxLOD = D3D11_FLOAT32_MAX;
    device->CreateSamplerState(&samplerDesc, &pSampler);
}

} // namespace Veko
