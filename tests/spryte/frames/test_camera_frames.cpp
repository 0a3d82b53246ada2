// The camera handle moves and reshapes the view of every sprite kind at once, and only after
// its Update.

#include "frame_scene.h"

#include <spryte/camera/aocCamera.h>
#include <spryte/sprites/aocSpriteGame.h>
#include <spryte/sprites/aocSpriteQuad.h>
#include <spryte/sprites/aocSpriteWireCircle.h>

namespace
{

using namespace frames_test;
using namespace Veko;

// A quad over (400..440, 280..320), a 40 x 40 textured sprite of the quadrant texture centred
// on (600, 300), a circle of radius 20 about (200, 450).
void ThreeSprites(Stage& s)
{
    s.Add<aocSpriteQuad>(aocVec2D(400, 280), aocVec2D(440, 280), aocVec2D(440, 320),
                         aocVec2D(400, 320), aocVec2D(420, 300), aocColor(1, 1, 0, 1));
    aocTexture& texture = s.Texture(1, 2, 2, kQuadrants);
    s.Add<aocSpriteGame>(&texture, aocRect(0, 0, 2, 2), aocRect(600, 300, 40, 40),
                         aocVec2D(600, 300));
    s.Add<aocSpriteWireCircle>(aocVec2D(200, 450), 20.0f, aocColor(0, 1, 1, 1));
}

// The three sprites where they are drawn when the view is moved by (dx, dy).
std::vector<Probe> ThreeSpritesMovedBy(int dx, int dy)
{
    return {{420 + dx, 300 + dy, kYellow}, {590 + dx, 310 + dy, kRed},
            {610 + dx, 290 + dy, kWhite},  On(220 + dx, 450 + dy, kCyan),
            On(180 + dx, 450 + dy, kCyan), {200 + dx, 450 + dy, kClear}};
}

class CameraFrames : public ::testing::TestWithParam<Scene>
{
};

TEST_P(CameraFrames, EverySpriteFollowsTheCamera)
{
    RUN_ISOLATED(CheckScene(GetParam()));
}

const Scene kCameraScenes[] = {
    {"FreshCameraLeavesThePixels", ThreeSprites, {}, ThreeSpritesMovedBy(0, 0)},
    // Looking at x = 100 from x = 100: everything 100 pixels to the left.
    {"LookingAt100MovesLeft",
     [](Stage& s)
     {
         ThreeSprites(s);
         aocCamera camera(&s.game);
         camera.setOrientAndPosition(Vec3(0, 1, 0), Vec3(100, 0, -1), Vec3(100, 0, 0));
         camera.Update();
     },
     {},
     Join(ThreeSpritesMovedBy(-100, 0),
          {{430, 300, kClear}, {610, 300, kClear}, {220, 450, kClear}})},
    // Without the handle's Update the sprites stay where they were.
    {"MovedCameraWaitsForUpdate",
     [](Stage& s)
     {
         ThreeSprites(s);
         aocCamera(&s.game).setOrientAndPosition(Vec3(0, 1, 0), Vec3(100, 0, -1), Vec3(100, 0, 0));
     },
     {},
     ThreeSpritesMovedBy(0, 0)},
    // Half the box: every size doubles about the window's centre (400, 300). The quad lands
    // on (400..480, 260..340), the sprite on (760..840, 260..340) half off the window, the
    // circle about (0, 600) with radius 40 (its corners at every 10 degrees).
    {"HalfTheBoxDoublesAboutTheCentre",
     [](Stage& s)
     {
         ThreeSprites(s);
         aocCamera camera(&s.game);
         camera.setOrthographic(-200, 200, -150, 150, 0, 1000);
         camera.Update();
     },
     {},
     {{405, 265, kYellow},
      {475, 335, kYellow},
      {485, 300, kClear},
      {395, 300, kClear},
      {400, 345, kClear},
      {770, 330, kRed},
      {790, 270, kBlue},
      {750, 300, kClear},
      On(39, 593, kCyan),
      On(0, 560, kCyan),
      {20, 580, kClear}}},
};
INSTANTIATE_TEST_SUITE_P(Camera, CameraFrames, ::testing::ValuesIn(kCameraScenes), SceneName);

// The camera turned in the middle of a run: the frames after its Update show the change.
TEST(CameraFramesInARun, TurnReachesTheFollowingFrames)
{
    const Scene scene = {
        "TurnedInTheSecondFrame",
        [](Stage& s)
        {
            s.Add<aocSpriteQuad>(aocVec2D(500, 290), aocVec2D(540, 290), aocVec2D(540, 310),
                                 aocVec2D(500, 310), aocVec2D(520, 300), aocColor(1, 1, 0, 1));
        },
        [](Stage& s)
        {
            // Up along +x: the world turns a quarter counter-clockwise on screen about the
            // centre, and the quad about (520, 300) stands on (390..410, 400..440).
            if (s.game.frame == 2)
            {
                aocCamera camera(&s.game);
                camera.setOrientAndPosition(Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 0, 0));
                camera.Update();
            }
        },
        {{400, 420, kYellow}, {400, 437, kYellow}, {520, 300, kClear}, {415, 420, kClear}},
        3};
    RUN_ISOLATED(CheckScene(scene));
}

} // namespace
