/*
 * Reduces each test to isZero on a value or a difference; the negated forms return true for NaN,
 * because isZero then returns false.
 */
#include "Util.h"

namespace Veko
{

bool Util::isZero(float a, float tolerance)
{
    return -tolerance <= a && a <= tolerance;
}
bool Util::isNonZero(float a, float tolerance)
{
    return !isZero(a, tolerance);
}
bool Util::isEqual(float a, float b, float tolerance)
{
    return isZero(a - b, tolerance);
}
bool Util::isNotEqual(float a, float b, float tolerance)
{
    return !isEqual(a, b, tolerance);
}
bool Util::isOne(float a, float tolerance)
{
    return isZero(a - 1.0f, tolerance);
}

} // namespace Veko
