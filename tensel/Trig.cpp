/*
 * Forwards to the runtime's single-precision math functions, with angles in radians and no range
 * checks, so acos or asin of 1.5 gives NaN.
 */
#include "Trig.h"

#include <cmath>

namespace Veko
{

float Trig::cos(float angle)
{
    return ::cosf(angle);
}
float Trig::sin(float angle)
{
    return ::sinf(angle);
}
float Trig::tan(float angle)
{
    return ::tanf(angle);
}
float Trig::atan(float value)
{
    return ::atanf(value);
}
float Trig::atan2(float a, float b)
{
    return ::atan2f(a, b);
}
float Trig::acos(float value)
{
    return ::acosf(value);
}
float Trig::asin(float value)
{
    return ::asinf(value);
}

void Trig::cossin(float& cosOut, float& sinOut, float angle)
{
    // The runtime's combined routine; below 2^-13 the series' first terms are exact in
    // single precision.
    if (std::fabs(angle) < 0x1p-13f)
    {
        sinOut = angle;
        // For angle 2^-14 the subtracted term is 2^-29, far under half the float spacing just
        // below 1 (2^-25), so the result rounds to exactly 1.
        cosOut = 1.0f - angle * angle * 0.5f;
        return;
    }
    ::sincosf(angle, &sinOut, &cosOut);
}

float Trig::sqrt(float value)
{
    return std::sqrt(value);
}
float Trig::rsqrt(float value)
{
    return 1.0f / std::sqrt(value);
}

} // namespace Veko
