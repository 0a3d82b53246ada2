// A device handed to the engine's device holder, a scratch folder for texture files, and the
// check that every device object is released by the end of each test.
#pragma once

#include "Platform.h"
#include "igpDirectXDeviceMan.h"
#include "platform/d3d11_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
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
