// aocKeyboard::KeyWentDown / KeyWentUp and aocMouse::KeyWentDown / KeyWentUp: the edges of the
// frame's message pump, beside KeyPressed (held).

#include "AppTestSupport.h"

#include <spryte/app/aocKeyboard.h>
#include <spryte/app/aocMouse.h>
#include <spryte/Platform.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace spryte_test;
namespace ut = platform::testing;
using Veko::aocKeyboard;
using Veko::aocMouse;

// Scripted input: delivered right after present `after`, so the pump of frame after + 1 takes
// it.
struct Input
{
    std::uint64_t after;
    int key; // a keyboard key or a mouse button
    enum Kind
    {
        Down,
        Up,
        Tap, // down, then up, in one frame
    } kind;
};

// What each frame sees, in Update and again in Render.
struct FrameView
{
    std::set<int> wentDown, wentUp, held;
    bool operator==(const FrameView&) const = default;
};

struct Keys
{
    const std::set<int>& keys;
};

std::ostream& operator<<(std::ostream& out, const Keys& k)
{
    out << "{";
    for (int key : k.keys)
        out << " " << key;
    return out << " }";
}

std::ostream& operator<<(std::ostream& out, const FrameView& v)
{
    return out << "down " << Keys{v.wentDown} << ", up " << Keys{v.wentUp} << ", held "
               << Keys{v.held};
}

bool IsButton(int key)
{
    return key == VK_LBUTTON || key == VK_RBUTTON || key == VK_MBUTTON;
}

const std::vector<int> kWatched = {
    aocKeyboard::KEY_A,          aocKeyboard::KEY_B,          aocKeyboard::KEY_SPACE,
    aocKeyboard::KEY_SHIFT,      aocKeyboard::KEY_LEFT_SHIFT, aocKeyboard::KEY_RIGHT_SHIFT,
    aocKeyboard::KEY_ARROW_LEFT, aocMouse::MOUSE_LEFT,        aocMouse::MOUSE_RIGHT,
    aocMouse::MOUSE_MIDDLE,
};

FrameView Look()
{
    FrameView v;
    for (int key : kWatched)
    {
        const bool down = IsButton(key)
                              ? aocMouse::KeyWentDown(static_cast<aocMouse::VEKO_MOUSE_KEY>(key))
                              : aocKeyboard::KeyWentDown(static_cast<aocKeyboard::VEKO_KEY>(key));
        const bool up = IsButton(key)
                            ? aocMouse::KeyWentUp(static_cast<aocMouse::VEKO_MOUSE_KEY>(key))
                            : aocKeyboard::KeyWentUp(static_cast<aocKeyboard::VEKO_KEY>(key));
        const bool held = IsButton(key)
                              ? aocMouse::KeyPressed(static_cast<aocMouse::VEKO_MOUSE_KEY>(key))
                              : aocKeyboard::KeyPressed(static_cast<aocKeyboard::VEKO_KEY>(key));
        if (down)
            v.wentDown.insert(key);
        if (up)
            v.wentUp.insert(key);
        if (held)
            v.held.insert(key);
    }
    return v;
}

void CheckEdges(const std::vector<Input>& inputs, const std::vector<FrameView>& want)
{
    ScriptedGame game;
    std::unique_ptr<aocMouse> mouse;
    std::vector<FrameView> seen, seenInRender;
    game.onLoadContent = [&](ScriptedGame& g)
    {
        mouse = std::make_unique<aocMouse>(&g);
        // Button messages go to the window under the cursor.
        ut::InjectMouseMove(g.Engine().hWnd, 20, 20);
        for (const Input& in : inputs)
        {
            if (IsButton(in.key))
            {
                if (in.kind != Input::Up)
                    ut::InjectMouseButton(in.key, true, in.after);
                if (in.kind != Input::Down)
                    ut::InjectMouseButton(in.key, false, in.after);
            }
            else if (in.kind == Input::Down)
                ut::InjectKeyDown(in.key, in.after);
            else if (in.kind == Input::Up)
                ut::InjectKeyUp(in.key, in.after);
            else
                ut::InjectKeyPress(in.key, in.after);
        }
    };
    game.onUpdate = [&](ScriptedGame& g)
    {
        seen.push_back(Look());
        if (g.frame == static_cast<int>(want.size()))
            PostQuitMessage(0);
    };
    game.onRender = [&](ScriptedGame&) { seenInRender.push_back(Look()); };
    game.Run();

    ASSERT_EQ(seen.size(), want.size() + 1);
    for (std::size_t f = 0; f < want.size(); ++f)
    {
        EXPECT_EQ(seen[f], want[f]) << "Update of frame " << f + 1;
        EXPECT_EQ(seenInRender[f], want[f]) << "Render of frame " << f + 1;
    }
}

TEST(InputEdges, KeysAndButtonsWentDownAndUpInTheFrameOfTheirPump)
{
    const int A = aocKeyboard::KEY_A, B = aocKeyboard::KEY_B, SPACE = aocKeyboard::KEY_SPACE;
    const int SHIFT = aocKeyboard::KEY_SHIFT, RSHIFT = aocKeyboard::KEY_RIGHT_SHIFT;
    const int LEFT = aocMouse::MOUSE_LEFT, RIGHT = aocMouse::MOUSE_RIGHT;
    const std::vector<Input> inputs = {
        {1, A, Input::Down},      // held through frames 2 and 3
        {2, A, Input::Down},      // the key repeating: no new edge
        {3, A, Input::Up},        //
        {2, B, Input::Tap},       // down and up within frame 3
        {1, RSHIFT, Input::Down}, // the right side and the either-side entry
        {4, RSHIFT, Input::Up},   //
        {1, LEFT, Input::Down},   // a button held over frames 2 and 3
        {3, LEFT, Input::Up},     //
        {4, RIGHT, Input::Tap},   // a click within frame 5
        {4, SPACE, Input::Down},  // down in frame 5 ...
        {5, SPACE, Input::Up},    // ... up in frame 6
    };
    const std::vector<FrameView> want = {
        {{}, {}, {}},
        {{A, RSHIFT, SHIFT, LEFT}, {}, {A, RSHIFT, SHIFT, LEFT}},
        {{B}, {B}, {A, RSHIFT, SHIFT, LEFT}},
        {{}, {A, LEFT}, {RSHIFT, SHIFT}},
        {{RIGHT, SPACE}, {RSHIFT, SHIFT, RIGHT}, {SPACE}},
        {{}, {SPACE}, {}},
        {{}, {}, {}},
    };
    RUN_ISOLATED(CheckEdges(inputs, want));
}

} // namespace
