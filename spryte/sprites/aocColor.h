// aocColor: an RGBA colour of the sprite interface, each channel a fraction 0..1 (stored as
// given, never clamped). Polymorphic: sprites keep their colour as a heap copy of one.
#pragma once

#include "../SpryteExport.h"

namespace Veko
{

class SPRYTE_API aocColor
{
public:
    // Opaque black.
    aocColor() : red(0.0f), green(0.0f), blue(0.0f), alpha(1.0f) {}
    aocColor(float red_, float green_, float blue_, float alpha_)
        : red(red_), green(green_), blue(blue_), alpha(alpha_)
    {
    }
    aocColor(const aocColor&) = default;
    aocColor& operator=(const aocColor&) = default;
    virtual ~aocColor();

    void Set(float red_, float green_, float blue_, float alpha_)
    {
        red = red_;
        green = green_;
        blue = blue_;
        alpha = alpha_;
    }
    void Set(const aocColor& c)
    {
        red = c.red;
        green = c.green;
        blue = c.blue;
        alpha = c.alpha;
    }

    float red;
    float green;
    float blue;
    float alpha;
};

} // namespace Veko
