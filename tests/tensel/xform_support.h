// Helpers of the transform, quaternion and slerp tests.
#pragma once

#include <tensel/Mat4.h>
#include <tensel/Quat.h>
#include <tensel/Vec3.h>
#include <tensel/Vec4.h>

#include "debug_capture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace xform_test
{

inline std::uint32_t Bits(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}

inline std::uint32_t M15Bits(const Veko::Mat4& m)
{
    return Bits(m.m15());
}

// The sixteen elements in order m0..m15.
inline std::vector<float> Elements(const Veko::Mat4& m)
{
    return {m.m0(), m.m1(), m.m2(),  m.m3(),  m.m4(),  m.m5(),  m.m6(),  m.m7(),
            m.m8(), m.m9(), m.m10(), m.m11(), m.m12(), m.m13(), m.m14(), m.m15()};
}

// Element-wise comparison with a message naming the first element that differs. m15 is
// compared with its hint bits cleared: tests check the hint on its own.
inline ::testing::AssertionResult MatNear(const Veko::Mat4& a, const Veko::Mat4& b, float tol)
{
    std::vector<float> ea = Elements(a);
    std::vector<float> eb = Elements(b);
    ea[15] = std::bit_cast<float>(Bits(ea[15]) & ~7u);
    eb[15] = std::bit_cast<float>(Bits(eb[15]) & ~7u);
    for (int i = 0; i < 16; ++i)
    {
        const float d = ea[i] - eb[i];
        if (!(d <= tol && d >= -tol))
        {
            return ::testing::AssertionFailure() << "m" << i << ": " << ea[i] << " vs " << eb[i];
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult QuatNear(const Veko::Quat& a, const Veko::Quat& b, float tol)
{
    if (a.isEqual(b, tol))
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << a.qx() << ", " << a.qy() << ", " << a.qz() << ", " << a.real() << ") vs ("
           << b.qx() << ", " << b.qy() << ", " << b.qz() << ", " << b.real() << ")";
}

inline ::testing::AssertionResult Vec3Near(const Veko::Vec3& a, const Veko::Vec3& b, float tol)
{
    if (a.isEqual(b, tol))
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << a.x() << ", " << a.y() << ", " << a.z() << ") vs (" << b.x() << ", " << b.y()
           << ", " << b.z() << ")";
}

using testsupport::DebugCapture;

} // namespace xform_test
