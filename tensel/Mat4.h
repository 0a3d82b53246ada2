// 4x4 single-precision matrix, row-major, row vectors on the left (v . M), with a type hint
// kept in the three lowest bits of m15.
#pragma once

#include "Enum.h"
#include "Mat4Proxy.h"
#include "Simd.h"
#include "SimdOps.h"
#include "TenselExport.h"
#include "Vec4.h"

namespace Veko
{

class Mat3;
class Quat;
class Rot;
class Trans;
class Scale;

// Storage: four SIMD rows, row r holding m(4r)..m(4r+3); the translation of an affine matrix
// is m12, m13, m14. In A * B, A applies first.
//
// The hint records what the matrix is known to be. It is honoured only while the bit pattern
// of m15 lies within 0x3F7FFF00..0x3F8000FF (m15 within about 3e-5 of 1); any other m15 reads
// as General. Element writes and element-wise arithmetic clear it; products combine it;
// getInv() uses it to pick a closed form.
class TENSEL_API Mat4
{
public:
    enum class Hint : unsigned int
    {
        General = 0,
        Rot = 1,
        Trans = 2,
        RotTrans = 3,
        Scale = 4,
        RotScale = 5,
        TransScale = 6,
        Affine = 7
    };

    // All sixteen elements 0. Inline below, and exported.
    TENSEL_API TENSEL_EMITTED Mat4();
    // The four rows; the hint is cleared (low 3 bits of m15 zeroed).
    Mat4(const Vec4& r0, const Vec4& r1, const Vec4& r2, const Vec4& r3);
    // Zero: all 0. Identity (or any other value): identity with the Rot hint.
    explicit Mat4(Special type);
    // The rotation matrix of q with the Rot hint (defined with Quat, in Quat.cpp).
    explicit Mat4(const Quat& q);

    Mat4(const Mat4&) = default;
    Mat4& operator=(const Mat4&) = default;
    Mat4(Mat4&&) = default;
    Mat4& operator=(Mat4&&) = default;
    ~Mat4() = default;

    // Defined with Quat, in Quat.cpp.
    Mat4& operator=(const Quat& q);
    void set(const Quat& q);

    void set(const Vec4& r0, const Vec4& r1, const Vec4& r2, const Vec4& r3);
    // Zero or Identity; any other value changes nothing.
    void set(Special type);
    void set(const Mat4& m);
    // Replaces one row (i3 writes m12..m15) and clears the hint; another value only clears it.
    void set(Row4 row, const Vec4& v);
    // Copy of the row (i3 carries the raw m15); another value gives (0, 0, 0, 0).
    Vec4 get(Row4 row) const;

    float m0() const;
    float m1() const;
    float m2() const;
    float m3() const;
    float m4() const;
    float m5() const;
    float m6() const;
    float m7() const;
    float m8() const;
    float m9() const;
    float m10() const;
    float m11() const;
    float m12() const;
    float m13() const;
    float m14() const;
    float m15() const;

    // Element writes clear the hint; m15(v) stores v with its low 3 bits zeroed.
    void m0(float value);
    void m1(float value);
    void m2(float value);
    void m3(float value);
    void m4(float value);
    void m5(float value);
    void m6(float value);
    void m7(float value);
    void m8(float value);
    void m9(float value);
    void m10(float value);
    void m11(float value);
    void m12(float value);
    void m13(float value);
    void m14(float value);
    void m15(float value);

    float operator[](m0_enum) const;
    float operator[](m1_enum) const;
    float operator[](m2_enum) const;
    float operator[](m3_enum) const;
    float operator[](m4_enum) const;
    float operator[](m5_enum) const;
    float operator[](m6_enum) const;
    float operator[](m7_enum) const;
    float operator[](m8_enum) const;
    float operator[](m9_enum) const;
    float operator[](m10_enum) const;
    float operator[](m11_enum) const;
    float operator[](m12_enum) const;
    float operator[](m13_enum) const;
    float operator[](m14_enum) const;
    float operator[](m15_enum) const;

    // Proxies: assigning through one stores the element and clears the hint.
    Mat4Proxy operator[](m0_enum);
    Mat4Proxy operator[](m1_enum);
    Mat4Proxy operator[](m2_enum);
    Mat4Proxy operator[](m3_enum);
    Mat4Proxy operator[](m4_enum);
    Mat4Proxy operator[](m5_enum);
    Mat4Proxy operator[](m6_enum);
    Mat4Proxy operator[](m7_enum);
    Mat4Proxy operator[](m8_enum);
    Mat4Proxy operator[](m9_enum);
    Mat4Proxy operator[](m10_enum);
    Mat4Proxy operator[](m11_enum);
    Mat4Proxy operator[](m12_enum);
    Mat4Proxy operator[](m13_enum);
    Mat4Proxy operator[](m14_enum);
    Mat4Proxy operator[](m15_enum);

    Mat4 operator+() const;
    Mat4 operator-() const;
    Mat4 operator+(const Mat4& m) const;
    Mat4 operator-(const Mat4& m) const;
    Mat4 operator*(float s) const;
    void operator+=(const Mat4& m);
    void operator-=(const Mat4& m);
    void operator*=(float s);

    // Full product; the hint becomes hA | hB when both are non-zero, else General.
    Mat4 operator*(const Mat4& m) const;
    Mat4& operator*=(const Mat4& m);

    // Products with the rotation matrix of q (defined with Quat, in Quat.cpp).
    Mat4 operator*(const Quat& q) const;
    Mat4& operator*=(const Quat& q);

    float det() const;
    // Transpose; the hint survives only if it was exactly Rot.
    Mat4& T();
    Mat4 getT() const;
    // Closed form keyed on the hint, else adjugate over determinant (no singularity test).
    Mat4 getInv() const;
    Mat4& inv();

    // Element by element, m15 raw, in order m0..m15.
    bool isEqual(const Mat4& m, float tolerance) const;
    bool isIdentity(float tolerance) const;
    // (M . M^T).isIdentity(tolerance).
    bool isRotation(float tolerance) const;

    void Print(const char* name) const;

protected:
    // Zero the low 3 bits of m15.
    void privSetGeneralHint();
    // OR a kind into the low bits of m15.
    void privSetRotHint();
    void privSetTransHint();
    void privSetScaleHint();
    // The low 3 bits of m15 when m15 lies in the validity window, else General.
    Hint privGetHint() const;
    // a | b when both are non-zero, else General.
    void privSetNewHint(Hint a, Hint b);
    void privSetCopyHint() const;

    Simd4 _rows[4];

private:
    friend class Vec4;
    friend class Vec3;
    friend class Mat3;
    friend class Quat;
    friend class Rot;
    friend class Trans;
    friend class Scale;
    friend class Debug;
    friend class Mat4Proxy;

    Mat4(Simd4 r0, Simd4 r1, Simd4 r2, Simd4 r3) : _rows{r0, r1, r2, r3} {}
    // The inverses by the 3x3 adjugate: RotScale and Affine.
    Mat4 privGetInvLinear(unsigned int hint) const;

    float* privElements();
    const float* privElements() const;
};

TENSEL_API Mat4 operator*(float s, const Mat4& m);

static_assert(sizeof(Mat4) == 64 && alignof(Mat4) == 16, "Mat4 is four SIMD rows");

inline Mat4::Mat4() : _rows{simd::Zero(), simd::Zero(), simd::Zero(), simd::Zero()} {}

// The products and the inverse (its closed forms) are inline so that they compile into the
// caller's loop; the library exports out-of-line copies of them like every other operation.

inline Mat4 Mat4::operator*(const Mat4& m) const
{
    // Both hints are read before anything is written.
    const float ma = simd::Lanes(_rows[3])[3];
    const float mb = simd::Lanes(m._rows[3])[3];
    Simd4 out[4];
    simd::MatProduct(_rows, m._rows, out);
    return Mat4(out[0], out[1], out[2], simd::WithProductHint(out[3], ma, mb));
}

inline Mat4& Mat4::operator*=(const Mat4& m)
{
    const float ma = simd::Lanes(_rows[3])[3];
    const float mb = simd::Lanes(m._rows[3])[3];
    Simd4 out[4];
    simd::MatProduct(_rows, m._rows, out);
    _rows[0] = out[0];
    _rows[1] = out[1];
    _rows[2] = out[2];
    _rows[3] = simd::WithProductHint(out[3], ma, mb);
    return *this;
}

// The inverse: every closed form and the general adjugate inline.
inline Mat4 Mat4::getInv() const
{
    Simd4 out[4];
    // m15's offset from the window's start with bits 3..8 cleared: the hint (0..7) when m15
    // lies in the window (which starts on a multiple of 8), a larger value (General) otherwise.
    const std::uint32_t hint = (simd::Bits(simd::Lanes(_rows[3])[3]) - 0x3F7FFF00u) & ~0x1F8u;
    // The rigid and the scale forms first, each behind one compare.
    if (hint == 3u) [[likely]]
    {
        simd::InverseRotTrans(_rows, 3u, true, out);
        return Mat4(out[0], out[1], out[2], out[3]);
    }
    if (hint == 4u)
    {
        simd::InverseScale(_rows, 4u, false, out);
        return Mat4(out[0], out[1], out[2], out[3]);
    }
    switch (static_cast<Hint>(hint))
    {
    case Hint::Rot:
        simd::InverseRotTrans(_rows, 1u, false, out);
        break;
    case Hint::Trans:
        simd::InverseTrans(_rows, out);
        break;
    case Hint::RotTrans:
        simd::InverseRotTrans(_rows, 3u, true, out);
        break;
    case Hint::Scale:
        simd::InverseScale(_rows, 4u, false, out);
        break;
    case Hint::RotScale:
        simd::InverseLinear(_rows, 5u, false, out);
        break;
    case Hint::TransScale:
        simd::InverseScale(_rows, 6u, true, out);
        break;
    case Hint::Affine:
        simd::InverseLinear(_rows, 7u, true, out);
        break;
    default:
        // General, or m15 outside the window.
        simd::InverseGeneral(_rows, out);
        out[3] = simd::And(out[3], simd::Const(simd::kNoHintBits));
        break;
    }
    return Mat4(out[0], out[1], out[2], out[3]);
}

inline Vec4 Vec4::operator*(const Mat4& m) const
{
    return Vec4(simd::RowTimes(_mv, m._rows));
}

inline Vec4 Vec4::operator*=(const Mat4& m)
{
    _mv = simd::RowTimes(_mv, m._rows);
    return *this;
}

} // namespace Veko
