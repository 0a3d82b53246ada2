// 3x3 kernels shared by Mat3 and the closed-form inverses of Mat4 (internal to the library).
// Both types keep their elements in a sixteen-float slot: m0 m1 m2 / m4 m5 m6 / m8 m9 m10.
#pragma once

#include <initializer_list>

namespace Veko::matops
{

// m0 (m5 m10 - m6 m9) - m1 (m4 m10 - m8 m6) + m2 (m4 m9 - m8 m5).
inline float Det3(const float* m)
{
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[8] * m[6]) +
           m[2] * (m[4] * m[9] - m[8] * m[5]);
}

// The transposed cofactor matrix of the upper 3x3, written into the same nine places of out
// (the other seven floats of out are left alone).
inline void Adjugate3(const float* m, float* out)
{
    const float a0 = m[5] * m[10] - m[6] * m[9];
    const float a1 = m[2] * m[9] - m[1] * m[10];
    const float a2 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[6] * m[8] - m[4] * m[10];
    const float a5 = m[0] * m[10] - m[2] * m[8];
    const float a6 = m[2] * m[4] - m[0] * m[6];
    const float a8 = m[4] * m[9] - m[5] * m[8];
    const float a9 = m[1] * m[8] - m[0] * m[9];
    const float a10 = m[0] * m[5] - m[1] * m[4];
    out[0] = a0;
    out[1] = a1;
    out[2] = a2;
    out[4] = a4;
    out[5] = a5;
    out[6] = a6;
    out[8] = a8;
    out[9] = a9;
    out[10] = a10;
}

// Adjugate over determinant: the determinant from the elements before any is overwritten,
// one reciprocal, nine products. m and out may be the same slot.
inline void Inverse3(const float* m, float* out)
{
    const float r = 1.0f / Det3(m);
    float adj[16];
    Adjugate3(m, adj);
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
    {
        out[i] = adj[i] * r;
    }
}

} // namespace Veko::matops
