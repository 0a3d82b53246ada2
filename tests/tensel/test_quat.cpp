// Quat: construction, the matrix conversions, products, vector rotation, arithmetic,
// comparisons and printing.
#include <tensel/Debug.h>
#include <tensel/Quat.h>
#include <tensel/Rot.h>
#include <tensel/Scale.h>
#include <tensel/Trans.h>
#include <tensel/Trig.h>

#include "xform_support.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>

using namespace Veko;
using xform_test::M15Bits;
using xform_test::MatNear;
using xform_test::QuatNear;
using xform_test::Vec3Near;

namespace
{

constexpr float Pi = std::numbers::pi_v<float>;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// The result types follow what a product can still be: a quaternion with a Rot stays a Rot, while
// one with a Scale, a Trans or a general matrix becomes a Mat4.
static_assert(std::is_same_v<decltype(Quat() * Quat()), Quat>);
static_assert(std::is_same_v<decltype(std::declval<Quat&>() *= Quat()), Quat&>);
static_assert(std::is_same_v<decltype(std::declval<Quat&>() += Quat()), Quat&>);
static_assert(std::is_same_v<decltype(std::declval<Quat&>() /= Quat()), Quat&>);
static_assert(std::is_same_v<decltype(std::declval<Quat&>() *= Rot()), Quat&>);
static_assert(std::is_same_v<decltype(std::declval<Quat&>().norm()), Quat&>);
static_assert(std::is_same_v<decltype(std::declval<Quat&>().conj()), Quat&>);
static_assert(std::is_same_v<decltype(Quat() * Mat4()), Mat4>);
static_assert(std::is_same_v<decltype(Quat() * Scale()), Mat4>);
static_assert(std::is_same_v<decltype(Quat() * Trans()), Mat4>);
static_assert(std::is_same_v<decltype(Quat() * Rot()), Rot>);
static_assert(std::is_same_v<decltype(Mat4() * Quat()), Mat4>);
static_assert(std::is_same_v<decltype(Scale() * Quat()), Mat4>);
static_assert(std::is_same_v<decltype(Trans() * Quat()), Mat4>);
static_assert(std::is_same_v<decltype(Rot() * Quat()), Rot>);
static_assert(std::is_same_v<decltype(std::declval<Mat4&>() *= Quat()), Mat4&>);
static_assert(std::is_same_v<decltype(std::declval<Rot&>() *= Quat()), Rot&>);
static_assert(std::is_same_v<decltype(Vec3() * Quat()), Vec3>);
// This *= returns a Vec3 by value, not a reference, so a further operation chained onto it would
// change a copy and not the vector.
static_assert(std::is_same_v<decltype(std::declval<Vec3&>() *= Quat()), Vec3>);
// Four floats in one 16-byte aligned unit; a new member or a virtual function would break this.
static_assert(sizeof(Quat) == 16 && alignof(Quat) == 16);

Mat4 Rows(Vec4 r0, Vec4 r1, Vec4 r2, Vec4 r3)
{
    return Mat4(r0, r1, r2, r3);
}

// Unit quaternions covering the four conversion branches and both signs of w.
const Quat Samples[] = {
    Quat(Rot3::XYZ, 0.3f, -0.4f, 0.5f),
    Quat(Rot3::ZYX, 2.9f, 0.1f, -0.2f),
    Quat(Rot1::X, 3.0f),
    Quat(Rot1::Y, -3.0f),
    Quat(Rot1::Z, 2.8f),
    -Quat(Rot3::YZX, 0.6f, 1.2f, -0.3f),
    Quat(Axis::AxisAngle, Vec3(1, 1, 1), 2.5f),
};

TEST(Quat, SpecialValues)
{
    // The default is the identity rotation, with w = 1, and not the zero quaternion.
    EXPECT_TRUE(QuatNear(Quat(), Quat(0, 0, 0, 1), 0));
    EXPECT_TRUE(Quat().isIdentity(0));
    EXPECT_TRUE(Quat(Special::Zero).isZero(0));
    EXPECT_TRUE(Quat(Special::Identity).isIdentity(0));
    // A constructor given a value outside an enumeration still yields a defined value.
    EXPECT_TRUE(Quat(static_cast<Special>(9)).isIdentity(0));
    EXPECT_TRUE(Quat(static_cast<Rot1>(3), 1.0f).isIdentity(0));
    EXPECT_TRUE(Quat(static_cast<Rot3>(6), 1.0f, 2.0f, 3.0f).isIdentity(0));
    EXPECT_TRUE(Quat(static_cast<Orient>(2), Vec3(1, 0, 0), Vec3(0, 1, 0)).isIdentity(0));

    // set() with such a value leaves the quaternion untouched.
    const Quat before(0.1f, 0.2f, 0.3f, 0.4f);
    Quat q = before;
    q.set(static_cast<Special>(9));
    q.set(static_cast<Rot1>(3), 1.0f);
    q.set(static_cast<Rot3>(6), 1.0f, 2.0f, 3.0f);
    q.set(static_cast<Orient>(2), Vec3(1, 0, 0), Vec3(0, 1, 0));
    EXPECT_TRUE(QuatNear(q, before, 0));
    q.set(Special::Zero);
    EXPECT_TRUE(q.isZero(0));
}

TEST(Quat, ComponentsAndAccess)
{
    Quat q(Vec3(1, 2, 3), 4);
    EXPECT_EQ(q[x], 1);
    EXPECT_EQ(q[y], 2);
    EXPECT_EQ(q[z], 3);
    EXPECT_EQ(q[w], 4);
    // Each way of writing touches only its own part: y goes through the index, real() sets w
    // alone, and setVec3() replaces x, y and z but keeps the w of 5.
    q[y] = -2;
    q.real(5);
    q.setVec3(Vec3(7, 8, 9));
    EXPECT_TRUE(QuatNear(q, Quat(7, 8, 9, 5), 0));
    Vec3 v;
    q.getVec3(v);
    EXPECT_TRUE(Vec3Near(v, Vec3(7, 8, 9), 0));
    q.set(Vec3(-1, -2, -3), 0.5f);
    EXPECT_EQ(q.qx(), -1);
    EXPECT_EQ(q.qz(), -3);
    EXPECT_EQ(q.real(), 0.5f);
}

TEST(Quat, MatrixRoundTripGivesQOrMinusQ)
{
    for (const Quat& q : Samples)
    {
        const Mat4 m(q);
        // The conversion labels its result Rot, so a later inverse of the matrix takes the
        // transpose.
        EXPECT_EQ(M15Bits(m), 0x3F800001u);
        EXPECT_TRUE(m.isRotation(1e-5f));
        const Quat back(m);
        // q and -q give the same matrix, so the sign can't be recovered from it. The comparison
        // has to accept either.
        EXPECT_TRUE(back.isEquivalent(q, 1e-5f))
            << q.qx() << " " << q.qy() << " " << q.qz() << " " << q.real();
    }
    // With w < 0 and a positive trace the conversion returns -q.
    const Quat q = -Quat(Rot1::Z, 0.5f);
    EXPECT_TRUE(Quat(Mat4(q)).isNegEqual(q, 1e-6f));
    // Translation and hint do not matter.
    Mat4 moved = Mat4(q) * Trans(4, 5, 6);
    moved.m15(3.0f);
    EXPECT_TRUE(Quat(moved).isEquivalent(q, 1e-6f));
}

// Matrices that pick each branch of the conversion; ties fall to the later branch.
TEST(Quat, ConversionBranches)
{
    // Half of the square root of 2: the components for a half turn about the diagonal between x
    // and y.
    const float h = std::sqrt(0.5f);
    // The first branch needs a trace strictly above 0, the second an m0 strictly above both m5 and
    // m10, the third an m5 strictly above m10; the rest goes to the fourth. In the non-rotations
    // the off-diagonal elements are zero, so only the branch's leading component is left. For the
    // diagonal (1, -0.5, -0.5) the second branch gives x = sqrt(1 + 0.5 + 0.5 + 1) / 2 = sqrt(3) /
    // 2, where the first would have given w = 0.5.
    struct Case
    {
        const char* what;
        Mat4 m;
        Quat q;
    } const cases[] = {
        {"trace > 0", Rot(Rot1::Z, 0.5f), Quat(Rot1::Z, 0.5f)},
        {"180 about x: branch 2",
         Rows(Vec4(1, 0, 0, 0), Vec4(0, -1, 0, 0), Vec4(0, 0, -1, 0), Vec4(0, 0, 0, 1)),
         Quat(1, 0, 0, 0)},
        {"180 about y: branch 3",
         Rows(Vec4(-1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, -1, 0), Vec4(0, 0, 0, 1)),
         Quat(0, 1, 0, 0)},
        {"180 about z: branch 4",
         Rows(Vec4(-1, 0, 0, 0), Vec4(0, -1, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, 0, 0, 1)),
         Quat(0, 0, 1, 0)},
        {"m0 = m5 > m10 ties to branch 3",
         Rows(Vec4(0, 1, 0, 0), Vec4(1, 0, 0, 0), Vec4(0, 0, -1, 0), Vec4(0, 0, 0, 1)),
         Quat(h, h, 0, 0)},
        // Matrices that are not rotations, where the branches give different answers.
        {"trace 0 is not positive: branch 2",
         Rows(Vec4(1, 0, 0, 0), Vec4(0, -0.5f, 0, 0), Vec4(0, 0, -0.5f, 0), Vec4(0, 0, 0, 1)),
         Quat(std::sqrt(3.0f) / 2, 0, 0, 0)},
        {"m0 = m5 > m10 is not branch 2",
         Rows(Vec4(0.5f, 0, 0, 0), Vec4(0, 0.5f, 0, 0), Vec4(0, 0, -2, 0), Vec4(0, 0, 0, 1)),
         Quat(0, std::sqrt(3.0f) / 2, 0, 0)},
        {"m0 = m5 = m10 is branch 4",
         Rows(Vec4(-1, 0, 0, 0), Vec4(0, -1, 0, 0), Vec4(0, 0, -1, 0), Vec4(0, 0, 0, 1)),
         Quat(0, 0, std::sqrt(2.0f) / 2, 0)},
        {"m0 = m10 > m5 is branch 4",
         Rows(Vec4(0.5f, 0, 0, 0), Vec4(0, -2, 0, 0), Vec4(0, 0, 0.5f, 0), Vec4(0, 0, 0, 1)),
         Quat(0, 0, std::sqrt(3.0f) / 2, 0)},
    };
    for (const Case& c : cases)
    {
        Quat q;
        q.set(c.m);
        // Compared component by component and not up to sign, so the positive root each branch
        // takes is fixed as well.
        EXPECT_TRUE(QuatNear(q, c.q, 1e-6f)) << c.what;
    }
}

TEST(Quat, EulerOrdersAreSingleAxisProducts)
{
    // Three different sizes and mixed signs, so a swapped axis or order can't give the same result
    // by chance.
    const float ax = 0.7f;
    const float ay = -1.9f;
    const float az = 2.6f;
    const Quat qx(Rot1::X, ax);
    const Quat qy(Rot1::Y, ay);
    const Quat qz(Rot1::Z, az);
    struct Case
    {
        Rot3 order;
        // The letters of the order read from left to right as the product, and the leftmost
        // rotation acts first: XYZ is qx * qy * qz.
        Quat product;
    } const cases[] = {
        {Rot3::XYZ, qx * qy * qz}, {Rot3::XZY, qx * qz * qy}, {Rot3::YXZ, qy * qx * qz},
        {Rot3::YZX, qy * qz * qx}, {Rot3::ZXY, qz * qx * qy}, {Rot3::ZYX, qz * qy * qx},
    };
    for (const Case& c : cases)
    {
        // The angles are passed as x, y, z whatever the order; the order changes only the sequence
        // of the turns.
        const Quat q(c.order, ax, ay, az);
        EXPECT_TRUE(QuatNear(q, c.product, 1e-6f)) << static_cast<int>(c.order);
        // Compared as matrices, so the sign of the quaternion doesn't matter here.
        EXPECT_TRUE(MatNear(Mat4(q), Rot(c.order, ax, ay, az), 1e-5f)) << static_cast<int>(c.order);
    }
    for (Rot1 axis : {Rot1::X, Rot1::Y, Rot1::Z})
    {
        EXPECT_TRUE(MatNear(Mat4(Quat(axis, 1.3f)), Rot(axis, 1.3f), 1e-6f));
    }
}

TEST(Quat, ProductOrderMatchesTheMatrixProduct)
{
    const Quat a = Quat(Rot1::Z, Pi / 2);
    const Quat b = Quat(Rot1::X, Pi / 2);
    // The left factor acts first. (1, 0, 0) is turned by a to (0, 1, 0) and then by b to (0, 0,
    // 1). With b first it would stay on the x axis and end at (0, 1, 0), so the two orders give
    // clearly different matrices.
    EXPECT_TRUE(MatNear(Mat4(a * b), Rot(Rot1::Z, Pi / 2) * Rot(Rot1::X, Pi / 2), 1e-6f));
    EXPECT_FALSE(MatNear(Mat4(a * b), Mat4(b * a), 1e-3f));

    const Quat& p = Samples[0];
    const Quat& q = Samples[6];
    EXPECT_TRUE(MatNear(Mat4(q * p), Mat4(q) * Mat4(p), 1e-5f));
    const Vec3 v(0.3f, -1.5f, 2.0f);
    // The same rule seen from the vector: turning by q and then by p equals one turn by q * p.
    EXPECT_TRUE(Vec3Near((v * q) * p, v * (q * p), 1e-5f));

    Quat inPlace = q;
    inPlace *= p;
    EXPECT_TRUE(QuatNear(inPlace, q * p, 0));
    inPlace = q;
    inPlace *= inPlace; // the product reads both operands before writing
    EXPECT_TRUE(QuatNear(inPlace, q * q, 0));
    inPlace = q;
    // The operand starts as a matrix and has to be converted back, which may flip its sign. Hence
    // the check for equivalence instead of equality.
    inPlace *= Rot(p);
    EXPECT_TRUE(inPlace.isEquivalent(q * p, 1e-5f));
}

TEST(Quat, RotatingVectors)
{
    const Quat quarter(Rot1::Z, Pi / 2);
    // v * q turns counterclockwise about z, x to y. Lqvqc with the same quaternion turns the
    // opposite way, x to -y, so the two members can't be exchanged.
    EXPECT_TRUE(Vec3Near(Vec3(1, 0, 0) * quarter, Vec3(0, 1, 0), 1e-6f));
    Vec3 out;
    quarter.Lqvqc(Vec3(1, 0, 0), out);
    EXPECT_TRUE(Vec3Near(out, Vec3(0, -1, 0), 1e-6f));

    const Vec3 vectors[] = {Vec3(1, 2, 3), Vec3(-0.5f, 0, 4), Vec3(0, 0, 0)};
    for (const Quat& q : Samples)
    {
        for (const Vec3& v : vectors)
        {
            // The reference: v is extended with w = 1, multiplied as a row vector by the matrix of
            // q, and cut back to three components.
            const Vec3 viaMatrix(Vec4(v, 1) * Mat4(q));
            q.Lqcvq(v, out);
            EXPECT_TRUE(Vec3Near(out, viaMatrix, 1e-5f));
            EXPECT_TRUE(Vec3Near(v * q, viaMatrix, 1e-5f));
            q.Lqvqc(v, out);
            // Lqvqc is the inverse turn, which is why the matrix is built from the conjugate.
            EXPECT_TRUE(Vec3Near(out, Vec3(Vec4(v, 1) * Mat4(q.getConj())), 1e-5f));
            Vec3 turned = v;
            // The call changes turned and also returns a value, and both must hold the rotated
            // vector.
            const Vec3 returned = (turned *= q);
            EXPECT_TRUE(Vec3Near(turned, viaMatrix, 1e-5f));
            EXPECT_TRUE(Vec3Near(returned, viaMatrix, 1e-5f));
        }
    }
}

TEST(Quat, MixedProductsWithMatrices)
{
    const Quat q(Rot3::YXZ, 0.4f, 0.9f, -1.3f);
    const Mat4 r(q);
    struct Case
    {
        const char* what;
        Mat4 got;
        Mat4 expected;
        // The hints combine by OR as in a matrix product: Rot with Trans is 1 | 2 = 3, Rot with
        // Scale is 1 | 4 = 5. The zero matrix has no hint, so its products have none either, and
        // its m15 of 0 carries through.
        std::uint32_t m15;
    } const cases[] = {
        {"q * Trans", q * Trans(1, 2, 3), r * Trans(1, 2, 3), 0x3F800003},
        {"Trans * q", Trans(1, 2, 3) * q, Trans(1, 2, 3) * r, 0x3F800003},
        {"q * Scale", q * Scale(2, 3, 4), r * Scale(2, 3, 4), 0x3F800005},
        {"Scale * q", Scale(2, 3, 4) * q, Scale(2, 3, 4) * r, 0x3F800005},
        {"q * Rot", q * Rot(Rot1::X, 0.2f), r * Rot(Rot1::X, 0.2f), 0x3F800001},
        {"Rot * q", Rot(Rot1::X, 0.2f) * q, Rot(Rot1::X, 0.2f) * r, 0x3F800001},
        {"q * general", q * Mat4(Special::Zero), Mat4(Special::Zero), 0x00000000},
        {"general * q", Mat4(Special::Zero) * q, Mat4(Special::Zero), 0x00000000},
    };
    // The expected matrices come from multiplying by r, so this compares the quaternion overloads
    // with the plain matrix product.
    for (const Case& c : cases)
    {
        EXPECT_TRUE(MatNear(c.got, c.expected, 1e-6f)) << c.what;
        EXPECT_EQ(M15Bits(c.got), c.m15) << c.what;
    }

    Mat4 m = Trans(1, 2, 3);
    m *= q;
    EXPECT_TRUE(MatNear(m, Trans(1, 2, 3) * r, 1e-6f));
    Rot turned(Rot1::Y, 0.3f);
    // The target is a Rot and must remain one, so its label is checked along with its elements.
    turned *= q;
    EXPECT_TRUE(MatNear(turned, Rot(Rot1::Y, 0.3f) * r, 1e-6f));
    EXPECT_EQ(M15Bits(turned), 0x3F800001u);

    // The conversions all label the result Rot.
    Mat4 assigned = Trans(5, 5, 5);
    assigned = q;
    Mat4 viaSet(Special::Zero);
    viaSet.set(q);
    Rot rot(Rot1::X, 1.0f);
    rot = q;
    Rot rotSet;
    rotSet.set(q);
    // The casts give the list a single element type; without them the Mat4 and Rot pointers would
    // not agree on one.
    for (const Mat4* each : {static_cast<const Mat4*>(&assigned), static_cast<const Mat4*>(&viaSet),
                             static_cast<const Mat4*>(&rot), static_cast<const Mat4*>(&rotSet)})
    {
        EXPECT_TRUE(MatNear(*each, r, 0));
        EXPECT_EQ(M15Bits(*each), 0x3F800001u);
    }
    Quat fromRot;
    fromRot = Rot(q);
    EXPECT_TRUE(fromRot.isEquivalent(q, 1e-6f));
}

TEST(Quat, ScalarAndComponentArithmetic)
{
    const Quat q(1, -2, 3, 4);
    // Adding a scalar changes all four components, w included. It isn't the addition of a real
    // number in the quaternion sense, which would touch w only.
    EXPECT_TRUE(QuatNear(q + 1.0f, Quat(2, -1, 4, 5), 0));
    EXPECT_TRUE(QuatNear(1.0f + q, Quat(2, -1, 4, 5), 0));
    EXPECT_TRUE(QuatNear(q - 1.0f, Quat(0, -3, 2, 3), 0));
    EXPECT_TRUE(QuatNear(1.0f - q, Quat(0, 3, -2, -3), 0));
    EXPECT_TRUE(QuatNear(q * 2.0f, Quat(2, -4, 6, 8), 0));
    EXPECT_TRUE(QuatNear(2.0f * q, Quat(2, -4, 6, 8), 0));
    EXPECT_TRUE(QuatNear(q / 4.0f, Quat(0.25f, -0.5f, 0.75f, 1), 0));
    // Component by component too: 12 / 1, 12 / -2, 12 / 3 and 12 / 4. It has nothing to do with
    // the inverse rotation.
    EXPECT_TRUE(QuatNear(12.0f / q, Quat(12, -6, 4, 3), 0));
    EXPECT_TRUE(QuatNear(-q, Quat(-1, 2, -3, -4), 0));
    EXPECT_TRUE(QuatNear(+q, q, 0));

    // The steps give (2, -1, 4, 5), (2, -1, 4, 3), (1, -0.5, 2, 1.5), (4, -2, 8, 6), (5, -1, 9, 7)
    // and at last (3, -3, 7, 5). Each is exact in float, so the tolerance is 0.
    Quat r = q;
    r += Quat(1, 1, 1, 1);
    r -= Quat(0, 0, 0, 2);
    r *= 0.5f;
    r /= 0.25f;
    r += 1.0f;
    r -= 2.0f;
    EXPECT_TRUE(QuatNear(r, Quat(3, -3, 7, 5), 0));

    // q / p through the refined reciprocal: within a few units in the last place of the
    // exact quotient, which q /= p gives.
    const Quat num(1.0f, -7.0f, 3.3f, 1e10f);
    const Quat den(3.0f, 0.1f, -9.7f, 1.7e-3f);
    const Quat exact(1.0f / 3.0f, -7.0f / 0.1f, 3.3f / -9.7f, 1e10f / 1.7e-3f);
    Quat divided = num;
    divided /= den;
    // /= divides each component directly and must match the correctly rounded quotient to the last
    // bit.
    EXPECT_TRUE(QuatNear(divided, exact, 0));
    const Quat estimated = num / den;
    // The bound scales with the quotient, because the components lie far apart: about 1.6e-7 is
    // allowed for 1/3, but about 2.8e6 for the w component near 5.9e12. A single absolute
    // tolerance couldn't serve both.
    EXPECT_NEAR(estimated.qx(), exact.qx(), 4 * std::abs(exact.qx()) * 1.2e-7f);
    EXPECT_NEAR(estimated.qy(), exact.qy(), 4 * std::abs(exact.qy()) * 1.2e-7f);
    EXPECT_NEAR(estimated.qz(), exact.qz(), 4 * std::abs(exact.qz()) * 1.2e-7f);
    EXPECT_NEAR(estimated.real(), exact.real(), 4 * std::abs(exact.real()) * 1.2e-7f);

    // Division by zero and by infinity agrees with true division.
    const Quat edge = Quat(1, -1, 0, 5) / Quat(0, 0, 0, Inf);
    EXPECT_EQ(edge.qx(), Inf);
    EXPECT_EQ(edge.qy(), -Inf);
    EXPECT_TRUE(std::isnan(edge.qz()));
    EXPECT_EQ(edge.real(), 0.0f);
}

TEST(Quat, ConjugateInverseAndLength)
{
    const Quat q(1, 2, 3, 4);
    EXPECT_TRUE(QuatNear(q.getConj(), Quat(-1, -2, -3, 4), 0));
    EXPECT_TRUE(QuatNear(q.getInv(), Quat(-1, -2, -3, 4), 0));
    // For a non-unit quaternion inv() is only the conjugate.
    EXPECT_TRUE(QuatNear(q * q.getInv(), Quat(0, 0, 0, 30), 0));
    Quat c = q;
    // Both calls negate x, y and z in place and return the object, so the second undoes the first.
    c.conj().inv();
    EXPECT_TRUE(QuatNear(c, q, 0));

    EXPECT_EQ(q.dot(Quat(1, 1, 1, 1)), 10.0f);
    EXPECT_EQ(q.magSquared(), 30.0f);
    EXPECT_FLOAT_EQ(q.mag(), std::sqrt(30.0f));
    EXPECT_FLOAT_EQ(q.invMag(), 1.0f / std::sqrt(30.0f));

    struct Case
    {
        Quat in;
        Quat normalised;
        // 1 divided by the length, or exactly 1 for a quaternion too short to normalise. Scaling
        // by it then leaves the components as they were, in line with what norm() does.
        float invMag;
    } const cases[] = {
        {Quat(0, 0, 0, 2), Quat(0, 0, 0, 1), 0.5f},
        {Quat(0, 3, 0, 4), Quat(0, 0.6f, 0, 0.8f), 0.2f},
        // magSquared 0.0002 is not above 0.001: unchanged, invMag 1.
        {Quat(0.01f, 0.01f, 0, 0), Quat(0.01f, 0.01f, 0, 0), 1.0f},
        {Quat(Special::Zero), Quat(Special::Zero), 1.0f},
    };
    for (const Case& k : cases)
    {
        EXPECT_TRUE(QuatNear(k.in.getNorm(), k.normalised, 1e-7f));
        Quat n = k.in;
        // norm() works in place and returns the object, getNorm() leaves its source alone; both
        // must follow the same threshold.
        EXPECT_TRUE(QuatNear(n.norm(), k.normalised, 1e-7f));
        EXPECT_FLOAT_EQ(k.in.invMag(), k.invMag);
    }
}

TEST(Quat, AngleAndAxis)
{
    // UnitAxisAngle normalises the axis anyway.
    const Quat q(Axis::UnitAxisAngle, Vec3(0, 0, 2), 1.2f);
    EXPECT_TRUE(q.isNormalized(1e-6f));
    EXPECT_TRUE(QuatNear(q, Quat(Rot1::Z, 1.2f), 1e-7f));
    EXPECT_NEAR(q.getAngle(), 1.2f, 1e-6f);
    // The quaternion is tripled before its axis is read: the axis has to come out with length 1
    // whatever the quaternion's own length.
    Vec3 axis;
    (q * 3.0f).getAxis(axis);
    EXPECT_TRUE(Vec3Near(axis, Vec3(0, 0, 1), 1e-6f));

    const Quat general(Axis::AxisAngle, Vec3(1, -2, 2), 2.0f);
    general.getAxis(axis);
    // The axis given has length 3, so it comes back divided by 3.
    EXPECT_TRUE(Vec3Near(axis, Vec3(1.0f / 3, -2.0f / 3, 2.0f / 3), 1e-5f));
    EXPECT_NEAR(general.getAngle(), 2.0f, 1e-5f);

    // The identity has no axis (0 / 0).
    Quat().getAxis(axis);
    // A caller that may hold an identity rotation has to deal with NaN here, since no default axis
    // is put in.
    EXPECT_TRUE(std::isnan(axis.x()));
}

TEST(Quat, AngleTakesARealPartPastOneAsOne)
{
    // Rounding in a product or a normalisation can leave w one step above 1, where an arc cosine
    // has no value and would give NaN.
    const float past = std::nextafter(1.0f, 2.0f); // 1.00000012, as rounding leaves it
    constexpr float pi = 3.14159265358979f;
    const struct
    {
        float w;
        float angle;
    } cases[] = {
        {1.0f, 0.0f},           {past, 0.0f},           {1.0001f, 0.0f}, {-1.0f, 2.0f * pi},
        {-past, 2.0f * pi},     {-1.0001f, 2.0f * pi},  {0.0f, pi},      {0.5f, 2.0f * pi / 3},
        {-0.5f, 4.0f * pi / 3}, {std::cos(0.6f), 1.2f},
    };
    for (const auto& c : cases)
    {
        // x, y and z are zero, so the angle can come only from w. A negative w gives an angle
        // above pi: for -0.5 it is 2 * (2 pi / 3) = 4 pi / 3, not the shorter turn the other way.
        const float angle = Quat(0, 0, 0, c.w).getAngle();
        EXPECT_NEAR(angle, c.angle, 2e-6f) << "w = " << c.w;
        // Inside the range the angle stays exactly 2 acos(w).
        if (std::fabs(c.w) <= 1.0f)
        {
            // Exact equality, so the limit on w must not alter values already in range, the ends
            // -1 and 1 included.
            EXPECT_EQ(angle, 2.0f * Trig::acos(c.w)) << "w = " << c.w;
        }
    }
    // NaN passes through.
    EXPECT_TRUE(std::isnan(Quat(0, 0, 0, std::numeric_limits<float>::quiet_NaN()).getAngle()));
}

TEST(Quat, LookAtIsTheQuaternionOfTheRotMatrix)
{
    // The direction isn't of unit length and isn't perpendicular to up, so the construction has to
    // normalise and straighten the axes itself.
    const Vec3 dof(1, 2, 3);
    const Vec3 up(0, 1, 0);
    for (Orient o : {Orient::LocalToWorld, Orient::WorldToLocal})
    {
        const Quat q(o, dof, up);
        // Compared through the matrix because the quaternion's sign is free.
        EXPECT_TRUE(MatNear(Mat4(q), Rot(o, dof, up), 1e-5f));
        Quat s;
        s.set(o, dof, up);
        EXPECT_TRUE(QuatNear(s, q, 0));
    }
}

TEST(Quat, Comparisons)
{
    // The squared length is 0.95, so this is deliberately not a unit quaternion; the comparisons
    // don't need one.
    const Quat q(0.1f, -0.2f, 0.3f, 0.9f);
    struct Case
    {
        const char* what;
        bool got;
        // The expected results show where sign matters. -q is equivalent to q but not equal to it,
        // and it isn't the conjugate either, since its w is -0.9 instead of 0.9. isIdentity
        // rejects (0, 0, 0, -1) although it is the same rotation. NaN and a negative tolerance
        // give false, the latter even for an exact zero.
        bool expected;
    } const cases[] = {
        {"isEqual self", q.isEqual(q, 0), true},
        {"isEqual within", q.isEqual(q + 0.0005f, 0.001f), true},
        {"isEqual outside", q.isEqual(q + 0.002f, 0.001f), false},
        {"isEqual NaN", q.isEqual(Quat(0.1f, -0.2f, 0.3f, NaN), 1.0f), false},
        {"isNegEqual -q", q.isNegEqual(-q, 0), true},
        {"isNegEqual q", q.isNegEqual(q, 0.001f), false},
        {"isEquivalent -q", q.isEquivalent(-q, 0), true},
        {"isEquivalent q", q.isEquivalent(q, 0), true},
        {"isEquivalent other", q.isEquivalent(q.getConj(), 0.001f), false},
        {"isConjugateEqual conj", q.isConjugateEqual(q.getConj(), 0), true},
        {"isConjugateEqual q", q.isConjugateEqual(q, 0.001f), false},
        {"isConjugateEqual -q", q.isConjugateEqual(-q, 0.001f), false},
        {"isIdentity", Quat(0, 0, 0.0005f, 1.0005f).isIdentity(0.001f), true},
        {"isIdentity -identity", Quat(0, 0, 0, -1).isIdentity(0.001f), false},
        {"isZero", Quat(0.001f, 0, 0, -0.001f).isZero(0.001f), true},
        {"isZero negative tolerance", Quat(Special::Zero).isZero(-1.0f), false},
        {"isNormalized unit", Samples[1].isNormalized(1e-6f), true},
        {"isNormalized q", q.isNormalized(0.01f), false},
        {"isNormalized NaN", Quat(NaN, 0, 0, 1).isNormalized(1.0f), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.got, c.expected) << c.what;
    }
}

TEST(Quat, PrintWritesHeaderValuesAndBlankLine)
{
    // Has to exist before the first Print, and it gathers the output of both calls in order, three
    // messages each.
    xform_test::DebugCapture capture;
    Quat(0.000001f, 2, -3.25f, 123456.0f).Print("q");
    // The free function and the member must give the same format. NaN prints as 0, while both
    // values of size 1e-5 lie on the bound and are kept.
    Debug::Print("other", Quat(NaN, -0.00001f, 1e-5f, 0.5f));
    const std::vector<std::string> expected = {
        "q:(Quat) \n",     "         0         2     -3.25 1.235e+05 \n", "\n",
        "other:(Quat) \n", "         0    -1e-05     1e-05       0.5 \n", "\n",
    };
    EXPECT_EQ(capture.messages(), expected);
}

} // namespace
