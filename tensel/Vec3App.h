// Linear interpolation of Vec3 values and arrays.
#pragma once

#include "TenselExport.h"

namespace Veko
{

class Vec3;

class TENSEL_API Vec3App
{
public:
    // out = a + (b - a) t for x, y, z; t is not clamped.
    static void Lerp(Vec3& out, const Vec3& a, const Vec3& b, float t);
    // out[i] = Lerp(a[i], b[i], t) for i < count (16-byte stride); count <= 0 does nothing.
    static void LerpArray(Vec3* out, const Vec3* a, const Vec3* b, float t, int count);
};

} // namespace Veko
