// Every sprite kind in a presented frame: where its public fields put it, the part of the
// texture it shows, how its colour and the texture's alpha reach the pixels, and that each
// kind leaves the pipeline as the next one expects it.

#include "frame_scene.h"
#include "png_writer.h"

#include <spryte/sprites/aocSpriteGame.h>
#include <spryte/sprites/aocSpriteQuad.h>
#include <spryte/sprites/aocSpriteWireBox.h>
#include <spryte/sprites/aocSpriteWireCircle.h>
#include <spryte/sprites/aocSpriteWireTri.h>

namespace
{

using namespace frames_test;
using namespace Veko;

constexpr float kPi = 3.14159265f;

// The quadrant texture in a 64 x 64 box centred on (cx, cy): one probe in each quarter, two
// corners just inside and four points just outside the box.
std::vector<Probe> QuadrantBox(int cx, int cy)
{
    return {{cx - 16, cy + 16, kRed},   {cx + 16, cy + 16, kGreen}, {cx - 16, cy - 16, kBlue},
            {cx + 16, cy - 16, kWhite}, {cx - 31, cy - 31, kBlue},  {cx + 31, cy + 31, kGreen},
            {cx - 34, cy, kClear},      {cx + 33, cy, kClear},      {cx, cy + 33, kClear},
            {cx, cy - 34, kClear}};
}

// A textured sprite of the quadrant texture stored as kind, centred on (cx, cy).
std::function<void(Stage&)> QuadrantSprite(std::int32_t kind, float cx, float cy)
{
    return [=](Stage& s)
    {
        aocTexture& texture = s.Texture(kind, 2, 2, kQuadrants);
        s.Add<aocSpriteGame>(&texture, aocRect(0, 0, 2, 2), aocRect(cx, cy, 64, 64),
                             aocVec2D(cx, cy));
    };
}

// The quadrant texture as a PNG of the colour type and depth, in a 64 x 64 box centred on
// (400, 300).
std::function<void(Stage&)> QuadrantPng(int colourType, int depth)
{
    return [=](Stage& s)
    {
        png_files::PngContent content;
        content.width = 2;
        content.height = 2;
        content.colourType = colourType;
        content.bitDepth = depth;
        const int samples = colourType == PNG_COLOR_TYPE_PALETTE ? 1
                            : colourType == PNG_COLOR_TYPE_RGBA  ? 4
                                                                 : 3;
        for (int y = 0; y < 2; ++y)
        {
            std::vector<std::uint8_t> row;
            for (int x = 0; x < 2; ++x)
            {
                const Texel& t = kQuadrants[std::size_t(y * 2 + x)];
                if (colourType == PNG_COLOR_TYPE_PALETTE)
                {
                    row.push_back(std::uint8_t(y * 2 + x));
                    content.palette.push_back({t.r, t.g, t.b});
                    continue;
                }
                const std::uint8_t channels[4] = {t.r, t.g, t.b, t.a};
                for (int c = 0; c < samples; ++c)
                {
                    row.push_back(channels[c]);
                    if (depth == 16)
                        row.push_back(channels[c]); // v * 257, as 16 bits
                }
            }
            content.rows.push_back(row);
        }
        aocTexture& texture = s.PngTexture(png_files::EncodePng(content));
        s.Add<aocSpriteGame>(&texture, aocRect(0, 0, 2, 2), aocRect(400, 300, 64, 64),
                             aocVec2D(400, 300));
    };
}

// A grey checker PNG, white and black on the top row, black and white below (grey with alpha:
// opaque), in a 64 x 64 box centred on (400, 300).
std::function<void(Stage&)> CheckerPng(int colourType)
{
    return [=](Stage& s)
    {
        png_files::PngContent content;
        content.width = 2;
        content.height = 2;
        content.colourType = colourType;
        const bool alpha = colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
        content.rows =
            alpha ? std::vector<std::vector<std::uint8_t>>{{255, 255, 0, 255}, {0, 255, 255, 255}}
                  : std::vector<std::vector<std::uint8_t>>{{255, 0}, {0, 255}};
        aocTexture& texture = s.PngTexture(png_files::EncodePng(content));
        s.Add<aocSpriteGame>(&texture, aocRect(0, 0, 2, 2), aocRect(400, 300, 64, 64),
                             aocVec2D(400, 300));
    };
}

constexpr Rgb kBlack = {0, 0, 0};
const std::vector<Probe> kCheckerBox = {{384, 316, kWhite}, {416, 316, kBlack}, {384, 284, kBlack},
                                        {416, 284, kWhite}, {366, 300, kClear}, {433, 300, kClear}};

class SpriteFrames : public ::testing::TestWithParam<Scene>
{
};

TEST_P(SpriteFrames, PixelsWhereTheFieldsSay)
{
    RUN_ISOLATED(CheckScene(GetParam()));
}

const Scene kTexturedScenes[] = {
    // destRect (400, 300, 64, 64) in 800 x 600 is the middle of the window, top row on top.
    {"TexturedCentredRgba", QuadrantSprite(1, 400, 300), {}, QuadrantBox(400, 300)},
    {"TexturedCentredBgra", QuadrantSprite(0, 400, 300), {}, QuadrantBox(400, 300)},
    // The same image from PNG files: the texture is the same whatever the file's layout.
    {"PngPalette", QuadrantPng(PNG_COLOR_TYPE_PALETTE, 8), {}, QuadrantBox(400, 300)},
    {"PngRgb16", QuadrantPng(PNG_COLOR_TYPE_RGB, 16), {}, QuadrantBox(400, 300)},
    {"PngRgba8", QuadrantPng(PNG_COLOR_TYPE_RGBA, 8), {}, QuadrantBox(400, 300)},
    {"PngGrey", CheckerPng(PNG_COLOR_TYPE_GRAY), {}, kCheckerBox},
    {"PngGreyAlpha", CheckerPng(PNG_COLOR_TYPE_GRAY_ALPHA), {}, kCheckerBox},
    // The default 400 x 300 window: the camera's centre is (200, 150).
    {"TexturedCentredDefaultWindow",
     QuadrantSprite(1, 200, 150),
     {},
     QuadrantBox(200, 150),
     1,
     0,
     0},
    // texRect picks texels from the top-left, y downwards.
    {"TexturedRegions",
     [](Stage& s)
     {
         aocTexture& texture = s.Texture(1, 2, 2, kQuadrants);
         s.Add<aocSpriteGame>(&texture, aocRect(1, 0, 1, 1), aocRect(400, 300, 64, 64),
                              aocVec2D(400, 300));
         s.Add<aocSpriteGame>(&texture, aocRect(0, 1, 2, 1), aocRect(200, 300, 64, 64),
                              aocVec2D(200, 300));
     },
     {},
     {{384, 316, kGreen},
      {416, 284, kGreen},
      {184, 316, kBlue},
      {184, 284, kBlue},
      {216, 316, kWhite},
      {216, 284, kWhite}}},
    // The colour multiplies every texel.
    {"TexturedColourMultiplies",
     [](Stage& s)
     {
         aocTexture& texture = s.Texture(1, 2, 2, kQuadrants);
         s.Add<aocSpriteGame>(&texture, aocRect(0, 0, 2, 2), aocRect(400, 300, 64, 64),
                              aocVec2D(400, 300), aocColor(0.5f, 1.0f, 0.25f, 1.0f));
     },
     {},
     {{384, 316, {128, 0, 0}},
      {416, 316, {0, 255, 0}},
      {384, 284, {0, 0, 64}},
      {416, 284, {128, 255, 64}}}},
    // Turned a quarter about its bottom-left corner (360, 280): the 80 x 40 box stands up to
    // the left of the pivot. Stretched twice as wide about its centre (600, 450).
    {"TexturedTurnsAndScalesAboutThePivot",
     [](Stage& s)
     {
         aocTexture& texture = s.Texture(1, 2, 2, kQuadrants);
         s.Add<aocSpriteGame>(&texture, aocRect(0, 0, 2, 2), aocRect(400, 300, 80, 40),
                              aocVec2D(360, 280))
             .angle = kPi / 2;
         s.Add<aocSpriteGame>(&texture, aocRect(0, 0, 2, 2), aocRect(600, 450, 64, 64),
                              aocVec2D(600, 450))
             .sx = 2;
     },
     {},
     {{330, 300, kRed},
      {330, 340, kGreen},
      {350, 300, kBlue},
      {350, 340, kWhite},
      {400, 300, kClear},
      {365, 300, kClear},
      {550, 466, kRed},
      {650, 466, kGreen},
      {650, 434, kWhite},
      {530, 450, kClear},
      {670, 450, kClear}}},
    // A 4 x 4 texture whose top-left 2 x 2 block is the quadrant pattern, the rest yellow and
    // cyan. Swapped in alone it keeps the whole-image region worked out for the 2 x 2 texture,
    // so all 16 texels show (left); with the region set again, only the block (right).
    {"SwapTextureKeepsTheRegionUntilSet",
     [](Stage& s)
     {
         const Texel r{255, 0, 0, 255}, g{0, 255, 0, 255}, b{0, 0, 255, 255};
         const Texel w{255, 255, 255, 255}, y{255, 255, 0, 255}, c{0, 255, 255, 255};
         aocTexture& small = s.Texture(1, 2, 2, kQuadrants);
         aocTexture& large = s.Texture(1, 4, 4, {r, g, y, y, b, w, y, y, c, c, c, c, c, c, c, c});
         s.Add<aocSpriteGame>(&small, aocRect(0, 0, 2, 2), aocRect(200, 300, 64, 64),
                              aocVec2D(200, 300))
             .SwapTexture(&large);
         aocSpriteGame& reset = s.Add<aocSpriteGame>(&small, aocRect(0, 0, 2, 2),
                                                     aocRect(600, 300, 64, 64), aocVec2D(600, 300));
         reset.SwapTexture(&large);
         reset.SwapTextureRect(aocRect(0, 0, 2, 2));
     },
     {},
     {{176, 324, kRed},
      {192, 324, kGreen},
      {224, 324, kYellow},
      {176, 308, kBlue},
      {176, 276, kCyan},
      {224, 276, kCyan},
      {584, 316, kRed},
      {616, 316, kGreen},
      {584, 284, kBlue},
      {616, 284, kWhite}}},
};
INSTANTIATE_TEST_SUITE_P(Textured, SpriteFrames, ::testing::ValuesIn(kTexturedScenes), SceneName);

// Texels of a texture with alpha: opaque red, half red, transparent green, a quarter white.
const std::vector<Texel> kSeeThrough = {
    {255, 0, 0, 255}, {255, 0, 0, 128}, {0, 255, 0, 0}, {255, 255, 255, 64}};

const Scene kAlphaScenes[] = {
    // Kind 2 blends each texel over the clear colour (0, 0, 102) by its alpha; the colour's
    // alpha scales it further. The half-green quad drawn afterwards is opaque again.
    {"AlphaTextureBlends",
     [](Stage& s)
     {
         aocTexture& texture = s.Texture(2, 2, 2, kSeeThrough);
         s.Add<aocSpriteGame>(&texture, aocRect(0, 0, 2, 2), aocRect(400, 300, 64, 64),
                              aocVec2D(400, 300));
         aocTexture& white = s.Texture(2, 1, 1, {{255, 255, 255, 255}});
         s.Add<aocSpriteGame>(&white, aocRect(0, 0, 1, 1), aocRect(600, 300, 64, 64),
                              aocVec2D(600, 300), aocColor(1, 1, 1, 0.5f));
         s.Add<aocSpriteQuad>(aocVec2D(100, 100), aocVec2D(200, 100), aocVec2D(200, 200),
                              aocVec2D(100, 200), aocVec2D(150, 150), aocColor(0, 1, 0, 0.5f));
     },
     {},
     {{384, 316, {255, 0, 0}},
      {416, 316, {128, 0, 51}},
      {384, 284, kClear},
      {416, 284, {64, 64, 140}},
      {600, 300, {128, 128, 179}},
      {150, 150, kGreen}}},
    // The same bytes as kind 1 carry no alpha: every texel is drawn as it is.
    {"OpaqueKindIgnoresAlpha",
     [](Stage& s)
     {
         aocTexture& texture = s.Texture(1, 2, 2, kSeeThrough);
         s.Add<aocSpriteGame>(&texture, aocRect(0, 0, 2, 2), aocRect(400, 300, 64, 64),
                              aocVec2D(400, 300));
     },
     {},
     {{384, 316, kRed}, {416, 316, kRed}, {384, 284, kGreen}, {416, 284, kWhite}}},
};
INSTANTIATE_TEST_SUITE_P(Alpha, SpriteFrames, ::testing::ValuesIn(kAlphaScenes), SceneName);

// A sprite whose Update does nothing: it is drawn with the world matrix it was made with.
template <class Sprite>
struct NeverUpdated : Sprite
{
    using Sprite::Sprite;
    void Update() override {}
};

const Scene kShapeScenes[] = {
    // Never updated, a quad is drawn with the identity world matrix: its corners taken from
    // pos, so (100..140, 100..140) about pos (100, 100) lands on the bottom-left corner.
    {"QuadDrawnBeforeAnyUpdate",
     [](Stage& s)
     {
         s.Add<NeverUpdated<aocSpriteQuad>>(aocVec2D(100, 100), aocVec2D(140, 100),
                                            aocVec2D(140, 140), aocVec2D(100, 140),
                                            aocVec2D(100, 100), aocColor(1, 1, 0, 1));
     },
     {},
     {{1, 1, kYellow}, {38, 38, kYellow}, {120, 120, kClear}, {41, 20, kClear}}},
    // A rectangle and a trapezoid cover their corners; pos lies elsewhere and does not move
    // them.
    {"QuadCoversItsCorners",
     [](Stage& s)
     {
         s.Add<aocSpriteQuad>(aocVec2D(100, 100), aocVec2D(300, 100), aocVec2D(300, 200),
                              aocVec2D(100, 200), aocVec2D(50, 50), aocColor(1, 1, 0, 1));
         s.Add<aocSpriteQuad>(aocVec2D(500, 100), aocVec2D(700, 100), aocVec2D(650, 200),
                              aocVec2D(550, 200), aocVec2D(600, 150), aocColor(0, 1, 1, 1));
     },
     {},
     {{101, 101, kYellow},
      {298, 198, kYellow},
      {101, 198, kYellow},
      {298, 101, kYellow},
      {200, 150, kYellow},
      {98, 150, kClear},
      {301, 150, kClear},
      {200, 98, kClear},
      {200, 201, kClear},
      {502, 101, kCyan},
      {600, 197, kCyan},
      {520, 190, kClear},
      {690, 190, kClear}}},
    // angle pi turns a quad half a turn about pos: (100..140, 400..420) about (150, 410)
    // lands on 160..200. With angle 0, pos far away leaves a quad where its corners are.
    {"QuadTurnsAboutPos",
     [](Stage& s)
     {
         s.Add<aocSpriteQuad>(aocVec2D(100, 400), aocVec2D(140, 400), aocVec2D(140, 420),
                              aocVec2D(100, 420), aocVec2D(150, 410), aocColor(1, 1, 0, 1))
             .angle = kPi;
         s.Add<aocSpriteQuad>(aocVec2D(300, 400), aocVec2D(340, 400), aocVec2D(340, 420),
                              aocVec2D(300, 420), aocVec2D(700, 500), aocColor(0, 1, 1, 1));
     },
     {},
     {{180, 410, kYellow},
      {162, 402, kYellow},
      {120, 410, kClear},
      {320, 410, kCyan},
      {700, 500, kClear}}},
    // The box (400, 300, 200, 100): lines on x = 300, 500 and y = 250, 350, nothing inside.
    {"WireBoxOutline",
     [](Stage& s) {
         s.Add<aocSpriteWireBox>(aocRect(400, 300, 200, 100), aocVec2D(400, 300),
                                 aocColor(1, 1, 1, 1));
     },
     {},
     {On(300, 300, kWhite),
      On(500, 300, kWhite),
      On(400, 250, kWhite),
      On(400, 350, kWhite),
      On(320, 250, kWhite),
      On(480, 350, kWhite),
      {400, 300, kClear},
      {305, 300, kClear},
      {494, 300, kClear},
      {400, 255, kClear},
      {400, 344, kClear},
      {295, 300, kClear},
      {505, 300, kClear},
      {400, 245, kClear},
      {400, 355, kClear}}},
    // sx = 2 about the pivot on the left edge (300, 300): the box reaches x = 700, and its
    // old right edge lies inside.
    {"WireBoxScalesAboutThePivot",
     [](Stage& s)
     {
         s.Add<aocSpriteWireBox>(aocRect(400, 300, 200, 100), aocVec2D(300, 300),
                                 aocColor(1, 1, 1, 1))
             .sx = 2;
     },
     {},
     {On(300, 300, kWhite),
      On(700, 300, kWhite),
      On(600, 350, kWhite),
      On(600, 250, kWhite),
      {500, 300, kClear},
      {500, 345, kClear},
      {705, 300, kClear}}},
    // radius 10 at scale 2: the outline at 20 pixels from (200, 200), nothing at 10.
    {"WireCircleRadiusTimesScale",
     [](Stage& s)
     { s.Add<aocSpriteWireCircle>(aocVec2D(200, 200), 10.0f, aocColor(1, 1, 0, 1)).scale = 2; },
     {},
     {On(220, 200, kYellow),
      On(180, 200, kYellow),
      On(200, 220, kYellow),
      On(200, 180, kYellow),
      {200, 200, kClear},
      {210, 200, kClear},
      {200, 190, kClear},
      {190, 190, kClear},
      {225, 200, kClear},
      {200, 175, kClear}}},
    // A triangle outline through its corners; a copy scaled twice in x about pos.
    {"WireTriangleOutline",
     [](Stage& s)
     {
         s.Add<aocSpriteWireTri>(aocVec2D(100, 400), aocVec2D(200, 400), aocVec2D(150, 500),
                                 aocVec2D(150, 450), aocColor(0, 1, 1, 1));
         s.Add<aocSpriteWireTri>(aocVec2D(500, 400), aocVec2D(600, 400), aocVec2D(550, 500),
                                 aocVec2D(550, 450), aocColor(1, 1, 1, 1))
             .sx = 2;
     },
     {},
     {On(150, 400, kCyan),
      On(125, 450, kCyan),
      On(175, 450, kCyan),
      {150, 430, kClear},
      {150, 470, kClear},
      {150, 395, kClear},
      {115, 450, kClear},
      On(460, 400, kWhite),
      On(640, 400, kWhite),
      On(500, 450, kWhite),
      On(600, 450, kWhite),
      {550, 430, kClear},
      {445, 400, kClear}}},
    // The wire kinds first, then the solid ones: the quad and the textured sprite are filled,
    // so each wire kind put the solid rasterizer state back.
    {"EveryKindInOneFrame",
     [](Stage& s)
     {
         s.Add<aocSpriteWireBox>(aocRect(100, 100, 80, 80), aocVec2D(100, 100),
                                 aocColor(1, 1, 1, 1));
         s.Add<aocSpriteQuad>(aocVec2D(200, 60), aocVec2D(280, 60), aocVec2D(280, 140),
                              aocVec2D(200, 140), aocVec2D(240, 100), aocColor(1, 1, 0, 1));
         s.Add<aocSpriteWireCircle>(aocVec2D(400, 100), 40.0f, aocColor(0, 1, 1, 1));
         s.Add<aocSpriteQuad>(aocVec2D(500, 60), aocVec2D(580, 60), aocVec2D(580, 140),
                              aocVec2D(500, 140), aocVec2D(540, 100), aocColor(1, 1, 0, 1));
         s.Add<aocSpriteWireTri>(aocVec2D(620, 60), aocVec2D(700, 60), aocVec2D(660, 140),
                                 aocVec2D(660, 100), aocColor(1, 1, 1, 1));
         QuadrantSprite(1, 400, 400)(s);
     },
     {},
     Join({On(60, 100, kWhite),
           {100, 100, kClear},
           {240, 100, kYellow},
           On(440, 100, kCyan),
           {400, 100, kClear},
           {540, 100, kYellow},
           On(660, 60, kWhite),
           {660, 90, kClear}},
          QuadrantBox(400, 400))},
};
INSTANTIATE_TEST_SUITE_P(Shapes, SpriteFrames, ::testing::ValuesIn(kShapeScenes), SceneName);

} // namespace
