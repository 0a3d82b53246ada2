// aocMouse: buttons as the physical state, the cursor in the client area with y flipped to
// the bottom-left origin and bounded by the game's stored size, and the empty slot.

#include "AppTestSupport.h"

#include <spryte/app/aocMouse.h>
#include <spryte/Platform.h>

#include <memory>
#include <ostream>
#include <vector>

namespace
{

using namespace spryte_test;
namespace ut = platform::testing;
using Veko::aocMouse;
using Veko::aocVec2D;

struct CursorRow
{
    int clientX, clientY; // where the cursor is put
    bool inside;
    float x, y; // what GetCursorPosition gives
};

std::ostream& operator<<(std::ostream& out, const CursorRow& r)
{
    return out << "cursor at client (" << r.clientX << ", " << r.clientY << ")";
}

// Puts the cursor at each row's client point and asks; pos starts far from every answer so
// that a position left unwritten shows.
void ExpectCursorRows(HWND window, const std::vector<CursorRow>& rows)
{
    for (const CursorRow& r : rows)
    {
        ut::InjectMouseMove(window, r.clientX, r.clientY);
        aocVec2D pos(-12345.0f, -12345.0f);
        EXPECT_EQ(aocMouse::GetCursorPosition(pos), r.inside) << r;
        EXPECT_EQ(pos.x, r.x) << r;
        EXPECT_EQ(pos.y, r.y) << r;
    }
}

void CheckCursorPositions()
{
    ScriptedGame game;
    std::unique_ptr<aocMouse> mouse;
    game.onInitialize = [](ScriptedGame& g) { g.SetWidthHeight(320, 240); };
    game.onLoadContent = [&](ScriptedGame& g)
    {
        mouse = std::make_unique<aocMouse>(&g);
        HWND window = g.Engine().hWnd;
        ut::WindowInfo info;
        ASSERT_TRUE(ut::GetWindowInfo(window, &info));
        ASSERT_EQ(info.clientWidth, 320);
        ASSERT_EQ(info.clientHeight, 240);
        // Screen and client points differ, so a missing conversion shows.
        ASSERT_TRUE(info.clientOrigin.x != 0 || info.clientOrigin.y != 0);

        // Usable from LoadContent on; both bounds inclusive.
        ExpectCursorRows(window, {
                                     {0, 0, true, 0, 240},
                                     {320, 240, true, 320, 0},
                                     {320, 0, true, 320, 240},
                                     {0, 240, true, 0, 0},
                                     {100, 40, true, 100, 200},
                                     {-1, 10, false, -1, 10},
                                     {10, -1, false, 10, -1},
                                     {321, 10, false, 321, 10},
                                     {10, 241, false, 10, 241},
                                     {-5, 300, false, -5, 300},
                                 });
    };
    game.onUpdate = [&](ScriptedGame& g)
    {
        HWND window = g.Engine().hWnd;
        if (g.frame == 1)
        {
            // The stored size bounds the answer at once; the window keeps its 320 x 240.
            g.SetWidthHeight(200, 100);
            ExpectCursorRows(window, {
                                         {150, 80, true, 150, 20},
                                         {200, 100, true, 200, 0},
                                         {250, 80, false, 250, 80},
                                         {10, 101, false, 10, 101},
                                     });
            g.SetWidthHeight(500, 400);
            ExpectCursorRows(window, {
                                         {450, 350, true, 450, 50},
                                         {501, 10, false, 501, 10},
                                     });
            ut::WindowInfo info;
            ASSERT_TRUE(ut::GetWindowInfo(window, &info));
            EXPECT_EQ(info.clientWidth, 320);
            EXPECT_EQ(info.clientHeight, 240);

            // The most recent constructor decides, a mouse without a game as well.
            {
                const aocMouse none(nullptr);
                ut::InjectCursorScreenPos(7, 8);
                aocVec2D pos(-12345.0f, -12345.0f);
                EXPECT_FALSE(aocMouse::GetCursorPosition(pos));
                EXPECT_EQ(pos.x, 7.0f);
                EXPECT_EQ(pos.y, 8.0f);
            }
            const aocMouse again(&g);
            ExpectCursorRows(window, {{10, 10, true, 10, 390}});
            PostQuitMessage(0);
        }
    };
    game.Run();
    EXPECT_EQ(game.frame, 2);
}

TEST(MouseInGame, CursorPositionInTheStoredClientSize)
{
    RUN_ISOLATED(CheckCursorPositions());
}

// Once the window is gone the client point cannot be had: the answer is false even where the
// screen point lies within the bounds (and that point is flipped like any other).
void CheckCursorWithoutWindow()
{
    ScriptedGame game;
    std::unique_ptr<aocMouse> mouse;
    game.onInitialize = [](ScriptedGame& g) { g.SetWidthHeight(320, 240); };
    game.onLoadContent = [&](ScriptedGame& g)
    {
        mouse = std::make_unique<aocMouse>(&g);
        ut::InjectCloseButton(g.Engine().hWnd, 1);
    };
    game.onUpdate = [&](ScriptedGame& g)
    {
        if (g.frame != 2)
            return;
        ASSERT_TRUE(ut::LiveWindows().empty());
        ut::InjectCursorScreenPos(50, 60);
        aocVec2D pos(-12345.0f, -12345.0f);
        EXPECT_FALSE(aocMouse::GetCursorPosition(pos));
        EXPECT_EQ(pos.x, 50.0f);
        EXPECT_EQ(pos.y, 180.0f);
    };
    game.Run();
    EXPECT_EQ(game.frame, 2);

    // The run has deleted its engine: the slot no longer reaches it, and the answer is the
    // screen point, as before any aocMouse was made.
    ut::InjectCursorScreenPos(70, 80);
    aocVec2D pos;
    EXPECT_FALSE(aocMouse::GetCursorPosition(pos));
    EXPECT_EQ(pos.x, 70.0f);
    EXPECT_EQ(pos.y, 80.0f);
}

TEST(MouseInGame, CursorWithoutWindowIsNotInside)
{
    RUN_ISOLATED(CheckCursorWithoutWindow());
}

// Before any aocMouse there is no window to measure against: false, and pos holds the screen
// point as the platform gave it.
void CheckEmptySlot()
{
    ut::InjectCursorScreenPos(123, 45);
    aocVec2D pos(-12345.0f, -12345.0f);
    EXPECT_FALSE(aocMouse::GetCursorPosition(pos));
    EXPECT_EQ(pos.x, 123.0f);
    EXPECT_EQ(pos.y, 45.0f);
}

TEST(MouseSlot, EmptySlotGivesTheScreenPoint)
{
    RUN_ISOLATED(CheckEmptySlot());
}

struct ButtonRow
{
    aocMouse::VEKO_MOUSE_KEY button;
    const char* name;
};

// Every button is reported the moment it changes, before any pump has taken its message.
void CheckButtons()
{
    const std::vector<ButtonRow> buttons = {
        {aocMouse::MOUSE_LEFT, "MOUSE_LEFT"},     {aocMouse::MOUSE_RIGHT, "MOUSE_RIGHT"},
        {aocMouse::MOUSE_MIDDLE, "MOUSE_MIDDLE"}, {aocMouse::MOUSE_X1, "MOUSE_X1"},
        {aocMouse::MOUSE_X2, "MOUSE_X2"},
    };
    ScriptedGame game;
    game.onUpdate = [&](ScriptedGame& g)
    {
        if (g.frame != 1)
            return;
        HWND window = g.Engine().hWnd;
        ut::InjectMouseMove(window, 10, 10); // the messages go to the game's window
        for (const ButtonRow& b : buttons)
        {
            ut::InjectMouseButton(b.button, true);
            // The message waits in the queue: the pumped state is still up.
            ASSERT_FALSE(GetKeyState(b.button) & 0x8000) << b.name;
            for (const ButtonRow& other : buttons)
                EXPECT_EQ(aocMouse::KeyPressed(other.button), other.button == b.button)
                    << other.name << " while " << b.name << " is down";
            ut::InjectMouseButton(b.button, false);
            EXPECT_FALSE(aocMouse::KeyPressed(b.button)) << b.name << " released";
        }
        PostQuitMessage(0);
    };
    game.Run();
    EXPECT_EQ(game.frame, 2);
}

TEST(MouseInGame, ButtonsAreThePhysicalState)
{
    RUN_ISOLATED(CheckButtons());
}

} // namespace
