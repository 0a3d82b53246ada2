// Vec3i: three 32-bit unsigned indices, the layout of one triangle in a mesh's index buffer.
#pragma once

#include "../SpryteExport.h"

#include <cstddef>

namespace Veko
{

struct SPRYTE_API Vec3i
{
    Vec3i(unsigned x_, unsigned y_, unsigned z_) : x(x_), y(y_), z(z_) {}
    Vec3i(const Vec3i&) = default;
    Vec3i& operator=(const Vec3i&) = default;
    ~Vec3i() = default;

    unsigned x;
    unsigned y;
    unsigned z;
};

static_assert(sizeof(unsigned) == 4, "triangle indices are 32-bit");
static_assert(sizeof(Vec3i) == 12);
static_assert(offsetof(Vec3i, x) == 0 && offsetof(Vec3i, y) == 4 && offsetof(Vec3i, z) == 8);

} // namespace Veko
