/*
 * Builds translation matrices and multiplies them, leaving the arithmetic to Mat4 and carrying the
 * type hint in the low bits of m15.
 */
#include "Trans.h"

#include "QuatLanes.h"
#include "Vec3.h"

namespace Veko
{

namespace
{
constexpr std::uint32_t RotTransBits = 3; // Hint::RotTrans
} // namespace

Trans::Trans()
{
    _rows[0] = lanes::Set(1.0f, 0.0f, 0.0f, 0.0f);
    _rows[1] = lanes::Set(0.0f, 1.0f, 0.0f, 0.0f);
    _rows[2] = lanes::Set(0.0f, 0.0f, 1.0f, 0.0f);
    _rows[3] = lanes::Set(0.0f, 0.0f, 0.0f, lanes::OneWithHint(RotTransBits));
}

Trans::Trans(const Vec3& t)
{
    set(t);
}

void Trans::set(const Vec3& t)
{
    set(lanes::Get(t._mv, 0), lanes::Get(t._mv, 1), lanes::Get(t._mv, 2));
}

Trans Trans::operator*(const Trans& t) const
{
    // Mat4 computes the product and the private constructor rewraps its bits, so m15 keeps
    // whatever hint Mat4 gave it.
    return Trans(Mat4::operator*(t));
}

Trans& Trans::operator*=(const Trans& t)
{
    Mat4::operator*=(t);
    return *this;
}

} // namespace Veko
