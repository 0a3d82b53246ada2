// The content every sprite draws with: present when the game's LoadContent begins, in the
// managers' documented order, and gone with everything the game added once the run ends.

#include "AppTestSupport.h"
#include "debug_capture.h"

#include <spryte/managers/igpCameraMan.h>
#include <spryte/managers/igpMeshNodeMan.h>
#include <spryte/render/igpMeshProto.h>
#include <spryte/managers/igpShaderObjectNodeMan.h>
#include <spryte/managers/igpTexNodeMan.h>
#include <spryte/render/igpTexture.h>
#include <spryte/render/igpTextureProto.h>
#include <spryte/Platform.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using namespace spryte_test;
namespace ut = platform::testing;
namespace d3dt = platform::d3d11_testing;
using namespace Veko;

// The name texts of the active list of a manager's dump, front to back.
std::vector<std::string> ActiveNames(void (*dump)())
{
    // The capture has to exist before dump runs, because the manager's text is read back from it.
    testsupport::DebugCapture capture;
    dump();
    const std::string text = capture.text();
    // Only names between the two headings count. If the first heading is missing, the search
    // starts at npos and the result is empty; if the second is missing, names are read to the end
    // of the text.
    const std::size_t begin = text.find("Active List");
    const std::size_t end = text.find("Reserve List");
    std::vector<std::string> names;
    const std::string key = "Name: ";
    for (std::size_t at = text.find(key, begin); at != std::string::npos && at < end;
         at = text.find(key, at + 1))
    {
        // A name runs from behind the key to the next space, so "Name: Mesh::SPRITE_TRI " yields
        // "Mesh::SPRITE_TRI". With no space left, substr stops at the end of the text.
        const std::size_t from = at + key.size();
        names.push_back(text.substr(from, text.find(' ', from) - from));
    }
    return names;
}

// Meant for after Run has returned. The first count catches an object that was never let go, the
// second one that was released too often.
void ExpectEverythingReleased()
{
    EXPECT_EQ(d3dt::LiveObjectCount(), 0u);
    EXPECT_EQ(d3dt::OverReleaseCount(), 0u);
}

// Lets the six bounds be compared in one expectation. The defaulted comparison is exact, with no
// tolerance, which suits bounds that are whole numbers.
struct Box
{
    float xMin, xMax, yMin, yMax, zMin, zMax;
    bool operator==(const Box&) const = default;
};

Box CameraBox(const igpCamera& camera)
{
    Box b{};
    camera.Get(b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax);
    return b;
}

// The checks sit in the callback because the content exists only while the game runs. A failed
// ASSERT leaves just the lambda, so checked is set on its last line and tested after Run: it shows
// that the callback ran and got to its end.
void CheckContentBeforeLoadContent()
{
    ScriptedGame game;
    bool checked = false;
    game.onLoadContent = [&](ScriptedGame& g)
    {
        // Nothing else in this test asks the game to stop; the Escape press is there to end the
        // run.
        ut::InjectKeyPress(VK_ESCAPE, 1);
        // The list reads newest first: the meshes are made game, triangle, quad, circle and appear
        // here in reverse. The shader objects below follow the same rule, so a change in build
        // order shows up in both lists.
        EXPECT_EQ(ActiveNames(&igpMeshNodeMan::Dump),
                  (std::vector<std::string>{"Mesh::SPRITE_CIRCLE", "Mesh::SPRITE_QUAD",
                                            "Mesh::SPRITE_TRI", "Mesh::SPRITE_GAME"}));
        EXPECT_EQ(ActiveNames(&igpShaderObjectNodeMan::Dump),
                  (std::vector<std::string>{
                      "igpShaderObject::SpriteQuad", "igpShaderObject::SpriteWireLine",
                      "igpShaderObject::SpriteWireTri", "igpShaderObject::SpriteWireBox",
                      "igpShaderObject::SpriteGame"}));

        // Each mesh under its name is the prototype of that name.
        const struct
        {
            igpMesh::Name name;
            unsigned verts, indices;
        } meshes[] = {{igpMesh::SPRITE_GAME, 4, 6},
                      {igpMesh::SPRITE_TRI, 8, 4},
                      {igpMesh::SPRITE_CIRCLE, 36, 37},
                      {igpMesh::SPRITE_QUAD, 8, 6}};
        // Both counts are needed to tell the meshes apart: the game mesh and the quad share 6
        // indices, and the triangle and the quad share 8 vertices.
        for (const auto& m : meshes)
        {
            igpMeshNode* node = igpMeshNodeMan::Find(m.name);
            ASSERT_NE(node, nullptr) << m.name;
            EXPECT_EQ(node->GetMesh()->numVerts, m.verts) << m.name;
            EXPECT_EQ(node->GetMesh()->numIndices, m.indices) << m.name;
        }
        for (igpShaderObject::Name name :
             {igpShaderObject::SpriteGame, igpShaderObject::SpriteQuad,
              igpShaderObject::SpriteWireBox, igpShaderObject::SpriteWireTri,
              igpShaderObject::SpriteWireLine})
        {
            igpShaderObjectNode* node = igpShaderObjectNodeMan::Find(name);
            ASSERT_NE(node, nullptr) << name;
            EXPECT_NE(node->GetShaderObject()->pVertexShader, nullptr) << name;
            EXPECT_NE(node->GetShaderObject()->pPixelShader, nullptr) << name;
            EXPECT_NE(node->GetShaderObject()->pInputLayout, nullptr) << name;
        }

        // The default texture is the hot-pink image, loaded with its view and sampler.
        igpTexNode* tex = igpTexNodeMan::Find(igpTextureObject::HotPink);
        ASSERT_NE(tex, nullptr);
        // Loading the same image a second time gives the expected size without writing it down
        // here. The check for a width above 0 keeps two failed loads from agreeing on zero.
        const igpTexture hotPink("HotPink.t.veko");
        EXPECT_GT(hotPink.width, 0u);
        EXPECT_EQ(tex->GetTextureObject()->width, hotPink.width);
        EXPECT_EQ(tex->GetTextureObject()->height, hotPink.height);
        EXPECT_NE(tex->GetTextureObject()->pShaderResourceView, nullptr);
        EXPECT_NE(tex->GetTextureObject()->pSampler, nullptr);

        // The 2D camera: current, the game's camera, a box of the window's size.
        igpCamera* camera = g.Engine().GetCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera, igpCameraMan::GetCurrent());
        EXPECT_EQ(camera->getType(), igpCamera::ORTHOGRAPHIC);
        // No size was requested, so the window has its default 400 by 300, and the box reaches
        // half of that to each side of the centre: 200 and 150.
        EXPECT_EQ(CameraBox(*camera), (Box{-200, 200, -150, 150, 0, 1000}));
        EXPECT_EQ(camera->getScreenWidth(), 400);
        EXPECT_EQ(camera->getScreenHeight(), 300);
        checked = true;
    };
    game.Run();
    EXPECT_TRUE(checked);
    ExpectEverythingReleased();
}

TEST(BuiltInContent, IsInPlaceWhenLoadContentBegins)
{
    RUN_ISOLATED(CheckContentBeforeLoadContent());
}

// The camera follows the size the game asked for, and maps pixels about the window's centre:
// the top-right corner of the box lands on clip (1, 1), the centre on (0, 0), at depth 0.
void CheckCameraOfRequestedSize()
{
    ScriptedGame game;
    // The size is requested in onInitialize, before the content is built, because the camera's box
    // is derived from it: 640 by 480 gives 320 and 240 to each side.
    game.onInitialize = [](ScriptedGame& g) { g.Engine().SetWidthHeight(640, 480); };
    game.onLoadContent = [](ScriptedGame& g)
    {
        ut::InjectKeyPress(VK_ESCAPE, 1);
        igpCamera* camera = g.Engine().GetCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(CameraBox(*camera), (Box{-320, 320, -240, 240, 0, 1000}));
        // Points are row vectors multiplied from the left, so the view has to come first in the
        // product. With the camera at its start position, x = 320 divided by the half width 320
        // gives clip x = 1, and y = 240 gives 1 in the same way.
        const Mat4 viewProj = camera->getViewMatrix() * camera->getProjMatrix();
        const Vec4 corner = Vec4(320.0f, 240.0f, 0.0f, 1.0f) * viewProj;
        const Vec4 centre = Vec4(0.0f, 0.0f, 0.0f, 1.0f) * viewProj;
        EXPECT_FLOAT_EQ(corner.x(), 1.0f);
        EXPECT_FLOAT_EQ(corner.y(), 1.0f);
        EXPECT_FLOAT_EQ(corner.z(), 0.0f);
        EXPECT_FLOAT_EQ(corner.w(), 1.0f);
        EXPECT_FLOAT_EQ(centre.x(), 0.0f);
        EXPECT_FLOAT_EQ(centre.y(), 0.0f);
        EXPECT_FLOAT_EQ(centre.w(), 1.0f);
    };
    game.Run();
    ExpectEverythingReleased();
}

TEST(BuiltInContent, CameraFollowsTheRequestedSize)
{
    RUN_ISOLATED(CheckCameraOfRequestedSize());
}

// What the game adds to the managers goes with the built-in content; afterwards no manager and
// no camera remain.
void CheckTeardownTakesTheGamesResources()
{
    ScriptedGame game;
    bool cameraInUnload = false;
    game.onLoadContent = [](ScriptedGame&)
    {
        ut::InjectKeyPress(VK_ESCAPE, 1);
        // The game hands over each new object and keeps no pointer to delete it with. The managers
        // must free them, or the live object count at the end would not be 0.
        igpMeshNodeMan::Add(igpMesh::CUBE, new igpMeshProto("SpriteGameMesh.m.proto.veko"));
        igpTexNodeMan::Add(igpTextureObject::Duckweed, new igpTexture("HotPink.t.proto.veko"));
        igpCamera* extra = new igpCamera(igpCamera::PERSPECTIVE);
        igpCameraMan::Add(igpCamera::CAMERA_0, extra);
    };
    // Turns the pointer into a yes or no while the callback runs. The built-in camera must still
    // be there then, so the game's own unloading comes before the teardown of the content.
    game.onUnloadContent = [&](ScriptedGame& g) { cameraInUnload = g.Engine().GetCamera(); };
    game.Run();
    EXPECT_TRUE(cameraInUnload);
    // These lookups run after the managers are gone, so Find and GetCurrent must answer null in
    // that state too.
    EXPECT_EQ(igpMeshNodeMan::Find(igpMesh::CUBE), nullptr);
    EXPECT_EQ(igpTexNodeMan::Find(igpTextureObject::Duckweed), nullptr);
    EXPECT_EQ(igpCameraMan::GetCurrent(), nullptr);
    EXPECT_EQ(igpCameraMan::Find(igpCamera::CAMERA_1), nullptr);
    ExpectEverythingReleased();
}

TEST(BuiltInContent, TeardownDeletesEverythingTheManagersHold)
{
    RUN_ISOLATED(CheckTeardownTakesTheGamesResources());
}

// The content is made meshes first (game, triangle, quad, circle), then the shader objects
// (game, wire box, wire triangle, wire line, quad), then the default texture: device objects
// are numbered as they are made. The managers then go camera, shader, mesh, texture: one
// resource the game adds to each says when its manager went.
std::string& TeardownLog()
{
    // One string shared by the four logging types below, built on first use. It is never emptied,
    // so the expected text holds for a single run per process.
    static std::string log;
    return log;
}

// Each logging type writes one word when it is destroyed. The managers hold them as their base
// types, whose virtual destructors make sure that the derived ones run.
struct LoggedMesh final : igpMesh
{
    LoggedMesh() : igpMesh(0, 0) {}
    ~LoggedMesh() override { TeardownLog() += "mesh "; }
};
struct LoggedShader final : igpShaderObject
{
    LoggedShader() : igpShaderObject(igpShaderObject::ColorByVertex) {}
    ~LoggedShader() override { TeardownLog() += "shader "; }
};
struct LoggedTexture final : igpTextureObject
{
    ~LoggedTexture() override { TeardownLog() += "texture "; }
};
struct LoggedCamera final : igpCamera
{
    LoggedCamera() : igpCamera(igpCamera::PERSPECTIVE) {}
    ~LoggedCamera() override { TeardownLog() += "camera "; }
};

void CheckBuildAndTeardownOrder()
{
    ScriptedGame game;
    bool checked = false;
    game.onLoadContent = [&](ScriptedGame&)
    {
        ut::InjectKeyPress(VK_ESCAPE, 1);
        // The ids are collected in the expected order of creation, so they must rise strictly. One
        // device object stands for each resource: the index buffer for a mesh, the vertex shader
        // for a shader object.
        std::vector<std::uint64_t> ids;
        for (igpMesh::Name name : {igpMesh::SPRITE_GAME, igpMesh::SPRITE_TRI, igpMesh::SPRITE_QUAD,
                                   igpMesh::SPRITE_CIRCLE})
        {
            igpMeshNode* node = igpMeshNodeMan::Find(name);
            ASSERT_NE(node, nullptr) << name;
            ids.push_back(d3dt::ObjectId(node->GetMesh()->indexBuffer));
        }
        for (igpShaderObject::Name name :
             {igpShaderObject::SpriteGame, igpShaderObject::SpriteWireBox,
              igpShaderObject::SpriteWireTri, igpShaderObject::SpriteWireLine,
              igpShaderObject::SpriteQuad})
        {
            igpShaderObjectNode* node = igpShaderObjectNodeMan::Find(name);
            ASSERT_NE(node, nullptr) << name;
            ids.push_back(d3dt::ObjectId(node->GetShaderObject()->pVertexShader));
        }
        igpTexNode* tex = igpTexNodeMan::Find(igpTextureObject::HotPink);
        ASSERT_NE(tex, nullptr);
        // The cast is unchecked and relies on the default texture being an igpTextureProto. If
        // that class changes, this line has to change with it.
        ids.push_back(
            d3dt::ObjectId(static_cast<igpTextureProto*>(tex->GetTextureObject())->pTexture2D));
        for (std::size_t i = 0; i < ids.size(); ++i)
        {
            // An id of 0 is ruled out separately, since a 0 in first place would still pass the
            // rising order test. Had the quad been made before the triangle, resource 2 would have
            // a lower id than resource 1 and be reported.
            EXPECT_NE(ids[i], 0u) << "resource " << i;
            if (i > 0)
            {
                EXPECT_LT(ids[i - 1], ids[i]) << "resource " << i << " made too early";
            }
        }

        // One logging object goes to each manager, so each word can appear just once in the log.
        // They are added after the ids were read and do not disturb the order check.
        igpMeshNodeMan::Add(igpMesh::CUBE, new LoggedMesh());
        igpShaderObjectNodeMan::Add(new LoggedShader());
        igpTexNodeMan::Add(igpTextureObject::Duckweed, new LoggedTexture());
        igpCameraMan::Add(igpCamera::CAMERA_0, new LoggedCamera());
        checked = true;
    };
    game.Run();
    EXPECT_TRUE(checked);
    // Read only after Run has returned, when the managers have deleted what they held. The string
    // compares both the order and the number of deletions.
    EXPECT_EQ(TeardownLog(), "camera shader mesh texture ");
    ExpectEverythingReleased();
}

TEST(BuiltInContent, IsMadeAndDestroyedInItsOrder)
{
    RUN_ISOLATED(CheckBuildAndTeardownOrder());
}

} // namespace
