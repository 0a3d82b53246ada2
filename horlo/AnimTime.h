// AnimTime: a signed span of time, counted in ticks of 1/60 nanosecond, so that the frame
// period (1/60 s), whole seconds, milliseconds, microseconds and nanoseconds are all exact.
// The range is about +/- 4.8 years.
#pragma once

#include "HorloExport.h"

#include <cstdint>

namespace Veko
{

class HORLO_API AnimTime
{
public:
    // Standard spans.
    enum Duration
    {
        ZERO = 0,
        FRAME = 1,        // one frame period, 1/60 s
        DOUBLE_FRAME = 2, // two frame periods, 1/30 s
        SECOND = 3,
        MILLISECOND = 4,
        MICROSECOND = 5,
        NANOSECOND = 6,
        MINUTE = 7,
        HOUR = 8,
        MAX = 9, // the longest span there is
        MIN = 10 // the most negative span there is
    };

    static constexpr std::int64_t TICKS_PER_NANOSECOND = 60;

    AnimTime();
    explicit AnimTime(Duration duration);
    ~AnimTime();

    static AnimTime FromNanoseconds(std::int64_t nanoseconds);
    static AnimTime FromTicks(std::int64_t ticks);
    std::int64_t Ticks() const { return ticks; }

    // How many whole times b fits in a, rounded toward zero. Saturates at the ends of the
    // int range instead of wrapping. b must not be zero.
    static int Quotient(const AnimTime& a, const AnimTime& b);
    // What is left of a after taking Quotient(a, b) times b out of it.
    static AnimTime Remainder(const AnimTime& a, const AnimTime& b);

    AnimTime operator+(const AnimTime& other) const;
    AnimTime operator-(const AnimTime& other) const;
    AnimTime operator-() const;
    AnimTime& operator+=(const AnimTime& other);
    AnimTime& operator-=(const AnimTime& other);
    AnimTime operator*(int n) const;

    bool operator==(const AnimTime& other) const;
    bool operator!=(const AnimTime& other) const;
    bool operator<(const AnimTime& other) const;
    bool operator<=(const AnimTime& other) const;
    bool operator>(const AnimTime& other) const;
    bool operator>=(const AnimTime& other) const;

private:
    std::int64_t ticks;
};

// n times t. Spans saturate at MAX and MIN instead of wrapping.
HORLO_API AnimTime operator*(int n, const AnimTime& t);

} // namespace Veko
