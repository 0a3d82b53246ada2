// The frame pacing's wait sleeps through the part of it that lies more than 2 ms before its
// deadline and spins the rest; spinning throughout stays selectable. On the test clock, which a
// sleep moves on by the span slept.

#include "AppTestSupport.h"

#include <spryte/app/FramePacing.h>
#include <spryte/testing/HorloTesting.h>
#include <spryte/winapi/user32.h>

#include <string>

namespace
{

using namespace spryte_test;
using Veko::AnimTime;
using Veko::FramePacing::Wait;
using Veko::HorloTesting::ManualClock;

constexpr std::int64_t kStepNs = 1000; // the clock moves 1 us at every reading

struct SleepCase
{
    const char* what;
    std::int64_t workNs;
    bool sleeps;
};

struct FrameWait
{
    long sleeps;
    std::int64_t sleptNs;
    long readings; // from the end of Render to the next frame's Update
};

void CheckSleep(Wait wait, const std::vector<SleepCase>& cases)
{
    Veko::FramePacing::SetWait(wait);
    ManualClock clock;
    clock.SetStep(kStepNs);
    ScriptedGame game;
    long sleepsBefore = 0, readingsBefore = 0;
    std::int64_t sleptBefore = 0;
    std::vector<FrameWait> waits;
    game.onUpdate = [&](ScriptedGame& g)
    {
        if (g.frame > 1)
            waits.push_back({clock.Sleeps() - sleepsBefore, clock.SleptNs() - sleptBefore,
                             clock.Readings() - readingsBefore});
        const std::size_t i = static_cast<std::size_t>(g.frame - 1);
        if (i < cases.size())
            clock.Advance(cases[i].workNs);
        if (i + 1 == cases.size())
            PostQuitMessage(0);
    };
    game.onRender = [&](ScriptedGame&)
    {
        sleepsBefore = clock.Sleeps();
        sleptBefore = clock.SleptNs();
        readingsBefore = clock.Readings();
    };
    game.Run();

    ASSERT_EQ(waits.size(), cases.size());
    const std::int64_t periodNs = 16'666'666;
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const SleepCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const bool sleeps = wait == Wait::SleepThenSpin && c.sleeps;
        EXPECT_EQ(waits[i].sleeps, sleeps ? 1 : 0);
        if (sleeps)
        {
            // Woken 2 ms before the deadline (1 period less 500 us, the work and the frame's
            // few readings before the pacing's first), then about 2 ms of spinning at 1 us a
            // reading.
            const std::int64_t expected = periodNs - 500'000 - 2'000'000 - c.workNs;
            EXPECT_NEAR(static_cast<double>(waits[i].sleptNs), static_cast<double>(expected),
                        20'000.0);
            EXPECT_NEAR(static_cast<double>(waits[i].readings), 2000.0, 20.0);
        }
        else
        {
            EXPECT_EQ(waits[i].sleptNs, 0);
            // The whole wait is spun.
            const std::int64_t spun = periodNs - 500'000 - c.workNs;
            EXPECT_NEAR(static_cast<double>(waits[i].readings), static_cast<double>(spun / kStepNs),
                        20.0);
        }
    }
}

const std::vector<SleepCase> kCases = {
    {"a light frame sleeps, then spins 2 ms", 2'000'000, true},
    {"an idle frame", 0, true},
    {"ending 1.2 ms before the deadline: spins only", 14'966'666, false},
    {"ending 3 ms before the deadline: sleeps 1 ms", 13'166'666, true},
};

TEST(EnginePacing, SleepsUntil2MillisecondsBeforeTheDeadlineThenSpins)
{
    RUN_ISOLATED(CheckSleep(Wait::SleepThenSpin, kCases));
}

TEST(EnginePacing, SpinThroughoutWhenSelected)
{
    RUN_ISOLATED(CheckSleep(Wait::Spin, kCases));
}

} // namespace
