// Arbitrary bytes as an image file, loaded with igpTextureProto::Set into one texture object that
// every input reuses. Bytes that begin with the PNG signature give either an R8G8B8A8 image of
// sides 1 to 16384 whose texture holds exactly width * height pixels, or the default image.
// Other bytes are a texture file, and the object must agree with its header: the header's size,
// format and the file's pixels exactly when the kind is 0..3, both sides are nonzero and within
// the device's limit, and every pixel is in the file; otherwise the default image, exactly as
// loading it by its own name gives it. The sampler is made for every file, and the device's
// live objects are exactly the device, its context and what the texture object holds, so
// nothing leaks from one load to the next.
#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/render/igpTextureProto.h>
#include <spryte/testing/d3d11_testing.h>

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
// The default image as its own name gives it.
struct
{
    std::uint32_t width = 0, height = 0;
    bool hasAlpha = false;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    std::vector<std::uint8_t> pixels;
} defaultImage;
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
    texture->Set("HotPink.t.veko", D3D11_FILTER_MIN_MAG_MIP_LINEAR);
    if (!texture->pTexture2D)
        Fail("the default image does not load");
    D3D11_TEXTURE2D_DESC desc{};
    texture->pTexture2D->GetDesc(&desc);
    defaultImage.width = texture->width;
    defaultImage.height = texture->height;
    defaultImage.hasAlpha = texture->hasAlpha;
    defaultImage.format = desc.Format;
    defaultImage.pixels = t::ResourceBytes(texture->pTexture2D);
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

    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const bool png = size >= 8 && std::memcmp(data, signature, 8) == 0;
    const bool wholeHeader = size >= 20;
    const std::int32_t kind = wholeHeader ? std::int32_t(ReadU32(data + 4)) : -1;
    const std::uint32_t width = wholeHeader ? ReadU32(data + 8) : 0;
    const std::uint32_t height = wholeHeader ? ReadU32(data + 12) : 0;
    const std::uint64_t pixels = std::uint64_t(width) * height;
    const bool loadable = !png && wholeHeader && kind >= 0 && kind <= 3 && width != 0 &&
                          height != 0 && width <= D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION &&
                          height <= D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION && pixels * 4 <= size - 20;

    Check(texture->pTexture2D != nullptr, "no texture: every input shows an image");
    Check(texture->pShaderResourceView != nullptr, "no view: every input shows an image");
    ID3D11Resource* viewed = nullptr;
    texture->pShaderResourceView->GetResource(&viewed);
    Check(viewed == static_cast<ID3D11Resource*>(texture->pTexture2D),
          "the view shows another resource");
    viewed->Release();
    D3D11_TEXTURE2D_DESC desc{};
    texture->pTexture2D->GetDesc(&desc);
    Check(desc.Width == texture->width && desc.Height == texture->height,
          "texture size differs from the object's");
    const std::vector<std::uint8_t> bytes = t::ResourceBytes(texture->pTexture2D);
    Check(bytes.size() == std::uint64_t(desc.Width) * desc.Height * 4,
          "texture bytes differ from its size");

    const bool isDefault = texture->width == defaultImage.width &&
                           texture->height == defaultImage.height &&
                           texture->hasAlpha == defaultImage.hasAlpha &&
                           desc.Format == defaultImage.format && bytes == defaultImage.pixels;
    if (loadable)
    {
        Check(texture->width == width, "width differs from the header");
        Check(texture->height == height, "height differs from the header");
        Check(texture->hasAlpha == (kind == 2 || kind == 3), "alpha does not follow the kind");
        Check(desc.Format == FormatOfKind(kind), "texture format does not follow the kind");
        Check(std::memcmp(bytes.data(), data + 20, bytes.size()) == 0,
              "texture pixels differ from the file's");
    }
    else if (png)
    {
        Check(isDefault ||
                  (desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM && desc.Width >= 1 &&
                   desc.Height >= 1 && desc.Width <= D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION &&
                   desc.Height <= D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION),
              "a PNG gave neither an RGBA image nor the default image");
    }
    else
    {
        Check(isDefault, "a refused file does not show the default image");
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
