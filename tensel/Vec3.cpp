/*
 * Implements a three-component vector on one SIMD register, mixing access to single lanes with
 * whole-register arithmetic. Setting and copy assignment write x, y and z only, while the
 * arithmetic operators replace the full register, so the fourth lane can hold arbitrary data. The
 * tolerance tests mask that lane out, and angles use three-lane dot products.
 */
#include "Vec3.h"

#include "Debug.h"
#include "Mat3.h"
#include "SimdOps.h"
#include "Trig.h"
#include "Vec4.h"

namespace Veko
{

using namespace simd;

namespace
{
// Writes x, y, z of src into dst, keeping dst's fourth lane.
inline void StoreXYZ(Simd4& dst, Simd4 src)
{
    dst = MergeXYZ(src, dst);
}

inline void WriteXYZ(Simd4& dst, float x, float y, float z)
{
    float* f = Lanes(dst);
    f[0] = x;
    f[1] = y;
    f[2] = z;
}

} // namespace

Vec3::Vec3()
{
    // The fourth lane stays uninitialised here, so nothing may treat it as a w of 0 or 1.
    WriteXYZ(_mv, 0.0f, 0.0f, 0.0f);
}

Vec3::Vec3(float x, float y, float z)
{
    WriteXYZ(_mv, x, y, z);
}

Vec3::Vec3(const Vec4& v)
{
    const float* f = Lanes(v._mv);
    WriteXYZ(_mv, f[0], f[1], f[2]);
}

Vec3& Vec3::operator=(const Vec4& v)
{
    StoreXYZ(_mv, v._mv);
    return *this;
}

Vec3::Vec3(const Vec3& v)
{
    const float* f = Lanes(v._mv);
    WriteXYZ(_mv, f[0], f[1], f[2]);
}

Vec3& Vec3::operator=(const Vec3& v)
{
    StoreXYZ(_mv, v._mv);
    return *this;
}

Vec3::Vec3(Vec3&& v) noexcept : _mv(v._mv) {}

// Move assignment, dot, cross and normalisation are defined inline in Vec3.h; taking their
// addresses here emits the library's exported copies.
[[gnu::used]] const auto kMoveAssign =
    static_cast<Vec3& (Vec3::*)(Vec3&&) noexcept>(&Vec3::operator=);
// These names have one overload each, so they need no cast to select one, as operator= does; the
// used attribute keeps the otherwise unreferenced pointers.
[[gnu::used]] const auto kDot = &Vec3::dot;
[[gnu::used]] const auto kCross = &Vec3::cross;
[[gnu::used]] const auto kNorm = &Vec3::norm;
[[gnu::used]] const auto kGetNorm = &Vec3::getNorm;

void Vec3::set(float x, float y, float z)
{
    WriteXYZ(_mv, x, y, z);
}
void Vec3::set(const Vec3& v)
{
    StoreXYZ(_mv, v._mv);
}
void Vec3::set(const Vec4& v)
{
    StoreXYZ(_mv, v._mv);
}

float Vec3::x() const
{
    return Lanes(_mv)[0];
}
float Vec3::y() const
{
    return Lanes(_mv)[1];
}
float Vec3::z() const
{
    return Lanes(_mv)[2];
}
void Vec3::x(float value)
{
    Lanes(_mv)[0] = value;
}
void Vec3::y(float value)
{
    Lanes(_mv)[1] = value;
}
void Vec3::z(float value)
{
    Lanes(_mv)[2] = value;
}

float& Vec3::operator[](x_enum)
{
    // The reference points into this object's own register, so it is valid only while the vector
    // lives.
    return Lanes(_mv)[0];
}
float& Vec3::operator[](y_enum)
{
    return Lanes(_mv)[1];
}
float& Vec3::operator[](z_enum)
{
    return Lanes(_mv)[2];
}
float Vec3::operator[](x_enum) const
{
    return Lanes(_mv)[0];
}
float Vec3::operator[](y_enum) const
{
    return Lanes(_mv)[1];
}
float Vec3::operator[](z_enum) const
{
    return Lanes(_mv)[2];
}

Vec3 Vec3::operator+(const Vec3& v) const
{
    return Vec3(Add(_mv, v._mv));
}
Vec3 Vec3::operator-(const Vec3& v) const
{
    return Vec3(Sub(_mv, v._mv));
}
Vec3 Vec3::operator+() const
{
    return Vec3(_mv);
}
Vec3 Vec3::operator-() const
{
    return Vec3(Neg(_mv));
}
Vec3 Vec3::operator*(float s) const
{
    return Vec3(Mul(_mv, Splat(s)));
}
Vec3 operator*(float s, const Vec3& v)
{
    return v * s;
}

void Vec3::operator+=(const Vec3& v)
{
    // Overwrites the whole register, fourth lane included, whereas set() and copy assignment
    // preserve that lane.
    _mv = Add(_mv, v._mv);
}
void Vec3::operator-=(const Vec3& v)
{
    _mv = Sub(_mv, v._mv);
}
void Vec3::operator*=(float s)
{
    _mv = Mul(_mv, Splat(s));
}

float Vec3::getAngle(const Vec3& v) const
{
    // One root of the product of squared lengths serves both vectors: (1,0,0) and (1,1,0) give 1 /
    // sqrt(1 * 2) = 0.707, an angle of pi/4.
    float c = Dot3(_mv, v._mv) / Trig::sqrt(Dot3(_mv, _mv) * Dot3(v._mv, v._mv));
    // Rounding can carry the cosine of (anti)parallel vectors just past +-1; clamp it so
    // that they give 0 or pi. NaN (a zero-length operand) passes through.
    if (c > 1.0f)
    {
        c = 1.0f;
    }
    else if (c < -1.0f)
    {
        c = -1.0f;
    }
    return Trig::acos(c);
}

Vec3Proxy Vec3::len() const
{
    const float* f = Lanes(_mv);
    return Vec3Proxy(f[0], f[1], f[2]);
}

bool Vec3::isEqual(const Vec3& v, float tolerance) const
{
    // Bits 0 to 2 stand for x, y and z, so a mask of binary 0111 passes whatever the fourth lane
    // holds, while 1011 fails on z.
    return (WithinMask(Sub(_mv, v._mv), tolerance) & 7) == 7;
}

bool Vec3::isZero(float tolerance) const
{
    return (WithinMask(_mv, tolerance) & 7) == 7;
}

void Vec3::Print(const char* name) const
{
    Debug::Print(name, *this);
}

Vec3 Vec3::operator*(const Mat3& m) const
{
    return Vec3(RowTimes3(_mv, m._rows));
}

// Updates this vector in place but returns a copy, so a further change chained onto the result
// does not reach this object.
Vec3 Vec3::operator*=(const Mat3& m)
{
    _mv = RowTimes3(_mv, m._rows);
    return *this;
}

} // namespace Veko
