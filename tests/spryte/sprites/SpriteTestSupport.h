// Shared pieces of the sprite tests: where a world matrix takes a local point, probes that
// reach the internal sprite of a public one, texture files, and a device fixture.
#pragma once

#include <tensel/Mat4.h>
#include <spryte/Platform.h>
#include <spryte/sprites/aocColor.h>
#include <spryte/sprites/aocRect.h>
#include <spryte/sprites/aocSpriteGame.h>
#include <spryte/sprites/aocSpriteQuad.h>
#include <spryte/sprites/aocSpriteWireBox.h>
#include <spryte/sprites/aocSpriteWireCircle.h>
#include <spryte/sprites/aocSpriteWireTri.h>
#include <spryte/sprites/aocVec2D.h>
#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/sprites/igpSpriteGame.h>
#include <spryte/sprites/igpSpriteQuad.h>
#include <spryte/sprites/igpSpriteWireBox.h>
#include <spryte/sprites/igpSpriteWireCircle.h>
#include <spryte/sprites/igpSpriteWireTri.h>
#include <spryte/testing/d3d11_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace sprite_test
{

namespace fs = std::filesystem;

struct Point
{
    float x;
    float y;
};

// The local point (x, y, 0, 1) as a row vector through m.
inline Point Through(const Veko::Mat4& m, float x, float y)
{
    return {x * m.m0() + y * m.m4() + m.m12(), x * m.m1() + y * m.m5() + m.m13()};
}

// Products carry the type hint of m15 (a few units in its last place) into the translation,
// so the allowance grows with the size of the value.
inline float Tolerance(float expected)
{
    return 1e-5f * std::max(1.0f, std::fabs(expected));
}

#define EXPECT_POINT_NEAR(actual, ex, ey)                                                          \
    do                                                                                             \
    {                                                                                              \
        const ::sprite_test::Point p_ = (actual);                                                  \
        EXPECT_NEAR(p_.x, (ex), ::sprite_test::Tolerance(ex));                                     \
        EXPECT_NEAR(p_.y, (ey), ::sprite_test::Tolerance(ey));                                     \
    } while (false)

// The public classes keep their internal sprite protected; these reach it.
template <class Public, class Internal>
struct Probe : Public
{
    using Public::Public;
    Internal* Sprite() const { return this->pSprite; }
};
using QuadProbe = Probe<Veko::aocSpriteQuad, Veko::igpSpriteQuad>;
using TriProbe = Probe<Veko::aocSpriteWireTri, Veko::igpSpriteWireTri>;
using CircleProbe = Probe<Veko::aocSpriteWireCircle, Veko::igpSpriteWireCircle>;
using GameProbe = Probe<Veko::aocSpriteGame, Veko::igpSpriteGame>;
using BoxProbe = Probe<Veko::aocSpriteWireBox, Veko::igpSpriteWireBox>;

// A texture file of one colour: kind 1 (R8G8B8A8, no alpha) or 2 (with alpha).
inline std::vector<std::uint8_t> SolidTextureFile(std::uint32_t width, std::uint32_t height,
                                                  std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                                  std::uint8_t a = 255, std::uint32_t kind = 1)
{
    std::vector<std::uint8_t> bytes(20 + std::size_t(width) * height * 4, 0);
    auto put = [&](std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = std::uint8_t(v >> (8 * i));
    };
    put(4, kind);
    put(8, width);
    put(12, height);
    for (std::size_t p = 20; p < bytes.size(); p += 4)
    {
        bytes[p] = r;
        bytes[p + 1] = g;
        bytes[p + 2] = b;
        bytes[p + 3] = a;
    }
    return bytes;
}

// A folder of its own for each test's files, removed afterwards.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = fs::temp_directory_path() /
               ("spryte_sprites_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        const fs::path file = path / name;
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return file.string();
    }

    fs::path path;
};

// A software device in the device holder for the length of one test; every device object must
// be released by its end.
class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::d3d11_testing::Reset();
        const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0};
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 1,
                                    D3D11_SDK_VERSION, &device, nullptr, &context),
                  S_OK);
        Veko::igpDirectXDeviceMan::Create(device, context);
    }

    void TearDown() override
    {
        Veko::igpDirectXDeviceMan::Destroy();
        if (context)
            context->Release();
        if (device)
            device->Release();
        EXPECT_EQ(platform::d3d11_testing::LiveObjectCount(), 0u) << "device objects left alive";
        platform::d3d11_testing::Reset();
    }

    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
};

} // namespace sprite_test
