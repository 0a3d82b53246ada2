// The converter's round trip: a PNG written here becomes a texture file of the right kind and
// byte order, which the loader takes, and turns back into the same PNG pixels.

#include "texture_fixture.h"

#include <spryte/render/igpTexture.h>

#if defined(VEKOTEX_PATH)
#include <png.h>
#endif

#include <cstdlib>
#include <cstring>

namespace texture_test
{
namespace
{

#if defined(VEKOTEX_PATH)

constexpr std::uint32_t kWidth = 3, kHeight = 2;

// RGBA pixels with no two bytes alike; opaque images have alpha 255 throughout.
Bytes SourcePixels(bool alpha)
{
    Bytes rgba = PixelPattern(kWidth * kHeight);
    if (!alpha)
        for (std::size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 255;
    return rgba;
}

bool WritePng(const std::string& path, const Bytes& rgba, bool alpha)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = kWidth;
    png.height = kHeight;
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    Bytes pixels;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        pixels.insert(pixels.end(), rgba.begin() + i, rgba.begin() + i + (alpha ? 4 : 3));
    return png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// The PNG's pixels as RGBA, and whether the file itself carries alpha.
bool ReadPng(const std::string& path, Bytes& rgba, bool& alpha)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(png), 0);
    return png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr) != 0 &&
           png.width == kWidth && png.height == kHeight;
}

int Vekotex(const std::string& arguments)
{
    return std::system(("'" VEKOTEX_PATH "' " + arguments + " 2>/dev/null").c_str());
}

TEST_F(TextureTest, ConverterRoundTripKeepsKindOrderAndPixels)
{
    struct Case
    {
        bool alphaSource;
        const char* options;
        std::int32_t kind;
        DXGI_FORMAT format;
    };
    const Case cases[] = {
        {true, "", 2, DXGI_FORMAT_R8G8B8A8_UNORM},
        {false, "", 1, DXGI_FORMAT_R8G8B8A8_UNORM},
        {true, "--bgra", 3, DXGI_FORMAT_B8G8R8A8_UNORM},
        {false, "--bgra", 0, DXGI_FORMAT_B8G8R8A8_UNORM},
        {true, "--opaque", 1, DXGI_FORMAT_R8G8B8A8_UNORM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.alphaSource ? "RGBA " : "RGB ") + c.options);
        const bool keepsAlpha = c.kind == 2 || c.kind == 3;
        const bool bgra = c.kind == 0 || c.kind == 3;
        const Bytes source = SourcePixels(c.alphaSource);
        const std::string png = (scratch / "in.png").string();
        const std::string tex = (scratch / "out.t.veko").string();
        const std::string back = (scratch / "back.png").string();
        ASSERT_TRUE(WritePng(png, source, c.alphaSource));
        ASSERT_EQ(Vekotex(std::string(c.options) + " '" + png + "' '" + tex + "'"), 0);

        // The file: header, then each pixel in the kind's byte order.
        const Bytes file = ReadBytes(tex);
        ASSERT_EQ(file.size(), 20u + kWidth * kHeight * 4);
        EXPECT_EQ(std::int32_t(GetU32(file, 4)), c.kind);
        EXPECT_EQ(GetU32(file, 8), kWidth);
        EXPECT_EQ(GetU32(file, 12), kHeight);
        Bytes expected = source;
        for (std::size_t i = 0; i < expected.size(); i += 4)
        {
            if (bgra)
                std::swap(expected[i], expected[i + 2]);
            if (!keepsAlpha)
                expected[i + 3] = 255;
        }
        const Bytes stored(file.begin() + 20, file.end());
        EXPECT_EQ(stored, expected);

        {
            const Veko::igpTexture loaded(tex.c_str());
            EXPECT_EQ(loaded.width, kWidth);
            EXPECT_EQ(loaded.height, kHeight);
            EXPECT_EQ(loaded.hasAlpha, keepsAlpha);
            ASSERT_NE(loaded.pTexture2D, nullptr);
            D3D11_TEXTURE2D_DESC td{};
            loaded.pTexture2D->GetDesc(&td);
            EXPECT_EQ(td.Format, c.format);
            EXPECT_EQ(t::ResourceBytes(loaded.pTexture2D), expected);
        }

        ASSERT_EQ(Vekotex("--to-png '" + tex + "' '" + back + "'"), 0);
        Bytes again;
        bool againAlpha = false;
        ASSERT_TRUE(ReadPng(back, again, againAlpha));
        EXPECT_EQ(againAlpha, keepsAlpha);
        Bytes wanted = source;
        if (!keepsAlpha)
            for (std::size_t i = 3; i < wanted.size(); i += 4)
                wanted[i] = 255;
        EXPECT_EQ(again, wanted);
    }
}

TEST_F(TextureTest, ConverterRefusesTextureFilesItCannotRead)
{
    const struct
    {
        const char* label;
        Bytes file;
    } cases[] = {
        {"header cut short", Bytes(12, 0)},
        {"pixels cut short", TextureFile(2, 2, 2, PixelPattern(3))},
        {"kind 4", TextureFile(4, 1, 1, PixelPattern(1))},
        {"empty image", TextureFile(1, 0, 3, {})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string tex = Write("bad.t.veko", c.file);
        const fs::path out = scratch / "bad.png";
        EXPECT_NE(Vekotex("--to-png '" + tex + "' '" + out.string() + "'"), 0);
        EXPECT_FALSE(fs::exists(out));
    }
    std::string missing = "'";
    missing += (scratch / "none.png").string();
    missing += "' '";
    missing += (scratch / "none.t.veko").string();
    missing += "'";
    EXPECT_NE(Vekotex(missing), 0);
}

#endif

} // namespace
} // namespace texture_test
