// Rotation quaternion in one 16-byte SIMD value: x, y, z (vector part) and w (real part).
#pragma once

#include "Enum.h"
#include "Mat4.h"
#include "QuatLanes.h"
#include "RotEnum.h"
#include "Simd.h"
#include "TenselExport.h"

namespace Veko
{

class Vec3;
class Mat4;
class Rot;
class Scale;
class Trans;

// Products follow the matrix convention of the row-vector library: in q * p, q applies first,
// so Mat4(q * p) == Mat4(q) * Mat4(p) and (v * q) * p == v * (q * p). Nothing keeps a Quat at
// unit length; the operations that assume it say so.
class TENSEL_API Quat
{
public:
    // Identity (0, 0, 0, 1). Inline below, so arrays of Quat construct without calls; exported.
    TENSEL_API TENSEL_EMITTED Quat();
    // Zero: (0, 0, 0, 0); Identity (or any other value): (0, 0, 0, 1).
    explicit Quat(Special type);
    Quat(float x, float y, float z, float w);
    Quat(const Vec3& v, float w);
    // From the rotation part of a matrix (m0..m10; translation and hint ignored).
    explicit Quat(const Mat4& m);
    // Half-angle rotation about one axis; its matrix equals Rot(axis, angle).
    Quat(Rot1 axis, float angle);
    // Product of the single-axis rotations in the named order; matrix equals Rot(order, ...).
    Quat(Rot3 order, float angleX, float angleY, float angleZ);
    // The axis is always normalised (the Axis value is not examined).
    Quat(Axis mode, const Vec3& axis, float angle);
    // The rotation of Rot(orient, dof, up).
    Quat(Orient orient, const Vec3& dof, const Vec3& up);

    Quat(const Quat&) = default;
    Quat& operator=(const Quat&) = default;
    ~Quat() = default;
    Quat& operator=(const Rot& m);

    // The set forms leave the quaternion untouched for a value outside the enumeration.
    void set(Special type);
    void set(float x, float y, float z, float w);
    void set(const Vec3& v, float w);
    // Inline below for the callers' loops, and exported.
    TENSEL_API TENSEL_EMITTED void set(const Mat4& m);
    void set(Rot1 axis, float angle);
    void set(Rot3 order, float angleX, float angleY, float angleZ);
    void set(Axis mode, const Vec3& axis, float angle);
    void set(Orient orient, const Vec3& dof, const Vec3& up);

    float qx() const;
    float qy() const;
    float qz() const;
    float real() const;
    void qx(float value);
    void qy(float value);
    void qz(float value);
    void real(float value);

    float& operator[](x_enum);
    float& operator[](y_enum);
    float& operator[](z_enum);
    float& operator[](w_enum);
    float operator[](x_enum) const;
    float operator[](y_enum) const;
    float operator[](z_enum) const;
    float operator[](w_enum) const;

    void getVec3(Vec3& out) const;
    // Replaces x, y, z and keeps w.
    void setVec3(const Vec3& v);

    void Print(const char* name) const;

    Quat operator+() const;
    Quat operator-() const;

    Quat operator+(const Quat& p) const;
    Quat operator-(const Quat& p) const;
    Quat& operator+=(const Quat& p);
    Quat& operator-=(const Quat& p);

    // The scalar goes to all four components, w included.
    Quat operator+(float s) const;
    Quat operator-(float s) const;
    Quat& operator+=(float s);
    Quat& operator-=(float s);
    Quat operator*(float s) const;
    Quat& operator*=(float s);
    // One division, then four products by 1/s.
    Quat operator/(float s) const;
    Quat& operator/=(float s);

    // Component-wise quotient through the refined reciprocal estimate of p (a few units in
    // the last place from true division).
    Quat operator/(const Quat& p) const;
    // Component-wise exact division.
    Quat& operator/=(const Quat& p);

    // Quaternion product, this applying first (inline below, and exported).
    TENSEL_API TENSEL_EMITTED Quat operator*(const Quat& p) const;
    Quat& operator*=(const Quat& p);
    // q = q * Quat(r).
    Quat& operator*=(const Rot& r);

    // Mat4(q) * M with the hint rule of the matrix product.
    Mat4 operator*(const Mat4& m) const;
    Mat4 operator*(const Scale& m) const;
    Mat4 operator*(const Trans& m) const;
    Rot operator*(const Rot& m) const;

    // Both negate x, y, z in place; inv() is the inverse only of a unit quaternion.
    Quat& conj();
    Quat& inv();
    Quat getConj() const;
    Quat getInv() const;

    float dot(const Quat& p) const;
    float magSquared() const;
    float mag() const;
    // 1/mag() when magSquared() > 0.001, otherwise 1.
    float invMag() const;
    // Unit length when magSquared() > 0.001, otherwise unchanged.
    Quat& norm();
    Quat getNorm() const;
    // 2 acos(w), with w beyond +-1 taken as +-1.
    float getAngle() const;
    // Axis of the normalised quaternion; not finite for the identity rotation.
    void getAxis(Vec3& out) const;

    // out = v rotated by q (equal to v * Mat4(q) for a unit q).
    void Lqcvq(const Vec3& v, Vec3& out) const;
    // out = v rotated by the conjugate of q.
    void Lqvqc(const Vec3& v, Vec3& out) const;

    // Component tests in the order x, y, z, w with the library's tolerance rule.
    bool isEqual(const Quat& p, float tolerance) const;
    bool isNegEqual(const Quat& p, float tolerance) const;
    bool isEquivalent(const Quat& p, float tolerance) const;
    bool isConjugateEqual(const Quat& p, float tolerance) const;
    bool isIdentity(float tolerance) const;
    bool isZero(float tolerance) const;
    bool isNormalized(float tolerance) const;

private:
    friend class Vec3;
    friend class Mat4;
    friend class Rot;
    friend class QuatApp;
    friend class Debug;

    explicit Quat(Simd4 v) : _mq(v) {}

    Simd4 _mq;
};

TENSEL_API Quat operator+(float s, const Quat& q);
// s minus each component.
TENSEL_API Quat operator-(float s, const Quat& q);
TENSEL_API Quat operator*(float s, const Quat& q);
// s divided by each component, exact divisions.
TENSEL_API Quat operator/(float s, const Quat& q);

static_assert(sizeof(Quat) == 16, "Quat is one SIMD value");

inline Quat::Quat() : _mq(lanes::Set(0.0f, 0.0f, 0.0f, 1.0f)) {}

inline Quat Quat::operator*(const Quat& p) const
{
    return Quat(lanes::QuatProduct(_mq, p._mq));
}

inline void Quat::set(const Mat4& m)
{
    const float m0 = lanes::Get(m._rows[0], 0);
    const float m1 = lanes::Get(m._rows[0], 1);
    const float m2 = lanes::Get(m._rows[0], 2);
    const float m4 = lanes::Get(m._rows[1], 0);
    const float m5 = lanes::Get(m._rows[1], 1);
    const float m6 = lanes::Get(m._rows[1], 2);
    const float m8 = lanes::Get(m._rows[2], 0);
    const float m9 = lanes::Get(m._rows[2], 1);
    const float m10 = lanes::Get(m._rows[2], 2);

    // Four branches, picked by strict comparisons so that ties go to the later one:
    //   0: tr > 0                  s = sqrt(tr + 1)             w = s/2
    //   1: m0 > m5 and m0 > m10    s = sqrt(m0 + 1 - m5 - m10)  x = s/2
    //   2: m5 > m10                s = sqrt(m5 + 1 - m0 - m10)  y = s/2
    //   3: otherwise               s = sqrt(m10 + 1 - m0 - m5)  z = s/2
    // With k = 0.5/s the other three components are the differences (m6 - m9, m8 - m2,
    // m1 - m4) or the sums (m4 + m1, m8 + m2, m6 + m9) times k. Radicands are summed left to
    // right, ((d + 1) - e) - f.
    const float tr = m0 + m5 + m10;
#if defined(TENSEL_SSE2)
    // The branch is as random as the rotation: the four tests go through one packed compare
    // and a table, leaving a single jump (the switch) to mispredict instead of three.
    const int tests =
        _mm_movemask_ps(_mm_cmpgt_ps(lanes::Set(tr, m0, m0, m5), lanes::Set(0.0f, m5, m10, m10)));
    // tests: bit 0 tr > 0, bit 1 m0 > m5, bit 2 m0 > m10, bit 3 m5 > m10.

    const int branch = lanes::QuatBranchOf[tests];
    switch (branch)
    {
    case 0:
    {
        const float s = lanes::Root(tr + 1.0f);
        const float k = 0.5f / s;
        _mq = lanes::Set((m6 - m9) * k, (m8 - m2) * k, (m1 - m4) * k, 0.5f * s);
        break;
    }
    case 1:
    {
        const float s = lanes::Root(m0 + 1.0f - m5 - m10);
        const float k = 0.5f / s;
        _mq = lanes::Set(0.5f * s, (m4 + m1) * k, (m8 + m2) * k, (m6 - m9) * k);
        break;
    }
    case 2:
    {
        const float s = lanes::Root(m5 + 1.0f - m0 - m10);
        const float k = 0.5f / s;
        _mq = lanes::Set((m4 + m1) * k, 0.5f * s, (m6 + m9) * k, (m8 - m2) * k);
        break;
    }
    default:
    {
        const float s = lanes::Root(m10 + 1.0f - m0 - m5);
        const float k = 0.5f / s;
        _mq = lanes::Set((m8 + m2) * k, (m6 + m9) * k, 0.5f * s, (m1 - m4) * k);
        break;
    }
    }
#else
    if (tr > 0.0f)
    {
        const float s = lanes::Root(tr + 1.0f);
        const float k = 0.5f / s;
        _mq = lanes::Set((m6 - m9) * k, (m8 - m2) * k, (m1 - m4) * k, 0.5f * s);
    }
    else if (m0 > m5 && m0 > m10)
    {
        const float s = lanes::Root(m0 + 1.0f - m5 - m10);
        const float k = 0.5f / s;
        _mq = lanes::Set(0.5f * s, (m4 + m1) * k, (m8 + m2) * k, (m6 - m9) * k);
    }
    else if (m5 > m10)
    {
        const float s = lanes::Root(m5 + 1.0f - m0 - m10);
        const float k = 0.5f / s;
        _mq = lanes::Set((m4 + m1) * k, 0.5f * s, (m6 + m9) * k, (m8 - m2) * k);
    }
    else
    {
        const float s = lanes::Root(m10 + 1.0f - m0 - m5);
        const float k = 0.5f / s;
        _mq = lanes::Set((m8 + m2) * k, (m6 + m9) * k, 0.5f * s, (m1 - m4) * k);
    }
#endif
}

} // namespace Veko
