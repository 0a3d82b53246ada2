// Arbitrary bytes as a texture file, loaded with igpTextureProto::Set into one texture object that
// every input reuses. After each load the object must agree with the file's header: a texture
// and a view exactly when the kind is 0..3, both sides are nonzero and within the device's
// limit, and every pixel is in the file; then the texture holds the header's size and format
// and the file's pixels. The sampler is made for every file, and the device's live objects are
// exactly the device, its context and what the texture object holds, so nothing leaks from one
// load to the next.
#include "igpDirectXDeviceMan.h"
#include "igpTextureProto.h"
#include "platform/d3d11_testing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace t = platform::d3d11_testing;

ID3D11Device* device = nullptr;
ID3D11DeviceContext* context = nullptr;
Veko::igpTextureProto* texture = nullptr;
std::size_t liveBefore = 0;
std::string folder;
std::string filePath;

void RemoveFolder()
{
    if (!filePath.empty())
        std::remove(filePath.c_str());
    if (!folder.empty())
        rmdir(folder.c_str());
}

// libFuzzer saves the input that broke the invariant; the temporary folder goes.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "texture loader invariant broken: %s\n", what);
    RemoveFolder();
    std::abort();
}

void Check(bool holds, const char* what)
{
    if (!holds)
        Fail(what);
}

std::uint32_t ReadU32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

bool WriteFile(const std::uint8_t* data, std::size_t size)
{
    std::FILE* out = std::fopen(filePath.c_str(), "wb");
    if (!out)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

DXGI_FORMAT FormatOfKind(std::int32_t kind)
{
    return kind == 0 || kind == 3 ? DXGI_FORMAT_B8G8R8A8_UNORM : DXGI_FORMAT_R8G8B8A8_UNORM;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/spryte_fuzz_texture_XXXXXX";
    if (!mkdtemp(pattern))
        Fail("no temporary folder");
    folder = pattern;
    filePath = folder + "/input.t.veko";
    std::atexit(RemoveFolder);

    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0};
    if (D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 1,
                          D3D11_SDK_VERSION, &device, nullptr, &context) != S_OK)
        Fail("no device");
    Veko::igpDirectXDeviceMan::Create(device, context);
    liveBefore = t::LiveObjectCount();
    texture = new Veko::igpTextureProto();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!WriteFile(data, size))
        Fail("the input could not be written");

    // The bytes at 0..3 are not read by the loader; their low bit picks the filter.
    const D3D11_FILTER filter = size > 0 && (data[0] & 1) ? D3D11_FILTER_MIN_MAG_MIP_POINT
                                                          : D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    texture->Set(filePath.c_str(), filter);

    const bool wholeHeader = size >= 20;
    const std::int32_t kind = wholeHeader ? std::int32_t(ReadU32(data + 4)) : -1;
    const std::uint32_t width = wholeHeader ? ReadU32(data + 8) : 0;
    const std::uint32_t height = wholeHeader ? ReadU32(data + 12) : 0;
    const std::uint64_t pixels = std::uint64_t(width) * height;
    const bool loadable = wholeHeader && kind >= 0 && kind <= 3 && width != 0 && height != 0 &&
                          width <= D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION &&
                          height <= D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION && pixels * 4 <= size - 20;

    Check(texture->width == width, "width differs from the header");
    Check(texture->height == height, "height differs from the header");
    Check(texture->hasAlpha == (kind == 2 || kind == 3), "alpha does not follow the kind");
    Check((texture->pTexture2D != nullptr) == loadable,
          loadable ? "a loadable file gave no texture" : "a texture from a refused file");
    Check((texture->pShaderResourceView != nullptr) == loadable,
          loadable ? "a loadable file gave no view" : "a view from a refused file");
    Check(texture->pSampler != nullptr, "no sampler");

    if (loadable)
    {
        D3D11_TEXTURE2D_DESC desc{};
        texture->pTexture2D->GetDesc(&desc);
        Check(desc.Width == width && desc.Height == height, "texture size differs from header");
        Check(desc.Format == FormatOfKind(kind), "texture format does not follow the kind");
        const std::vector<std::uint8_t> held = t::ResourceBytes(texture->pTexture2D);
        Check(held.size() == pixels * 4 && std::memcmp(held.data(), data + 20, held.size()) == 0,
              "texture pixels differ from the file's");

        ID3D11Resource* viewed = nullptr;
        texture->pShaderResourceView->GetResource(&viewed);
        Check(viewed == static_cast<ID3D11Resource*>(texture->pTexture2D),
              "the view shows another resource");
        viewed->Release();
    }

    D3D11_SAMPLER_DESC sampler{};
    texture->pSampler->GetDesc(&sampler);
    Check(sampler.Filter == filter, "sampler filter differs from the one asked for");

    const std::size_t held = (texture->pTexture2D ? 1 : 0) +
                             (texture->pShaderResourceView ? 1 : 0) + (texture->pSampler ? 1 : 0);
    Check(t::LiveObjectCount() == liveBefore + held, "device objects leaked");
    Check(t::OverReleaseCount() == 0, "a device object was released once too often");
    return 0;
}
