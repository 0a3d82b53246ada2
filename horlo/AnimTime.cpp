/*
 * Keeps a span as one signed 64-bit tick count and does all arithmetic on that integer, so no
 * rounding enters until a division. Named spans and nanoseconds are turned into ticks on the way
 * in; the operators then go through three saturating helpers, which clamp to the ends of the range
 * where plain signed overflow would be undefined. A clamped result is an ordinary value
 * afterwards: nothing records that it was cut. Comparisons look at the ticks alone.
 */
#include "AnimTime.h"

#include <cassert>
#include <limits>

namespace Veko
{

namespace
{

constexpr std::int64_t kMaxTicks = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinTicks = std::numeric_limits<std::int64_t>::min();

constexpr std::int64_t kNanosecond = AnimTime::TICKS_PER_NANOSECOND;
constexpr std::int64_t kMicrosecond = 1000 * kNanosecond;
constexpr std::int64_t kMillisecond = 1000 * kMicrosecond;
// 60 ticks times 1000 three times over gives 60,000,000,000 ticks, so a frame is exactly
// 1,000,000,000.
constexpr std::int64_t kSecond = 1000 * kMillisecond;
constexpr std::int64_t kFrame = kSecond / 60;
static_assert(kFrame * 60 == kSecond, "the frame period must be a whole number of ticks");

std::int64_t TicksOf(AnimTime::Duration duration)
{
    switch (duration)
    {
    case AnimTime::ZERO:
        return 0;
    case AnimTime::FRAME:
        return kFrame;
    case AnimTime::DOUBLE_FRAME:
        return 2 * kFrame;
    case AnimTime::SECOND:
        return kSecond;
    case AnimTime::MILLISECOND:
        return kMillisecond;
    case AnimTime::MICROSECOND:
        return kMicrosecond;
    case AnimTime::NANOSECOND:
        return kNanosecond;
    case AnimTime::MINUTE:
        return 60 * kSecond;
    case AnimTime::HOUR:
        return 3600 * kSecond;
    case AnimTime::MAX:
        return kMaxTicks;
    case AnimTime::MIN:
        return kMinTicks;
    }
    // Reached only by a value outside the enum; with asserts compiled out it counts as a zero
    // span.
    assert(!"unknown duration");
    return 0;
}

// A sum overflows only when both operands have the same sign, so the sign of b tells which end was
// passed.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? kMaxTicks : kMinTicks;
    return r;
}

// A difference overflows only when the signs differ: taking away a negative b passes the upper
// end, a positive b the lower.
std::int64_t SaturatingSub(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? kMaxTicks : kMinTicks;
    return r;
}

// Neither factor can be zero on overflow, so unlike signs mean the lower end and like signs the
// upper.
std::int64_t SaturatingMul(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r))
        return ((a < 0) != (b < 0)) ? kMinTicks : kMaxTicks;
    return r;
}

} // namespace

AnimTime::AnimTime() : ticks(0) {}

AnimTime::AnimTime(Duration duration) : ticks(TicksOf(duration)) {}

AnimTime::~AnimTime() = default;

AnimTime AnimTime::FromNanoseconds(std::int64_t nanoseconds)
{
    return FromTicks(SaturatingMul(nanoseconds, kNanosecond));
}

AnimTime AnimTime::FromTicks(std::int64_t count)
{
    AnimTime t;
    t.ticks = count;
    return t;
}

int AnimTime::Quotient(const AnimTime& a, const AnimTime& b)
{
    assert(b.ticks != 0);
    // The true result, 2 to the 63rd, does not fit in 64 bits, and the division itself would be
    // undefined.
    if (b.ticks == -1 && a.ticks == kMinTicks)
        return std::numeric_limits<int>::max();
    const std::int64_t q = a.ticks / b.ticks;
    // MAX over FRAME is about 9.2 billion, for example, which is clamped to 2147483647.
    if (q > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (q < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(q);
}

AnimTime AnimTime::Remainder(const AnimTime& a, const AnimTime& b)
{
    assert(b.ticks != 0);
    // Everything divides evenly by -1, and kMinTicks % -1 would be undefined.
    if (b.ticks == -1)
        return AnimTime();
    // The sign follows a: -5 ticks by 3 leaves -2. This is the remainder of the exact division,
    // even where Quotient clamps.
    return FromTicks(a.ticks % b.ticks);
}

AnimTime AnimTime::operator+(const AnimTime& other) const
{
    return FromTicks(SaturatingAdd(ticks, other.ticks));
}

AnimTime AnimTime::operator-(const AnimTime& other) const
{
    return FromTicks(SaturatingSub(ticks, other.ticks));
}

AnimTime AnimTime::operator-() const
{
    // Negating MIN gives MAX, one tick short of its true opposite, so negating twice does not
    // return MIN.
    return FromTicks(SaturatingSub(0, ticks));
}

AnimTime& AnimTime::operator+=(const AnimTime& other)
{
    ticks = SaturatingAdd(ticks, other.ticks);
    return *this;
}

AnimTime& AnimTime::operator-=(const AnimTime& other)
{
    ticks = SaturatingSub(ticks, other.ticks);
    return *this;
}

AnimTime AnimTime::operator*(int n) const
{
    return FromTicks(SaturatingMul(ticks, n));
}

AnimTime operator*(int n, const AnimTime& t)
{
    return t * n;
}

bool AnimTime::operator==(const AnimTime& other) const
{
    return ticks == other.ticks;
}
bool AnimTime::operator!=(const AnimTime& other) const
{
    return ticks != other.ticks;
}
bool AnimTime::operator<(const AnimTime& other) const
{
    return ticks < other.ticks;
}
bool AnimTime::operator<=(const AnimTime& other) const
{
    return ticks <= other.ticks;
}
bool AnimTime::operator>(const AnimTime& other) const
{
    return ticks > other.ticks;
}
bool AnimTime::operator>=(const AnimTime& other) const
{
    return ticks >= other.ticks;
}

} // namespace Veko
