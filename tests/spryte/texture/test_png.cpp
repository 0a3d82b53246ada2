// PNG images as textures: every colour type and bit depth becomes the same RGBA8 texture, with
// alpha exactly when the image has an alpha channel or transparency; 16-bit samples become the
// 8-bit value a viewer shows (61 * 257 gives 61), colour-space chunk or not.

#include "texture_fixture.h"

#include <spryte/render/aocTexture.h>
#include <spryte/render/igpTexture.h>
#include "png_writer.h"

namespace texture_test
{
namespace
{

using png_files::EncodePng;
using png_files::PngContent;

using Veko::aocTexture;
using Veko::igpTexture;

// Follows small hand-made PNG images from encoder to texture. Cases() builds a table that pairs
// each image with the RGBA bytes it must become, and the first test encodes each one, writes it to
// a file, loads it through the public texture and compares size, format, alpha flag and pixels.
// Put16 and Row16 lay out 16-bit rows for that table, and Content fills the fields that all cases
// share. TextureProbe opens the way from the public texture to the internal one that holds the
// results. A second test loads a PNG after the device has been destroyed.
struct TextureProbe : aocTexture
{
    using aocTexture::aocTexture;
    // Asked for again after Set instead of being kept, so the checks hold even if Set exchanges
    // the internal object.
    igpTexture* Igp() const { return pIgpTexture; }
};

// A 16-bit sample, big-endian as the file holds it.
void Put16(Bytes& row, std::uint16_t value)
{
    // The high byte goes first: 51500 is 0xC92C and is stored as C9, then 2C.
    row.push_back(std::uint8_t(value >> 8));
    row.push_back(std::uint8_t(value));
}

// Gives two bytes per sample and adds no padding, so the caller lists the channels of each pixel
// in file order: {61 * 257, 51500} becomes 3D 3D C9 2C.
Bytes Row16(std::initializer_list<std::uint16_t> samples)
{
    Bytes row;
    for (std::uint16_t s : samples)
        Put16(row, s);
    return row;
}

struct Case
{
    const char* label;
    // Rows hold packed samples, each row starting on a new byte: three 4-bit pixels take two
    // bytes.
    PngContent content;
    Bytes rgba; // what the texture must hold, top row first
    bool alpha;
};

// Sets only what every image needs. Palette, transparency, interlacing and the colour-space chunk
// keep their defaults, so a case that wants one must set it on the result.
PngContent Content(std::uint32_t width, std::uint32_t height, int colourType, int depth,
                   std::vector<Bytes> rows)
{
    PngContent content;
    content.width = width;
    content.height = height;
    content.colourType = colourType;
    content.bitDepth = depth;
    content.rows = std::move(rows);
    return content;
}

// The images are tiny so that the expected bytes can be worked out by hand; only the interlaced
// case computes them.
std::vector<Case> Cases()
{
    std::vector<Case> cases;
    // Grey is copied into all three colours and alpha is filled with 255, so 61 becomes 61, 61,
    // 61, 255.
    cases.push_back({"grey 8",
                     Content(2, 2, PNG_COLOR_TYPE_GRAY, 8, {{0, 61}, {200, 255}}),
                     {0, 0, 0, 255, 61, 61, 61, 255, 200, 200, 200, 255, 255, 255, 255, 255},
                     false});
    // The leftmost pixel is in the highest bit. Four pixels use the upper half of the byte, and a
    // set bit becomes 255.
    cases.push_back({"grey 1",
                     Content(4, 1, PNG_COLOR_TYPE_GRAY, 1, {{0b1010'0000}}),
                     {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255},
                     false});
    // Two-bit samples are scaled by 85 to reach the full range: 0, 1, 2, 3 become 0, 85, 170, 255.
    cases.push_back({"grey 2",
                     Content(4, 1, PNG_COLOR_TYPE_GRAY, 2, {{0b00'01'10'11}}),
                     {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255},
                     false});
    // Four-bit samples are scaled by 17: the halves 3 and 12 of 0x3C become 51 and 204.
    cases.push_back({"grey 4",
                     Content(2, 1, PNG_COLOR_TYPE_GRAY, 4, {{0x3C}}),
                     {51, 51, 51, 255, 204, 204, 204, 255},
                     false});
    // The second sample tells rounding from cutting: 51500 / 257 is about 200.4, so 200 is right,
    // while its high byte alone would give 201.
    cases.push_back({"grey 16",
                     Content(2, 1, PNG_COLOR_TYPE_GRAY, 16, {Row16({61 * 257, 51500})}),
                     {61, 61, 61, 255, 200, 200, 200, 255},
                     false});
    {
        PngContent content = Content(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{61, 62}});
        content.hasTransparentColour = true;
        // Only an exact match turns transparent, and it keeps its colour: 61 gets alpha 0, its
        // neighbour 62 stays at 255.
        content.transparentColour.gray = 61;
        cases.push_back(
            {"grey 8 with a transparent value", content, {61, 61, 61, 0, 62, 62, 62, 255}, true});
    }
    // Colour is not multiplied by alpha: grey 10 with alpha 20 stays 10.
    cases.push_back({"grey and alpha 8",
                     Content(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{10, 20, 30, 40}}),
                     {10, 10, 10, 20, 30, 30, 30, 40},
                     true});
    cases.push_back({"grey and alpha 16",
                     Content(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {Row16({61 * 257, 128 * 257})}),
                     {61, 61, 61, 128},
                     true});
    {
        // The indices are out of order so that a loader taking palette entries in sequence would
        // fail.
        PngContent content = Content(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {{2, 0, 1}});
        content.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
        cases.push_back({"palette 8", content, {7, 8, 9, 255, 1, 2, 3, 255, 4, 5, 6, 255}, false});
    }
    {
        // Entries beyond the transparency table are opaque.
        PngContent content = Content(3, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x01, 0x20}});
        content.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
        // Two alphas for three entries. The row 0x01, 0x20 holds the indices 0, 1, 2 and a padding
        // half byte, which gives the alphas 0, 128 and 255.
        content.paletteAlpha = {0, 128};
        cases.push_back({"palette 4 with transparency",
                         content,
                         {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255},
                         true});
    }
    {
        // Only the top three bits of each byte are pixels: 1, 0, 1 in the first row and 0, 1, 0 in
        // the second. Reading on into the padding would shift the second row.
        PngContent content =
            Content(3, 2, PNG_COLOR_TYPE_PALETTE, 1, {{0b1010'0000}, {0b0100'0000}});
        content.palette = {{10, 20, 30}, {200, 210, 220}};
        cases.push_back({"palette 1",
                         content,
                         {200, 210, 220, 255, 10,  20,  30,  255, 200, 210, 220, 255,
                          10,  20,  30,  255, 200, 210, 220, 255, 10,  20,  30,  255},
                         false});
    }
    cases.push_back(
        {"RGB 8",
         Content(2, 2, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 250, 251, 252}, {4, 5, 6, 7, 8, 9}}),
         {1, 2, 3, 255, 250, 251, 252, 255, 4, 5, 6, 255, 7, 8, 9, 255},
         false});
    {
        // The two pixels differ in blue alone, so all three channels have to match before a pixel
        // becomes transparent.
        PngContent content = Content(2, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 1, 2, 4}});
        content.hasTransparentColour = true;
        content.transparentColour.red = 1;
        content.transparentColour.green = 2;
        content.transparentColour.blue = 3;
        cases.push_back(
            {"RGB 8 with a transparent colour", content, {1, 2, 3, 0, 1, 2, 4, 255}, true});
    }
    cases.push_back({"RGB 16",
                     Content(1, 1, PNG_COLOR_TYPE_RGB, 16, {Row16({61 * 257, 0, 65535})}),
                     {61, 0, 255, 255},
                     false});
    {
        // A colour-space chunk changes nothing: the samples are taken as stored.
        PngContent content = Content(1, 1, PNG_COLOR_TYPE_RGB, 16, {Row16({61 * 257, 0, 65535})});
        content.srgbChunk = true;
        cases.push_back({"RGB 16 with an sRGB chunk", content, {61, 0, 255, 255}, false});
    }
    // The second pixel has alpha 0 and must still keep its colour 250, 251, 252.
    cases.push_back({"RGBA 8",
                     Content(2, 1, PNG_COLOR_TYPE_RGBA, 8, {{1, 2, 3, 4, 250, 251, 252, 0}}),
                     {1, 2, 3, 4, 250, 251, 252, 0},
                     true});
    // A multiple v * 257 has v in both bytes, so each channel, alpha included, comes back exactly.
    cases.push_back({"RGBA 16",
                     Content(1, 1, PNG_COLOR_TYPE_RGBA, 16,
                             {Row16({61 * 257, 100 * 257, 200 * 257, 30 * 257})}),
                     {61, 100, 200, 30},
                     true});
    {
        // Interlaced: seven passes of sparse pixels assembled into one image.
        const std::uint32_t w = 9, h = 10;
        // 9 x 10 goes past the 8 x 8 interlacing tile in both directions, so incomplete tiles at
        // the right and bottom edges are covered too.
        PngContent content = Content(w, h, PNG_COLOR_TYPE_RGBA, 8, {});
        content.interlaced = true;
        Bytes rgba;
        for (std::uint32_t y = 0; y < h; ++y)
        {
            // Nothing wraps here: the largest values are 160, 180 and 17, and alpha stays at 238
            // or more. Pixels differ by position, so one put in the wrong place shows.
            Bytes row;
            for (std::uint32_t x = 0; x < w; ++x)
                row.insert(row.end(), {std::uint8_t(x * 20), std::uint8_t(y * 20),
                                       std::uint8_t(x + y), std::uint8_t(255 - x - y)});
            // RGBA 8 passes through unchanged, so the same row serves as expected output and as
            // input.
            rgba.insert(rgba.end(), row.begin(), row.end());
            content.rows.push_back(row);
        }
        cases.push_back({"RGBA 8 interlaced", content, rgba, true});
    }
    return cases;
}

TEST_F(TextureTest, PngOfEachColourTypeAndDepthGivesItsRgbaPixels)
{
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.label);
        const Bytes file = EncodePng(c.content);
        // Stops here when encoding failed, so that later failures speak of the loader.
        ASSERT_FALSE(file.empty());
        // The name says nothing: the first bytes decide.
        const std::string path = Write("image.t.veko", file);
        {
            // The block destroys the texture before the live objects are counted below.
            TextureProbe made(path.c_str());
            ExpectLoaded(*made.Igp(), c.content.width, c.content.height, DXGI_FORMAT_R8G8B8A8_UNORM,
                         c.alpha, c.rgba);
            // Set replaces the image with the same again.
            made.Set(path.c_str(), aocTexture::MIN_MAG_MIP_POINT);
            ExpectLoaded(*made.Igp(), c.content.width, c.content.height, DXGI_FORMAT_R8G8B8A8_UNORM,
                         c.alpha, c.rgba);
        }
        // Also catches the first image if Set replaced it without releasing it.
        EXPECT_EQ(t::LiveObjectCount("ID3D11Texture2D"), 0u);
        EXPECT_EQ(t::LiveObjectCount("ID3D11SamplerState"), 0u);
    }
}

TEST_F(TextureTest, PngWithoutADeviceKeepsItsSizeAndAlpha)
{
    Veko::igpDirectXDeviceMan::Destroy();
    const std::string path =
        Write("nodevice.png",
              EncodePng(Content(3, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{1, 2, 3, 4, 5, 6}})));
    // Six samples make three grey and alpha pixels. The sides differ, so swapped width and height
    // would show.
    const igpTexture tex(path.c_str());
    EXPECT_EQ(tex.width, 3u);
    EXPECT_EQ(tex.height, 1u);
    EXPECT_TRUE(tex.hasAlpha);
    // The default image does not step in either: the size stays 3 x 1 and there is simply no
    // texture.
    EXPECT_EQ(tex.pTexture2D, nullptr);
    EXPECT_EQ(tex.pSampler, nullptr);
}

} // namespace
} // namespace texture_test
