// Test hook of Horlo: replaces the monotonic clock so that tests decide what time it is.
#pragma once

#include "AnimTime.h"
#include "HorloExport.h"

#include <cstdint>

namespace Veko::HorloTesting
{

// A clock source returns the time in nanoseconds since an arbitrary origin; it must never go
// backwards. `user` is passed through unchanged.
using ClockSource = std::int64_t (*)(void* user);

// Every AnimTimer reads this source from now on; null restores the monotonic clock.
HORLO_API void SetClockSource(ClockSource source, void* user);

// A clock for tests: stands still unless moved, or advances by `step` after every reading.
// Counts its readings. Installs itself on construction and restores the monotonic clock when
// it goes.
class ManualClock
{
public:
    explicit ManualClock(std::int64_t startNs = 1'000'000'000) : now(startNs)
    {
        SetClockSource(&ManualClock::Read, this);
    }
    ~ManualClock() { SetClockSource(nullptr, nullptr); }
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

private:
    static std::int64_t Read(void* user)
    {
        auto* self = static_cast<ManualClock*>(user);
        ++self->readings;
        const std::int64_t value = self->now;
        self->now += self->step;
        return value;
    }

    std::int64_t now;
    std::int64_t step = 0;
    long readings = 0;
};

} // namespace Veko::HorloTesting
