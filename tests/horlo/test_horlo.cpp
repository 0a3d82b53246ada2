// Horlo: the standard spans, the span arithmetic the frame pacing uses, and the timer on a
// clock the test controls.

#include <spryte/horlo/AnimTime.h>
#include <spryte/horlo/AnimTimer.h>
#include <spryte/testing/HorloTesting.h>

#include <gtest/gtest.h>

#include <climits>

namespace
{

using Veko::AnimTime;
using Veko::AnimTimer;
using Veko::HorloTesting::ManualClock;

TEST(AnimTime, StandardSpansRelateExactly)
{
    const AnimTime frame(AnimTime::FRAME);
    const AnimTime us(AnimTime::MICROSECOND);
    struct Case
    {
        AnimTime::Duration big, small;
        int ratio;
    };
    const Case cases[] = {
        {AnimTime::SECOND, AnimTime::FRAME, 60},
        {AnimTime::DOUBLE_FRAME, AnimTime::FRAME, 2},
        {AnimTime::SECOND, AnimTime::MILLISECOND, 1000},
        {AnimTime::MILLISECOND, AnimTime::MICROSECOND, 1000},
        {AnimTime::MICROSECOND, AnimTime::NANOSECOND, 1000},
        {AnimTime::MINUTE, AnimTime::SECOND, 60},
        {AnimTime::HOUR, AnimTime::MINUTE, 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.big << " / " << c.small);
        EXPECT_EQ(c.ratio * AnimTime(c.small), AnimTime(c.big));
        EXPECT_EQ(AnimTime::Quotient(AnimTime(c.big), AnimTime(c.small)), c.ratio);
    }
    // A frame is 16666.67 us: 16666 whole microseconds fit in it.
    EXPECT_EQ(AnimTime::Quotient(frame, us), 16666);
    EXPECT_EQ(AnimTime(AnimTime::ZERO), AnimTime());
    EXPECT_EQ(AnimTime::Quotient(AnimTime(AnimTime::ZERO), frame), 0);
}

TEST(AnimTime, QuotientTruncatesTowardZero)
{
    const AnimTime frame(AnimTime::FRAME);
    const AnimTime us(AnimTime::MICROSECOND);
    EXPECT_EQ(AnimTime::Quotient(frame - us, frame), 0);
    EXPECT_EQ(AnimTime::Quotient(2 * frame - us, frame), 1);
    EXPECT_EQ(AnimTime::Quotient(2 * frame, frame), 2);
    EXPECT_EQ(AnimTime::Quotient(-(frame + us), frame), -1);
    EXPECT_EQ(AnimTime::Remainder(2 * frame + 3 * us, frame), 3 * us);
}

TEST(AnimTime, QuotientSaturatesInsteadOfWrapping)
{
    const AnimTime us(AnimTime::MICROSECOND);
    const AnimTime hour(AnimTime::HOUR);
    // An hour holds 3.6e9 microseconds, more than an int counts.
    EXPECT_EQ(AnimTime::Quotient(hour, us), INT_MAX);
    EXPECT_EQ(AnimTime::Quotient(-hour, us), INT_MIN);
    EXPECT_EQ(AnimTime::Quotient(INT_MAX * us, us), INT_MAX);
}

TEST(AnimTime, ArithmeticAndOrder)
{
    const AnimTime frame(AnimTime::FRAME);
    const AnimTime us(AnimTime::MICROSECOND);
    // The pacing deadline for a frame that took 1.2 periods.
    const AnimTime deadline = (1 + 1) * frame - 500 * us;
    EXPECT_EQ(AnimTime::Quotient(deadline, us), 2 * 16666 + 1 - 500); // 33333.33 - 500
    EXPECT_TRUE(deadline < 2 * frame);
    EXPECT_FALSE(2 * frame < deadline);
    EXPECT_FALSE(deadline < deadline);
    EXPECT_EQ(frame * 3, 3 * frame);
    EXPECT_EQ(frame - frame, AnimTime());
    EXPECT_TRUE(frame - 2 * frame < AnimTime());
    EXPECT_EQ(frame + us - us, frame);
}

TEST(AnimTime, ExtremesSaturate)
{
    const AnimTime max(AnimTime::MAX);
    const AnimTime min(AnimTime::MIN);
    const AnimTime frame(AnimTime::FRAME);
    EXPECT_EQ(max + frame, max);
    EXPECT_EQ(min - frame, min);
    EXPECT_EQ(2 * max, max);
    EXPECT_EQ(-2 * max, min);
    EXPECT_EQ(-min, max);
    EXPECT_TRUE(min < max);
}

TEST(AnimTimer, MeasuresFromTicOnTheTestClock)
{
    ManualClock clock;
    AnimTimer timer; // runs from construction
    EXPECT_EQ(timer.Toc(), AnimTime());

    clock.Advance(1500); // ns
    EXPECT_EQ(timer.Toc(), 1500 * AnimTime(AnimTime::NANOSECOND));
    EXPECT_EQ(timer.Toc(), timer.Toc()); // a standing clock reads the same twice

    timer.Tic();
    EXPECT_EQ(timer.Toc(), AnimTime());
    clock.Advance(AnimTime(AnimTime::FRAME));
    // A frame is not a whole number of nanoseconds; the clock moves by 16666666 ns.
    EXPECT_EQ(AnimTime::Quotient(timer.Toc(), AnimTime(AnimTime::MICROSECOND)), 16666);
}

TEST(AnimTimer, SteppingClockAdvancesOnEveryReading)
{
    ManualClock clock;
    clock.SetStep(1000); // 1 us per reading
    AnimTimer timer;
    const long before = clock.Readings();
    const AnimTime first = timer.Toc();
    const AnimTime second = timer.Toc();
    EXPECT_EQ(clock.Readings() - before, 2);
    EXPECT_EQ(first, AnimTime(AnimTime::MICROSECOND));
    EXPECT_EQ(second - first, AnimTime(AnimTime::MICROSECOND));
}

TEST(AnimTimer, MonotonicClockNeverGoesBack)
{
    AnimTimer timer;
    AnimTime last = timer.Toc();
    EXPECT_FALSE(last < AnimTime());
    for (int i = 0; i < 1000; ++i)
    {
        const AnimTime now = timer.Toc();
        EXPECT_FALSE(now < last);
        last = now;
    }
}

TEST(AnimTimer, RemovingTheTestClockRestoresTheRealOne)
{
    {
        ManualClock clock(5);
        AnimTimer timer;
        clock.Set(3); // a test clock may be set back; the timer then reads negative
        EXPECT_TRUE(timer.Toc() < AnimTime());
    }
    AnimTimer timer;
    EXPECT_FALSE(timer.Toc() < AnimTime());
}

// Lap is Tic and the Toc before it on one reading: nothing between the two is lost.
TEST(AnimTimer, LapMeasuresAndRestartsOnOneReading)
{
    ManualClock clock;
    clock.SetStep(1000);
    AnimTimer timer;
    clock.Advance(5'000'000);
    const long before = clock.Readings();
    const AnimTime lap = timer.Lap();
    EXPECT_EQ(clock.Readings() - before, 1);
    // 5 ms moved, plus the step after the construction's reading.
    EXPECT_EQ(lap, AnimTime::FromNanoseconds(5'001'000));
    // The next reading is one step after the lap's.
    EXPECT_EQ(timer.Toc(), AnimTime(AnimTime::MICROSECOND));
}

struct SleepCase
{
    const char* what;
    AnimTime span;
    long sleeps;          // sleeps the test clock saw
    std::int64_t movedNs; // how far they moved it
};

TEST(AnimTimer, SleepMovesTheTestClockOnBySpan)
{
    const SleepCase cases[] = {
        {"2 ms", 2 * AnimTime(AnimTime::MILLISECOND), 1, 2'000'000},
        {"a frame, in whole nanoseconds", AnimTime(AnimTime::FRAME), 1, 16'666'666},
        {"zero: no sleep", AnimTime(AnimTime::ZERO), 0, 0},
        {"negative: no sleep", -AnimTime(AnimTime::SECOND), 0, 0},
    };
    for (const SleepCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ManualClock clock;
        AnimTimer timer;
        AnimTimer::Sleep(c.span);
        EXPECT_EQ(clock.Sleeps(), c.sleeps);
        EXPECT_EQ(clock.SleptNs(), c.movedNs);
        EXPECT_EQ(timer.Toc(), AnimTime::FromNanoseconds(c.movedNs));
    }
}

TEST(AnimTimer, SleepOnTheRealClockLastsAtLeastItsSpan)
{
    {
        ManualClock clock; // goes, and takes its sleep sink with it
    }
    AnimTimer timer;
    const AnimTime span = 2 * AnimTime(AnimTime::MILLISECOND);
    AnimTimer::Sleep(span);
    EXPECT_FALSE(timer.Toc() < span);
}

} // namespace
