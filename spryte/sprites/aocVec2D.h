// aocVec2D: a 2D vector of the sprite interface, in pixels from the bottom-left corner of the
// window's client area, y upwards.
#pragma once

#include "../SpryteExport.h"

#include <cstddef>

namespace Veko
{

class SPRYTE_API aocVec2D
{
public:
    aocVec2D() : x(0.0f), y(0.0f) {}
    aocVec2D(float x_, float y_) : x(x_), y(y_) {}
    aocVec2D(const aocVec2D&) = default;
    aocVec2D& operator=(const aocVec2D&) = default;
    ~aocVec2D() = default;

    void clear()
    {
        x = 0.0f;
        y = 0.0f;
    }

    void set(float x_, float y_)
    {
        x = x_;
        y = y_;
    }
    void set(const aocVec2D& v)
    {
        x = v.x;
        y = v.y;
    }

    // Both leave both operands unchanged.
    aocVec2D operator-(const aocVec2D& o) const { return aocVec2D(x - o.x, y - o.y); }
    aocVec2D operator+(const aocVec2D& o) const { return aocVec2D(x + o.x, y + o.y); }

    float x;
    float y;
};

// Two packed floats, the layout of Vec2f and of one texture coordinate of a mesh.
static_assert(sizeof(aocVec2D) == 8);
static_assert(offsetof(aocVec2D, x) == 0 && offsetof(aocVec2D, y) == 4);

} // namespace Veko
