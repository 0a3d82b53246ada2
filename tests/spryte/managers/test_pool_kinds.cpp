// What sets each pool apart: the shader pool's real programs, the texture node's own text
// buffer, the camera pool's current camera.

#include "manager_kinds.h"

#include <spryte/render/igpShaderObject_Null.h>
#include <spryte/render/igpTextureNull.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace
{

using namespace managers_test;
namespace t = platform::d3d11_testing;

using ShaderPool = DeviceTest;
using TexturePool = DeviceTest;
using CameraPool = DeviceTest;

// Checks what is particular to three of the pools: the shader pool owns a search key that is a
// real program, texture nodes write their names into a buffer of their own, and the camera pool
// keeps its current camera in step with removal and destruction. The three suites are aliases of
// DeviceTest, so each test starts from a reset device layer and ends with every pool destroyed.
// Release of programs is judged by the number of live device objects, deletion of cameras by the
// deaths counter.
TEST_F(ShaderPool, DestroyReleasesTheSearchKeyAndEveryAddedProgram)
{
    // Taken after SetUp, so the device and context are already counted and only the pool's objects
    // move the number.
    const std::size_t before = t::LiveObjectCount();
    igpShaderObjectNodeMan::Create(0, 1);
    const std::size_t withKey = t::LiveObjectCount();
    EXPECT_GT(withKey, before); // the search key is a real program

    auto* game = new igpShaderObject_Null(igpShaderObject::SpriteGame);
    auto* quad = new igpShaderObject_Null(igpShaderObject::SpriteQuad);
    igpShaderObjectNodeMan::Add(game);
    igpShaderObjectNodeMan::Add(quad);
    // The added shaders must hold device objects themselves, or the return to the first count
    // below would say nothing about them.
    ASSERT_GT(t::LiveObjectCount(), withKey);
    EXPECT_EQ(igpShaderObjectNodeMan::Find(igpShaderObject::SpriteQuad)->GetShaderObject(), quad);

    igpShaderObjectNodeMan::Destroy();
    // Compared with the count before Create, not with withKey, so the key has to go together with
    // both programs.
    EXPECT_EQ(t::LiveObjectCount(), before);
    EXPECT_EQ(t::OverReleaseCount(), 0u);
}

TEST_F(ShaderPool, SearchingForTheKeyNameFindsNothing)
{
    // The key carries NullShader from construction, but it is never in the list.
    igpShaderObjectNodeMan::Create(0, 1);
    EXPECT_EQ(igpShaderObjectNodeMan::Find(igpShaderObject::NullShader), nullptr);
    auto* added = new igpShaderObject_Null(igpShaderObject::NullShader);
    EXPECT_EQ(igpShaderObjectNodeMan::Find(igpShaderObject::NullShader),
              igpShaderObjectNodeMan::Add(added));
}

TEST_F(TexturePool, NodeNamesShareOneBufferApartFromTheTextures)
{
    igpTexNode hotPink;
    igpTexNode duckweed;
    // These nodes belong to no pool; Set alone gives each its name and texture.
    hotPink.Set(igpTextureObject::HotPink, new igpTextureNull());
    duckweed.Set(igpTextureObject::Duckweed, new igpTextureNull());

    char* first = hotPink.GetName();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "igpTextureObject::HotPink");

    // The textures' own buffer leaves the node text alone.
    char* textureText = duckweed.GetTextureObject()->GetName();
    EXPECT_NE(textureText, first);
    EXPECT_STREQ(first, "igpTextureObject::HotPink");

    // The next node call overwrites it.
    EXPECT_EQ(duckweed.GetName(), first);
    // The pointer came from hotPink but now reads as the other node's name, so a caller must copy
    // a node's text before asking another node for its own.
    EXPECT_STREQ(first, "igpTextureObject::Duckweed");

    // Washing drops the texture, and GetName then answers null instead of the stale shared text.
    duckweed.Wash();
    EXPECT_EQ(duckweed.GetName(), nullptr);
    EXPECT_EQ(duckweed.GetTextureObject(), nullptr);
}

TEST_F(CameraPool, SetCurrentTakesTheNamedCameraOrNone)
{
    igpCameraMan::Create(0, 1);
    EXPECT_EQ(igpCameraMan::GetCurrent(), nullptr);

    igpCamera* camera0 = new CountedCamera(deaths);
    igpCamera* camera1 = new CountedCamera(deaths);
    igpCameraMan::Add(igpCamera::CAMERA_0, camera0);
    igpCameraMan::Add(igpCamera::CAMERA_1, camera1);

    struct Step
    {
        igpCamera::Name name;
        igpCamera* current;
    };
    // The steps run in order on one pool. Each null step follows one that selected a camera, so it
    // shows that a failed look-up clears the selection rather than keeping the old one.
    const std::vector<Step> steps = {
        {igpCamera::CAMERA_1, camera1},   {igpCamera::CAMERA_0, camera0},
        {igpCamera::NullCamera, nullptr}, // the search key's name; the key is not in the list
        {igpCamera::CAMERA_1, camera1},   {igpCamera::NOT_INITIALIZED, nullptr},
    };
    for (const Step& step : steps)
    {
        igpCameraMan::SetCurrent(step.name);
        EXPECT_EQ(igpCameraMan::GetCurrent(), step.current) << igpCamera::NameText(step.name);
    }
    // Selecting a camera never deletes the one selected before; the pool goes on owning both.
    EXPECT_EQ(deaths, 0);
}

TEST_F(CameraPool, RemovingTheCurrentCamerasNodeLeavesNoCurrentCamera)
{
    igpCameraMan::Create(0, 1);
    igpCameraNode* node0 = igpCameraMan::Add(igpCamera::CAMERA_0, new CountedCamera(deaths));
    igpCameraNode* node1 = igpCameraMan::Add(igpCamera::CAMERA_1, new CountedCamera(deaths));
    // Kept for comparison only, and read before the removals because Remove deletes the camera.
    igpCamera* camera1 = node1->pCamera;
    igpCameraMan::SetCurrent(igpCamera::CAMERA_1);

    igpCameraMan::Remove(node0);
    EXPECT_EQ(igpCameraMan::GetCurrent(), camera1);
    igpCameraMan::Remove(node1);
    EXPECT_EQ(deaths, 2);
    // The selected camera has been deleted, so a pointer kept here would dangle.
    EXPECT_EQ(igpCameraMan::GetCurrent(), nullptr);

    // A new camera under the same name is not current until SetCurrent says so.
    igpCameraMan::Add(igpCamera::CAMERA_1, new CountedCamera(deaths));
    EXPECT_EQ(igpCameraMan::GetCurrent(), nullptr);
}

TEST_F(CameraPool, WithoutManagerThereIsNoCurrentCamera)
{
    igpCameraMan::SetCurrent(igpCamera::CAMERA_1);
    EXPECT_EQ(igpCameraMan::GetCurrent(), nullptr);

    igpCameraMan::Create(0, 1);
    igpCameraMan::Add(igpCamera::CAMERA_1, new CountedCamera(deaths));
    igpCameraMan::SetCurrent(igpCamera::CAMERA_1);
    // Makes sure a camera really is selected, so that the null after Destroy means something.
    ASSERT_NE(igpCameraMan::GetCurrent(), nullptr);

    igpCameraMan::Destroy();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(igpCameraMan::GetCurrent(), nullptr);
    igpCameraMan::Create(0, 1);
    // The new manager must not take over the old selection, which pointed at a deleted camera.
    EXPECT_EQ(igpCameraMan::GetCurrent(), nullptr);
}

} // namespace
