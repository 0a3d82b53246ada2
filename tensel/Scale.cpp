/*
 * Fills scale matrices and multiplies them through Mat4; the vector forms pass lanes 0..2 to the
 * inline three-float set.
 */
#include "Scale.h"

#include "QuatLanes.h"
#include "Vec3.h"

namespace Veko
{

namespace
{
// Only the default constructor uses this label; the three-float form writes 4.
constexpr std::uint32_t RotScaleBits = 5; // Hint::RotScale
} // namespace

Scale::Scale()
{
    _rows[0] = lanes::Set(1.0f, 0.0f, 0.0f, 0.0f);
    _rows[1] = lanes::Set(0.0f, 1.0f, 0.0f, 0.0f);
    _rows[2] = lanes::Set(0.0f, 0.0f, 1.0f, 0.0f);
    _rows[3] = lanes::Set(0.0f, 0.0f, 0.0f, lanes::OneWithHint(RotScaleBits));
}

Scale::Scale(const Vec3& s)
{
    set(s);
}

void Scale::set(const Vec3& s)
{
    set(lanes::Get(s._mv, 0), lanes::Get(s._mv, 1), lanes::Get(s._mv, 2));
}

Scale Scale::operator*(const Scale& s) const
{
    // The private bit-copy constructor keeps the product's m15 unchanged.
    return Scale(Mat4::operator*(s));
}

Scale& Scale::operator*=(const Scale& s)
{
    Mat4::operator*=(s);
    return *this;
}

} // namespace Veko
