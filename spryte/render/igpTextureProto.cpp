#include "igpTextureProto.h"

#include "File.h"
#include "igpDirectXDeviceMan.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Veko
{

namespace
{

// The image read when the named one cannot be opened.
constexpr const char* kFallbackFile = "HotPink.t.veko";

// Header: kind at 4 (signed), width at 8, height at 12; pixels from 20 on.
constexpr std::size_t kHeaderBytes = 20;
constexpr std::size_t kKindOffset = 4;
constexpr std::size_t kWidthOffset = 8;
constexpr std::size_t kHeightOffset = 12;
constexpr std::uint64_t kBytesPerPixel = 4;

std::uint32_t ReadU32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

DXGI_FORMAT FormatOfKind(std::int32_t kind)
{
    switch (kind)
    {
    case 0:
    case 3:
        return DXGI_FORMAT_B8G8R8A8_UNORM;
    case 1:
    case 2:
        return DXGI_FORMAT_R8G8B8A8_UNORM;
    default:
        return DXGI_FORMAT_UNKNOWN;
    }
}

template <typename T>
void ReleaseAndNull(T*& p)
{
    if (p)
    {
        p->Release();
        p = nullptr;
    }
}

// The whole file in one read; empty when the size cannot be told or the read comes up short.
// Tell and Read are checked as well as Open: a size that was never told, or bytes that were
// never read, must not pass for a header and pixels; such a file counts as empty.
std::vector<std::uint8_t> ReadWhole(File::Handle fh)
{
    unsigned long size = 0;
    File::Seek(fh, File::Position::END, 0);
    const bool told = File::Tell(fh, size) == File::Error::SUCCESS;
    File::Seek(fh, File::Position::BEGIN, 0);
    std::vector<std::uint8_t> buffer(told ? size : 0);
    if (File::Read(fh, buffer.data(), buffer.size()) != File::Error::SUCCESS)
        buffer.clear();
    return buffer;
}

} // namespace

igpTextureProto::igpTextureProto() : igpTextureObject(), pTexture2D(nullptr) {}

igpTextureProto::igpTextureProto(const char* const fileName, D3D11_FILTER filter)
    : igpTextureProto()
{
    Set(fileName, filter);
}

igpTextureProto::~igpTextureProto()
{
    ReleaseAndNull(pTexture2D);
}

void igpTextureProto::proClear()
{
    ReleaseAndNull(pTexture2D);
}

void igpTextureProto::Set(const char* const fileName, D3D11_FILTER filter)
{
    const bool heldImage = pTexture2D != nullptr;
    ReleaseAndNull(pTexture2D);
    ReleaseAndNull(pShaderResourceView);
    ReleaseAndNull(pSampler);
    if (heldImage)
        igpTextureObject::proClear();

    File::Handle fh = nullptr;
    if (File::Open(fh, fileName, File::Mode::READ) != File::Error::SUCCESS &&
        File::Open(fh, kFallbackFile, File::Mode::READ) != File::Error::SUCCESS)
    {
        // Not even the default image: the texture stays empty.
        width = 0;
        height = 0;
        hasAlpha = false;
        return;
    }
    std::vector<std::uint8_t> buffer = ReadWhole(fh);
    File::Close(fh);

    ID3D11Device* device = igpDirectXDeviceMan::GetDevice();

    if (buffer.size() >= kHeaderBytes)
    {
        const std::int32_t kind = static_cast<std::int32_t>(ReadU32(&buffer[kKindOffset]));
        width = ReadU32(&buffer[kWidthOffset]);
        height = ReadU32(&buffer[kHeightOffset]);
        hasAlpha = kind == 2 || kind == 3;
        const DXGI_FORMAT format = FormatOfKind(kind);

        // Pixels cut short are never handed to the device, which would read past the buffer.
        // The product of two 32-bit sides fits in 64 bits; the byte count is compared as pixels
        // so that it cannot overflow.
        const std::uint64_t pixels = std::uint64_t(width) * height;
        const std::uint64_t pixelBytesThere = buffer.size() - kHeaderBytes;
        if (device && pixels <= pixelBytesThere / kBytesPerPixel)
        {
            D3D11_TEXTURE2D_DESC textureDesc{};
            textureDesc.Width = width;
            textureDesc.Height = height;
            textureDesc.MipLevels = 1;
            textureDesc.ArraySize = 1;
            textureDesc.Format = format;
            textureDesc.SampleDesc.Count = 1;
            textureDesc.SampleDesc.Quality = 0;
            textureDesc.Usage = D3D11_USAGE_DEFAULT;
            textureDesc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
            textureDesc.CPUAccessFlags = 0;
            textureDesc.MiscFlags = 0;

            D3D11_SUBRESOURCE_DATA initialData{};
            initialData.pSysMem = buffer.data() + kHeaderBytes;
            initialData.SysMemPitch = width * static_cast<unsigned int>(kBytesPerPixel);
            initialData.SysMemSlicePitch = 0;

            ID3D11Texture2D* texture = nullptr;
            const HRESULT hr = device->CreateTexture2D(&textureDesc, &initialData, &texture);
            if (SUCCEEDED(hr) && texture)
            {
                pTexture2D = texture;
                D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc{};
                viewDesc.Format = format;
                viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
                viewDesc.Texture2D.MostDetailedMip = 0;
                viewDesc.Texture2D.MipLevels = 1;
                device->CreateShaderResourceView(pTexture2D, &viewDesc, &pShaderResourceView);
            }
            else
            {
                ReleaseAndNull(texture);
            }
        }
    }
    else
    {
        // Not even a whole header: nothing is known of the image.
        width = 0;
        height = 0;
        hasAlpha = false;
    }

    // Without a device (none made yet, or already gone) only the header's values are kept.
    if (!device)
        return;

    D3D11_SAMPLER_DESC samplerDesc{};
    samplerDesc.Filter = filter;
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
