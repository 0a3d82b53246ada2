// Helpers shared by the camera tests: the standard 2D camera and readable vector comparisons.
#pragma once

#include <tensel/Vec3.h>
#include <tensel/Vec4.h>
#include <spryte/camera/igpCamera.h>

#include <gtest/gtest.h>

#include <array>

namespace cameratest
{

using Veko::igpCamera;
using Veko::Vec3;
using Veko::Vec4;

struct V3
{
    float x, y, z;
};

inline V3 Of(const Vec3& v)
{
    return {v.x(), v.y(), v.z()};
}

inline ::testing::AssertionResult Near(const V3& actual, const V3& expected, float tolerance)
{
    const float d[3] = {actual.x - expected.x, actual.y - expected.y, actual.z - expected.z};
    for (float e : d)
    {
        if (!(e <= tolerance && e >= -tolerance))
        {
            return ::testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                   << expected.x << ", " << expected.y << ", " << expected.z << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// The engine's 2D camera for a window of the given size, set up as the content build does.
inline void SetUpStandard2D(igpCamera& camera, int width, int height)
{
    camera.setViewport(0, 0, width, height);
    camera.setOrthographic(-static_cast<float>(width) * 0.5f, static_cast<float>(width) * 0.5f,
                           -static_cast<float>(height) * 0.5f, static_cast<float>(height) * 0.5f,
                           0.0f, 1000.0f);
    camera.setOrientAndPosition(Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, -1.0f),
                                Vec3(0.0f, 0.0f, 0.0f));
    camera.updateCamera();
}

// A perspective camera at the origin looking along -z with +y up.
inline void SetUpPerspective(igpCamera& camera, float fovyDegrees, float aspect, float nearDist,
                             float farDist)
{
    camera.setPerspective(fovyDegrees, aspect, nearDist, farDist);
    camera.setOrientAndPosition(Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, -1.0f),
                                Vec3(0.0f, 0.0f, 0.0f));
    camera.updateCamera();
}

// p . view . projection for the point (x, y, z, 1).
inline std::array<float, 4> ToClip(igpCamera& camera, const V3& p)
{
    const Vec4 clip = Vec4(p.x, p.y, p.z, 1.0f) * camera.getViewMatrix() * camera.getProjMatrix();
    return {clip.x(), clip.y(), clip.z(), clip.w()};
}

inline std::array<float, 16> Elements(const Veko::Mat4& m)
{
    return {m.m0(), m.m1(), m.m2(),  m.m3(),  m.m4(),  m.m5(),  m.m6(),  m.m7(),
            m.m8(), m.m9(), m.m10(), m.m11(), m.m12(), m.m13(), m.m14(), m.m15()};
}

} // namespace cameratest
