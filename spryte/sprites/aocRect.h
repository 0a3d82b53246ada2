// aocRect: a rectangle of the sprite interface. As a sprite's destination, (x, y) is the
// centre of the box and width, height its size in pixels; as a source region of a texture,
// (x, y) is the top-left corner in texels (y downwards) and width, height its size in texels.
// Nothing is checked: negative sizes are kept as given.
#pragma once

#include "../SpryteExport.h"

namespace Veko
{

class SPRYTE_API aocRect
{
public:
    aocRect() : x(0.0f), y(0.0f), width(0.0f), height(0.0f) {}
    aocRect(float x_, float y_, float width_, float height_)
        : x(x_), y(y_), width(width_), height(height_)
    {
    }
    aocRect(const aocRect&) = default;
    aocRect& operator=(const aocRect&) = default;
    ~aocRect() = default;

    void clear()
    {
        x = 0.0f;
        y = 0.0f;
        width = 0.0f;
        height = 0.0f;
    }

    void set(float x_, float y_, float width_, float height_)
    {
        x = x_;
        y = y_;
        width = width_;
        height = height_;
    }
    void set(const aocRect& r)
    {
        x = r.x;
        y = r.y;
        width = r.width;
        height = r.height;
    }

    float x;
    float y;
    float width;
    float height;
};

} // namespace Veko
