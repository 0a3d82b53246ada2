// Sprites in running games: made in LoadContent on the built-in content, updated and drawn every
// frame, and looked at in the last presented frame.

#include "AppTestSupport.h"
#include "SpriteTestSupport.h"

#include <spryte/render/GraphicsObject_SpriteGame.h>
#include <spryte/render/aocTexture.h>
#include <spryte/managers/igpMeshNodeMan.h>
#include <spryte/managers/igpShaderObjectNodeMan.h>
#include <spryte/managers/igpTexNodeMan.h>
#include <spryte/Platform.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

using namespace Veko;
using spryte_test::ScriptedGame;
namespace ut = platform::testing;

// Runs short games, draws sprites in them and compares single pixels of the last presented frame
// with colours worked out by hand. A check passes RunScene one function that fills a Scene and one
// that looks at the Frame; RunScene hooks both into a ScriptedGame, so sprites are made in
// LoadContent, updated and drawn in both frames, and judged in UnloadContent. The wiring check
// needs no picture: it compares pointers inside LoadContent instead. Each check is a plain
// function that its TEST starts through RUN_ISOLATED.
constexpr float kPi = 3.14159265358979f;

using Rgba = std::array<int, 4>;

// The pixel under a point of sprite coordinates (pixels from the bottom-left corner, y up).
class Frame
{
public:
    // Has to succeed before a pixel is read, as the accessors index straight into the data stored
    // here.
    bool Take(HWND window) { return ut::GetLastPresentedFrame(window, &frame); }

    // Rows count down from the top while y counts up, hence height - y. In a 600 high frame, y
    // 269.5 gives 330.5 and so row 330. Coordinates ending in .5 fall on pixel centres. Valid
    // points have x from 0 to just under the width and y from just above 0 to the height, since y
    // 0 would give a row past the last.
    Rgba At(float x, float y) const
    {
        const int col = int(std::floor(x));
        const int row = int(std::floor(float(frame.height) - y));
        return AtPixel(col, row);
    }
    // Four bytes per pixel, rows without padding: in a 400 wide frame, column 2 of row 1 starts at
    // (400 + 2) * 4 = 1608. Nothing checks the range, so the caller must stay inside the frame.
    Rgba AtPixel(int col, int row) const
    {
        const std::size_t i = (std::size_t(row) * frame.width + std::size_t(col)) * 4;
        return {frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2], frame.rgba[i + 3]};
    }
    int Width() const { return int(frame.width); }
    int Height() const { return int(frame.height); }

private:
    ut::PresentedFrame frame;
};

::testing::AssertionResult Near(const Rgba& actual, const Rgba& expected, int tolerance = 1)
{
    // Alpha is compared like the colours, and each channel may be off by the tolerance, which
    // absorbs rounding. Returning an AssertionResult lets EXPECT_TRUE print both colours in full.
    for (int c = 0; c < 4; ++c)
        if (std::abs(actual[c] - expected[c]) > tolerance)
            return ::testing::AssertionFailure()
                   << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", "
                   << actual[3] << ") instead of (" << expected[0] << ", " << expected[1] << ", "
                   << expected[2] << ", " << expected[3] << ")";
    return ::testing::AssertionSuccess();
}

// Alpha is 0 too, while the sprites drawn here are expected with alpha 255, so background and
// sprite differ even where a sprite is dark.
const Rgba kClear{0, 0, 0, 0};

// Sprites and textures of one game: made in LoadContent, updated every frame, drawn every
// frame, gone in UnloadContent after the last frame was looked at.
struct Scene
{
    // Held by pointer, so a texture stays at its address when the vector grows and the sprites can
    // keep using it.
    std::vector<std::unique_ptr<aocTexture>> textures;
    // Run in the order in which the sprites were added.
    std::vector<std::function<void()>> update, draw;
    std::vector<std::shared_ptr<void>> owned;

    template <class S>
    S* Keep(S* sprite)
    {
        // The sprite classes are stored side by side as shared_ptr<void>, so the deleter casts
        // back to S to run the right destructor. The two closures hold the bare pointer and may
        // only be called while owned still has the sprite. Keep returns the sprite so that a scene
        // can still change its angle, scale or texture.
        owned.emplace_back(sprite, [](void* p) { delete static_cast<S*>(p); });
        update.emplace_back([sprite] { sprite->Update(); });
        draw.emplace_back([sprite] { sprite->Draw(); });
        return sprite;
    }
    aocTexture* Texture(const std::string& file,
                        aocTexture::FILTER filter = aocTexture::MIN_MAG_MIP_LINEAR)
    {
        // The scene owns the texture; the pointer returned is for handing to sprites of the same
        // scene.
        textures.emplace_back(new aocTexture(file.c_str(), filter));
        return textures.back().get();
    }
};

// Runs a two-frame game of the size given; make fills the scene in LoadContent, look checks
// the last frame in UnloadContent.
void RunScene(int width, int height, const std::function<void(Scene&)>& make,
              const std::function<void(const Frame&)>& look)
{
    // Declared before the game, and so destroyed after it. The hooks below capture locals by
    // reference, which holds because Run returns before they go out of scope.
    Scene scene;
    ScriptedGame game;
    game.onInitialize = [&](ScriptedGame& g) { g.SetWidthHeight(width, height); };
    game.onLoadContent = [&](ScriptedGame&) { make(scene); };
    game.onUpdate = [&](ScriptedGame& g)
    {
        // Sprites are updated before they are drawn, so an angle or scale set in make already
        // shows in the first frame.
        for (auto& u : scene.update)
            u();
        // Posting the message in frame 1 leaves one more frame to run, so the counter stands at 2
        // when Run returns, as checked at the end.
        if (g.frame == 1)
            PostQuitMessage(0); // pumped by frame 2, the last
    };
    game.onRender = [&](ScriptedGame&)
    {
        for (auto& d : scene.draw)
            d();
    };
    game.onUnloadContent = [&](ScriptedGame& g)
    {
        Frame frame;
        // A failed ASSERT leaves only this lambda. That keeps look from running without a frame,
        // or on one of another size, where its coordinates would mean other pixels.
        ASSERT_TRUE(frame.Take(g.Engine().hWnd));
        ASSERT_EQ(frame.Width(), width);
        ASSERT_EQ(frame.Height(), height);
        look(frame);
        // Drops the sprites and textures while the game is still in UnloadContent, instead of when
        // RunScene returns.
        scene = Scene();
    };
    game.Run();
    EXPECT_EQ(game.frame, 2);
}

// Each sprite draws with the built-in mesh and program of its kind, found by name.
void CheckBuiltInContentWiring()
{
    ScriptedGame game;
    game.onUpdate = [](ScriptedGame&) { PostQuitMessage(0); };
    // Runs in LoadContent because the built-in content has to be in the managers before a sprite
    // looks it up. The probes are locals and are gone again before the first frame.
    game.onLoadContent = [](ScriptedGame&)
    {
        const aocColor white(1, 1, 1, 1);
        sprite_test::QuadProbe quad(aocVec2D(0, 0), aocVec2D(1, 0), aocVec2D(1, 1), aocVec2D(0, 1),
                                    aocVec2D(0, 0), white);
        sprite_test::TriProbe tri(aocVec2D(0, 0), aocVec2D(1, 0), aocVec2D(0, 1), aocVec2D(0, 0),
                                  white);
        sprite_test::CircleProbe circle(aocVec2D(0, 0), 1, white);
        sprite_test::GameProbe textured(nullptr, aocRect(0, 0, 1, 1), aocRect(0, 0, 1, 1),
                                        aocVec2D(0, 0));
        sprite_test::BoxProbe box(aocRect(0, 0, 1, 1), aocVec2D(0, 0), white);
        struct Row
        {
            const char* kind;
            GraphicsObject* graphics;
            igpMesh::Name mesh;
            igpShaderObject::Name shader;
        };
        // Two rows are easy to mistake: the circle pairs its own mesh with the line program, and
        // the wire box shares the textured sprite's mesh but not its program.
        const Row rows[] = {
            {"quad", quad.Sprite()->pGraphicsObject, igpMesh::SPRITE_QUAD,
             igpShaderObject::SpriteQuad},
            {"triangle", tri.Sprite()->pGraphicsObject, igpMesh::SPRITE_TRI,
             igpShaderObject::SpriteWireTri},
            {"circle", circle.Sprite()->pGraphicsObject, igpMesh::SPRITE_CIRCLE,
             igpShaderObject::SpriteWireLine},
            {"textured", textured.Sprite()->pGraphicsObject, igpMesh::SPRITE_GAME,
             igpShaderObject::SpriteGame},
            {"wire box", box.Sprite()->pGraphicsObject, igpMesh::SPRITE_GAME,
             igpShaderObject::SpriteWireBox},
        };
        for (const Row& r : rows)
        {
            // Asserted first, since the comparisons below call through the nodes that Find
            // returns.
            ASSERT_NE(igpMeshNodeMan::Find(r.mesh), nullptr) << r.kind;
            ASSERT_NE(igpShaderObjectNodeMan::Find(r.shader), nullptr) << r.kind;
            // Compares addresses, not content: a sprite must use the manager's own mesh and
            // program, not an equal copy.
            EXPECT_EQ(r.graphics->pMesh, igpMeshNodeMan::Find(r.mesh)->GetMesh()) << r.kind;
            EXPECT_EQ(r.graphics->pShaderObj,
                      igpShaderObjectNodeMan::Find(r.shader)->GetShaderObject())
                << r.kind;
        }
        // No texture: the engine's default one.
        ASSERT_NE(igpTexNodeMan::Find(igpTextureObject::HotPink), nullptr);
        EXPECT_EQ(textured.Sprite()->pSpriteGraphics->pTexture,
                  igpTexNodeMan::Find(igpTextureObject::HotPink)->GetTextureObject());
    };
    game.Run();
}

TEST(SpriteFrames, SpritesDrawWithTheBuiltInMeshesAndPrograms)
{
    RUN_ISOLATED(CheckBuiltInContentWiring());
}

// Textured sprites in an 800 x 600 window.
void CheckTexturedSprites()
{
    // Outlives RunScene, because the textures are loaded from these files only in LoadContent.
    sprite_test::ScratchFolder files;
    const std::string greenFile =
        files.Write("green.t.veko", sprite_test::SolidTextureFile(4, 4, 20, 180, 60));
    const std::string redFile =
        files.Write("red.t.veko", sprite_test::SolidTextureFile(4, 4, 200, 40, 40));
    const std::string whiteFile =
        files.Write("white.t.veko", sprite_test::SolidTextureFile(4, 4, 255, 255, 255));
    // Quadrants of a 4 x 4 image, top row first: red, blue over green, yellow.
    std::vector<std::uint8_t> quads = sprite_test::SolidTextureFile(4, 4, 0, 0, 0);
    // Overwrites the pixels of a solid 4 x 4 file, which start at byte 20 with four bytes each.
    // The texel at x 3, y 2 starts at 20 + (2 * 4 + 3) * 4 = 64 and becomes yellow.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const Rgba c = y < 2 ? (x < 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255})
                                 : (x < 2 ? Rgba{0, 255, 0, 255} : Rgba{255, 255, 0, 255});
            for (int k = 0; k < 4; ++k)
                quads[20 + std::size_t(y * 4 + x) * 4 + std::size_t(k)] = std::uint8_t(c[k]);
        }
    const std::string quadrantsFile = files.Write("quadrants.t.veko", quads);

    RunScene(
        800, 600,
        [&](Scene& s)
        {
            // Centred, no colour: the texture unchanged.
            s.Keep(new aocSpriteGame(s.Texture(greenFile), aocRect(0, 0, 4, 4),
                                     aocRect(400, 300, 64, 64), aocVec2D(400, 300)));
            // A quarter turn about the bottom-left corner (90, 45).
            auto* turned = s.Keep(new aocSpriteGame(s.Texture(redFile), aocRect(0, 0, 4, 4),
                                                    aocRect(100, 50, 20, 10), aocVec2D(90, 45)));
            // In radians, positive counterclockwise. Measured from the pivot the sprite spans
            // 0..20 by 0..10; a quarter turn sends (dx, dy) to (-dy, dx), giving x 80..90 and y
            // 45..65.
            turned->angle = kPi / 2;
            // The colour multiplies the texture.
            s.Keep(new aocSpriteGame(s.Texture(whiteFile), aocRect(0, 0, 4, 4),
                                     aocRect(700, 500, 40, 40), aocVec2D(700, 500),
                                     aocColor(0.5f, 0.25f, 1.0f, 1.0f)));
            // The whole image: its top-left texel at the sprite's top-left corner.
            aocTexture* q = s.Texture(quadrantsFile, aocTexture::MIN_MAG_MIP_POINT);
            // Point filtering keeps neighbouring quadrants from mixing. The region sprite below,
            // which shares this texture, is sampled 2.5 pixels from its edge, at texel position 2
            // + 2.5 / 20 = 2.125; linear filtering would blend texels 1 and 2 there, red into
            // blue.
            s.Keep(new aocSpriteGame(q, aocRect(0, 0, 4, 4), aocRect(600, 150, 80, 80),
                                     aocVec2D(600, 150)));
            // The top-left region, then the top-right one.
            auto* region = s.Keep(new aocSpriteGame(q, aocRect(0, 0, 2, 2),
                                                    aocRect(700, 300, 40, 40), aocVec2D(700, 300)));
            // Made on the red quadrant and moved to the blue one before the first frame, so a swap
            // without effect would show red.
            region->SwapTextureRect(aocRect(2, 0, 2, 2));
            // Another texture of the same size.
            auto* swapped =
                s.Keep(new aocSpriteGame(s.Texture(greenFile), aocRect(0, 0, 4, 4),
                                         aocRect(200, 450, 40, 40), aocVec2D(200, 450)));
            // The texture coordinates stay as they were for the old texture. With both images 4 x
            // 4, the whole new image shows.
            swapped->SwapTexture(s.Texture(redFile));
        },
        [](const Frame& f)
        {
            const Rgba green{20, 180, 60, 255}, red{200, 40, 40, 255};
            // x 368..432, y 268..332.
            for (auto [x, y] : {std::pair{400.0f, 300.0f},
                                {369.5f, 269.5f},
                                {430.5f, 330.5f},
                                {369.5f, 330.5f},
                                {430.5f, 269.5f}})
                EXPECT_TRUE(Near(f.At(x, y), green)) << x << ", " << y;
            // The points lie 1.5 pixels outside each side, as the corner points above lie 1.5
            // pixels inside, which pins every edge to within that distance.
            for (auto [x, y] :
                 {std::pair{366.5f, 300.0f}, {433.5f, 300.0f}, {400.0f, 266.5f}, {400.0f, 333.5f}})
                EXPECT_TRUE(Near(f.At(x, y), kClear)) << x << ", " << y;

            // Turned: x 80..90, y 45..65; where it lay unturned (x 90..110, y 45..55) is clear.
            for (auto [x, y] : {std::pair{85.0f, 55.0f}, {81.5f, 46.5f}, {88.5f, 63.5f}})
                EXPECT_TRUE(Near(f.At(x, y), red)) << x << ", " << y;
            // The first point is the centre of the unturned sprite; the others lie 2.5 pixels
            // right of, above and below the turned one.
            for (auto [x, y] :
                 {std::pair{100.0f, 50.0f}, {92.5f, 55.0f}, {85.0f, 67.5f}, {85.0f, 42.5f}})
                EXPECT_TRUE(Near(f.At(x, y), kClear)) << x << ", " << y;

            // White times the colour: 0.5 * 255 = 127.5 and 0.25 * 255 = 63.75, hence 128 and 64,
            // with a wider tolerance for rounding.
            EXPECT_TRUE(Near(f.At(700, 500), {128, 64, 255, 255}, 2));

            // Quadrants of x 560..640, y 110..190: y up on screen, rows down in the image.
            EXPECT_TRUE(Near(f.At(580, 170), {255, 0, 0, 255}));
            // Each point is the centre of a 40 x 40 quadrant. An image drawn upside down would
            // swap red with green and blue with yellow.
            EXPECT_TRUE(Near(f.At(620, 170), {0, 0, 255, 255}));
            EXPECT_TRUE(Near(f.At(580, 130), {0, 255, 0, 255}));
            EXPECT_TRUE(Near(f.At(620, 130), {255, 255, 0, 255}));

            for (auto [x, y] : {std::pair{700.0f, 300.0f}, {682.5f, 282.5f}, {717.5f, 317.5f}})
                EXPECT_TRUE(Near(f.At(x, y), {0, 0, 255, 255})) << "region " << x << ", " << y;

            EXPECT_TRUE(Near(f.At(200, 450), red));
        });
}

TEST(SpriteFrames, TexturedSprites)
{
    RUN_ISOLATED(CheckTexturedSprites());
}

// Solid quads: pos only sets the pivot; a half turn mirrors the quad through pos; the drawn
// colour follows SwapColor and writes through the internal colour.
void CheckQuads()
{
    const aocColor red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    RunScene(
        400, 300,
        [&](Scene& s)
        {
            auto* moved =
                s.Keep(new aocSpriteQuad(aocVec2D(100, 100), aocVec2D(140, 100), aocVec2D(140, 120),
                                         aocVec2D(100, 120), aocVec2D(120, 110), red));
            // The angle is 0, so moving the pivot has no visible effect: the quad stays at x
            // 100..140, y 100..120, and the new pos stays clear.
            moved->pos = aocVec2D(300, 250);
            auto* turned =
                s.Keep(new aocSpriteQuad(aocVec2D(100, 180), aocVec2D(140, 180), aocVec2D(140, 200),
                                         aocVec2D(100, 200), aocVec2D(150, 190), green));
            // A half turn about (150, 190) sends x to 300 - x and y to 380 - y: x 100..140 becomes
            // 160..200, and y 180..200 maps onto itself.
            turned->angle = kPi;
            auto* swapped =
                s.Keep(new aocSpriteQuad(aocVec2D(250, 50), aocVec2D(270, 50), aocVec2D(270, 70),
                                         aocVec2D(250, 70), aocVec2D(260, 60), blue));
            swapped->SwapColor(aocColor(1, 0, 1, 1));
            auto* written = s.Keep(new sprite_test::QuadProbe(aocVec2D(300, 50), aocVec2D(320, 50),
                                                              aocVec2D(320, 70), aocVec2D(300, 70),
                                                              aocVec2D(310, 60), blue));
            // Writes into the colour object the sprite hands out, after construction. White
            // instead of blue in the frame shows that drawing reads this object.
            written->Sprite()->GetColor()->Set(1, 1, 1, 1);
        },
        [](const Frame& f)
        {
            EXPECT_TRUE(Near(f.At(120, 110), {255, 0, 0, 255}));
            EXPECT_TRUE(Near(f.At(102, 102), {255, 0, 0, 255}));
            // The moved pivot, where the red quad would appear if pos carried the quad along.
            EXPECT_TRUE(Near(f.At(300, 250), kClear));
            // Turned: x 160..200, y 180..200.
            EXPECT_TRUE(Near(f.At(180, 190), {0, 255, 0, 255}));
            EXPECT_TRUE(Near(f.At(162, 182), {0, 255, 0, 255}));
            EXPECT_TRUE(Near(f.At(120, 190), kClear));
            EXPECT_TRUE(Near(f.At(260, 60), {255, 0, 255, 255}));
            EXPECT_TRUE(Near(f.At(310, 60), {255, 255, 255, 255}));
        });
}

TEST(SpriteFrames, Quads)
{
    RUN_ISOLATED(CheckQuads());
}

// A circle of radius 10 at scale 2 is an outline of radius 20 about its centre.
void CheckCircle()
{
    RunScene(
        400, 300,
        [](Scene& s)
        {
            auto* circle =
                s.Keep(new aocSpriteWireCircle(aocVec2D(200, 150), 10, aocColor(1, 1, 0, 1)));
            // Set after construction with radius 10, so an ignored scale would leave an outline at
            // radius 10 and fail the lower bound on nearest.
            circle->scale = 2;
        },
        [](const Frame& f)
        {
            // Scans the whole frame rather than chosen points, so stray pixels away from the
            // outline are caught too.
            int lit = 0;
            float nearest = 1e9f, farthest = 0;
            for (int row = 0; row < f.Height(); ++row)
                for (int col = 0; col < f.Width(); ++col)
                {
                    // An exact comparison: a pixel that differs from the background at all counts
                    // as lit and must then be yellow.
                    if (f.AtPixel(col, row) == kClear)
                        continue;
                    EXPECT_TRUE(Near(f.AtPixel(col, row), {255, 255, 0, 255}));
                    ++lit;
                    // Measured from the pixel's centre, with the row turned into y up. Column 199,
                    // row 129 gives dx -0.5 and dy 170.5 - 150 = 20.5, a distance of about 20.5.
                    const float dx = float(col) + 0.5f - 200, dy = (300 - float(row) - 0.5f) - 150;
                    const float r = std::sqrt(dx * dx + dy * dy);
                    nearest = std::min(nearest, r);
                    farthest = std::max(farthest, r);
                }
            // About 2 pi 20 pixels of outline, all within a pixel and a half of radius 20.
            EXPECT_GT(lit, 100);
            EXPECT_GT(nearest, 18.5f);
            EXPECT_LT(farthest, 21.5f);
        });
}

TEST(SpriteFrames, CircleRadiusTimesScale)
{
    RUN_ISOLATED(CheckCircle());
}

} // namespace
