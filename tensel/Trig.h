// Single-precision trigonometry and square roots.
#pragma once

#include "TenselExport.h"

namespace Veko
{

class TENSEL_API Trig
{
public:
    static float cos(float angle);
    static float sin(float angle);
    static float tan(float angle);
    static float atan(float value);
    // atan2f(a, b): a is the y argument, b the x argument.
    static float atan2(float a, float b);
    static float acos(float value);
    static float asin(float value);
    // Cosine and sine from one combined evaluation.
    static void cossin(float& cosOut, float& sinOut, float angle);
    static float sqrt(float value);
    // 1 / sqrt(x) with an exact root and an exact division; 0 gives +infinity.
    static float rsqrt(float value);
};

} // namespace Veko
