/*
 * Implements a 4x4 matrix on four SIMD rows and keeps a hint about the kind of transform in the
 * low three bits of m15. Code that writes elements directly clears the hint, because the old claim
 * may no longer hold; setting the identity and transposing a rotation store the Rot hint. The hint
 * travels with the rows when a matrix is copied, and privGetHint reads it back from m15. As the
 * bits are part of a float, m15 can differ from its plain value by a few units in the last place.
 */
#include "Mat4.h"

#include "Debug.h"
#include "MatOps.h"
#include "SimdOps.h"

#include <cstdint>

namespace Veko
{

using namespace simd;

namespace
{
// The bit pattern of 1.0f, whose mantissa is all zero and so leaves the low bits free for a hint.
constexpr std::uint32_t kOneBits = 0x3F800000u;

// Bits ORed into the mantissa barely move the value: a hint of 1 would give 0x3F800001, about
// 1.00000012.
inline float OneWithHint(std::uint32_t hint)
{
    return FromBits(kOneBits | hint);
}

} // namespace

// ---- construction and whole-matrix set ----

Mat4::Mat4(const Vec4& r0, const Vec4& r1, const Vec4& r2, const Vec4& r3)
    : _rows{r0._mv, r1._mv, r2._mv, r3._mv}
{
    privSetGeneralHint();
}

// A value that is neither Zero nor Identity becomes the identity here, but leaves the matrix
// unchanged in set(Special).
Mat4::Mat4(Special type) : Mat4()
{
    if (type != Special::Zero)
    {
        set(Special::Identity);
    }
}

void Mat4::set(const Vec4& r0, const Vec4& r1, const Vec4& r2, const Vec4& r3)
{
    _rows[0] = r0._mv;
    _rows[1] = r1._mv;
    _rows[2] = r2._mv;
    _rows[3] = r3._mv;
    privSetGeneralHint();
}

void Mat4::set(Special type)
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
        // The identity is a rotation by nothing, so it may carry the Rot hint.
        _rows[3] = Set(0.0f, 0.0f, 0.0f, OneWithHint(static_cast<std::uint32_t>(Hint::Rot)));
    }
}

void Mat4::set(const Mat4& m)
{
    *this = m;
}

void Mat4::set(Row4 row, const Vec4& v)
{
    const int r = static_cast<int>(row);
    if (r >= 0 && r < 4)
    {
        _rows[r] = v._mv;
    }
    // This runs for a row out of range too, which loses the hint although no element changed.
    privSetGeneralHint();
}

Vec4 Mat4::get(Row4 row) const
{
    const int r = static_cast<int>(row);
    // Row i3 is returned as stored, with any hint bits still in its w.
    return (r >= 0 && r < 4) ? Vec4(_rows[r]) : Vec4();
}

// ---- elements ----

float* Mat4::privElements()
{
    return Lanes(_rows[0]);
}
const float* Mat4::privElements() const
{
    return Lanes(_rows[0]);
}

// The writable operator[] hands out a proxy tied to the matrix, not a float reference: a store
// through a bare reference would bypass privSetGeneralHint and leave a stale hint.
#define TENSEL_MAT4_READ(i)                                                                        \
    float Mat4::m##i() const                                                                       \
    {                                                                                              \
        return privElements()[i];                                                                  \
    }                                                                                              \
    float Mat4::operator[](m##i##_enum) const                                                      \
    {                                                                                              \
        return privElements()[i];                                                                  \
    }                                                                                              \
    Mat4Proxy Mat4::operator[](m##i##_enum)                                                        \
    {                                                                                              \
        return Mat4Proxy(*this, privElements()[i]);                                                \
    }
// The order matters: for m15 the new value brings its own low bits, which would be read as a hint
// if the clearing came first.
#define TENSEL_MAT4_WRITE(i)                                                                       \
    void Mat4::m##i(float value)                                                                   \
    {                                                                                              \
        privElements()[i] = value;                                                                 \
        privSetGeneralHint();                                                                      \
    }

TENSEL_MAT4_READ(0)
TENSEL_MAT4_READ(1)
TENSEL_MAT4_READ(2)
TENSEL_MAT4_READ(3)
TENSEL_MAT4_READ(4)
TENSEL_MAT4_READ(5)
TENSEL_MAT4_READ(6)
TENSEL_MAT4_READ(7)
TENSEL_MAT4_READ(8)
TENSEL_MAT4_READ(9)
TENSEL_MAT4_READ(10)
TENSEL_MAT4_READ(11)
TENSEL_MAT4_READ(12)
TENSEL_MAT4_READ(13)
TENSEL_MAT4_READ(14)
TENSEL_MAT4_READ(15)

TENSEL_MAT4_WRITE(0)
TENSEL_MAT4_WRITE(1)
TENSEL_MAT4_WRITE(2)
TENSEL_MAT4_WRITE(3)
TENSEL_MAT4_WRITE(4)
TENSEL_MAT4_WRITE(5)
TENSEL_MAT4_WRITE(6)
TENSEL_MAT4_WRITE(7)
TENSEL_MAT4_WRITE(8)
TENSEL_MAT4_WRITE(9)
TENSEL_MAT4_WRITE(10)
TENSEL_MAT4_WRITE(11)
TENSEL_MAT4_WRITE(12)
TENSEL_MAT4_WRITE(13)
TENSEL_MAT4_WRITE(14)
// m15(v) as the others: the value is stored, then its low three bits (the hint) are zeroed.
TENSEL_MAT4_WRITE(15)

#undef TENSEL_MAT4_READ
#undef TENSEL_MAT4_WRITE

// ---- element-wise arithmetic (clears the hint) ----

Mat4 Mat4::operator+() const
{
    return *this;
}

Mat4 Mat4::operator-() const
{
    Mat4 r;
    for (int i = 0; i < 4; ++i)
    {
        r._rows[i] = Neg(_rows[i]);
    }
    // A negated rotation or translation is no longer what its hint said, and m15 itself is now
    // negative.
    r.privSetGeneralHint();
    return r;
}

Mat4 Mat4::operator+(const Mat4& m) const
{
    Mat4 r(*this);
    r += m;
    return r;
}

Mat4 Mat4::operator-(const Mat4& m) const
{
    Mat4 r(*this);
    r -= m;
    return r;
}

Mat4 Mat4::operator*(float s) const
{
    Mat4 r(*this);
    r *= s;
    return r;
}

Mat4 operator*(float s, const Mat4& m)
{
    return m * s;
}

void Mat4::operator+=(const Mat4& m)
{
    for (int i = 0; i < 4; ++i)
    {
        _rows[i] = Add(_rows[i], m._rows[i]);
    }
    // The sum of two hinted m15 values leaves low bits that mean nothing as a hint, and two affine
    // matrices give m15 = 2.
    privSetGeneralHint();
}

void Mat4::operator-=(const Mat4& m)
{
    for (int i = 0; i < 4; ++i)
    {
        _rows[i] = Sub(_rows[i], m._rows[i]);
    }
    privSetGeneralHint();
}

void Mat4::operator*=(float s)
{
    const Simd4 k = Splat(s);
    for (int i = 0; i < 4; ++i)
    {
        _rows[i] = Mul(_rows[i], k);
    }
    privSetGeneralHint();
}

// ---- product ----

// The products are defined inline in Mat4.h; taking their addresses here emits the library's
// exported copies.
[[gnu::used]] const auto kProduct =
    static_cast<Mat4 (Mat4::*)(const Mat4&) const>(&Mat4::operator*);
[[gnu::used]] const auto kProductInPlace =
    static_cast<Mat4& (Mat4::*)(const Mat4&)>(&Mat4::operator*=);
[[gnu::used]] const auto kRowProduct =
    static_cast<Vec4 (Vec4::*)(const Mat4&) const>(&Vec4::operator*);
[[gnu::used]] const auto kInverse = &Mat4::getInv;
[[gnu::used]] const auto kRowProductInPlace =
    static_cast<Vec4 (Vec4::*)(const Mat4&)>(&Vec4::operator*=);

// ---- determinant, transpose, inverse ----

float Mat4::det() const
{
    // Works from the elements alone and never consults the hint. Each of the six 2x2 minors serves
    // two of the 3x3 minors below.
    const float* m = privElements();
    // 2x2 minors of rows 2 and 3, columns (j, k).
    const float d01 = m[8] * m[13] - m[9] * m[12];
    const float d02 = m[8] * m[14] - m[10] * m[12];
    const float d03 = m[8] * m[15] - m[11] * m[12];
    const float d12 = m[9] * m[14] - m[10] * m[13];
    const float d13 = m[9] * m[15] - m[11] * m[13];
    const float d23 = m[10] * m[15] - m[11] * m[14];
    // 3x3 minors of rows 1..3 without column i.
    const float c0 = m[5] * d23 - m[6] * d13 + m[7] * d12;
    const float c1 = m[4] * d23 - m[6] * d03 + m[7] * d02;
    const float c2 = m[4] * d13 - m[5] * d03 + m[7] * d01;
    const float c3 = m[4] * d12 - m[5] * d02 + m[6] * d01;
    // Expansion along row 0 with alternating signs. For the diagonal 2, 3, 4, 1: d23 = 4, c0 = 3 *
    // 4 = 12, and the result is 2 * 12 = 24.
    return m[0] * c0 - m[1] * c1 + m[2] * c2 - m[3] * c3;
}

Mat4& Mat4::T()
{
    // Only a pure rotation keeps its kind when transposed; a translation moves from row 3 into the
    // fourth column, so other hints must go.
    const bool rot = privGetHint() == Hint::Rot;
    Transpose(_rows[0], _rows[1], _rows[2], _rows[3]);
    // m15 lies on the diagonal and keeps its old bits through the transpose, so the hint has to be
    // written explicitly.
    _rows[3] = WithHintBits(_rows[3], rot ? static_cast<std::uint32_t>(Hint::Rot) : 0u);
    return *this;
}

Mat4 Mat4::getT() const
{
    Mat4 r(*this);
    r.T();
    return r;
}

Mat4 Mat4::privGetInvLinear(unsigned int hint) const
{
    Simd4 out[4];
    // The hint arrives as raw bits, and the third argument is true only when they equal Affine
    // exactly.
    InverseLinear(_rows, hint, hint == static_cast<unsigned int>(Hint::Affine), out);
    return Mat4(out[0], out[1], out[2], out[3]);
}

Mat4& Mat4::inv()
{
    *this = getInv();
    return *this;
}

// ---- comparisons ----

bool Mat4::isEqual(const Mat4& m, float tolerance) const
{
    for (int i = 0; i < 4; ++i)
    {
        // All four lanes must pass, hence 15. Hint bits count as part of m15, so two matrices
        // equal but for the hint differ there by a few units in the last place.
        if (WithinMask(Sub(_rows[i], m._rows[i]), tolerance) != 15)
        {
            return false;
        }
    }
    return true;
}

bool Mat4::isIdentity(float tolerance) const
{
    const Simd4 identity[4] = {Set(1.0f, 0.0f, 0.0f, 0.0f), Set(0.0f, 1.0f, 0.0f, 0.0f),
                               Set(0.0f, 0.0f, 1.0f, 0.0f), Set(0.0f, 0.0f, 0.0f, 1.0f)};
    for (int i = 0; i < 4; ++i)
    {
        // With m15 at 1 a hint adds at most 7 * 2^-23, about 8.3e-7, to the difference that the
        // tolerance has to cover.
        if (WithinMask(Sub(_rows[i], identity[i]), tolerance) != 15)
        {
            return false;
        }
    }
    return true;
}

bool Mat4::isRotation(float tolerance) const
{
    // Times its transpose, a matrix gives the identity when its rows have length 1 and are
    // perpendicular to each other. A translation fails: row 3 of (2, 0, 0, 1) puts 5 into the last
    // diagonal element.
    return (*this * getT()).isIdentity(tolerance);
}

void Mat4::Print(const char* name) const
{
    Debug::Print(name, *this);
}

// ---- hint ----

void Mat4::privSetGeneralHint()
{
    // Replaces the hint bits by 0 and must follow the writes to row 3, not precede them.
    _rows[3] = WithHintBits(_rows[3], 0u);
}

// The OR only adds bits, so a hint already in m15 is merged with Rot, not replaced. For Rot alone
// the bits must be clear beforehand; the Trans and Scale setters work the same way.
void Mat4::privSetRotHint()
{
    float& f = privElements()[15];
    f = FromBits(Bits(f) | static_cast<std::uint32_t>(Hint::Rot));
}

void Mat4::privSetTransHint()
{
    float& f = privElements()[15];
    f = FromBits(Bits(f) | static_cast<std::uint32_t>(Hint::Trans));
}

void Mat4::privSetScaleHint()
{
    float& f = privElements()[15];
    f = FromBits(Bits(f) | static_cast<std::uint32_t>(Hint::Scale));
}

Mat4::Hint Mat4::privGetHint() const
{
    return static_cast<Hint>(HintOf(m15()));
}

// Unlike the three setters above, this overwrites whatever hint m15 held with the one combined
// from a and b.
void Mat4::privSetNewHint(Hint a, Hint b)
{
    _rows[3] = WithHintBits(
        _rows[3], CombinedHint(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)));
}

// Nothing is left to do, since copying row 3 has already brought the hint along.
void Mat4::privSetCopyHint() const {}

} // namespace Veko
