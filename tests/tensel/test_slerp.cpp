// QuatApp::Slerp and SlerpArray.
#include <tensel/Quat.h>
#include <tensel/QuatApp.h>

#include "xform_support.h"

#include <bit>
#include <cmath>
#include <numbers>

using namespace Veko;
using xform_test::QuatNear;

namespace
{

constexpr float Pi = std::numbers::pi_v<float>;

TEST(Slerp, FollowsTheArcForAnyT)
{
    // From the identity to a quarter turn about z: t of the way is a turn of t * 90 degrees;
    // t = 2 extrapolates past the target.
    const Quat source;
    const Quat target(Rot1::Z, Pi / 2);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 2.0f, -0.5f})
    {
        Quat out(Special::Zero);
        QuatApp::Slerp(out, source, target, t);
        EXPECT_TRUE(QuatNear(out, Quat(Rot1::Z, t * Pi / 2), 2e-6f)) << "t = " << t;
        EXPECT_TRUE(out.isNormalized(1e-5f)) << "t = " << t;
    }
}

TEST(Slerp, TakesTheShorterArc)
{
    // dot = -0.5: the target is negated and the blend runs over 60 degrees, not 120.
    const Quat source;
    const Quat target = -Quat(Rot1::Z, 2 * Pi / 3);
    ASSERT_FLOAT_EQ(source.dot(target), -0.5f);
    Quat out;
    QuatApp::Slerp(out, source, target, 0.5f);
    EXPECT_TRUE(QuatNear(out, Quat(Rot1::Z, Pi / 3), 1e-6f));
    QuatApp::Slerp(out, source, target, 1.0f);
    EXPECT_TRUE(QuatNear(out, -target, 1e-6f));

    // target = -source: after the flip both are equal and the blend returns the source.
    const Quat q(Rot3::XYZ, 0.4f, -0.3f, 1.1f);
    for (float t : {0.0f, 0.3f, 1.0f})
    {
        QuatApp::Slerp(out, q, -q, t);
        EXPECT_TRUE(QuatNear(out, q, 1e-6f)) << "t = " << t;
        QuatApp::Slerp(out, q, q, t);
        EXPECT_TRUE(QuatNear(out, q, 1e-6f)) << "t = " << t;
    }
}

TEST(Slerp, DotOfOneOrMoreReturnsTheSourceBeforeAnyFlip)
{
    // Non-unit inputs show the order of the steps: dot 2 returns the source unchanged...
    Quat out;
    QuatApp::Slerp(out, Quat(0, 0, 0, 2), Quat(0, 0, 0, 1), 0.5f);
    EXPECT_TRUE(QuatNear(out, Quat(0, 0, 0, 2), 0));
    // ...while dot -2 is flipped first (to 2) and then blended linearly, without
    // renormalisation: 2 * 0.5 + 1 * 0.5.
    QuatApp::Slerp(out, Quat(0, 0, 0, 2), Quat(0, 0, 0, -1), 0.5f);
    EXPECT_TRUE(QuatNear(out, Quat(0, 0, 0, 1.5f), 0));
}

// Source (0, 0, 0, 1) and a target with w = c have dot exactly c.
Quat TargetWithDot(float c)
{
    return Quat(0, 0, std::sqrt(1 - c * c), c);
}

TEST(Slerp, NearParallelPairsBlendLinearly)
{
    const Quat source;
    const float threshold = std::bit_cast<float>(0x3F7FBE77u); // 0.999000013
    const float t = 0.5f;

    // At the threshold: source (1 - t) + target t, exactly, and not of unit length.
    const Quat near = TargetWithDot(threshold);
    Quat out;
    QuatApp::Slerp(out, source, near, t);
    EXPECT_TRUE(QuatNear(out, source * (1 - t) + near * t, 0));
    EXPECT_LT(out.magSquared(), 1.0f - 1e-4f);

    // Just below it the sines are used and the result stays on the unit sphere.
    const float below = std::bit_cast<float>(0x3F7FBE76u);
    const Quat far = TargetWithDot(below);
    QuatApp::Slerp(out, source, far, t);
    const float theta = std::acos(below);
    const float k = 1 / std::sin(theta);
    const Quat expected =
        source * (std::sin(theta * (1 - t)) * k) + far * (std::sin(theta * t) * k);
    EXPECT_TRUE(QuatNear(out, expected, 1e-7f));
    EXPECT_TRUE(out.isNormalized(2e-6f));
}

TEST(Slerp, OutMayBeAnInput)
{
    const Quat a(Rot3::ZXY, 0.2f, 0.5f, -0.9f);
    const Quat b(Rot3::YZX, -1.4f, 0.3f, 2.0f);
    Quat expected;
    QuatApp::Slerp(expected, a, b, 0.3f);

    Quat first = a;
    QuatApp::Slerp(first, first, b, 0.3f);
    EXPECT_TRUE(QuatNear(first, expected, 0));
    Quat second = b;
    QuatApp::Slerp(second, a, second, 0.3f);
    EXPECT_TRUE(QuatNear(second, expected, 0));
}

TEST(Slerp, ArrayWritesExactlyCountElements)
{
    constexpr int Size = 5;
    Quat source[Size];
    Quat target[Size];
    for (int i = 0; i < Size; ++i)
    {
        source[i] = Quat(Rot3::XYZ, 0.1f * i, -0.2f * i, 0.3f);
        target[i] = Quat(Rot3::ZYX, 1.0f - 0.3f * i, 0.4f, 0.7f * i);
    }
    source[2] = Quat(Rot1::X, 0.5f);
    target[2] = Quat(Rot1::X, 0.5f + 0.01f); // near pair: the linear path in the middle
    const Quat sentinel(9, 9, 9, 9);

    for (int count : {-1, 0, 3, 5})
    {
        Quat out[Size];
        for (Quat& o : out)
        {
            o = sentinel;
        }
        QuatApp::SlerpArray(out, source, target, 0.7f, count);
        for (int i = 0; i < Size; ++i)
        {
            if (i < count)
            {
                Quat one;
                QuatApp::Slerp(one, source[i], target[i], 0.7f);
                EXPECT_TRUE(QuatNear(out[i], one, 0)) << "count " << count << " at " << i;
            }
            else
            {
                EXPECT_TRUE(QuatNear(out[i], sentinel, 0)) << "count " << count << " at " << i;
            }
        }
    }

    // In place over the source array.
    Quat inPlace[Size];
    for (int i = 0; i < Size; ++i)
    {
        inPlace[i] = source[i];
    }
    QuatApp::SlerpArray(inPlace, inPlace, target, 0.25f, Size);
    for (int i = 0; i < Size; ++i)
    {
        Quat one;
        QuatApp::Slerp(one, source[i], target[i], 0.25f);
        EXPECT_TRUE(QuatNear(inPlace[i], one, 0)) << i;
    }
}

} // namespace
