// Trig and Util: the tolerance test and the square-root helpers.
#include <tensel/Trig.h>
#include <tensel/Util.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Veko;

namespace
{

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

// One row of the table below. The function pointer lets one- and two-operand tests share a single
// loop, so each wrapper must have exactly this signature.
struct ToleranceCase
{
    const char* what;
    bool (*test)(float, float, float);
    float a;
    float b; // unused by the one-operand tests
    float tolerance;
    bool expected;
};

bool IsEqual(float a, float b, float t)
{
    return Util::isEqual(a, b, t);
}
bool IsNotEqual(float a, float b, float t)
{
    return Util::isNotEqual(a, b, t);
}
// The second operand is left unnamed because isOne takes a single value; whatever a row puts in b
// is dropped here.
bool IsOne(float a, float, float t)
{
    return Util::isOne(a, t);
}
bool IsZero(float a, float, float t)
{
    return Util::isZero(a, t);
}
bool IsNonZero(float a, float, float t)
{
    return Util::isNonZero(a, t);
}

// The NaN rows pin down how the negated tests behave: a comparison with NaN is false, so
// isNotEqual or isNonZero written as "difference > tolerance" would return false where true is
// expected. The 0.5 and 0.25 row is exact in binary, so it shows that the bound itself counts as
// inside.
const ToleranceCase kToleranceCases[] = {
    {"inside", IsEqual, 1.0f, 1.0005f, 0.001f, true},
    {"outside", IsEqual, 1.0f, 1.002f, 0.001f, false},
    // The single-precision difference -0.00100005 lies just beyond 0.00100000005.
    {"difference rounds past the bound", IsEqual, 1.0f, 1.001f, 0.001f, false},
    {"exact bound is inside", IsEqual, 0.5f, 0.25f, 0.25f, true},
    {"NaN never equal", IsEqual, NaN, NaN, 1.0f, false},
    {"negative tolerance accepts nothing", IsEqual, 1.0f, 1.0f, -0.001f, false},
    {"not equal is the negation", IsNotEqual, 1.0f, 1.002f, 0.001f, true},
    {"NaN is not equal", IsNotEqual, NaN, 0.0f, 1.0f, true},
    {"isOne inside", IsOne, 1.0009f, 0.0f, 0.001f, true},
    {"isOne of NaN", IsOne, NaN, 0.0f, 1.0f, false},
    {"isOne negative tolerance", IsOne, 1.0f, 0.0f, -1.0f, false},
    {"isZero inclusive bound", IsZero, 0.001f, 0.0f, 0.001f, true},
    {"isZero negative bound", IsZero, -0.001f, 0.0f, 0.001f, true},
    {"isZero just outside", IsZero, 0.0011f, 0.0f, 0.001f, false},
    {"isZero of NaN", IsZero, NaN, 0.0f, 1.0f, false},
    {"isNonZero at the bound", IsNonZero, 0.001f, 0.0f, 0.001f, false},
    {"isNonZero of NaN", IsNonZero, NaN, 0.0f, 1.0f, true},
    {"isNonZero negative tolerance", IsNonZero, 0.0f, 0.0f, -1.0f, true},
};

TEST(Util, ToleranceTable)
{
    for (const ToleranceCase& c : kToleranceCases)
    {
        EXPECT_EQ(c.test(c.a, c.b, c.tolerance), c.expected) << c.what;
    }
}

TEST(Trig, SquareRoots)
{
    EXPECT_EQ(Trig::rsqrt(4.0f), 0.5f);
    // Division by a zero root gives positive infinity, not an error or a large finite number.
    EXPECT_EQ(Trig::rsqrt(0.0f), Inf);
    // Exact root and division, not a hardware estimate.
    for (float v : {2.0f, 3.0f, 10.0f, 1e-20f, 12345.678f})
    {
        EXPECT_EQ(Trig::rsqrt(v), 1.0f / std::sqrt(v)) << v;
        EXPECT_EQ(Trig::sqrt(v), std::sqrt(v)) << v;
    }
}

TEST(Trig, CosSinOrderAndSmallAngles)
{
    // Start values outside [-1, 1], so an output that is never written cannot pass.
    float c = -2.0f;
    float s = -2.0f;
    Trig::cossin(c, s, 0.0f);
    EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(s, 0.0f);

    // Cosine to the first reference, sine to the second.
    Trig::cossin(c, s, 0.5f);
    EXPECT_FLOAT_EQ(c, std::cos(0.5f));
    EXPECT_FLOAT_EQ(s, std::sin(0.5f));

    // At x = 2^-14 the sine's next term, x^3/6, is under half a unit in the last place, so the
    // sine rounds to x itself. The cosine's x^2/2 is 2^-29, also too small to move 1.0f in single
    // precision.
    const float tiny = 0x1p-14f;
    Trig::cossin(c, s, tiny);
    EXPECT_EQ(s, tiny);
    EXPECT_EQ(c, 1.0f - tiny * tiny / 2.0f);
}

TEST(Trig, Atan2TakesYFirst)
{
    // Swapped arguments would show in both lines: 0 instead of pi/2 here, and -pi/2 instead of pi
    // below.
    EXPECT_FLOAT_EQ(Trig::atan2(1.0f, 0.0f), std::atan2(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(Trig::atan2(0.0f, -1.0f), std::atan2(0.0f, -1.0f));
}

} // namespace
