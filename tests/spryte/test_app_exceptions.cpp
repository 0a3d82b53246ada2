// An exception thrown out of a game's hook ends the run as a failed start does: UnloadContent
// when LoadContent had finished, every resource and Direct3D object released, the window
// closed, the game deleted; then the exception reaches the caller of Run unchanged. A Run
// started from inside the same game's run is refused with a warning.

#include "AppTestSupport.h"

#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/app/igpGameMan.h>
#include <spryte/Platform.h>

#include <string>

namespace
{

using namespace spryte_test;
namespace ut = platform::testing;
namespace d3dt = platform::d3d11_testing;

// A type no engine code knows, so that only the unchanged exception can be caught as it.
struct GameError
{
    int code;
};

struct ThrowCase
{
    const char* what;
    const char* hook;
    int frame;         // for Update and Render
    bool unloads;      // UnloadContent runs in the teardown
    bool windowMade;   // the window existed when it was thrown
    bool secondThrows; // UnloadContent throws as well (the first exception wins)
};

void CheckThrow(const ThrowCase& c)
{
    ScriptedGame game;
    const std::string hook = c.hook;
    const auto maybeThrow = [&](const char* here, int frame)
    {
        if (hook == here && frame == c.frame)
            throw GameError{42};
    };
    bool sawWindow = false;
    game.onInitialize = [&](ScriptedGame&) { maybeThrow("Initialize", 0); };
    game.onLoadContent = [&](ScriptedGame&)
    {
        sawWindow = !ut::LiveWindows().empty();
        maybeThrow("LoadContent", 0);
    };
    game.onUpdate = [&](ScriptedGame& g)
    {
        maybeThrow("Update", g.frame);
        if (g.frame == 3)
            g.Quit();
    };
    game.onRender = [&](ScriptedGame& g) { maybeThrow("Render", g.frame); };
    game.onUnloadContent = [&](ScriptedGame&)
    {
        if (c.secondThrows)
            throw GameError{7};
        maybeThrow("UnloadContent", 0);
    };

    int caught = 0;
    try
    {
        game.Run();
    }
    catch (const GameError& e)
    {
        caught = e.code;
    }
    EXPECT_EQ(caught, 42);

    int unloads = 0;
    for (const HookRow& r : game.rows)
        unloads += r.hook == "UnloadContent";
    EXPECT_EQ(unloads, c.unloads ? 1 : 0);
    EXPECT_EQ(sawWindow, c.windowMade);

    // Nothing is left: no Direct3D object (the live-object report is empty), no device
    // holder, no game in the holder, no window, and the game object no longer reaches its
    // deleted engine.
    EXPECT_EQ(d3dt::LiveObjectCount(), 0u);
    EXPECT_EQ(d3dt::ReportLiveObjects(), 0u);
    EXPECT_EQ(d3dt::OverReleaseCount(), 0u);
    EXPECT_EQ(Veko::igpDirectXDeviceMan::GetDevice(), nullptr);
    EXPECT_EQ(Veko::igpGameMan::GetGame(), nullptr);
    EXPECT_TRUE(ut::LiveWindows().empty());
    EXPECT_EQ(game.GetIGP(), nullptr);
    EXPECT_TRUE(ut::RecordedMessageBoxes().empty());
}

TEST(EngineExceptions, ThrownOutOfAHookTheRunTearsDownAndPassesItOn)
{
    const ThrowCase cases[] = {
        {"Initialize", "Initialize", 0, false, false, false},
        {"LoadContent: not unloaded", "LoadContent", 0, false, true, false},
        {"Update of frame 2", "Update", 2, true, true, false},
        {"Render of frame 1", "Render", 1, true, true, false},
        {"UnloadContent after the loop", "UnloadContent", 0, true, true, false},
        {"Update, then UnloadContent throws too", "Update", 1, true, true, true},
    };
    for (const ThrowCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        RUN_ISOLATED(CheckThrow(c));
    }
}

// Run from inside the same game's run: one warning, and the running game goes on untouched.
void CheckRunInsideRun()
{
    ScriptedGame game;
    std::string err;
    game.onUpdate = [&](ScriptedGame& g)
    {
        if (g.frame != 1)
            return;
        err = StderrOf([&] { g.Run(); });
        g.Quit();
    };
    game.Run();
    EXPECT_EQ(WarningLines(err).size(), 1u) << err;
    EXPECT_EQ(game.frame, 2);
    int loads = 0;
    for (const HookRow& r : game.rows)
        loads += r.hook == "Initialize" || r.hook == "LoadContent";
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(game.rows.back().hook, "UnloadContent");
    EXPECT_EQ(d3dt::LiveObjectCount(), 0u);
}

TEST(EngineRun, RunInsideItsOwnRunIsRefused)
{
    RUN_ISOLATED(CheckRunInsideRun());
}

} // namespace
