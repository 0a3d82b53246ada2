// The sprites against the managers' content on a software device: drawing without the built-in
// meshes or programs, the texture a textured sprite shows (its own, swapped, or the default for
// none) and the texture-coordinate correction it keeps.

#include "SpriteTestSupport.h"

#include <spryte/render/GraphicsObject_SpriteGame.h>
#include <tensel/Vec3.h>
#include <spryte/render/aocTexture.h>
#include <spryte/render/docTexture.h>
#include <spryte/camera/igpCamera.h>
#include <spryte/managers/igpCameraMan.h>
#include <spryte/managers/igpMeshNodeMan.h>
#include <spryte/render/igpMeshProto.h>
#include <spryte/managers/igpShaderObjectNodeMan.h>
#include <spryte/render/igpShaderObject_SpriteGame.h>
#include <spryte/render/igpShaderObject_SpriteQuad.h>
#include <spryte/render/igpShaderObject_SpriteWireBox.h>
#include <spryte/render/igpShaderObject_SpriteWireLine.h>
#include <spryte/render/igpShaderObject_SpriteWireTri.h>
#include <spryte/managers/igpTexNodeMan.h>
#include <spryte/render/igpTexture.h>

#include <functional>
#include <memory>
#include <string>

namespace
{

using namespace Veko;
namespace d3dt = platform::d3d11_testing;

// Builds sprites against managers that a test fills fully, partly or not at all, then checks two
// things: what the sprites ask of the device context, and which texture object and correction
// matrix they hold. The managers are shared static state, so a test creates them before making
// sprites and the fixture destroys them afterwards. DrawCallsPerKind records the context calls of
// one sprite of each kind, and the two drawing tests judge those counts. The texture tests skip
// the meshes and programs and read the sprite's graphics object directly.
const aocColor kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// The managers, filled with as much of the built-in content as a case asks for.
struct Content
{
    // Both default to true, so Fill({}) loads everything. The case table initialises by position,
    // meshes first: {false, true} means programs without meshes.
    bool meshes = true;
    bool shaders = true;
};

class SpriteContentTest : public sprite_test::DeviceTest
{
protected:
    // The managers go before the device that DeviceTest tears down, since their content was made
    // on it. Destroy is also reached for managers a test never created, such as the texture
    // manager in the drawing tests, or has already destroyed, so it has to accept both.
    void TearDown() override
    {
        igpCameraMan::Destroy();
        igpShaderObjectNodeMan::Destroy();
        igpMeshNodeMan::Destroy();
        igpTexNodeMan::Destroy();
        DeviceTest::TearDown();
    }

    // Fills in a fixed order: each manager is created before anything is added to it, and a camera
    // becomes current at the end. The texture manager is left out on purpose of this helper's
    // scope; a test that needs a default texture creates it itself.
    static void Fill(const Content& c)
    {
        igpMeshNodeMan::Create(0, 1);
        igpShaderObjectNodeMan::Create(0, 1);
        if (c.meshes)
        {
            igpMeshNodeMan::Add(igpMesh::SPRITE_GAME,
                                new igpMeshProto("SpriteGameMesh.m.proto.veko"));
            igpMeshNodeMan::Add(igpMesh::SPRITE_TRI,
                                new igpMeshProto("SpriteTriMesh.m.proto.veko"));
            igpMeshNodeMan::Add(igpMesh::SPRITE_QUAD,
                                new igpMeshProto("SpriteQuadMesh.m.proto.veko"));
            igpMeshNodeMan::Add(igpMesh::SPRITE_CIRCLE,
                                new igpMeshProto("SpriteCircleMesh.m.proto.veko"));
        }
        if (c.shaders)
        {
            igpShaderObjectNodeMan::Add(
                new igpShaderObject_SpriteGame(igpShaderObject::SpriteGame));
            // The wire box has a program but no mesh of its own, as it draws on the SPRITE_GAME
            // mesh. The circle is the opposite case: its own mesh, drawn with the SpriteWireLine
            // program.
            igpShaderObjectNodeMan::Add(
                new igpShaderObject_SpriteWireBox(igpShaderObject::SpriteWireBox));
            igpShaderObjectNodeMan::Add(
                new igpShaderObject_SpriteWireTri(igpShaderObject::SpriteWireTri));
            igpShaderObjectNodeMan::Add(
                new igpShaderObject_SpriteWireLine(igpShaderObject::SpriteWireLine));
            igpShaderObjectNodeMan::Add(
                new igpShaderObject_SpriteQuad(igpShaderObject::SpriteQuad));
        }
        igpCameraMan::Create(0, 1);
        igpCamera* camera = new igpCamera(igpCamera::ORTHOGRAPHIC);
        camera->setViewport(0, 0, 400, 300);
        // The 400 x 300 volume matches the viewport, so one unit is one pixel, with the origin in
        // the middle of the view.
        camera->setOrthographic(-200, 200, -150, 150, 0, 1000);
        camera->setOrientAndPosition(Vec3(0, 1, 0), Vec3(0, 0, -1), Vec3(0, 0, 0));
        igpCameraMan::Add(igpCamera::CAMERA_1, camera);
        igpCameraMan::SetCurrent(igpCamera::CAMERA_1);
        // Called last, once viewport, projection and orientation are all set, so that the camera
        // is updated from the final values.
        camera->updateCamera();
    }

    struct Calls
    {
        std::string kind;
        // Counts state binding as well as drawing, so zero here is a stronger result than zero
        // draws.
        std::size_t all; // context calls
        int drawIndexed; // of them DrawIndexed
    };

    // What one Update and Draw of each sprite kind asks of the context.
    static std::vector<Calls> DrawCallsPerKind()
    {
        // Each sprite is a local of its lambda. It is therefore constructed, updated, drawn and
        // destroyed while the recording runs, and looks for its mesh and program in whatever
        // managers exist at that moment.
        const std::pair<const char*, std::function<void()>> kinds[] = {
            {"quad",
             []
             {
                 aocSpriteQuad s(aocVec2D(0, 0), aocVec2D(9, 0), aocVec2D(9, 9), aocVec2D(0, 9),
                                 aocVec2D(0, 0), kWhite);
                 s.Update();
                 s.Draw();
             }},
            {"triangle",
             []
             {
                 aocSpriteWireTri s(aocVec2D(0, 0), aocVec2D(9, 0), aocVec2D(0, 9), aocVec2D(0, 0),
                                    kWhite);
                 s.Update();
                 s.Draw();
             }},
            {"circle",
             []
             {
                 aocSpriteWireCircle s(aocVec2D(50, 50), 9, kWhite);
                 s.Update();
                 s.Draw();
             }},
            {"textured",
             []
             {
                 // With a null texture and no texture manager this sprite has no texture object at
                 // all, yet it is still expected to issue its one draw when mesh and program are
                 // present.
                 aocSpriteGame s(nullptr, aocRect(0, 0, 1, 1), aocRect(50, 50, 9, 9),
                                 aocVec2D(50, 50));
                 s.Update();
                 s.Draw();
             }},
            {"wire box",
             []
             {
                 aocSpriteWireBox s(aocRect(50, 50, 9, 9), aocVec2D(50, 50), kWhite);
                 s.Update();
                 s.Draw();
             }},
        };
        std::vector<Calls> counts;
        for (const auto& [kind, run] : kinds)
        {
            // Clearing before each kind keeps the calls of the previous kind out of this count.
            d3dt::ClearRecording();
            d3dt::StartRecording();
            run();
            d3dt::StopRecording();
            int draws = 0;
            // The comparison adds 1 for a DrawIndexed call and 0 for any other.
            for (const d3dt::RecordedCall& call : d3dt::RecordedCalls())
                draws += call.name == "DrawIndexed";
            counts.push_back({kind, d3dt::RecordedCalls().size(), draws});
        }
        d3dt::ClearRecording();
        return counts;
    }
};

// Sprites made before the content exists (or with part of it) must neither crash nor bind
// through null meshes or programs: they draw nothing and touch no state.
TEST_F(SpriteContentTest, WithoutTheirMeshOrProgramSpritesDrawNothing)
{
    struct Case
    {
        const char* what;
        // When false, Fill is not called and content is ignored: the sprites then meet no managers
        // at all, not merely empty ones.
        bool managers;
        Content content;
    };
    const Case cases[] = {{"no managers", false, {}},
                          {"no meshes", true, {false, true}},
                          {"no programs", true, {true, false}}};
    for (const Case& c : cases)
    {
        if (c.managers)
            Fill(c.content);
        for (const Calls& calls : DrawCallsPerKind())
            EXPECT_EQ(calls.all, 0u) << c.what << ": " << calls.kind << " made context calls";
        // Removes this case's managers so that the next case's Fill starts from none. For the
        // first case nothing had been created.
        igpCameraMan::Destroy();
        igpShaderObjectNodeMan::Destroy();
        igpMeshNodeMan::Destroy();
    }
}

// The counterpart: with the content each kind draws once.
TEST_F(SpriteContentTest, WithTheContentEachSpriteDrawsOnce)
{
    Fill({});
    // Only the draws are compared; the total also holds the binding calls, whose number may differ
    // between kinds.
    for (const Calls& calls : DrawCallsPerKind())
        EXPECT_EQ(calls.drawIndexed, 1) << calls.kind;
}

class TexturedSpriteTest : public SpriteContentTest
{
protected:
    // A fixture member, so the files last until the fixture is destroyed, which is after TearDown.
    sprite_test::ScratchFolder files;
};

TEST_F(TexturedSpriteTest, ShowsTheInternalTextureOfThePublicOne)
{
    // The textures are declared before the probes and so outlive them, because locals are
    // destroyed in reverse order.
    aocTexture plain(
        files.Write("wide.t.veko", sprite_test::SolidTextureFile(8, 4, 1, 2, 3)).c_str());
    docTexture handed;
    sprite_test::GameProbe fromPlain(&plain, aocRect(0, 0, 8, 4), aocRect(50, 50, 8, 4),
                                     aocVec2D(50, 50));
    sprite_test::GameProbe fromHanded(&handed, aocRect(0, 0, 8, 4), aocRect(50, 50, 8, 4),
                                      aocVec2D(50, 50));
    // The size identifies the loaded file. Width and height differ, 8 and 4, so exchanging them
    // would fail.
    const igpTextureObject* shown = fromPlain.Sprite()->pSpriteGraphics->pTexture;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 8u);
    EXPECT_EQ(shown->height, 4u);
    EXPECT_EQ(fromHanded.Sprite()->pSpriteGraphics->pTexture, handed.GetIGP());
    EXPECT_EQ(fromPlain.GetTexture(), &plain);
    EXPECT_EQ(fromHanded.GetTexture(), &handed);
}

// Rows of the texture-coordinate matrix: scale (w / tw, h / th), offset (x / tw, y / th).
void ExpectCorrection(const Mat4& m, float su, float sv, float ou, float ov, const char* what)
{
    // A coordinate u maps to u * m0 + m12, and v to v * m5 + m13. A region at x 64, 32 wide, in a
    // 256 wide texture gives scale 0.125 and offset 0.25, so u from 0 to 1 covers 0.25 to 0.375.
    EXPECT_FLOAT_EQ(m.m0(), su) << what;
    EXPECT_FLOAT_EQ(m.m5(), sv) << what;
    EXPECT_FLOAT_EQ(m.m10(), 1.0f) << what;
    EXPECT_FLOAT_EQ(m.m12(), ou) << what;
    EXPECT_FLOAT_EQ(m.m13(), ov) << what;
    for (float off :
         {m.m1(), m.m2(), m.m3(), m.m4(), m.m6(), m.m7(), m.m8(), m.m9(), m.m11(), m.m14()})
        EXPECT_EQ(off, 0.0f) << what;
}

TEST_F(TexturedSpriteTest, SwapTextureKeepsTheCorrectionUntilSwapTextureRect)
{
    aocTexture first(
        files.Write("first.t.veko", sprite_test::SolidTextureFile(256, 128, 9, 9, 9)).c_str());
    aocTexture second(
        files.Write("second.t.veko", sprite_test::SolidTextureFile(64, 64, 9, 9, 9)).c_str());
    const aocRect region(64, 32, 32, 16);
    sprite_test::GameProbe sprite(&first, region, aocRect(50, 50, 32, 16), aocVec2D(50, 50));
    GraphicsObject_SpriteGame* graphics = sprite.Sprite()->pSpriteGraphics;
    // The region over 256 x 128: 32 / 256 and 16 / 128 for the scale, 64 / 256 and 32 / 128 for
    // the offset.
    ExpectCorrection(*graphics->pUVCorrection, 0.125f, 0.125f, 0.25f, 0.25f, "as made");

    const igpTextureObject* firstObject = graphics->pTexture;
    // Only the texture object changes. The matrix still holds the fractions of the 256 x 128
    // texture, although the new one is 64 x 64, until a region is set again.
    sprite.SwapTexture(&second);
    EXPECT_EQ(sprite.GetTexture(), &second);
    EXPECT_NE(graphics->pTexture, firstObject);
    EXPECT_EQ(graphics->pTexture->width, 64u);
    ExpectCorrection(*graphics->pUVCorrection, 0.125f, 0.125f, 0.25f, 0.25f, "texture swapped");

    // The same region now divides by 64 x 64: scale 32 / 64 and 16 / 64, offset 64 / 64 and 32 /
    // 64. The u offset of 1.0 lies at the texture's right edge, so the region is not clamped to
    // the texture.
    sprite.SwapTextureRect(region);
    ExpectCorrection(*graphics->pUVCorrection, 0.5f, 0.25f, 1.0f, 0.5f, "region swapped");
    sprite.SwapTextureRect(aocRect(0, 16, 16, 32));
    ExpectCorrection(*graphics->pUVCorrection, 0.25f, 0.5f, 0.0f, 0.25f, "another region");
}

// A null texture shows the default texture, as a texture file that cannot be read does; with no
// default either, the sprite holds no texture object and still draws nothing harmful.
TEST_F(TexturedSpriteTest, NullTextureShowsTheDefaultTexture)
{
    aocTexture own(files.Write("own.t.veko", sprite_test::SolidTextureFile(4, 4, 1, 1, 1)).c_str());
    {
        // The inner scope ends this sprite before the texture manager is created.
        sprite_test::GameProbe none(nullptr, aocRect(0, 0, 4, 4), aocRect(9, 9, 4, 4),
                                    aocVec2D(9, 9));
        EXPECT_EQ(none.Sprite()->pSpriteGraphics->pTexture, nullptr) << "no texture manager";
    }

    igpTexNodeMan::Create(0, 1);
    // Only the size is filled in, as the test needs no pixels: 2 x 2 turns the 1 x 1 region below
    // into a scale of 0.5. The manager receives the object and the test does not delete it.
    auto* fallback = new igpTextureObject();
    fallback->width = 2;
    fallback->height = 2;
    igpTexNodeMan::Add(igpTextureObject::HotPink, fallback);

    sprite_test::GameProbe sprite(nullptr, aocRect(0, 0, 1, 1), aocRect(9, 9, 4, 4),
                                  aocVec2D(9, 9));
    EXPECT_EQ(sprite.GetTexture(), nullptr);
    EXPECT_EQ(sprite.Sprite()->pSpriteGraphics->pTexture, fallback);
    ExpectCorrection(*sprite.Sprite()->pSpriteGraphics->pUVCorrection, 0.5f, 0.5f, 0, 0,
                     "on the default's size");

    // Width 4 tells the sprite's own texture from the default, which is 2 wide. Swapping back to
    // null must return to the default rather than keep the last texture.
    sprite.SwapTexture(&own);
    EXPECT_EQ(sprite.Sprite()->pSpriteGraphics->pTexture->width, 4u);
    sprite.SwapTexture(nullptr);
    EXPECT_EQ(sprite.GetTexture(), nullptr);
    EXPECT_EQ(sprite.Sprite()->pSpriteGraphics->pTexture, fallback);

    // Set takes a null texture the same way as the constructor and SwapTexture do.
    sprite.Set(nullptr, aocRect(0, 0, 2, 2), aocRect(9, 9, 4, 4), aocVec2D(9, 9));
    EXPECT_EQ(sprite.Sprite()->pSpriteGraphics->pTexture, fallback);
}

} // namespace
