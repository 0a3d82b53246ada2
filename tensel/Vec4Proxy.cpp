/*
 * Answers length questions about four stored components, with w weighted like the rest;
 * conversion, product and comparisons all start from the same freshly computed sum of squares.
 */
#include "Vec4Proxy.h"

#include "Trig.h"

namespace Veko
{

Vec4Proxy::Vec4Proxy(float x, float y, float z, float w) : _x(x), _y(y), _z(z), _w(w) {}

float Vec4Proxy::privLenSquared() const
{
    // For (1, 2, 2, 4) this is 1 + 4 + 4 + 16 = 25, a length of 5.
    return _x * _x + _y * _y + _z * _z + _w * _w;
}

Vec4Proxy::operator float() const
{
    return Trig::sqrt(privLenSquared());
}

float Vec4Proxy::operator*(const Vec4Proxy& other) const
{
    return Trig::sqrt(privLenSquared() * other.privLenSquared());
}

bool Vec4Proxy::operator>(const Vec4Proxy& other) const
{
    return privLenSquared() > other.privLenSquared();
}
bool Vec4Proxy::operator<(const Vec4Proxy& other) const
{
    return privLenSquared() < other.privLenSquared();
}
bool Vec4Proxy::operator>=(const Vec4Proxy& other) const
{
    return privLenSquared() >= other.privLenSquared();
}
bool Vec4Proxy::operator<=(const Vec4Proxy& other) const
{
    return privLenSquared() <= other.privLenSquared();
}
bool Vec4Proxy::operator==(const Vec4Proxy& other) const
{
    // Equal means equally long, not the same components: (1, 2, 3, 4) and (4, 3, 2, 1) both give
    // 30.
    return privLenSquared() == other.privLenSquared();
}
bool Vec4Proxy::operator!=(const Vec4Proxy& other) const
{
    return privLenSquared() != other.privLenSquared();
}

} // namespace Veko
