// A game moves its sprites from the keyboard and the mouse, and the frames show it: scripted
// keys reach aocKeyboard through the frame's message pump, the cursor reaches aocMouse in the
// sprites' coordinates.

#include "frame_scene.h"

#include <spryte/app/aocKeyboard.h>
#include <spryte/app/aocMouse.h>
#include <spryte/sprites/aocSpriteGame.h>
#include <spryte/Platform.h>

namespace
{

using namespace frames_test;
using namespace Veko;
using Key = aocKeyboard;

// A white 40 x 40 textured sprite centred on (x, y): the first object of the stage.
void Marker(Stage& s, float x, float y)
{
    aocTexture& texture = s.Texture(1, 1, 1, {{255, 255, 255, 255}});
    s.Add<aocSpriteGame>(&texture, aocRect(0, 0, 1, 1), aocRect(x, y, 40, 40), aocVec2D(x, y));
}

// A hundred pixels a frame in the direction of each key held, arrows or WASD.
void WalkWithTheKeys(Stage& s)
{
    aocSpriteGame& marker = s.Get<aocSpriteGame>(0);
    if (Key::KeyPressed(Key::KEY_ARROW_RIGHT) || Key::KeyPressed(Key::KEY_D))
        marker.pos.x += 100;
    if (Key::KeyPressed(Key::KEY_ARROW_LEFT) || Key::KeyPressed(Key::KEY_A))
        marker.pos.x -= 100;
    if (Key::KeyPressed(Key::KEY_ARROW_UP) || Key::KeyPressed(Key::KEY_W))
        marker.pos.y += 100;
    if (Key::KeyPressed(Key::KEY_ARROW_DOWN) || Key::KeyPressed(Key::KEY_S))
        marker.pos.y -= 100;
}

// The marker follows the cursor while it is over the window.
void FollowTheCursor(Stage& s)
{
    aocVec2D at;
    if (aocMouse::GetCursorPosition(at))
        s.Get<aocSpriteGame>(0).pos = at;
}

// Right (or D) is pumped in frames 2 and 3, up (or W) in frame 3: input scripted for frame N
// arrives after the N-th present and reaches the pump of the frame after. The marker goes
// from (200, 300) to (400, 400) and stays there through frame 5.
std::function<void(Stage&)> WalkRightTwiceUpOnce(int right, int up)
{
    return [=](Stage& s)
    {
        Marker(s, 200, 300);
        ut::InjectKeyDown(right, 1);
        ut::InjectKeyUp(right, 3);
        ut::InjectKeyDown(up, 2);
        ut::InjectKeyUp(up, 3);
    };
}

const std::vector<Probe> kWalked = {{400, 400, kWhite}, {385, 385, kWhite}, {200, 300, kClear},
                                    {400, 300, kClear}, {500, 400, kClear}, {300, 400, kClear},
                                    {400, 500, kClear}};

class InputFrames : public ::testing::TestWithParam<Scene>
{
};

TEST_P(InputFrames, SpritesFollowTheInput)
{
    RUN_ISOLATED(CheckScene(GetParam()));
}

const Scene kInputScenes[] = {
    {"ArrowKeysWalk", WalkRightTwiceUpOnce(VK_RIGHT, VK_UP), WalkWithTheKeys, kWalked, 5},
    {"LetterKeysWalk", WalkRightTwiceUpOnce('D', 'W'), WalkWithTheKeys, kWalked, 5},
    // Client point (150, 100), y downwards, is (150, 500) for the sprites; after the second
    // frame the cursor moves to (600, 400), which is (600, 200).
    {"CursorInTheClientArea",
     [](Stage& s)
     {
         Marker(s, 400, 300);
         const aocMouse mouse(&s.game);
         ut::InjectMouseMove(s.game.Engine().hWnd, 150, 100);
         ut::InjectMouseMove(nullptr, 600, 400, 2);
     },
     FollowTheCursor,
     {{600, 200, kWhite},
      {585, 215, kWhite},
      {150, 500, kClear},
      {600, 400, kClear},
      {400, 300, kClear}},
     3},
    {"CursorAtAPointOfTheScreen",
     [](Stage& s)
     {
         Marker(s, 400, 300);
         const aocMouse mouse(&s.game);
         ut::WindowInfo info;
         ASSERT_TRUE(ut::GetWindowInfo(s.game.Engine().hWnd, &info));
         // The client area does not begin at the screen's corner, so a point taken as it is
         // would land elsewhere.
         ASSERT_TRUE(info.clientOrigin.x != 0 || info.clientOrigin.y != 0);
         ut::InjectCursorScreenPos(info.clientOrigin.x + 700, info.clientOrigin.y + 50);
     },
     FollowTheCursor,
     {{700, 550, kWhite}, {715, 535, kWhite}, {700, 50, kClear}, {400, 300, kClear}}},
};
INSTANTIATE_TEST_SUITE_P(Input, InputFrames, ::testing::ValuesIn(kInputScenes), SceneName);

} // namespace
