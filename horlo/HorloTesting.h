// Test hook of Horlo: replaces the monotonic clock so that tests decide what time it is.
#pragma once

#include "../horlo/AnimTime.h"
#include "../horlo/HorloExport.h"

#include <cstdint>

namespace Veko::HorloTesting
{

// A clock source returns the time in nanoseconds since an arbitrary origin; it must never go
// backwards. `user` is passed through unchanged.
using ClockSource = std::int64_t (*)(void* user);

// Every AnimTimer reads this source from now on; null restores the monotonic clock.
HORLO_API void SetClockSource(ClockSource source, void* user);

// AnimTimer::Sleep hands its span (in nanoseconds) to this sink from now on instead of
// sleeping; null restores the real sleep.
using SleepSink = void (*)(void* user, std::int64_t nanoseconds);
HORLO_API void SetSleepSink(SleepSink sink, void* user);

// A clock for tests: stands still unless moved, or advances by `step` after every reading; a
// sleep moves it on by the span slept. Counts its readings and sleeps. Installs itself on
// construction and restores the monotonic clock and the real sleep when it goes.
class ManualClock
{
public:
    explicit ManualClock(std::int64_t startNs = 1'000'000'000) : now(startNs)
    {
        SetClockSource(&ManualClock::Read, this);
        SetSleepSink(&ManualClock::Slept, this);
    }
    ~ManualClock()
    {
        SetSleepSink(nullptr, nullptr);
        SetClockSource(nullptr, nullptr);
    }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void Set(std::int64_t ns) { now = ns; }
    void Advance(std::int64_t ns) { now += ns; }
    // Moves by t in whole nanoseconds (rounded down: the clock counts nanoseconds).
    void Advance(const AnimTime& t) { now += t.Ticks() / AnimTime::TICKS_PER_NANOSECOND; }
    // Nanoseconds the clock moves on after each reading (0: it stands still).
    void SetStep(std::int64_t ns) { step = ns; }

    std::int64_t Now() const { return now; }
    long Readings() const { return readings; }
    long Sleeps() const { return sleeps; }
    // Nanoseconds slept in all.
    std::int64_t SleptNs() const { return slept; }

private:
    static std::int64_t Read(void* user)
    {
        auto* self = static_cast<ManualClock*>(user);
        ++self->readings;
        const std::int64_t value = self->now;
        self->now += self->step;
        return value;
    }

    static void Slept(void* user, std::int64_t ns)
    {
        auto* self = static_cast<ManualClock*>(user);
        ++self->sleeps;
        self->slept += ns;
        self->now += ns;
    }

    std::int64_t now;
    std::int64_t step = 0;
    long readings = 0;
    long sleeps = 0;
    std::int64_t slept = 0;
};

} // namespace Veko::HorloTesting
