// Vec2f: two floats, the layout of one texture coordinate in a mesh's coordinate stream.
#pragma once

#include "../SpryteExport.h"

#include <cstddef>

namespace Veko
{

struct SPRYTE_API Vec2f
{
    Vec2f() : x(0.0f), y(0.0f) {}
    Vec2f(float x_, float y_) : x(x_), y(y_) {}
    Vec2f(const Vec2f&) = default;
    Vec2f& operator=(const Vec2f&) = default;
    ~Vec2f() = default;

    float x;
    float y;
};

// 8 bytes a vertex, no padding: meshes upload arrays of these as they are.
static_assert(sizeof(Vec2f) == 8);
static_assert(offsetof(Vec2f, x) == 0 && offsetof(Vec2f, y) == 4);

} // namespace Veko
