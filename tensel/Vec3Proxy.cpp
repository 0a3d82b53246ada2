/*
 * Answers length questions about three stored components through one helper: each operator
 * recomputes the sum of squares when called, and nothing is cached.
 */
#include "Vec3Proxy.h"

#include "Trig.h"

namespace Veko
{

Vec3Proxy::Vec3Proxy(float x, float y, float z) : _x(x), _y(y), _z(z) {}

float Vec3Proxy::privLenSquared() const
{
    return _x * _x + _y * _y + _z * _z;
}

Vec3Proxy::operator float() const
{
    return Trig::sqrt(privLenSquared());
}

float Vec3Proxy::operator*(const Vec3Proxy& other) const
{
    // For (3, 4, 0) and (0, 0, 2) this is sqrt(25 * 4) = 10, the same as 5 * 2.
    return Trig::sqrt(privLenSquared() * other.privLenSquared());
}

bool Vec3Proxy::operator>(const Vec3Proxy& other) const
{
    // Squares are never negative, so they sort in the same order as the lengths.
    return privLenSquared() > other.privLenSquared();
}
bool Vec3Proxy::operator<(const Vec3Proxy& other) const
{
    return privLenSquared() < other.privLenSquared();
}
bool Vec3Proxy::operator>=(const Vec3Proxy& other) const
{
    return privLenSquared() >= other.privLenSquared();
}
bool Vec3Proxy::operator<=(const Vec3Proxy& other) const
{
    return privLenSquared() <= other.privLenSquared();
}
bool Vec3Proxy::operator==(const Vec3Proxy& other) const
{
    return privLenSquared() == other.privLenSquared();
}
bool Vec3Proxy::operator!=(const Vec3Proxy& other) const
{
    return privLenSquared() != other.privLenSquared();
}

} // namespace Veko
