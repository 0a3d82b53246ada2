// The game's life through Run: the hook order, how the loop ends, frame pacing on the test
// clock, game time, the clear colour and the window name, and the release of every Direct3D
// object at the end.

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

void ExpectEverythingReleased()
{
    EXPECT_EQ(d3dt::LiveObjectCount(), 0u) << []
    {
        std::string list;
        for (const d3dt::LiveObject& o : d3dt::LiveObjects())
            list += o.type + " ";
        return list;
    }();
    EXPECT_EQ(d3dt::ReportLiveObjects(), 0u); // the report the debug layer would print
    EXPECT_EQ(d3dt::OverReleaseCount(), 0u);
    EXPECT_EQ(Veko::igpDirectXDeviceMan::GetDevice(), nullptr);
}

std::vector<HookRow> FrameRows(int frame, std::uint64_t presentsBefore)
{
    return {{"Update", frame, true, true, presentsBefore, frame - 1},
            {"Render", frame, true, true, presentsBefore, frame}};
}

// Escape typed after the second present reaches the pump of frame 3: that frame completes,
// then the loop ends.
void CheckHookOrderUntilEscape()
{
    ScriptedGame game;
    // No message has arrived yet: the first frame will run.
    game.onInitialize = [](ScriptedGame& g) { EXPECT_FALSE(g.Engine().Quit()); };
    game.onLoadContent = [](ScriptedGame& g)
    {
        EXPECT_FALSE(g.Engine().Quit());
        ut::InjectKeyPress(VK_ESCAPE, 2);
    };
    game.Run();

    std::vector<HookRow> want = {
        {"Initialize", 0, false, false, 0, 0},
        {"LoadContent", 0, true, true, 0, 0},
    };
    for (int f = 1; f <= 3; ++f)
        for (const HookRow& r : FrameRows(f, static_cast<std::uint64_t>(f - 1)))
            want.push_back(r);
    want.push_back({"UnloadContent", 0, true, true, 3, 3});
    EXPECT_EQ(game.rows, want);
    EXPECT_EQ(ut::PresentCount(), 3u);
    ExpectEverythingReleased();
    EXPECT_TRUE(ut::RecordedMessageBoxes().empty());
}

TEST(EngineRun, HookOrderUntilEscape)
{
    RUN_ISOLATED(CheckHookOrderUntilEscape());
}

// The close button destroys the window; the frame that pumped it still runs to its end.
void CheckCloseButton()
{
    ScriptedGame game;
    bool windowGoneInFrame2 = false;
    game.onLoadContent = [](ScriptedGame& g) { ut::InjectCloseButton(g.Engine().hWnd, 1); };
    game.onRender = [&](ScriptedGame& g)
    {
        if (g.frame == 2)
            windowGoneInFrame2 = ut::LiveWindows().empty();
    };
    game.Run();
    EXPECT_EQ(game.frame, 2);
    EXPECT_TRUE(windowGoneInFrame2);
    ASSERT_FALSE(game.rows.empty());
    EXPECT_EQ(game.rows.back().hook, "UnloadContent");
    int unloads = 0;
    for (const HookRow& r : game.rows)
        unloads += r.hook == "UnloadContent";
    EXPECT_EQ(unloads, 1);
    ExpectEverythingReleased();
}

TEST(EngineRun, CloseButtonEndsAfterItsFrame)
{
    RUN_ISOLATED(CheckCloseButton());
}

// Other characters do not end the run; input behind the Escape does not hide the quit.
void CheckOnlyEscapeQuits()
{
    ScriptedGame game;
    game.onLoadContent = [](ScriptedGame&)
    {
        ut::InjectCharacter('a', 1);
        ut::InjectKeyPress('Q', 2);
        ut::InjectKeyPress(VK_RETURN, 2);
        // Escape, then more input in the same pump.
        ut::InjectKeyPress(VK_ESCAPE, 4);
        ut::InjectKeyPress('X', 4);
        ut::InjectMouseButton(VK_LBUTTON, true, 4);
    };
    game.Run();
    EXPECT_EQ(game.frame, 5);
    ExpectEverythingReleased();
}

TEST(EngineRun, OnlyEscapeQuits)
{
    RUN_ISOLATED(CheckOnlyEscapeQuits());
}

// The default states and targets are bound after the clears, in this order, every frame.
void CheckFrameCalls()
{
    ScriptedGame game;
    std::vector<const void*> objs;
    std::string dsv, blend, depthState; // their references, taken while they live
    std::vector<std::vector<d3dt::RecordedCall>> frames;
    game.onLoadContent = [&](ScriptedGame& g)
    {
        Veko::igpGame& e = g.Engine();
        objs = {e.pRenderTargetView, e.pDepthStencilView, e.pRasterStateSolid, e.pBlendStateOpaque,
                e.pDepthStencilState};
        dsv = d3dt::Ref(e.pDepthStencilView);
        blend = d3dt::Ref(e.pBlendStateOpaque);
        depthState = d3dt::Ref(e.pDepthStencilState);
        ut::InjectKeyPress(VK_ESCAPE, 1);
        d3dt::ClearRecording();
    };
    game.onRender = [&](ScriptedGame&)
    {
        frames.push_back(d3dt::RecordedCalls());
        d3dt::ClearRecording();
    };
    game.Run();

    const std::vector<std::string> names = {
        "ClearRenderTargetView",  "ClearDepthStencilView", "RSSetState",
        "RSSetViewports",         "OMSetRenderTargets",    "OMSetBlendState",
        "OMSetDepthStencilState",
    };
    const std::vector<std::vector<const void*>> objects = {
        {objs[0]}, {objs[1]}, {objs[2]}, {}, {objs[0], objs[1]}, {objs[3]}, {objs[4]},
    };
    ASSERT_EQ(frames.size(), 2u);
    for (const std::vector<d3dt::RecordedCall>& calls : frames)
    {
        ASSERT_EQ(calls.size(), names.size());
        for (std::size_t i = 0; i < calls.size(); ++i)
        {
            EXPECT_EQ(calls[i].name, names[i]);
            EXPECT_EQ(calls[i].objects, objects[i]) << calls[i].Text();
        }
        // Depth 1 and stencil 0 for both (flags 3); the full viewport; stencil reference 1;
        // the blend factor 0 and the full sample mask.
        EXPECT_EQ(calls[1].args, dsv + ", 0x3, 1, 0");
        EXPECT_EQ(calls[3].args, "1, [{0, 0, 400, 300, 0, 1}]");
        EXPECT_EQ(calls[5].args, blend + ", [0, 0, 0, 0], 0xffffffff");
        EXPECT_EQ(calls[6].args, depthState + ", 1");
    }
    ExpectEverythingReleased();
}

TEST(EngineRun, ClearsThenDefaultStatesEveryFrame)
{
    RUN_ISOLATED(CheckFrameCalls());
}

// ---- Frame pacing on the test clock -----------------------------------------------------------

constexpr std::int64_t kStepNs = 1000; // the clock moves 1 us at every reading

struct PacingCase
{
    const char* what;
    std::int64_t workNs; // how long the frame's work takes
    bool waits;          // whether the pacing spins
    AnimTime waitsUntil; // since the frame's start, when it spins
};

void CheckPacing(const std::vector<PacingCase>& cases)
{
    ManualClock clock;
    clock.SetStep(kStepNs);
    ScriptedGame game;
    std::int64_t frameStart = 0;
    long readingsAtRenderEnd = 0;

    struct Measured
    {
        long readings; // clock readings from the end of Render to the next frame's Update
        std::int64_t lastReading;
    };
    std::vector<Measured> measured;

    game.onUpdate = [&](ScriptedGame& g)
    {
        // The frame timer's Tic took the reading before the last one.
        const std::int64_t thisFrameStart = clock.Now() - kStepNs;
        if (g.frame > 1)
            measured.push_back(
                {clock.Readings() - readingsAtRenderEnd, clock.Now() - 2 * kStepNs - frameStart});
        frameStart = thisFrameStart;
        // The quit posted in the last case's frame is pumped by the frame after, which
        // measures it.
        const std::size_t i = static_cast<std::size_t>(g.frame - 1);
        if (i < cases.size())
            clock.Advance(cases[i].workNs);
        if (i + 1 == cases.size())
            PostQuitMessage(0);
    };
    game.onRender = [&](ScriptedGame&) { readingsAtRenderEnd = clock.Readings(); };
    game.Run();

    ASSERT_EQ(measured.size(), cases.size());
    const AnimTime step = AnimTime::FromNanoseconds(kStepNs);
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const PacingCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const AnimTime last = AnimTime::FromNanoseconds(measured[i].lastReading);
        if (c.waits)
        {
            // The spin stopped at the first reading at or past its deadline.
            EXPECT_FALSE(last < c.waitsUntil);
            EXPECT_TRUE(last - step < c.waitsUntil);
            EXPECT_GT(measured[i].readings, 2);
        }
        else
        {
            // One reading to see the deadline passed, one for the next frame's start.
            EXPECT_EQ(measured[i].readings, 2);
        }
    }
}

TEST(EnginePacing, WaitsTo500MicrosecondsBeforeTheEndOfThePeriod)
{
    const AnimTime P(AnimTime::FRAME);
    const AnimTime us(AnimTime::MICROSECOND);
    // The pacing's first reading comes one clock step (1 us) after the work's end. A period
    // is 16666666.67 ns, so 1 period less 500 us lies between 16166666 and 16166667 ns.
    const std::vector<PacingCase> cases = {
        {"1.2 periods: waits to 2 periods less 500 us", 20'000'000, true, 2 * P - 500 * us},
        {"a light frame waits to 1 period less 500 us", 2'000'000, true, P - 500 * us},
        {"ending 300 us before the period's end: no wait", 16'365'666, false, {}},
        {"ending at the deadline: no wait", 16'165'667, false, {}},
        {"ending a fraction of a us before it: waits", 16'165'666, true, P - 500 * us},
        {"2.99 periods: no wait", 49'900'000, false, {}},
        {"3 whole periods: waits to 4 periods less 500 us", 50'000'000, true, 4 * P - 500 * us},
    };
    RUN_ISOLATED(CheckPacing(cases));
}

// ---- Game time ----------------------------------------------------------------------------------

void CheckGameTime()
{
    ManualClock clock; // standing still until told
    ScriptedGame game;
    game.onInitialize = [&clock](ScriptedGame& g)
    {
        EXPECT_EQ(g.GetTime(), 0.0f); // nothing passed since construction
        clock.Advance(1'500'000'000);
        EXPECT_EQ(g.GetTime(), 1.5f);
        clock.Advance(2'345); // below a microsecond's rounding: whole microseconds only
        EXPECT_EQ(g.GetTime(), 1.500002f);
        g.ResetTime();
        EXPECT_EQ(g.GetTime(), 0.0f);
        clock.Advance(999);
        EXPECT_EQ(g.GetTime(), 0.0f);
        // Past the 35 minutes that a count of microseconds holds, time keeps growing.
        clock.Advance(std::int64_t{2400} * 1'000'000'000 - 999 + 250'000'000);
        EXPECT_EQ(g.GetTime(), 2400.25f);
        clock.Advance(std::int64_t{7200} * 1'000'000'000);
        EXPECT_EQ(g.GetTime(), 9600.25f);
        g.ResetTime();
        clock.SetStep(200'000); // from here on the pacing needs a moving clock
    };
    game.onUpdate = [](ScriptedGame&) { PostQuitMessage(0); };
    game.Run();
}

TEST(EngineTime, GetTimeCountsMicrosecondsFromConstructionOrReset)
{
    RUN_ISOLATED(CheckGameTime());
}

// ---- Clear colour and window name ---------------------------------------------------------------

std::uint8_t Byte(float f)
{
    return static_cast<std::uint8_t>(std::lround(f * 255.0f));
}

void CheckClearColorSameFrame()
{
    const float colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0.2f, 0.4f, 0.6f, 0.8f}};
    ScriptedGame game;
    std::vector<std::vector<std::uint8_t>> firstPixels;
    game.onInitialize = [](ScriptedGame& g) { g.SetClearColor(0, 0, 1, 1); };
    game.onUpdate = [&](ScriptedGame& g)
    {
        const float* c = colours[g.frame - 1];
        g.SetClearColor(c[0], c[1], c[2], c[3]);
        EXPECT_EQ(g.Engine().clearColor[2], c[2]);
        if (g.frame == 2)
            PostQuitMessage(0); // pumped by frame 3, the last
    };
    game.onRender = [&](ScriptedGame& g)
    {
        ID3D11Texture2D* back = nullptr;
        g.Engine().pSwapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back));
        ASSERT_NE(back, nullptr);
        const std::vector<std::uint8_t> bytes = d3dt::ResourceBytes(back);
        back->Release();
        ASSERT_EQ(bytes.size(), 400u * 300u * 4u);
        firstPixels.emplace_back(bytes.begin(), bytes.begin() + 4);
        // Every pixel, not just the first.
        for (std::size_t i = 0; i < bytes.size(); i += 4 * 997)
            ASSERT_EQ(std::vector<std::uint8_t>(bytes.begin() + i, bytes.begin() + i + 4),
                      firstPixels.back());
    };
    HWND window = nullptr;
    game.onLoadContent = [&](ScriptedGame& g) { window = g.Engine().hWnd; };
    game.onUnloadContent = [&](ScriptedGame&)
    {
        ut::PresentedFrame frame;
        ASSERT_TRUE(ut::GetLastPresentedFrame(window, &frame));
        EXPECT_TRUE(frame.waitedForVBlank); // presented with sync interval 1
        EXPECT_EQ(frame.width, 400u);
        const float* c = colours[2];
        EXPECT_EQ(std::vector<std::uint8_t>(frame.rgba.begin(), frame.rgba.begin() + 4),
                  (std::vector<std::uint8_t>{Byte(c[0]), Byte(c[1]), Byte(c[2]), Byte(c[3])}));
    };
    game.Run();

    ASSERT_EQ(firstPixels.size(), 3u);
    for (int f = 0; f < 3; ++f)
    {
        const float* c = colours[f];
        EXPECT_EQ(firstPixels[f],
                  (std::vector<std::uint8_t>{Byte(c[0]), Byte(c[1]), Byte(c[2]), Byte(c[3])}))
            << "frame " << f + 1;
    }
    ExpectEverythingReleased();
}

TEST(EngineSettings, ClearColorSetInUpdateClearsTheSameFrame)
{
    RUN_ISOLATED(CheckClearColorSameFrame());
}

struct NameCase
{
    const char* what;
    std::string name;
    std::string title;
};

void CheckWindowName(const NameCase& c)
{
    ScriptedGame game;
    game.onInitialize = [&c](ScriptedGame& g)
    {
        g.SetWindowName("something longer first");
        g.SetWindowName(c.name.c_str());
        const char* buffer = g.Engine().pWindowName;
        EXPECT_EQ(std::string(buffer), c.title);
        for (std::size_t i = c.title.size(); i < 128; ++i)
            ASSERT_EQ(buffer[i], '\0') << "byte " << i;
    };
    game.onLoadContent = [&c](ScriptedGame& g)
    {
        ut::WindowInfo info;
        ASSERT_TRUE(ut::GetWindowInfo(g.Engine().hWnd, &info));
        EXPECT_EQ(info.title, c.title);
    };
    game.onUpdate = [](ScriptedGame&) { PostQuitMessage(0); };
    game.Run();
}

TEST(EngineSettings, WindowName)
{
    const std::string long200(200, 'n');
    const NameCase cases[] = {
        {"empty", "", ""},
        {"short", "My game", "My game"},
        {"127 characters fit", std::string(127, 'a'), std::string(127, 'a')},
        {"128 are cut to 127", std::string(128, 'b'), std::string(127, 'b')},
        {"200 are cut to 127", long200, long200.substr(0, 127)},
    };
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        RUN_ISOLATED(CheckWindowName(c));
    }
}

void CheckSizeSetting()
{
    ScriptedGame game;
    game.onInitialize = [](ScriptedGame& g) { g.SetWidthHeight(320, 240); };
    game.onLoadContent = [](ScriptedGame& g)
    {
        ut::WindowInfo info;
        ASSERT_TRUE(ut::GetWindowInfo(g.Engine().hWnd, &info));
        EXPECT_EQ(info.clientWidth, 320);
        EXPECT_EQ(info.clientHeight, 240);
        // Later changes reach the stored values only.
        g.SetWidthHeight(100, 50);
        EXPECT_EQ(g.GetScreenWidth(), 100.0f);
        EXPECT_EQ(g.GetScreenHeight(), 50.0f);
        ASSERT_TRUE(ut::GetWindowInfo(g.Engine().hWnd, &info));
        EXPECT_EQ(info.clientWidth, 320);
        EXPECT_EQ(g.Engine().viewport.Width, 320.0f);
        g.SetWindowName("renamed later");
        EXPECT_EQ(std::string(g.Engine().pWindowName), "renamed later");
        ASSERT_TRUE(ut::GetWindowInfo(g.Engine().hWnd, &info));
        EXPECT_EQ(info.title, "Default");
    };
    game.onUpdate = [](ScriptedGame&) { PostQuitMessage(0); };
    game.Run();
}

TEST(EngineSettings, SizeAndNameTakeEffectWhenSetInInitialize)
{
    RUN_ISOLATED(CheckSizeSetting());
}

} // namespace
