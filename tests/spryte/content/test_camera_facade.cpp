// The public camera handle reaches the standard camera: what it sets shows in the matrices
// only after its Update, and a handle without a camera does nothing.

#include "AppTestSupport.h"

#include <spryte/camera/aocCamera.h>
#include <spryte/camera/igpCamera.h>
#include <spryte/Platform.h>

namespace
{

using namespace spryte_test;
namespace ut = platform::testing;
using namespace Veko;

// Where a world point lands in clip space through the standard camera.
Vec4 Clip(igpCamera& camera, float x, float y)
{
    return Vec4(x, y, 0.0f, 1.0f) * (camera.getViewMatrix() * camera.getProjMatrix());
}

void CheckHandleMovesTheStandardCamera()
{
    ScriptedGame game;
    bool checked = false;
    game.onInitialize = [](ScriptedGame& g) { g.Engine().SetWidthHeight(800, 600); };
    game.onLoadContent = [&](ScriptedGame& g)
    {
        ut::InjectKeyPress(VK_ESCAPE, 1);
        igpCamera& camera = *g.Engine().GetCamera();
        aocCamera handle(&g);

        float box[6] = {};
        handle.Get(box[0], box[1], box[2], box[3], box[4], box[5]);
        const float fresh[6] = {-400, 400, -300, 300, 0, 1000};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(box[i], fresh[i]) << i;

        // Looking at x = 100: the world moves 100 pixels to the left, once Update ran.
        handle.setOrientAndPosition(Vec3(0, 1, 0), Vec3(100, 0, -1), Vec3(100, 0, 0));
        EXPECT_FLOAT_EQ(Clip(camera, 100, 0).x(), 0.25f);
        handle.Update();
        EXPECT_FLOAT_EQ(Clip(camera, 100, 0).x(), 0.0f);
        EXPECT_FLOAT_EQ(Clip(camera, 500, 300).x(), 1.0f);
        EXPECT_FLOAT_EQ(Clip(camera, 500, 300).y(), 1.0f);
        Vec3 pos, dir;
        handle.getPos(pos);
        handle.getDir(dir);
        EXPECT_EQ(pos.x(), 100.0f);
        EXPECT_FLOAT_EQ(dir.z(), 1.0f); // from the look-at point towards the camera

        // Half the box: everything twice as large about the centre.
        handle.setOrientAndPosition(Vec3(0, 1, 0), Vec3(0, 0, -1), Vec3(0, 0, 0));
        handle.setOrthographic(-200, 200, -150, 150, 0, 1000);
        handle.Update();
        EXPECT_FLOAT_EQ(Clip(camera, 200, 150).x(), 1.0f);
        EXPECT_FLOAT_EQ(Clip(camera, 200, 150).y(), 1.0f);
        EXPECT_FLOAT_EQ(Clip(camera, -100, 0).x(), -0.5f);
        // The screen size is the window's, whatever the box.
        EXPECT_EQ(handle.getScreenWidth(), 800);
        EXPECT_EQ(handle.getScreenHeight(), 600);

        // Every handle reaches the same camera.
        aocCamera other(&g);
        other.Get(box[0], box[1], box[2], box[3], box[4], box[5]);
        EXPECT_EQ(box[0], -200.0f);
        checked = true;
    };
    game.Run();
    EXPECT_TRUE(checked);
}

TEST(CameraFacade, MovesTheStandardCamera)
{
    RUN_ISOLATED(CheckHandleMovesTheStandardCamera());
}

void ExpectVec(const Vec3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x(), x, 1e-5f) << what;
    EXPECT_NEAR(v.y(), y, 1e-5f) << what;
    EXPECT_NEAR(v.z(), z, 1e-5f) << what;
}

// The helpers take and give the up direction as a point above the camera: SetHelper turns
// it back into a direction (upPoint - pos) before the camera takes it.
void CheckHelpersThroughTheHandle()
{
    ScriptedGame game;
    bool checked = false;
    game.onInitialize = [](ScriptedGame& g) { g.Engine().SetWidthHeight(800, 600); };
    game.onLoadContent = [&](ScriptedGame& g)
    {
        ut::InjectKeyPress(VK_ESCAPE, 1);
        igpCamera& camera = *g.Engine().GetCamera();
        aocCamera handle(&g);

        Vec3 upPoint, tar, pos, upNorm, forward, right;
        handle.GetHelper(upPoint, tar, pos, upNorm, forward, right);
        ExpectVec(upPoint, 0, 1, 0, "up point");
        ExpectVec(tar, 0, 0, -1, "target");
        ExpectVec(pos, 0, 0, 0, "position");
        ExpectVec(upNorm, 0, 1, 0, "up");
        ExpectVec(forward, 0, 0, -1, "forward");
        Vec3 cameraRight;
        camera.getRight(cameraRight);
        ExpectVec(right, cameraRight.x(), cameraRight.y(), cameraRight.z(), "right");

        // Moved 100 pixels along x, the point above the camera moving with it: no roll.
        Vec3 movedUp(100, 1, 0), movedTar(100, 0, -1), movedPos(100, 0, 0);
        handle.SetHelper(movedUp, movedTar, movedPos);
        handle.Update();
        Vec3 up;
        handle.getUp(up);
        ExpectVec(up, 0, 1, 0, "up after SetHelper");
        EXPECT_FLOAT_EQ(Clip(camera, 100, 0).x(), 0.0f);
        EXPECT_FLOAT_EQ(Clip(camera, 500, 300).x(), 1.0f);
        EXPECT_FLOAT_EQ(Clip(camera, 500, 300).y(), 1.0f);

        handle.GetHelper(upPoint, tar, pos, upNorm, forward, right);
        ExpectVec(upPoint, 100, 1, 0, "up point after SetHelper");
        ExpectVec(pos, 100, 0, 0, "position after SetHelper");
        checked = true;
    };
    game.Run();
    EXPECT_TRUE(checked);
}

TEST(CameraFacade, HelpersTakeAndGiveThePointAboveTheCamera)
{
    RUN_ISOLATED(CheckHelpersThroughTheHandle());
}

// Without the content there is no camera to find: nothing happens and nothing is written.
TEST(CameraFacade, WithoutACameraDoesNothing)
{
    aocCamera handle(nullptr);
    float box[6] = {1, 2, 3, 4, 5, 6};
    handle.setOrthographic(-1, 1, -1, 1, 0, 1);
    handle.Update();
    handle.Get(box[0], box[1], box[2], box[3], box[4], box[5]);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(box[i], float(i + 1));
    Vec3 pos(7, 8, 9);
    handle.getPos(pos);
    EXPECT_EQ(pos.x(), 7.0f);
    EXPECT_EQ(handle.getScreenWidth(), 0);
    EXPECT_EQ(handle.getScreenHeight(), 0);
}

} // namespace
