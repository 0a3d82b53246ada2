// aocGame::Quit ends the loop as the close button does, aocGame::GetFrameTime gives the last
// frame's duration, and a second Run of a game returns at once with one warning.

#include "AppTestSupport.h"

#include <spryte/testing/HorloTesting.h>
#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/Platform.h>

#include <cmath>
#include <string>

namespace
{

using namespace spryte_test;
namespace ut = platform::testing;
namespace d3dt = platform::d3d11_testing;
using Veko::AnimTime;
using Veko::HorloTesting::ManualClock;

void ExpectCleanEnd(const ScriptedGame& game)
{
    ASSERT_FALSE(game.rows.empty());
    EXPECT_EQ(game.rows.back().hook, "UnloadContent");
    int unloads = 0;
    for (const HookRow& r : game.rows)
        unloads += r.hook == "UnloadContent";
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(d3dt::LiveObjectCount(), 0u);
    EXPECT_EQ(d3dt::OverReleaseCount(), 0u);
    EXPECT_EQ(Veko::igpDirectXDeviceMan::GetDevice(), nullptr);
}

enum class Ender
{
    Quit,
    CloseButton,
};

struct QuitCase
{
    const char* what;
    Ender ender;
    const char* hook; // where Quit is called (or the close button pressed)
    int inFrame;      // for Update and Render
    int frames;       // frames run in all
};

void CheckQuit(const QuitCase& c)
{
    ScriptedGame game;
    bool windowGoneInLastFrame = false;
    const auto end = [&c](ScriptedGame& g)
    {
        if (c.ender == Ender::Quit)
            g.Quit();
        else // pressed now, pumped by the next frame, as Quit's close is
            ut::InjectCloseButton(nullptr);
    };
    game.onInitialize = [&](ScriptedGame& g)
    {
        if (std::string(c.hook) == "Initialize")
            end(g);
    };
    game.onLoadContent = [&](ScriptedGame& g)
    {
        if (std::string(c.hook) == "LoadContent")
            end(g);
    };
    game.onUpdate = [&](ScriptedGame& g)
    {
        if (std::string(c.hook) == "Update" && g.frame == c.inFrame)
            end(g);
    };
    game.onRender = [&](ScriptedGame& g)
    {
        if (std::string(c.hook) == "Render" && g.frame == c.inFrame)
            end(g);
        windowGoneInLastFrame = ut::LiveWindows().empty();
    };
    game.Run();
    EXPECT_EQ(game.frame, c.frames);
    // Quit before the window exists has no window to close; otherwise the window went in the
    // pump of the last frame, as with the close button.
    EXPECT_EQ(windowGoneInLastFrame, std::string(c.hook) != "Initialize");
    ExpectCleanEnd(game);
}

TEST(GameQuit, EndsTheLoopAsTheCloseButtonDoes)
{
    const QuitCase cases[] = {
        {"Quit in Update of frame 2", Ender::Quit, "Update", 2, 3},
        {"the close button in Update of frame 2", Ender::CloseButton, "Update", 2, 3},
        {"Quit in Render of frame 1", Ender::Quit, "Render", 1, 2},
        {"the close button in Render of frame 1", Ender::CloseButton, "Render", 1, 2},
        {"Quit in LoadContent: one frame", Ender::Quit, "LoadContent", 0, 1},
        {"Quit in Initialize: one frame", Ender::Quit, "Initialize", 0, 1},
    };
    for (const QuitCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        RUN_ISOLATED(CheckQuit(c));
    }
}

// Quit called twice, and after the close button: still one clean end.
void CheckQuitTwice()
{
    ScriptedGame game;
    game.onUpdate = [](ScriptedGame& g)
    {
        if (g.frame == 1)
        {
            ut::InjectCloseButton(nullptr);
            g.Quit();
            g.Quit();
        }
    };
    game.Run();
    EXPECT_EQ(game.frame, 2);
    ExpectCleanEnd(game);
}

TEST(GameQuit, TwiceAndWithTheCloseButton)
{
    RUN_ISOLATED(CheckQuitTwice());
}

// ---- Frame duration on the test clock -----------------------------------------------------------

void CheckFrameTime()
{
    ManualClock clock;
    clock.SetStep(1000); // 1 us per reading
    const AnimTime P(AnimTime::FRAME);
    const AnimTime us(AnimTime::MICROSECOND);
    // The work of frames 1 to 4, and the duration each then takes: the pacing waits until
    // 500 us before the end of the period the work ended in.
    const std::int64_t workNs[] = {2'000'000, 20'000'000, 0, 40'000'000};
    const AnimTime lasts[] = {P - 500 * us, 2 * P - 500 * us, P - 500 * us, 3 * P - 500 * us};

    ScriptedGame game;
    std::vector<float> frameTimes;
    std::vector<std::int64_t> starts;
    game.onLoadContent = [&](ScriptedGame& g) { EXPECT_EQ(g.GetFrameTime(), 0.0f); };
    game.onUpdate = [&](ScriptedGame& g)
    {
        frameTimes.push_back(g.GetFrameTime());
        starts.push_back(clock.Now());
        const std::size_t i = static_cast<std::size_t>(g.frame - 1);
        if (i < std::size(workNs))
            clock.Advance(workNs[i]);
        else
            PostQuitMessage(0);
    };
    game.onRender = [&](ScriptedGame& g)
    {
        // The same value all through the frame.
        EXPECT_EQ(g.GetFrameTime(), frameTimes.back());
    };
    game.Run();

    ASSERT_EQ(frameTimes.size(), std::size(workNs) + 2); // the quit posted in frame 5 ends frame 6
    EXPECT_EQ(frameTimes[0], 0.0f);                      // no frame before the first
    for (std::size_t i = 0; i < std::size(workNs); ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const double got = frameTimes[i + 1];
        // As measured between the starts of the two frames, to the clock's few steps...
        EXPECT_NEAR(got, static_cast<double>(starts[i + 1] - starts[i]) * 1e-9, 5e-6);
        // ... and as the pacing makes it.
        EXPECT_NEAR(got, static_cast<double>(lasts[i].Ticks()) / 60e9, 20e-6);
    }
}

TEST(GameFrameTime, LastFrameStartToStartInSeconds)
{
    RUN_ISOLATED(CheckFrameTime());
}

// ---- A second Run
// ---------------------------------------------------------------------------------

std::size_t Lines(const std::string& text)
{
    std::size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

void CheckSecondRun()
{
    ScriptedGame game;
    game.onUpdate = [](ScriptedGame& g) { g.Quit(); };
    game.Run();
    ASSERT_EQ(game.frame, 2);
    const std::size_t rows = game.rows.size();
    const std::uint64_t presents = ut::PresentCount();

    const std::string err = StderrOf([&] { game.Run(); });
    EXPECT_EQ(game.rows.size(), rows) << "no hook ran again";
    EXPECT_EQ(Lines(err), 1u) << err;
    ASSERT_EQ(WarningLines(err).size(), 1u) << err;
    EXPECT_NE(err.find("second time"), std::string::npos) << err;
    EXPECT_EQ(ut::PresentCount(), presents);
    EXPECT_EQ(d3dt::LiveObjectCount(), 0u);

    // The game's other operations are harmless now that its engine is gone.
    EXPECT_EQ(game.GetFrameTime(), 0.0f);
    EXPECT_EQ(game.GetScreenWidth(), 0.0f);
    game.SetWidthHeight(10, 10);
    game.Quit();
    EXPECT_EQ(game.GetIGP(), nullptr);
}

TEST(GameRun, SecondRunReturnsAtOnceWithOneWarning)
{
    RUN_ISOLATED(CheckSecondRun());
}

} // namespace
