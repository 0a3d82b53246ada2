/*
 * Implements a 3x3 matrix on four SIMD rows, of which the first three carry the nine elements in
 * their x, y and z lanes. Whole-row arithmetic also touches the fourth lanes, so results go
 * through KeepXYZ and row 3 is written again as (0, 0, 0, 1). Element access and the transpose
 * work on the same storage as a flat float array, where element (r, c) is at 4 * r + c.
 */
#include "Mat3.h"

#include "Debug.h"
#include "Mat4.h"
#include "MatOps.h"
#include "SimdOps.h"

#include <utility>

namespace Veko
{

using namespace simd;

namespace
{
inline Simd4 IdentityRow3()
{
    return Set(0.0f, 0.0f, 0.0f, 1.0f);
}
} // namespace

// ---- construction and set ----

Mat3::Mat3() : _rows{Zero(), Zero(), Zero(), Zero()} {}

// The delegated constructor has already zeroed the rows, so Zero needs no more work. An unknown
// value becomes the identity here, whereas set(Special) ignores it.
Mat3::Mat3(Special type) : Mat3()
{
    if (type != Special::Zero)
    {
        set(Special::Identity);
    }
}

Mat3::Mat3(const Vec3& r0, const Vec3& r1, const Vec3& r2)
    : _rows{KeepXYZ(r0._mv), KeepXYZ(r1._mv), KeepXYZ(r2._mv), IdentityRow3()}
{
}

// Row 3 is written fresh rather than copied, so neither the translation nor the hint bits in m15
// can come across.
Mat3::Mat3(const Mat4& m)
    : _rows{KeepXYZ(m._rows[0]), KeepXYZ(m._rows[1]), KeepXYZ(m._rows[2]), IdentityRow3()}
{
}

void Mat3::set(Special type)
{
    if (type == Special::Zero)
    {
        _rows[0] = _rows[1] = _rows[2] = _rows[3] = Zero();
    }
    else if (type == Special::Identity)
    {
        _rows[0] = Set(1.0f, 0.0f, 0.0f, 0.0f);
        _rows[1] = Set(0.0f, 1.0f, 0.0f, 0.0f);
        _rows[2] = Set(0.0f, 0.0f, 1.0f, 0.0f);
        _rows[3] = IdentityRow3();
    }
}

void Mat3::set(const Vec3& r0, const Vec3& r1, const Vec3& r2)
{
    _rows[0] = KeepXYZ(r0._mv);
    _rows[1] = KeepXYZ(r1._mv);
    _rows[2] = KeepXYZ(r2._mv);
    _rows[3] = IdentityRow3();
}

void Mat3::set(const Mat3& m)
{
    *this = m;
}

void Mat3::set(Row3 row, const Vec3& v)
{
    const int r = static_cast<int>(row);
    // An enum class can hold any int through a cast, so the index is checked before it reaches
    // _rows.
    if (r >= 0 && r < 3)
    {
        _rows[r] = KeepXYZ(v._mv);
    }
}

Vec3 Mat3::get(Row3 row) const
{
    const int r = static_cast<int>(row);
    return (r >= 0 && r < 3) ? Vec3(_rows[r]) : Vec3();
}

// ---- elements ----

float* Mat3::privElements()
{
    return Lanes(_rows[0]);
}
const float* Mat3::privElements() const
{
    return Lanes(_rows[0]);
}

// Defines the getter, the setter and both tag overloads for one element. The writable overload can
// return a plain float reference because a Mat3 keeps no hint that a write would have to clear.
#define TENSEL_MAT3_ELEMENT(i)                                                                     \
    float Mat3::m##i() const                                                                       \
    {                                                                                              \
        return privElements()[i];                                                                  \
    }                                                                                              \
    void Mat3::m##i(float value)                                                                   \
    {                                                                                              \
        privElements()[i] = value;                                                                 \
    }                                                                                              \
    float Mat3::operator[](m##i##_enum) const                                                      \
    {                                                                                              \
        return privElements()[i];                                                                  \
    }                                                                                              \
    float& Mat3::operator[](m##i##_enum)                                                           \
    {                                                                                              \
        return privElements()[i];                                                                  \
    }

// Indices 3, 7 and 11 to 15 are skipped: they are the padding that must keep its identity values.
TENSEL_MAT3_ELEMENT(0)
TENSEL_MAT3_ELEMENT(1)
TENSEL_MAT3_ELEMENT(2)
TENSEL_MAT3_ELEMENT(4)
TENSEL_MAT3_ELEMENT(5)
TENSEL_MAT3_ELEMENT(6)
TENSEL_MAT3_ELEMENT(8)
TENSEL_MAT3_ELEMENT(9)
TENSEL_MAT3_ELEMENT(10)

#undef TENSEL_MAT3_ELEMENT

// ---- arithmetic: the nine elements, the identity in the other seven floats ----

Mat3 Mat3::operator+() const
{
    // Copies all sixteen floats, so a zero matrix keeps m15 = 0 here, while the other operators
    // set it to 1.
    return *this;
}

Mat3 Mat3::operator-() const
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
    {
        r._rows[i] = KeepXYZ(Neg(_rows[i]));
    }
    // Row 3 is not negated, since m15 would become -1 and the slot would no longer be a Mat4 of
    // the same map.
    r._rows[3] = IdentityRow3();
    return r;
}

Mat3 Mat3::operator+(const Mat3& m) const
{
    Mat3 r(*this);
    r += m;
    return r;
}

Mat3 Mat3::operator-(const Mat3& m) const
{
    Mat3 r(*this);
    r -= m;
    return r;
}

Mat3 Mat3::operator*(float s) const
{
    Mat3 r(*this);
    r *= s;
    return r;
}

Mat3 operator*(float s, const Mat3& m)
{
    return m * s;
}

void Mat3::operator+=(const Mat3& m)
{
    for (int i = 0; i < 3; ++i)
    {
        _rows[i] = KeepXYZ(Add(_rows[i], m._rows[i]));
    }
    // Adding this row as well would turn m15 into 1 + 1 = 2, so it is set instead.
    _rows[3] = IdentityRow3();
}

void Mat3::operator-=(const Mat3& m)
{
    for (int i = 0; i < 3; ++i)
    {
        _rows[i] = KeepXYZ(Sub(_rows[i], m._rows[i]));
    }
    _rows[3] = IdentityRow3();
}

void Mat3::operator*=(float s)
{
    const Simd4 k = Splat(s);
    for (int i = 0; i < 3; ++i)
    {
        _rows[i] = KeepXYZ(Mul(_rows[i], k));
    }
    _rows[3] = IdentityRow3();
}

Mat3 Mat3::operator*(const Mat3& m) const
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
    {
        r._rows[i] = KeepXYZ(RowTimes3(_rows[i], m._rows));
    }
    r._rows[3] = IdentityRow3();
    return r;
}

// The product is finished in a temporary before the assignment, so m *= m reads only old values.
void Mat3::operator*=(const Mat3& m)
{
    *this = *this * m;
}

// ---- determinant, transpose, inverse ----

float Mat3::det() const
{
    return matops::Det3(privElements());
}

Mat3& Mat3::T()
{
    // Each swap exchanges (r, c) with (c, r): 6 is row 1, column 2 and 9 is row 2, column 1. The
    // diagonal 0, 5, 10 stays.
    float* f = privElements();
    std::swap(f[1], f[4]);
    std::swap(f[2], f[8]);
    std::swap(f[6], f[9]);
    return *this;
}

Mat3 Mat3::getT() const
{
    Mat3 r(*this);
    r.T();
    r._rows[0] = KeepXYZ(r._rows[0]);
    r._rows[1] = KeepXYZ(r._rows[1]);
    r._rows[2] = KeepXYZ(r._rows[2]);
    // T() leaves the padding as it was; this copy restores it, so the transpose of a zero matrix
    // has m15 = 1.
    r._rows[3] = IdentityRow3();
    return r;
}

Mat3 Mat3::privGetAdj() const
{
    Mat3 r(Special::Identity);
    matops::Adjugate3(privElements(), r.privElements());
    return r;
}

Mat3 Mat3::getInv() const
{
    // For the diagonal 2, 4, 5 the determinant is 40 and the adjugate's diagonal 20, 10, 8, which
    // gives 0.5, 0.25, 0.2. A determinant of 0 makes the factor infinite, and the result is then
    // not finite.
    const Simd4 k = Splat(1.0f / det());
    Mat3 r = privGetAdj();
    for (int i = 0; i < 3; ++i)
    {
        // The fourth floats stay 0 even when 1/det is not finite (0 * inf would be NaN).
        r._rows[i] = KeepXYZ(Mul(r._rows[i], k));
    }
    // Row 3 is still the identity row that privGetAdj started from, as the loop scales only the
    // first three.
    return r;
}

Mat3& Mat3::inv()
{
    *this = getInv();
    return *this;
}

// ---- comparisons ----

bool Mat3::isEqual(const Mat3& m, float tolerance) const
{
    for (int i = 0; i < 3; ++i)
    {
        // The mask has one bit for each lane. 7 selects x, y and z, so the padding never decides
        // the result, and a zeroed m15 does not matter.
        if ((WithinMask(Sub(_rows[i], m._rows[i]), tolerance) & 7) != 7)
        {
            return false;
        }
    }
    return true;
}

bool Mat3::isIdentity(float tolerance) const
{
    const Simd4 identity[3] = {Set(1.0f, 0.0f, 0.0f, 0.0f), Set(0.0f, 1.0f, 0.0f, 0.0f),
                               Set(0.0f, 0.0f, 1.0f, 0.0f)};
    for (int i = 0; i < 3; ++i)
    {
        if ((WithinMask(Sub(_rows[i], identity[i]), tolerance) & 7) != 7)
        {
            return false;
        }
    }
    return true;
}

void Mat3::Print(const char* name) const
{
    Debug::Print(name, *this);
}

} // namespace Veko
