// Plain row-major 4x4 matrices for tests that feed the device's constant buffers directly:
// points are row vectors on the left, so in a * b the transform a applies first.
#pragma once

#include <array>

namespace testsupport::rowmat
{

using Mat = std::array<float, 16>;

inline Mat Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}
inline Mat Translate(float x, float y, float z)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}
inline Mat Scale(float x, float y, float z)
{
    return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
}
inline Mat operator*(const Mat& a, const Mat& b)
{
    Mat m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                m[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
    return m;
}

} // namespace testsupport::rowmat
