// Mat3: the identity's rest in the slot, rows, products, transpose and the inverse.
#include <tensel/Mat3.h>
#include <tensel/Mat4.h>

#include "tensel_support.h"

#include <cmath>
#include <limits>
#include <type_traits>

using namespace Veko;
using namespace tensel_test;

namespace
{

// These asserts run at compile time and pin the return types. += and *= give void, so they can't
// be chained, while T() and inv() return the matrix itself and can. Element access yields a plain
// float&, which a write goes through unnoticed by the matrix. Mat4, which must react to writes,
// returns a proxy there instead.
static_assert(std::is_same_v<decltype(std::declval<Mat3&>() *= Mat3()), void>);
static_assert(std::is_same_v<decltype(std::declval<Mat3&>() += Mat3()), void>);
static_assert(std::is_same_v<decltype(std::declval<Mat3&>().T()), Mat3&>);
static_assert(std::is_same_v<decltype(std::declval<Mat3&>().inv()), Mat3&>);
static_assert(std::is_same_v<decltype(std::declval<Mat3&>()[m4]), float&>);

// The slot outside the nine elements: m3, m7, m11, m12, m13, m14, m15.
constexpr int kRest[] = {3, 7, 11, 12, 13, 14, 15};

::testing::AssertionResult HasIdentityRest(const Mat3& m)
{
    const Elems e = Slot(m);
    for (int i : kRest)
    {
        // The comparison is exact, and a NaN fails it too because != holds for NaN. The first bad
        // lane ends the scan, so the message names the lowest wrong index.
        if (e[i] != (i == 15 ? 1.0f : 0.0f))
        {
            return ::testing::AssertionFailure() << "m" << i << " = " << e[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// The entries of kA and kB are small multiples of 0.5, so sums and products of them are exact in
// float. That is what lets later tests compare with tolerance 0. The determinant of kA is 32.75,
// well away from zero, so it also serves the inverse tests.
const Mat3 kA(Vec3(2, 1, 0.5f), Vec3(-1, 3, 1), Vec3(0.5f, -2, 4));
const Mat3 kB(Vec3(0, 1, -1), Vec3(2, 0.5f, 3), Vec3(1, 1, 1));

TEST(Mat3, SlotRest)
{
    // The default and Zero matrices are zero in m15 as well, so they lack the identity's rest.
    // That makes them useful operands below: a result with 1 in m15 can't have inherited it from
    // them.
    EXPECT_EQ(Slot(Mat3())[15], 0.0f);
    EXPECT_EQ(Slot(Mat3(Special::Zero))[15], 0.0f);

    // Puts non-zero values in m3, m12, m13 and m14 and a 3 in m15, so building a Mat3 by copying
    // the whole slot would be caught.
    Mat4 hinted(Special::Identity);
    hinted.set(Row4::i3, Vec4(4, 5, 6, 3));
    hinted.m3(9.0f);
    Vec3 garbage(1, 2, 3);
    Vec4 w(1, 2, 3, 99.0f);
    garbage = w; // the fourth lane of a Vec3 row must not reach m3/m7/m11
    struct Case
    {
        const char* what;
        Mat3 m;
    };
    // Lane-by-lane arithmetic would spoil the rest: with 1 in both m15 lanes a sum gives 2, a
    // difference 0 and scaling by two 2. Each operation listed therefore has to write the rest
    // anew.
    const Case cases[] = {
        {"Identity", Mat3(Special::Identity)},
        {"other Special", Mat3(static_cast<Special>(3))},
        {"from Mat4", Mat3(hinted)},
        {"rows", Mat3(garbage, garbage, garbage)},
        {"unary -", -Mat3()},
        {"sum", kA + kB},
        {"difference", kA - kB},
        {"scaled", kA * 2.0f},
        {"scalar times", 2.0f * Mat3()},
        {"product", Mat3() * kB},
        {"getT", Mat3().getT()},
        {"getInv", kA.getInv()},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(HasIdentityRest(c.m)) << c.what;
    }
    Mat3 m;
    m.set(kA);
    m.inv();
    EXPECT_TRUE(HasIdentityRest(m)) << "inv";
    // Assignment brings back the zero m15 of Mat3(), so the 1 found afterwards must come from *=
    // itself.
    m = Mat3();
    m *= kB;
    EXPECT_TRUE(HasIdentityRest(m)) << "*=";
    // T() in place leaves the rest as it was.
    m = Mat3();
    m.T();
    EXPECT_EQ(Slot(m)[15], 0.0f);
    // set(Special) ignores other values.
    m = kA;
    m.set(static_cast<Special>(7));
    EXPECT_TRUE(m.isEqual(kA, 0.0f));
}

TEST(Mat3, RowsAndElements)
{
    const Vec3 r0(1, 2, 3), r1(4, 5, 6), r2(7, 8, 9);
    Mat3 m(r0, r1, r2);
    EXPECT_TRUE(m.get(Row3::i1).isEqual(r1, 0.0f));
    // A row index past the last row reads as a zero vector, not as the slot's fourth row.
    EXPECT_TRUE(m.get(static_cast<Row3>(3)).isEqual(Vec3(), 0.0f));
    EXPECT_EQ(m.m6(), 6.0f);
    // Element numbers count four lanes to a row, so m8 is row 2, column 0, and m6 is row 1, column
    // 2.
    EXPECT_EQ(m[m8], 7.0f);
    m[m10] = -1.0f;
    m.m0(-2.0f);
    EXPECT_EQ(m.m10(), -1.0f);
    EXPECT_EQ(m[m0], -2.0f);

    Mat3 s(Special::Identity);
    Elems slot = Slot(s);
    s.set(Row3::i2, Vec4(5, 6, 7, 8)); // Vec4 -> Vec3 conversion; m11 stays 0
    slot = Slot(s);
    EXPECT_EQ(slot[8], 5.0f);
    EXPECT_EQ(slot[10], 7.0f);
    EXPECT_EQ(slot[11], 0.0f);
    // An index below the range writes nothing; the whole slot is compared, not only the nine
    // elements.
    s.set(static_cast<Row3>(-1), Vec3(9, 9, 9));
    EXPECT_EQ(Slot(s), slot);
    // From a Mat4: its upper 3x3.
    const Mat4 big(Vec4(1, 2, 3, 4), Vec4(5, 6, 7, 8), Vec4(9, 10, 11, 12), Vec4(13, 14, 15, 16));
    EXPECT_TRUE(Mat3(big).isEqual(Mat3(Vec3(1, 2, 3), Vec3(5, 6, 7), Vec3(9, 10, 11)), 0.0f));
}

TEST(Mat3, Arithmetic)
{
    const Mat3 p = kA * kB;
    // Row 0 of A times the columns of B.
    EXPECT_EQ(p.m0(), 2 * 0 + 1 * 2 + 0.5f * 1);
    // Worked out, m0 is 2.5, m1 is 3 and m10 is -2.5, with no rounding on the way.
    EXPECT_EQ(p.m1(), 2 * 1 + 1 * 0.5f + 0.5f * 1);
    EXPECT_EQ(p.m10(), 0.5f * -1 + -2 * 3 + 4 * 1);
    Mat3 q = kA;
    q *= kB;
    EXPECT_TRUE(q.isEqual(p, 0.0f));
    EXPECT_TRUE((-kA + kA).isEqual(Mat3(), 0.0f));
    Mat3 r = kA;
    r += kB;
    r -= kB;
    r *= 0.5f;
    EXPECT_TRUE(r.isEqual(kA * 0.5f, 0.0f));
    EXPECT_TRUE((+kA).isEqual(kA, 0.0f));

    // Expansion along row 0: 28 + 4.5 + 0.25 = 32.75.
    EXPECT_EQ(kA.det(),
              2 * (3 * 4 - 1 * -2) - 1 * (-1 * 4 - 0.5f * 1) + 0.5f * (-1 * -2 - 0.5f * 3));
    Mat3 t = kA;
    t.T();
    EXPECT_EQ(t.m1(), -1.0f);
    EXPECT_EQ(t.m4(), 1.0f);
    EXPECT_TRUE(t.isEqual(kA.getT(), 0.0f));
}

TEST(Mat3, Inverse)
{
    // The diagonal holds powers of two, so the reciprocals are exact and the tolerance can be 0.
    const Mat3 d(Vec3(2, 0, 0), Vec3(0, 4, 0), Vec3(0, 0, 8));
    EXPECT_TRUE(
        d.getInv().isEqual(Mat3(Vec3(0.5f, 0, 0), Vec3(0, 0.25f, 0), Vec3(0, 0, 0.125f)), 0.0f));
    // Checked from both sides; 1 / 32.75 isn't exact in float, hence the small tolerance.
    EXPECT_TRUE((kA * kA.getInv()).isIdentity(1e-5f));
    EXPECT_TRUE((kA.getInv() * kA).isIdentity(1e-5f));
    Mat3 m = kA;
    Mat3& same = m.inv();
    EXPECT_EQ(&same, &m);
    EXPECT_TRUE(m.isEqual(kA.getInv(), 0.0f));
    // Singular: non-finite, no error.
    const Mat3 singular(Vec3(1, 2, 3), Vec3(2, 4, 6), Vec3(0, 1, 1));
    const Mat3 inv = singular.getInv();
    EXPECT_FALSE(std::isfinite(inv.m0()));
}

TEST(Mat3, Comparisons)
{
    EXPECT_FALSE(Mat3().isIdentity(0.5f));
    EXPECT_TRUE(Mat3(Special::Identity).isIdentity(0.0f));
    Mat3 m(Special::Identity);
    m.m9(0.001f);
    // The tolerance is inclusive: a deviation of exactly 0.001 passes.
    EXPECT_TRUE(m.isIdentity(0.001f));
    EXPECT_FALSE(m.isIdentity(0.0009f));
    // NaN fails the comparison at any tolerance, so the matrix isn't even equal to itself.
    m.m5(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(m.isIdentity(1.0f));
    EXPECT_FALSE(m.isEqual(m, 1.0f));
    // Only the nine elements count: Mat3() and Zero differ from Identity's rest but compare
    // by their nine.
    EXPECT_TRUE(Mat3().isEqual(Mat3(Special::Identity) - Mat3(Special::Identity), 0.0f));
}

} // namespace
