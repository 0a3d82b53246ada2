// Trans, Scale and Rot: their matrices, their type hints and the products among them.
#include <tensel/Quat.h>
#include <tensel/Rot.h>
#include <tensel/Scale.h>
#include <tensel/Trans.h>

#include "xform_support.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>

using namespace Veko;
using xform_test::M15Bits;
using xform_test::MatNear;

namespace
{

constexpr float Pi = std::numbers::pi_v<float>;

// Result types of the products are part of the interface.
static_assert(std::is_same_v<decltype(Trans() * Trans()), Trans>);
static_assert(std::is_same_v<decltype(Scale() * Scale()), Scale>);
static_assert(std::is_same_v<decltype(Rot() * Rot()), Rot>);
static_assert(std::is_same_v<decltype(Scale() * Rot()), Mat4>);
static_assert(std::is_same_v<decltype(Rot() * Trans()), Mat4>);
static_assert(std::is_same_v<decltype(Trans() * Scale()), Mat4>);
static_assert(std::is_same_v<decltype(Mat4() * Rot()), Mat4>);
static_assert(std::is_same_v<decltype(Rot() * Mat4()), Mat4>);
static_assert(std::is_same_v<decltype(std::declval<Mat4&>() *= Rot()), Mat4&>);
static_assert(std::is_same_v<decltype(std::declval<Mat4&>() *= Scale()), Mat4&>);
static_assert(std::is_same_v<decltype(std::declval<Mat4&>() *= Trans()), Mat4&>);
static_assert(std::is_same_v<decltype(std::declval<Rot&>() *= Rot()), Rot&>);
static_assert(std::is_same_v<decltype(std::declval<Scale&>() *= Scale()), Scale&>);
static_assert(std::is_same_v<decltype(std::declval<Trans&>() *= Trans()), Trans&>);
static_assert(sizeof(Rot) == 64 && sizeof(Trans) == 64 && sizeof(Scale) == 64);

Mat4 Rows(Vec4 r0, Vec4 r1, Vec4 r2, Vec4 r3)
{
    return Mat4(r0, r1, r2, r3);
}

// A matrix of no particular kind, m15 = 1.0 exactly (hint General).
Mat4 GeneralMatrix()
{
    return Rows(Vec4(1, 2, 3, 0), Vec4(4, 5, 6, 0), Vec4(7, 8, 10, 0), Vec4(1, 1, 1, 1));
}

struct HintCase
{
    const char* what;
    Mat4 m;
    std::uint32_t m15;
};

TEST(Transforms, ConstructorsCarryTheirHintInM15)
{
    const HintCase cases[] = {
        {"Trans()", Trans(), 0x3F800003},
        {"Trans(1, 2, 3)", Trans(1, 2, 3), 0x3F800002},
        {"Trans(Vec3)", Trans(Vec3(1, 2, 3)), 0x3F800002},
        {"Scale()", Scale(), 0x3F800005},
        {"Scale(2, 3, 4)", Scale(2, 3, 4), 0x3F800004},
        {"Scale(Vec3)", Scale(Vec3(2, 3, 4)), 0x3F800004},
        {"Rot()", Rot(), 0x3F800001},
        {"Rot(Y)", Rot(Rot1::Y, 0.4f), 0x3F800001},
        {"Rot(ZYX)", Rot(Rot3::ZYX, 0.1f, 0.2f, 0.3f), 0x3F800001},
        {"Rot(AxisAngle)", Rot(Axis::AxisAngle, Vec3(1, 2, 3), 0.5f), 0x3F800001},
        {"Rot(WorldToLocal)", Rot(Orient::WorldToLocal, Vec3(1, 2, 3), Vec3(0, 1, 0)), 0x3F800001},
        {"Rot(Quat)", Rot(Quat(Rot1::X, 0.3f)), 0x3F800001},
        {"Rot(general Mat4) keeps General", Rot(GeneralMatrix()), 0x3F800000},
        {"Trans() * Trans(1, 2, 3)", Trans() * Trans(1, 2, 3), 0x3F800003},
        {"Trans * Trans", Trans(1, 2, 3) * Trans(4, 5, 6), 0x3F800002},
        {"Scale * Rot * Trans", Scale(2, 2, 1) * Rot(Rot1::Z, 0.5f) * Trans(3, 4, 0), 0x3F800007},
        {"Trans * Rot", Trans(1, 2, 3) * Rot(Rot1::X, 0.5f), 0x3F800003},
        {"Rot * general", Rot(Rot1::X, 0.5f) * GeneralMatrix(), 0x3F800000},
    };
    for (const HintCase& c : cases)
    {
        EXPECT_EQ(M15Bits(c.m), c.m15) << c.what;
        EXPECT_EQ(c.m.m3(), 0.0f) << c.what;
        EXPECT_EQ(c.m.m7(), 0.0f) << c.what;
        EXPECT_EQ(c.m.m11(), 0.0f) << c.what;
    }
}

TEST(Transforms, TransAndScaleElements)
{
    const Trans t(1, 2, 3);
    EXPECT_TRUE(MatNear(
        t, Rows(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0), Vec4(1, 2, 3, 1)), 0));
    const Scale s(2, 3, 4);
    EXPECT_TRUE(MatNear(
        s, Rows(Vec4(2, 0, 0, 0), Vec4(0, 3, 0, 0), Vec4(0, 0, 4, 0), Vec4(0, 0, 0, 1)), 0));

    Trans moved;
    moved.set(Vec3(-1, 5, 7));
    EXPECT_TRUE(MatNear(moved, Trans(-1, 5, 7), 0));
    EXPECT_EQ(M15Bits(moved), 0x3F800002u);
    Scale scaled;
    scaled.set(0.5f, 0.25f, 2);
    EXPECT_TRUE(MatNear(scaled, Scale(Vec3(0.5f, 0.25f, 2)), 0));
    EXPECT_EQ(M15Bits(scaled), 0x3F800004u);

    // Products carry the hint bits of m15 along as value (a few units in the last place),
    // and keep the combined hint in its low bits.
    EXPECT_TRUE(MatNear(Trans(1, 2, 3) * Trans(4, 5, 6), Trans(5, 7, 9), 1e-5f));
    Scale grow(2, 3, 4);
    grow *= Scale(0.5f, 2, 0.25f);
    EXPECT_TRUE(MatNear(grow, Scale(1, 6, 1), 1e-5f));
    EXPECT_EQ(M15Bits(grow) & 7u, 4u);
}

TEST(Transforms, ScaleInverseKeepsItsKind)
{
    const Mat4 inv = Scale(2, 4, 8).getInv();
    EXPECT_TRUE(MatNear(inv, Scale(0.5f, 0.25f, 0.125f), 0));
    EXPECT_EQ(M15Bits(inv), 0x3F800004u);
    EXPECT_EQ(Scale(0, 1, 1).getInv().m0(), std::numeric_limits<float>::infinity());
}

TEST(Transforms, RigidInverseUndoesTheTransform)
{
    const Mat4 m = Rot(Rot3::XYZ, 0.3f, -0.7f, 1.1f) * Trans(1, 2, 3);
    const Mat4 inv = m.getInv();
    EXPECT_EQ(M15Bits(inv), 0x3F800003u);
    EXPECT_TRUE(MatNear(m * inv, Mat4(Special::Identity), 1e-5f));
}

// Positive angles turn +y towards +z (X), +z towards +x (Y) and +x towards +y (Z).
TEST(Transforms, SingleAxisTurnsCounterClockwise)
{
    struct Case
    {
        Rot1 axis;
        Vec4 in;
        Vec4 out;
    } const cases[] = {
        {Rot1::X, Vec4(0, 1, 0, 1), Vec4(0, 0, 1, 1)},
        {Rot1::Y, Vec4(0, 0, 1, 1), Vec4(1, 0, 0, 1)},
        {Rot1::Z, Vec4(1, 0, 0, 1), Vec4(0, 1, 0, 1)},
    };
    for (const Case& c : cases)
    {
        const Vec4 v = c.in * Rot(c.axis, Pi / 2);
        EXPECT_TRUE(v.isEqual(c.out, 1e-6f)) << static_cast<int>(c.axis);
    }

    const float a = 0.7f;
    const float co = std::cos(a);
    const float si = std::sin(a);
    EXPECT_TRUE(MatNear(
        Rot(Rot1::X, a),
        Rows(Vec4(1, 0, 0, 0), Vec4(0, co, si, 0), Vec4(0, -si, co, 0), Vec4(0, 0, 0, 1)), 1e-6f));
    EXPECT_TRUE(MatNear(
        Rot(Rot1::Y, a),
        Rows(Vec4(co, 0, -si, 0), Vec4(0, 1, 0, 0), Vec4(si, 0, co, 0), Vec4(0, 0, 0, 1)), 1e-6f));
    EXPECT_TRUE(MatNear(
        Rot(Rot1::Z, a),
        Rows(Vec4(co, si, 0, 0), Vec4(-si, co, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, 0, 0, 1)), 1e-6f));
}

TEST(Transforms, EulerOrdersAreTheirSingleAxisProducts)
{
    const float ax = 0.3f;
    const float ay = -1.2f;
    const float az = 2.1f;
    const Rot x(Rot1::X, ax);
    const Rot y(Rot1::Y, ay);
    const Rot z(Rot1::Z, az);
    struct Case
    {
        Rot3 order;
        Mat4 product;
    } const cases[] = {
        {Rot3::XYZ, x * y * z}, {Rot3::XZY, x * z * y}, {Rot3::YXZ, y * x * z},
        {Rot3::YZX, y * z * x}, {Rot3::ZXY, z * x * y}, {Rot3::ZYX, z * y * x},
    };
    for (const Case& c : cases)
    {
        const Rot r(c.order, ax, ay, az);
        EXPECT_TRUE(MatNear(r, c.product, 1e-6f)) << static_cast<int>(c.order);
        EXPECT_EQ(M15Bits(r), 0x3F800001u);
        Rot again(Rot1::Z, 0.1f);
        again.set(c.order, ax, ay, az);
        EXPECT_TRUE(MatNear(again, c.product, 1e-6f)) << static_cast<int>(c.order);
    }

    // The closed form of XYZ, element by element.
    const float sx = std::sin(ax), cx = std::cos(ax);
    const float sy = std::sin(ay), cy = std::cos(ay);
    const float sz = std::sin(az), cz = std::cos(az);
    const Mat4 expected =
        Rows(Vec4(cy * cz, cy * sz, -sy, 0),
             Vec4(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0),
             Vec4(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0), Vec4(0, 0, 0, 1));
    EXPECT_TRUE(MatNear(Rot(Rot3::XYZ, ax, ay, az), expected, 1e-6f));
    EXPECT_TRUE(MatNear(Rot(Rot3::XYZ, ax, 0, 0), x, 1e-6f));
}

TEST(Transforms, AxisAngle)
{
    const float angle = 0.9f;
    // A non-unit axis is normalised first...
    EXPECT_TRUE(MatNear(Rot(Axis::AxisAngle, Vec3(0, 0, 2), angle), Rot(Rot1::Z, angle), 1e-6f));
    EXPECT_TRUE(MatNear(Rot(Axis::AxisAngle, Vec3(-3, 0, 0), angle), Rot(Rot1::X, -angle), 1e-6f));
    // (as with a value outside the enumeration)...
    EXPECT_TRUE(
        MatNear(Rot(static_cast<Axis>(5), Vec3(0, 0, 2), angle), Rot(Rot1::Z, angle), 1e-6f));
    // ...but used as given when declared a unit axis.
    const Rot unnormalised(Axis::UnitAxisAngle, Vec3(0, 0, 2), angle);
    EXPECT_FALSE(unnormalised.isRotation(0.001f));
    EXPECT_TRUE(
        MatNear(Rot(Axis::UnitAxisAngle, Vec3(0, 1, 0), angle), Rot(Rot1::Y, angle), 1e-6f));

    // A general axis: the axis itself stays fixed and the result is orthonormal.
    const Vec3 axis(1, -2, 0.5f);
    Rot r;
    r.set(Axis::AxisAngle, axis, 2.5f);
    EXPECT_TRUE(r.isRotation(1e-5f));
    const Vec4 fixed = Vec4(axis, 1) * r;
    EXPECT_TRUE(fixed.isEqual(Vec4(axis, 1), 1e-5f));
    EXPECT_EQ(M15Bits(r), 0x3F800001u);

    // An axis at or below the length threshold is used unchanged: a zero axis leaves only
    // w = cos(angle/2), whose matrix (by the unit-quaternion formula) is the identity.
    EXPECT_TRUE(MatNear(Rot(Axis::AxisAngle, Vec3(0, 0, 0), 1.0f), Rot(), 0));
}

TEST(Transforms, LookAt)
{
    // Forward along +z with +y up is the identity.
    EXPECT_TRUE(MatNear(Rot(Orient::LocalToWorld, Vec3(0, 0, 1), Vec3(0, 1, 0)), Rot(), 1e-6f));

    const Vec3 dof(1, 2, 3);
    const Vec3 up(0, 1, 0.2f);
    const Rot toWorld(Orient::LocalToWorld, dof, up);
    const Rot toLocal(Orient::WorldToLocal, dof, up);
    EXPECT_TRUE(toWorld.isRotation(1e-5f));
    // Local +z goes to the forward direction, local +y to an up in the (up, dof) plane.
    EXPECT_TRUE((Vec4(0, 0, 1, 0) * toWorld).isEqual(Vec4(dof.getNorm(), 0), 1e-6f));
    const Vec4 u = Vec4(0, 1, 0, 0) * toWorld;
    EXPECT_NEAR(Vec3(u).dot(dof), 0.0f, 1e-5f);
    EXPECT_GT(Vec3(u).dot(up), 0.0f);
    // r = up x d: the rows are (r, u, d).
    const Vec3 r = up.cross(dof.getNorm()).getNorm();
    EXPECT_TRUE(toWorld.get(Row4::i0).isEqual(Vec4(r, 0), 1e-6f));

    // WorldToLocal is the transpose, hence the inverse.
    EXPECT_TRUE(MatNear(toLocal, toWorld.getT(), 0));
    EXPECT_TRUE(MatNear(toLocal * toWorld, Mat4(Special::Identity), 1e-5f));
    EXPECT_EQ(M15Bits(toLocal), 0x3F800001u);

    // Forward parallel to up: r and u are zero and stay zero; no error.
    const Rot parallel(Orient::LocalToWorld, Vec3(0, 2, 0), Vec3(0, 1, 0));
    EXPECT_TRUE(MatNear(
        parallel, Rows(Vec4(0, 0, 0, 0), Vec4(0, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 0, 1)), 0));
}

// Values outside an enumeration: the constructor gives the identity (Rot1) or all zeros
// (Rot3, Orient); set() leaves the matrix alone. Either way the Rot bit is OR-ed into m15,
// which shows on a matrix that was General before.
TEST(Transforms, OutOfRangeSelectors)
{
    const Rot1 badAxis = static_cast<Rot1>(3);
    const Rot3 badOrder = static_cast<Rot3>(6);
    const Orient badOrient = static_cast<Orient>(2);

    const Rot identity(badAxis, 0.5f);
    EXPECT_TRUE(MatNear(identity, Rot(), 0));
    EXPECT_EQ(M15Bits(identity), 0x3F800001u);

    const Rot zeroEuler(badOrder, 0.1f, 0.2f, 0.3f);
    const Rot zeroOrient(badOrient, Vec3(0, 0, 1), Vec3(0, 1, 0));
    for (const Rot* r : {&zeroEuler, &zeroOrient})
    {
        const std::vector<float> e = xform_test::Elements(*r);
        for (int i = 0; i < 15; ++i)
        {
            EXPECT_EQ(e[i], 0.0f) << "m" << i;
        }
        EXPECT_EQ(M15Bits(*r), 0x00000001u);
    }

    const Mat4 general = GeneralMatrix();
    Rot axis(general);
    axis.set(badAxis, 1.0f);
    Rot euler(general);
    euler.set(badOrder, 1.0f, 2.0f, 3.0f);
    Rot orient(general);
    orient.set(badOrient, Vec3(1, 0, 0), Vec3(0, 1, 0));
    for (const Rot* r : {&axis, &euler, &orient})
    {
        EXPECT_TRUE(MatNear(*r, general, 0));
        EXPECT_EQ(M15Bits(*r), 0x3F800001u);
    }
}

TEST(Transforms, RotProductsAndCopies)
{
    Rot r(Rot1::Z, 0.4f);
    r *= Rot(Rot1::Z, 0.6f);
    EXPECT_TRUE(MatNear(r, Rot(Rot1::Z, 1.0f), 1e-6f));
    EXPECT_EQ(M15Bits(r), 0x3F800001u);

    // The sprite world matrix: scale, turn, then move.
    const Mat4 world = Scale(2, 3, 1) * Rot(Rot1::Z, Pi / 2) * Trans(10, 20, 0);
    const Vec4 corner = Vec4(1, 1, 0, 1) * world;
    EXPECT_TRUE(corner.isEqual(Vec4(10 - 3, 20 + 2, 0, 1), 1e-4f));

    Mat4 m = Trans(1, 0, 0);
    m *= Rot(Rot1::Y, 0.5f);
    EXPECT_EQ(M15Bits(m), 0x3F800003u);

    // Copies keep the bits of the source, hint included.
    const Rot copy = r;
    Rot moved(Rot1::X, 0.1f);
    moved = Rot(GeneralMatrix());
    EXPECT_TRUE(MatNear(copy, r, 0));
    EXPECT_EQ(M15Bits(copy), M15Bits(r));
    EXPECT_EQ(M15Bits(moved), 0x3F800000u);
}

} // namespace
