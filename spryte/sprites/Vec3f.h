// Vec3f: three floats, the layout of one vertex position in a mesh's position stream.
#pragma once

#include "../SpryteExport.h"

#include <cstddef>

namespace Veko
{

struct SPRYTE_API Vec3f
{
    Vec3f() : x(0.0f), y(0.0f), z(0.0f) {}
    Vec3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vec3f(const Vec3f&) = default;
    Vec3f& operator=(const Vec3f&) = default;
    ~Vec3f() = default;

    // Scales this vector in place and returns a copy of the result: after r = v * s both r and
    // v hold the scaled values.
    Vec3f operator*(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    float x;
    float y;
    float z;
};

static_assert(sizeof(Vec3f) == 12);
static_assert(offsetof(Vec3f, x) == 0 && offsetof(Vec3f, y) == 4 && offsetof(Vec3f, z) == 8);

} // namespace Veko
