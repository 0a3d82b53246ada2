// What the graphics objects draw: a solid quad and textured sprites land in the presented frame
// where their world matrices put them, in window pixels from the bottom-left corner, showing
// the part of the texture their rectangle selects.

#include "graphics_test_util.h"

#include <spryte/render/GraphicsObject_SpriteGame.h>
#include <spryte/render/GraphicsObject_SpriteQuad.h>
#include <spryte/render/GraphicsObject_SpriteWireBox.h>
#include <spryte/render/GraphicsObject_SpriteWireCircle.h>
#include <spryte/render/GraphicsObject_SpriteWireTri.h>
#include <spryte/sprites/aocRect.h>
#include <spryte/sprites/aocVec2D.h>

#include <tensel/Scale.h>
#include <tensel/Trans.h>

#include <array>
#include <memory>
#include <ostream>

namespace
{

using namespace graphics_test;
using namespace Veko;
using Rgba = std::array<int, 4>;

constexpr int kWidth = 400;
constexpr int kHeight = 300;

const Rgba kClear = {0, 0, 0, 0};
const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};
const Rgba kWhite = {255, 255, 255, 255};
const Rgba kYellow = {255, 255, 0, 255};

// The pixel at (x, y) counted from the bottom-left corner, as the sprites count.
Rgba PixelAt(const ut::PresentedFrame& frame, int x, int y)
{
    const std::size_t at = (std::size_t(frame.height - 1 - y) * frame.width + std::size_t(x)) * 4;
    return {frame.rgba[at], frame.rgba[at + 1], frame.rgba[at + 2], frame.rgba[at + 3]};
}

struct Probe
{
    int x, y;
    Rgba want;
};

// Each channel within tolerance of the wanted value (blending rounds).
void ExpectPixels(const std::vector<Probe>& probes, int tolerance = 0)
{
    ut::PresentedFrame frame;
    ASSERT_TRUE(ut::GetLastPresentedFrame(ut::LastCreatedWindow(), &frame));
    ASSERT_EQ(frame.width, unsigned(kWidth));
    ASSERT_EQ(frame.height, unsigned(kHeight));
    for (const Probe& p : probes)
    {
        const Rgba got = PixelAt(frame, p.x, p.y);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got[c], p.want[c], tolerance)
                << "channel " << c << " at (" << p.x << ", " << p.y << ")";
    }
}

// A quad through (100, 50), (200, 50), (200, 150), (100, 150), placed at its centre.
void CheckQuadPixels()
{
    RunOneFrame(kWidth, kHeight,
                []
                {
                    GraphicsObject_SpriteQuad quad(
                        FindMesh(igpMesh::SPRITE_QUAD), FindShader(igpShaderObject::SpriteQuad),
                        aocVec2D(100, 50), aocVec2D(200, 50), aocVec2D(200, 150),
                        aocVec2D(100, 150), aocVec2D(150, 100), aocColor(1.0f, 1.0f, 0.0f, 1.0f));
                    quad.SetWorld(Trans(150, 100, 0));
                    quad.Render();
                });
    ExpectPixels({
        {150, 100, kYellow},
        {102, 52, kYellow},
        {197, 147, kYellow},
        {102, 147, kYellow},
        {97, 100, kClear},
        {203, 100, kClear},
        {150, 47, kClear},
        {150, 153, kClear},
        // The same quad about the window's centre would cover these.
        {250, 200, kClear},
    });
}

TEST(GraphicsPixels, QuadWhereItsCornersAre)
{
    RUN_ISOLATED(CheckQuadPixels());
}

// Whether any pixel within one pixel of (x, y) has the colour: where a line's pixels fall
// exactly is the rasterizer's business.
bool ColourNear(const ut::PresentedFrame& frame, int x, int y, const Rgba& colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (PixelAt(frame, x + dx, y + dy) == colour)
                return true;
    return false;
}

// The outlines: a box over x 50..150, y 100..200, a circle of radius 50 about (250, 150) and a
// triangle (300, 20), (380, 20), (340, 80), each through its own world matrix or corners.
void CheckWirePixels()
{
    RunOneFrame(kWidth, kHeight,
                []
                {
                    const aocColor green(0, 1, 0, 1);
                    GraphicsObject_SpriteWireBox box(
                        FindMesh(igpMesh::SPRITE_GAME), FindShader(igpShaderObject::SpriteWireBox),
                        aocRect(100, 150, 100, 100), aocVec2D(), green);
                    box.SetWorld(Scale(100, 100, 1) * Trans(100, 150, 0));
                    box.Render();
                    GraphicsObject_SpriteWireCircle circle(
                        FindMesh(igpMesh::SPRITE_CIRCLE),
                        FindShader(igpShaderObject::SpriteWireLine), green);
                    circle.SetWorld(Scale(50, 50, 1) * Trans(250, 150, 0));
                    circle.Render();
                    GraphicsObject_SpriteWireTri tri(FindMesh(igpMesh::SPRITE_TRI),
                                                     FindShader(igpShaderObject::SpriteWireTri),
                                                     aocVec2D(300, 20), aocVec2D(380, 20),
                                                     aocVec2D(340, 80), aocVec2D(340, 40), green);
                    tri.SetWorld(Trans(340, 40, 0));
                    tri.Render();
                });
    ut::PresentedFrame frame;
    ASSERT_TRUE(ut::GetLastPresentedFrame(ut::LastCreatedWindow(), &frame));
    const struct
    {
        const char* where;
        int x, y;
        bool drawn;
    } probes[] = {
        {"box, bottom edge", 100, 100, true},      {"box, top edge", 100, 200, true},
        {"box, left edge", 50, 150, true},         {"box, right edge", 150, 130, true},
        {"box, inside", 100, 150, false},          {"circle, right", 300, 150, true},
        {"circle, top", 250, 200, true},           {"circle, at 45 degrees", 285, 185, true},
        {"circle, centre", 250, 150, false},       {"triangle, base", 340, 20, true},
        {"triangle, closing side", 320, 50, true}, {"triangle, inside", 340, 40, false},
    };
    for (const auto& p : probes)
        EXPECT_EQ(ColourNear(frame, p.x, p.y, kGreen), p.drawn) << p.where;
}

TEST(GraphicsPixels, OutlinesWhereTheyArePlaced)
{
    RUN_ISOLATED(CheckWirePixels());
}

// A 2 x 2 texture, red green over blue white, drawn whole and by one texel, on a game mesh
// scaled to pixels and placed by its centre.
void CheckTexturedPixels()
{
    RunOneFrame(kWidth, kHeight,
                []
                {
                    std::unique_ptr<igpTextureObject> texture(MakeTexture(
                        2, 2, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu}, false));
                    igpMesh* mesh = FindMesh(igpMesh::SPRITE_GAME);
                    igpShaderObject* shader = FindShader(igpShaderObject::SpriteGame);
                    const aocColor white(1, 1, 1, 1);

                    // The whole image over x 50..150, y 150..250.
                    GraphicsObject_SpriteGame whole(mesh, shader, texture.get(),
                                                    aocRect(0, 0, 2, 2), aocRect(), aocVec2D(),
                                                    white);
                    whole.SetWorld(Scale(100, 100, 1) * Trans(100, 200, 0));
                    whole.Render();

                    // The top-right texel alone over x 250..350, y 175..225.
                    GraphicsObject_SpriteGame part(mesh, shader, texture.get(), aocRect(1, 0, 1, 1),
                                                   aocRect(), aocVec2D(), white);
                    part.SetWorld(Scale(100, 50, 1) * Trans(300, 200, 0));
                    part.Render();
                });
    ExpectPixels({
        {75, 225, kRed},
        {125, 225, kGreen},
        {75, 175, kBlue},
        {125, 175, kWhite},
        {45, 200, kClear},
        {100, 255, kClear},
        {300, 200, kGreen},
        {253, 178, kGreen},
        {347, 222, kGreen},
        {247, 200, kClear},
        {300, 228, kClear},
    });
}

TEST(GraphicsPixels, TexturedSpriteShowsItsRectangle)
{
    RUN_ISOLATED(CheckTexturedPixels());
}

// A texture with alpha blends over what is drawn (colour and alpha alike: source times source
// alpha plus destination times one minus it); after its RestoreState the next object draws
// opaque again, its colour's alpha written as it is.
void CheckAlphaBlending()
{
    RunOneFrame(
        kWidth, kHeight,
        []
        {
            std::unique_ptr<igpTextureObject> halfRed(MakeTexture(1, 1, {0x800000FFu}, true));
            igpMesh* quadMesh = FindMesh(igpMesh::SPRITE_QUAD);
            igpShaderObject* quadShader = FindShader(igpShaderObject::SpriteQuad);

            GraphicsObject_SpriteQuad below(
                quadMesh, quadShader, aocVec2D(100, 50), aocVec2D(200, 50), aocVec2D(200, 150),
                aocVec2D(100, 150), aocVec2D(0, 0), aocColor(1.0f, 1.0f, 0.0f, 1.0f));
            below.Render();

            GraphicsObject_SpriteGame glass(
                FindMesh(igpMesh::SPRITE_GAME), FindShader(igpShaderObject::SpriteGame),
                halfRed.get(), aocRect(0, 0, 1, 1), aocRect(), aocVec2D(), aocColor(1, 1, 1, 1));
            glass.SetWorld(Scale(100, 100, 1) * Trans(200, 150, 0));
            glass.Render();

            GraphicsObject_SpriteQuad after(
                quadMesh, quadShader, aocVec2D(300, 200), aocVec2D(350, 200), aocVec2D(350, 250),
                aocVec2D(300, 250), aocVec2D(0, 0), aocColor(0.0f, 0.0f, 1.0f, 0.5f));
            after.Render();
        });
    const int a = 128; // the texel's alpha, of 255
    ExpectPixels(
        {
            {120, 70, kYellow},
            // Over the yellow quad: red 255 a + 255 (1 - a), green 255 (1 - a).
            {175, 125, {255, 255 - a, 0, (a * a) / 255 + 255 - a}},
            // Over the clear colour.
            {225, 175, {a, 0, 0, (a * a) / 255}},
            {325, 225, {0, 0, 255, 128}},
        },
        1);
}

TEST(GraphicsPixels, AlphaTextureBlendsThenOpaqueAgain)
{
    RUN_ISOLATED(CheckAlphaBlending());
}

} // namespace
