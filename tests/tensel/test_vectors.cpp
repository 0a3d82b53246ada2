// Vec3, Vec4, their length proxies and Vec3App.
#include <tensel/Mat3.h>
#include <tensel/Mat4.h>
#include <tensel/Vec3.h>
#include <tensel/Vec3App.h>
#include <tensel/Vec4.h>

#include "tensel_support.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <numbers>
#include <type_traits>

using namespace Veko;
using tensel_test::Bits;

namespace
{

// Pins the exact numeric behaviour of Vec3, Vec4, their length proxies, Vec3App and the vector by
// matrix products. Compile-time checks fix return types and sizes; the tests then feed small
// tables and single cases through the operations. Where floats hold the values exactly, results
// are compared with == through Is3 or with isEqual at tolerance 0. The fourth lane of Vec3 has its
// own tests, in which Slot supplies raw 16-byte storage and placement new builds the vectors
// inside it. The tests share no mutable state, so they can run in any order.
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Return types are part of the interface.
static_assert(std::is_same_v<decltype(std::declval<Vec3&>() += Vec3()), void>);
static_assert(std::is_same_v<decltype(std::declval<Vec3&>() -= Vec3()), void>);
static_assert(std::is_same_v<decltype(std::declval<Vec3&>() *= 2.0f), void>);
static_assert(std::is_same_v<decltype(std::declval<Vec4&>() += Vec4()), void>);
static_assert(std::is_same_v<decltype(std::declval<Vec4&>() *= 2.0f), void>);
static_assert(std::is_same_v<decltype(std::declval<Vec3&>().norm()), Vec3&>);
static_assert(std::is_same_v<decltype(std::declval<Vec4&>().norm()), Vec4&>);
// The matrix forms of *= return the result by value, so changing what they return does not change
// the left operand.
static_assert(std::is_same_v<decltype(std::declval<Vec4&>() *= Mat4()), Vec4>);
static_assert(std::is_same_v<decltype(std::declval<Vec3&>() *= Mat3()), Vec3>);
static_assert(std::is_same_v<decltype(Vec3().len()), Vec3Proxy>);
static_assert(std::is_same_v<decltype(Vec4().len()), Vec4Proxy>);
static_assert(std::is_same_v<decltype(Vec3().len() * Vec3().len()), float>);
static_assert(sizeof(Vec3Proxy) == 12 && sizeof(Vec4Proxy) == 16);

::testing::AssertionResult Is3(const Vec3& v, float x, float y, float z)
{
    // Exact compare: a NaN in any component fails, while -0 and 0 count as equal, which negated
    // zeros in the tables below rely on.
    if (v.x() == x && v.y() == y && v.z() == z)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << v.x() << ", " << v.y() << ", " << v.z()
                                         << ") vs (" << x << ", " << y << ", " << z << ")";
}

// A 16-byte slot whose fourth lane carries a sentinel, for the lane rules of Vec3.
struct alignas(16) Slot
{
    // The first three floats start at 7 so that a constructor which fails to write them is
    // noticed.
    float f[4] = {7.0f, 7.0f, 7.0f, 42.0f};
    // Valid only after placement new has put a Vec3 into f; launder makes the pointer refer to
    // that object instead of the floats.
    Vec3* vec() { return std::launder(reinterpret_cast<Vec3*>(f)); }
    float w() const { return f[3]; }
};

TEST(Vec3, FourthLaneIsLeftAlone)
{
    const Vec3 src(1.0f, 2.0f, 3.0f);
    Vec4 w4(5.0f, 6.0f, 7.0f, 8.0f);
    Slot s;

    new (s.f) Vec3();
    EXPECT_TRUE(Is3(*s.vec(), 0, 0, 0));
    EXPECT_EQ(s.w(), 42.0f) << "default constructor";

    // The lane needs no reset here: the default constructor must have left 42 in it, and this one
    // must do so again.
    new (s.f) Vec3(src);
    EXPECT_TRUE(Is3(*s.vec(), 1, 2, 3));
    EXPECT_EQ(s.w(), 42.0f) << "copy constructor";

    // The move operations copy all sixteen bytes, fourth lane included.
    Slot m;
    // A value other than 42 tells a copied lane from one that was left alone.
    m.f[3] = 5.0f;
    // The 5 must survive this three-float constructor as well, or the move checks below would not
    // find it.
    new (m.f) Vec3(9.0f, 9.0f, 9.0f);
    *s.vec() = std::move(*m.vec());
    EXPECT_TRUE(Is3(*s.vec(), 9, 9, 9));
    EXPECT_EQ(s.w(), 5.0f) << "move assignment";
    // The move assignment has just put 5 here; without the reset the next check would pass even if
    // the move constructor skipped the lane.
    s.f[3] = 42.0f;
    new (s.f) Vec3(std::move(*m.vec()));
    EXPECT_EQ(s.w(), 5.0f) << "move constructor";

    s.f[3] = 42.0f;
    *s.vec() = src;
    EXPECT_EQ(s.w(), 42.0f) << "copy assignment";
    s.vec()->set(4.0f, 5.0f, 6.0f);
    EXPECT_EQ(s.w(), 42.0f) << "set(x, y, z)";
    s.vec()->set(src);
    EXPECT_EQ(s.w(), 42.0f) << "set(Vec3)";
    // The w of w4 is 8, so a full 16-byte copy would show up as 8 instead of 42.
    s.vec()->set(w4);
    EXPECT_TRUE(Is3(*s.vec(), 5, 6, 7));
    EXPECT_EQ(s.w(), 42.0f) << "set(Vec4)";
    *s.vec() = w4;
    EXPECT_EQ(s.w(), 42.0f) << "assignment from Vec4";
}

TEST(Vec3, FourthLaneIsNeverRead)
{
    // Garbage (NaN) in the fourth lane must not reach any result.
    Slot a;
    Slot b;
    // NaN spreads through sums and fails ordered compares, so one read of this lane would spoil
    // the exact results below.
    a.f[3] = NaN;
    b.f[3] = NaN;
    new (a.f) Vec3(1.0f, 2.0f, 2.0f);
    new (b.f) Vec3(1.0f, 2.0f, 2.0f);
    Vec3& va = *a.vec();
    Vec3& vb = *b.vec();
    EXPECT_EQ(va.dot(vb), 9.0f);
    EXPECT_TRUE(va.isEqual(vb, 0.0f));
    // isZero tests each component against an inclusive bound: the largest is 2, so 1.5 fails and
    // 2.0 passes.
    EXPECT_FALSE(va.isZero(1.5f));
    EXPECT_TRUE(va.isZero(2.0f));
    EXPECT_EQ(float(va.len()), 3.0f);
    // 2.0f / 3 is exactly twice 1.0f / 3, so dividing by 3 and scaling by a rounded third give the
    // same floats.
    EXPECT_TRUE(Is3(va.getNorm(), 1.0f / 3, 2.0f / 3, 2.0f / 3));
    EXPECT_FLOAT_EQ(va.getAngle(vb), 0.0f);
    const Vec3 p = va * Mat3(Special::Identity);
    EXPECT_TRUE(Is3(p, 1, 2, 2));
    // The explicit 1 must replace the NaN carried in the source's fourth lane.
    const Vec4 w(va, 1.0f);
    EXPECT_EQ(w.w(), 1.0f);
}

TEST(Vectors, DefaultsAndElementAccess)
{
    EXPECT_TRUE(Is3(Vec3(), 0, 0, 0));
    const Vec4 zero4;
    EXPECT_TRUE(zero4.x() == 0 && zero4.y() == 0 && zero4.z() == 0 && zero4.w() == 0);

    Vec4 v(1, 2, 3, 4);
    v[w] = 9.0f;
    v.x(8.0f);
    EXPECT_EQ(v[x], 8.0f);
    EXPECT_EQ(v.w(), 9.0f);
    // Building a Vec3 from a Vec4 drops w, here 9.
    const Vec3 t(v);
    EXPECT_TRUE(Is3(t, 8, 2, 3));
    Vec3 u;
    u[z] = 5.0f;
    u.y(6.0f);
    EXPECT_TRUE(Is3(u, 0, 6, 5));
}

TEST(Vectors, Arithmetic)
{
    const Vec3 a(1, 2, 3);
    const Vec3 b(4, -5, 6);
    EXPECT_TRUE(Is3(a + b, 5, -3, 9));
    EXPECT_TRUE(Is3(a - b, -3, 7, -3));
    EXPECT_TRUE(Is3(-a, -1, -2, -3));
    EXPECT_TRUE(Is3(+a, 1, 2, 3));
    EXPECT_TRUE(Is3(a * 2.0f, 2, 4, 6));
    EXPECT_TRUE(Is3(2.0f * a, 2, 4, 6));
    // The compound operators return void, so each step is its own statement: (5, -3, 9), then (4,
    // -4, 8), then (12, -12, 24).
    Vec3 c = a;
    c += b;
    c -= Vec3(1, 1, 1);
    c *= 3.0f;
    EXPECT_TRUE(Is3(c, 12, -12, 24));
    EXPECT_EQ(a.dot(b), 4 - 10 + 18);

    const Vec4 p(1, 2, 3, 4);
    const Vec4 q(-1, 1, 0.5f, 2);
    EXPECT_TRUE((p + q).isEqual(Vec4(0, 3, 3.5f, 6), 0));
    EXPECT_TRUE((p - q).isEqual(Vec4(2, 1, 2.5f, 2), 0));
    EXPECT_TRUE((-p).isEqual(Vec4(-1, -2, -3, -4), 0));
    EXPECT_TRUE((0.5f * p).isEqual(Vec4(0.5f, 1, 1.5f, 2), 0));
    EXPECT_EQ(p.dot(q), -1 + 2 + 1.5f + 8);
}

TEST(Vec3, CrossAndAngle)
{
    struct Case
    {
        Vec3 a, b, cross;
    };
    // The first two rows swap the operands, which must flip the sign; the last works out to (-3,
    // 6, -3).
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{2, 3, 4}, {5, 6, 7}, {3 * 7 - 4 * 6, 4 * 5 - 2 * 7, 2 * 6 - 3 * 5}},
    };
    for (const Case& c : cases)
    {
        const Vec3 r = c.a.cross(c.b);
        EXPECT_TRUE(Is3(r, c.cross.x(), c.cross.y(), c.cross.z()));
    }

    EXPECT_FLOAT_EQ(Vec3(1, 0, 0).getAngle(Vec3(0, 1, 0)), std::numbers::pi_v<float> / 2);
    EXPECT_FLOAT_EQ(Vec3(1, 1, 0).getAngle(Vec3(-2, -2, 0)), std::numbers::pi_v<float>);
    // A zero vector has no direction. Any limiting of the cosine for the rounding case below must
    // still let this NaN through.
    EXPECT_TRUE(std::isnan(Vec3(1, 0, 0).getAngle(Vec3())));
    // Rounding puts the cosine of these parallel vectors at 1.00000012; the angle is 0, not NaN.
    const Vec3 v(-0.527822018f, -0.815322816f, -0.206838548f);
    EXPECT_EQ(v.getAngle(v * 3.0f), 0.0f);
    // The same rounding with the sign turned puts the cosine just under -1, which must give pi
    // exactly.
    EXPECT_EQ(v.getAngle(v * -3.0f), std::numbers::pi_v<float>);
}

TEST(Vectors, NormalisationThreshold)
{
    // The threshold is 0.001f * 0.001f: at or below it the vector stays as it is.
    const float atThreshold = 0.001f;
    // The next float after 0.001f already has a square above the threshold, so the switch is
    // pinned to a single float step.
    const float above = std::nextafter(0.001f, 1.0f);
    struct Case
    {
        float x;
        bool normalised;
    };
    const Case cases[] = {{0.0f, false}, {0.0005f, false}, {atThreshold, false},
                          {above, true}, {0.01f, true},    {-250.0f, true}};
    for (const Case& c : cases)
    {
        // A vector along one axis normalises to 1 or -1 with its sign kept; a short one, zero
        // included, comes back unchanged.
        const float expected = c.normalised ? std::copysign(1.0f, c.x) : c.x;
        Vec3 v3(c.x, 0, 0);
        // Taken before norm(), which changes v3 in place; afterwards getNorm would start from an
        // already normalised vector.
        const Vec3 g3 = v3.getNorm();
        Vec3& same = v3.norm();
        EXPECT_EQ(&same, &v3);
        EXPECT_TRUE(Is3(v3, expected, 0, 0)) << c.x;
        EXPECT_TRUE(Is3(g3, expected, 0, 0)) << c.x;

        // The value sits in w alone, so a length taken over three lanes would be 0 and leave the
        // vector unnormalised.
        Vec4 v4(0, 0, 0, c.x);
        const Vec4 g4 = v4.getNorm();
        Vec4& same4 = v4.norm();
        EXPECT_EQ(&same4, &v4);
        EXPECT_EQ(v4.w(), expected) << c.x;
        EXPECT_EQ(g4.w(), expected) << c.x;
    }
    // Vec4 normalises over all four lanes.
    Vec4 q(1, 1, 1, 1);
    q.norm();
    EXPECT_TRUE(q.isEqual(Vec4(0.5f, 0.5f, 0.5f, 0.5f), 0));
}

TEST(Vectors, ToleranceCompares)
{
    struct Case
    {
        Vec3 a, b;
        float tolerance;
        bool equal;
    };
    // The bound is inclusive, so tolerance 0 accepts identical vectors. NaN fails at any
    // tolerance, and a negative tolerance rejects even identical vectors.
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, 0.0f, true},         {{1, 2, 3}, {1.0005f, 2, 3}, 0.001f, true},
        {{1, 2, 3}, {1.001f, 2, 3}, 0.001f, false}, // the float difference is beyond 0.001
        {{1, 2, 3}, {1, 2, 3.002f}, 0.001f, false}, {{1, 2, 3}, {1, NaN, 3}, 1.0f, false},
        {{1, 2, 3}, {1, 2, 3}, -0.5f, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.a.isEqual(c.b, c.tolerance), c.equal);
        // With w at 0 on both sides Vec4 must agree with Vec3. The last check makes w differ by
        // 10, beyond the largest tolerance in the table, 1.
        const Vec4 a4(c.a, 0.0f);
        const Vec4 b4(c.b, 0.0f);
        EXPECT_EQ(a4.isEqual(b4, c.tolerance), c.equal);
        // The fourth component counts for Vec4.
        EXPECT_FALSE(a4.isEqual(Vec4(c.a, 10.0f), c.tolerance));
    }
    // The sign is ignored and a component equal to the tolerance still counts as zero.
    EXPECT_TRUE(Vec3(0.001f, -0.001f, 0).isZero(0.001f));
    EXPECT_FALSE(Vec3(0, 0, 0.0011f).isZero(0.001f));
    EXPECT_FALSE(Vec4(0, 0, 0, NaN).isZero(1.0f));
    EXPECT_FALSE(Vec4(0, 0, 0, 0.5f).isZero(0.1f));
}

TEST(Vectors, LengthProxies)
{
    EXPECT_EQ(float(Vec3(3, 4, 0).len()), 5.0f);
    // Multiplying two proxies gives the product of the lengths, 5 * 2, not of their squares.
    EXPECT_EQ(Vec3(3, 4, 0).len() * Vec3(0, 0, 2).len(), 10.0f);
    EXPECT_EQ(float(Vec4(1, 1, 1, 1).len()), 2.0f);
    EXPECT_EQ(Vec4(2, 0, 0, 0).len() * Vec4(0, 0, 0, 8).len(), 16.0f);

    // Comparisons of squared lengths, exact: (1, 0, 0) and (0, 1, 0) are equal; 0.6/0.8 is
    // not exactly of length 1 in single precision, which the exact compare sees.
    struct Case
    {
        Vec3 a, b;
        int order; // sign of |a|^2 - |b|^2
    };
    // Squared lengths: 14 against 15.25 gives -1, and 17.25 against 15.25 gives 1. In the last row
    // 1e-20f squared is a subnormal float, so flushing subnormals to zero would wrongly make the
    // two equal.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, 0},       {{3, 4, 0}, {0, 0, 5}, 0},
        {{1, 2, 3}, {3, 2, 1.5f}, -1},   {{1, 2, 3.5f}, {3, 2, 1.5f}, 1},
        {{0, 0, 0}, {0, 0, 1e-20f}, -1},
    };
    for (const Case& c : cases)
    {
        const Vec3Proxy a = c.a.len();
        const Vec3Proxy b = c.b.len();
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a != b, c.order != 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a > b, c.order > 0);
        EXPECT_EQ(a <= b, c.order <= 0);
        EXPECT_EQ(a >= b, c.order >= 0);
        const Vec4Proxy a4 = Vec4(c.a, 0).len();
        const Vec4Proxy b4 = Vec4(c.b, 0).len();
        EXPECT_EQ(a4 == b4, c.order == 0);
        EXPECT_EQ(a4 < b4, c.order < 0);
        EXPECT_EQ(a4 >= b4, c.order >= 0);
    }
    // A proxy is a snapshot, not a reference.
    Vec3 v(3, 4, 0);
    const Vec3Proxy p = v.len();
    v.set(0, 0, 0);
    EXPECT_EQ(float(p), 5.0f);
}

TEST(Vec3App, LerpArrayStrideAndCount)
{
    constexpr int N = 8;
    Vec3 a[N];
    Vec3 b[N];
    for (int i = 0; i < N; ++i)
    {
        // At t = 0.25 these inputs give (i + 0.5, 1, -0.5 * i); for i = 4 that is (4.5, 1, -2).
        a[i].set(float(i), 0.0f, -float(i));
        b[i].set(float(i) + 2.0f, 4.0f, float(i));
    }
    static_assert(sizeof(a) == 16 * N, "Vec3 arrays have a 16-byte stride");

    // A count of -1 or 0 must write nothing; the others cover part of the array and, with 8, all
    // of it.
    for (int count : {-1, 0, 1, 3, 4, 5, 8})
    {
        Vec3 out[N];
        for (Vec3& o : out)
        {
            // No interpolated value here equals -99, so a write past count is visible.
            o.set(-99.0f, -99.0f, -99.0f);
        }
        Vec3App::LerpArray(out, a, b, 0.25f, count);
        for (int i = 0; i < N; ++i)
        {
            if (i < count)
            {
                // The array form must match the single Lerp bit for bit apart from the sign of
                // zero, whatever the count.
                Vec3 one;
                Vec3App::Lerp(one, a[i], b[i], 0.25f);
                EXPECT_TRUE(Is3(out[i], one.x(), one.y(), one.z())) << count << " " << i;
                EXPECT_TRUE(Is3(out[i], float(i) + 0.5f, 1.0f, -0.5f * float(i)));
            }
            else
            {
                EXPECT_TRUE(Is3(out[i], -99, -99, -99)) << "count " << count << " wrote " << i;
            }
        }
    }
}

TEST(Vec3App, LerpEndsAndExtrapolation)
{
    const Vec3 a(1, 2, 3);
    const Vec3 b(3, -2, 7);
    struct Case
    {
        float t;
        Vec3 expected;
    };
    // t is not clamped: b - a is (2, -4, 4), so t = 2 gives (5, -6, 11) and t = -1 gives (-1, 6,
    // -1).
    const Case cases[] = {
        {0.0f, a}, {1.0f, b}, {0.5f, {2, 0, 5}}, {2.0f, {5, -6, 11}}, {-1.0f, {-1, 6, -1}}};
    for (const Case& c : cases)
    {
        Vec3 out;
        Vec3App::Lerp(out, a, b, c.t);
        EXPECT_TRUE(Is3(out, c.expected.x(), c.expected.y(), c.expected.z())) << c.t;
    }
    // The output may be one of the inputs.
    Vec3 in = a;
    Vec3App::LerpArray(&in, &in, &b, 0.5f, 1);
    EXPECT_TRUE(Is3(in, 2, 0, 5));
}

TEST(Vectors, MatrixProducts)
{
    // The four arguments are the rows. For this v the product is (20.5, 23, 25.5, 28).
    const Mat4 m(Vec4(1, 2, 3, 4), Vec4(5, 6, 7, 8), Vec4(9, 10, 11, 12), Vec4(13, 14, 15, 16));
    Vec4 v(1, -1, 2, 0.5f);
    // x.row0 + y.row1 + z.row2 + w.row3
    const Vec4 expected(1 - 5 + 18 + 6.5f, 2 - 6 + 20 + 7, 3 - 7 + 22 + 7.5f, 4 - 8 + 24 + 8);
    EXPECT_TRUE((v * m).isEqual(expected, 0));
    // Each result lane needs all four old lanes of v, so the operator must not overwrite one
    // before the others are computed.
    const Vec4 returned = (v *= m);
    EXPECT_TRUE(v.isEqual(expected, 0));
    EXPECT_TRUE(returned.isEqual(expected, 0));

    const Mat3 n(Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(7, 8, 9));
    Vec3 u(1, 0, -1);
    // x is 1 and z is -1, so this is row 0 minus row 2: (1 - 7, 2 - 8, 3 - 9).
    EXPECT_TRUE(Is3(u * n, -6, -6, -6));
    const Vec3 r = (u *= n);
    EXPECT_TRUE(Is3(u, -6, -6, -6));
    EXPECT_TRUE(Is3(r, -6, -6, -6));
    EXPECT_TRUE(Is3(Vec3(1, 2, 3) * Mat3(Special::Identity), 1, 2, 3));
}

} // namespace
