/*
 * Implements the four-lane vector on the simd helpers. Arithmetic works on the whole register at
 * once, while component access goes through Lanes, which views the same storage as floats.
 * Normalisation and dot share Dot4, and the tolerance tests share WithinMask. The w lane takes
 * part like the others throughout, so a point with w = 1 has that 1 in its length.
 */
#include "Vec4.h"

#include "Debug.h"
#include "Mat4.h"
#include "SimdOps.h"
#include "Trig.h"
#include "Vec3.h"

namespace Veko
{

using namespace simd;

namespace
{
inline float Dot4(Simd4 a, Simd4 b)
{
    const Simd4 m = Mul(a, b);
    // The lanes are summed in pairs; float addition is not associative, so another grouping may
    // change the last bits.
    return (Lane<0>(m) + Lane<1>(m)) + (Lane<2>(m) + Lane<3>(m));
}
} // namespace

Vec4::Vec4() : _mv(Zero()) {}

Vec4::Vec4(float x, float y, float z, float w) : _mv(Set(x, y, z, w)) {}

// Only x, y and z come from v; its fourth lane is replaced by w.
Vec4::Vec4(const Vec3& v, float w) : _mv(MergeXYZ(v._mv, Splat(w))) {}

void Vec4::set(float x, float y, float z, float w)
{
    _mv = Set(x, y, z, w);
}
void Vec4::set(const Vec3& v, float w)
{
    _mv = MergeXYZ(v._mv, Splat(w));
}
void Vec4::set(const Vec4& v)
{
    _mv = v._mv;
}

float Vec4::x() const
{
    return Lanes(_mv)[0];
}
float Vec4::y() const
{
    return Lanes(_mv)[1];
}
float Vec4::z() const
{
    return Lanes(_mv)[2];
}
float Vec4::w() const
{
    return Lanes(_mv)[3];
}
void Vec4::x(float value)
{
    Lanes(_mv)[0] = value;
}
void Vec4::y(float value)
{
    Lanes(_mv)[1] = value;
}
void Vec4::z(float value)
{
    Lanes(_mv)[2] = value;
}
void Vec4::w(float value)
{
    Lanes(_mv)[3] = value;
}

float& Vec4::operator[](x_enum)
{
    // The reference points into this vector's own storage, so writing through it changes the
    // vector, and it must not outlive it.
    return Lanes(_mv)[0];
}
float& Vec4::operator[](y_enum)
{
    return Lanes(_mv)[1];
}
float& Vec4::operator[](z_enum)
{
    return Lanes(_mv)[2];
}
float& Vec4::operator[](w_enum)
{
    return Lanes(_mv)[3];
}
float Vec4::operator[](x_enum) const
{
    return Lanes(_mv)[0];
}
float Vec4::operator[](y_enum) const
{
    return Lanes(_mv)[1];
}
float Vec4::operator[](z_enum) const
{
    return Lanes(_mv)[2];
}
float Vec4::operator[](w_enum) const
{
    return Lanes(_mv)[3];
}

Vec4 Vec4::operator+(const Vec4& v) const
{
    return Vec4(Add(_mv, v._mv));
}
Vec4 Vec4::operator-(const Vec4& v) const
{
    return Vec4(Sub(_mv, v._mv));
}
Vec4 Vec4::operator+() const
{
    return *this;
}
Vec4 Vec4::operator-() const
{
    return Vec4(Neg(_mv));
}
Vec4 Vec4::operator*(float s) const
{
    return Vec4(Mul(_mv, Splat(s)));
}
Vec4 operator*(float s, const Vec4& v)
{
    return v * s;
}

void Vec4::operator+=(const Vec4& v)
{
    _mv = Add(_mv, v._mv);
}
void Vec4::operator-=(const Vec4& v)
{
    _mv = Sub(_mv, v._mv);
}
void Vec4::operator*=(float s)
{
    _mv = Mul(_mv, Splat(s));
}

float Vec4::dot(const Vec4& v) const
{
    return Dot4(_mv, v._mv);
}

Vec4& Vec4::norm()
{
    const float s = Dot4(_mv, _mv);
    // Skipping short vectors also keeps a zero vector from dividing by zero. A NaN sum fails the
    // test too and leaves the lanes as they were.
    if (s > kNormThreshold)
    {
        // For (0, 3, 0, 4), s is 25 and the factor 0.2, giving (0, 0.6, 0, 0.8).
        _mv = Mul(_mv, Splat(1.0f / Trig::sqrt(s)));
    }
    return *this;
}

Vec4 Vec4::getNorm() const
{
    Vec4 r(*this);
    r.norm();
    return r;
}

Vec4Proxy Vec4::len() const
{
    const float* f = Lanes(_mv);
    return Vec4Proxy(f[0], f[1], f[2], f[3]);
}

bool Vec4::isEqual(const Vec4& v, float tolerance) const
{
    // 15 is binary 1111, one bit per lane, so a single lane outside the tolerance makes the result
    // false.
    return WithinMask(Sub(_mv, v._mv), tolerance) == 15;
}

bool Vec4::isZero(float tolerance) const
{
    return WithinMask(_mv, tolerance) == 15;
}

void Vec4::Print(const char* name) const
{
    Debug::Print(name, *this);
}

} // namespace Veko
