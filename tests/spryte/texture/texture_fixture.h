// A device handed to the engine's device holder, a scratch folder for texture files, and the
// check that every device object is released by the end of each test.
#pragma once

#include <spryte/Platform.h>
#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/render/igpTextureProto.h>
#include <spryte/testing/d3d11_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace texture_test
{

namespace t = platform::d3d11_testing;
namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

inline void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = std::uint8_t(value >> (8 * i));
}

inline std::uint32_t GetU32(const Bytes& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
           std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

// A texture file: the header, then the pixel bytes as given (which may be fewer or more than
// the header's size asks for). The bytes the loader does not read are filled with 0xEE.
inline Bytes TextureFile(std::int32_t kind, std::uint32_t width, std::uint32_t height,
                         const Bytes& pixels)
{
    Bytes bytes(20 + pixels.size(), 0xEE);
    PutU32(bytes, 4, std::uint32_t(kind));
    PutU32(bytes, 8, width);
    PutU32(bytes, 12, height);
    std::copy(pixels.begin(), pixels.end(), bytes.begin() + 20);
    return bytes;
}

// Distinct bytes for count pixels: no two bytes of the image alike.
inline Bytes PixelPattern(std::size_t count)
{
    Bytes pixels(count * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint8_t(7 + 11 * i);
    return pixels;
}

inline Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The texture holds exactly this image, its view and a sampler.
inline void ExpectLoaded(const Veko::igpTextureProto& tex, std::uint32_t width,
                         std::uint32_t height, DXGI_FORMAT format, bool alpha, const Bytes& pixels)
{
    EXPECT_EQ(tex.width, width);
    EXPECT_EQ(tex.height, height);
    EXPECT_EQ(tex.hasAlpha, alpha);
    EXPECT_EQ(tex.HasAlpha(), alpha);
    EXPECT_EQ(tex.textureSlot, 0u);
    EXPECT_EQ(tex.samplerSlot, 0u);
    ASSERT_NE(tex.pTexture2D, nullptr);
    ASSERT_NE(tex.pShaderResourceView, nullptr);
    ASSERT_NE(tex.pSampler, nullptr);

    D3D11_TEXTURE2D_DESC td{};
    tex.pTexture2D->GetDesc(&td);
    EXPECT_EQ(td.Width, width);
    EXPECT_EQ(td.Height, height);
    EXPECT_EQ(td.MipLevels, 1u);
    EXPECT_EQ(td.ArraySize, 1u);
    EXPECT_EQ(td.Format, format);
    EXPECT_EQ(td.SampleDesc.Count, 1u);
    EXPECT_EQ(td.SampleDesc.Quality, 0u);
    EXPECT_EQ(td.Usage, D3D11_USAGE_DEFAULT);
    EXPECT_EQ(td.BindFlags, UINT(D3D11_BIND_SHADER_RESOURCE));
    EXPECT_EQ(td.CPUAccessFlags, 0u);
    EXPECT_EQ(td.MiscFlags, 0u);
    EXPECT_EQ(t::ResourceBytes(tex.pTexture2D), pixels);

    D3D11_SHADER_RESOURCE_VIEW_DESC vd{};
    tex.pShaderResourceView->GetDesc(&vd);
    EXPECT_EQ(vd.Format, format);
    EXPECT_EQ(vd.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(vd.Texture2D.MostDetailedMip, 0u);
    EXPECT_EQ(vd.Texture2D.MipLevels, 1u);
    ID3D11Resource* viewed = nullptr;
    tex.pShaderResourceView->GetResource(&viewed);
    EXPECT_EQ(viewed, static_cast<ID3D11Resource*>(tex.pTexture2D));
    if (viewed)
        viewed->Release();
}

// The default image: 16 x 16 pixels of (255, 105, 180, 255).
inline Bytes HotPinkPixels()
{
    Bytes hotPink;
    for (int i = 0; i < 16 * 16; ++i)
        hotPink.insert(hotPink.end(), {255, 105, 180, 255});
    return hotPink;
}

// Everything written to standard error (file descriptor 2) while it lives; Lines() stops the
// capture and gives the warning lines written meanwhile.
class WarningCapture
{
public:
    WarningCapture()
    {
        std::fflush(stderr);
        file = std::tmpfile();
        saved = dup(STDERR_FILENO);
        if (file && saved >= 0)
            dup2(fileno(file), STDERR_FILENO);
    }
    ~WarningCapture() { Stop(); }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    std::vector<std::string> Lines()
    {
        Stop();
        return lines;
    }

private:
    void Stop()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
        if (!file)
            return;
        std::rewind(file);
        char buffer[2048];
        while (std::fgets(buffer, sizeof buffer, file))
        {
            const std::string line(buffer);
            if (line.rfind("spryte: warning: ", 0) == 0)
                lines.push_back(line);
        }
        std::fclose(file);
        file = nullptr;
    }

    std::FILE* file = nullptr;
    int saved = -1;
    std::vector<std::string> lines;
};

class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t::Reset();
        ASSERT_EQ(t::LiveObjectCount(), 0u);
        const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0};
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 1,
                                    D3D11_SDK_VERSION, &device, nullptr, &context),
                  S_OK);
        Veko::igpDirectXDeviceMan::Create(device, context);

        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch = fs::temp_directory_path() /
                  ("spryte_texture_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }

    void TearDown() override
    {
        Veko::igpDirectXDeviceMan::Destroy();
        if (context)
            context->Release();
        if (device)
            device->Release();
        EXPECT_EQ(t::LiveObjectCount(), 0u) << "device objects left alive";
        EXPECT_EQ(t::OverReleaseCount(), 0u);
        t::Reset();
        std::error_code ec;
        fs::remove_all(scratch, ec);
    }

    // Writes bytes to a file of the scratch folder and returns its path.
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        const fs::path path = scratch / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    fs::path scratch;
};

} // namespace texture_test
