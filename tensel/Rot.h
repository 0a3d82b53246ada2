// Rotation matrix: a Mat4 built as a rotation and labelled with the Rot type hint.
#pragma once

#include "Mat4.h"
#include "QuatLanes.h"
#include "RotEnum.h"
#include "SimdOps.h"
#include "TenselExport.h"
#include "Trig.h"

namespace Veko
{

class Vec3;
class Quat;

// Every constructor and set form below (except the copies and Rot(const Mat4&)) ends with the
// Rot hint, m15 pattern 0x3F800001. A value outside its enumeration gives the identity (Rot1)
// or an all-zero matrix (Rot3, Orient) in the constructor, and leaves the matrix unchanged in
// set(); in each case the Rot bit is OR-ed into m15.
class TENSEL_API Rot : public Mat4
{
public:
    // Identity.
    Rot();
    // Rotation by angle about one axis; positive angles turn +y to +z (X), +z to +x (Y),
    // +x to +y (Z). Inline below (the engine builds one per sprite and frame), and exported.
    TENSEL_API TENSEL_EMITTED Rot(Rot1 axis, float angle);
    // Product of the three single-axis rotations, leftmost in the name applying first.
    Rot(Rot3 order, float angleX, float angleY, float angleZ);
    // Rotation by angle about axis: used as given for UnitAxisAngle, normalised first for
    // AxisAngle (or any other value).
    Rot(Axis mode, const Vec3& axis, float angle);
    // Look-at: rows r, u, d for LocalToWorld (local +z along dof); their transpose for
    // WorldToLocal.
    Rot(Orient orient, const Vec3& dof, const Vec3& up);
    explicit Rot(const Quat& q);
    // Bit copy: the hint stays the source's, whatever it is.
    explicit Rot(const Mat4& m);

    Rot(const Rot&) = default;
    Rot(Rot&&) = default;
    Rot& operator=(const Rot&) = default;
    Rot& operator=(Rot&&) = default;
    ~Rot() = default;
    Rot& operator=(const Quat& q);

    void set(Rot1 axis, float angle);
    void set(Rot3 order, float angleX, float angleY, float angleZ);
    void set(Axis mode, const Vec3& axis, float angle);
    void set(Orient orient, const Vec3& dof, const Vec3& up);
    void set(const Quat& q);

    // Products with the other matrix types are the Mat4 ones (result Mat4).
    using Mat4::operator*;
    using Mat4::operator*=;
    Rot operator*(const Rot& r) const;
    Rot& operator*=(const Rot& r);
    // r * Mat4(q).
    Rot operator*(const Quat& q) const;
    Rot& operator*=(const Quat& q);

private:
    // The rotation about X, Y or Z; the identity for another value (both with the Rot hint).
    static Mat4 privAxis(Rot1 axis, float angle);
    void privSetEuler(Rot3 order, float angleX, float angleY, float angleZ);
    void privSetAxisAngle(Axis mode, const Vec3& axis, float angle);
    void privSetOrient(Orient orient, const Vec3& dof, const Vec3& up);
};

static_assert(sizeof(Rot) == sizeof(Mat4), "Rot adds no data");

// Built in registers: the rows are written once, from one inline sine-and-cosine evaluation.
inline Rot::Rot(Rot1 axis, float angle) : Mat4(privAxis(axis, angle)) {}

inline Mat4 Rot::privAxis(Rot1 axis, float angle)
{
    using simd::Set;
    const Simd4 last = simd::LastRow(1u); // m15 = 1 carrying Hint::Rot
    float c;
    float s;
    switch (axis)
    {
    case Rot1::X:
        simd::CosSin(c, s, angle);
        return Mat4(Set(1.0f, 0.0f, 0.0f, 0.0f), Set(0.0f, c, s, 0.0f), Set(0.0f, -s, c, 0.0f),
                    last);
    case Rot1::Y:
        simd::CosSin(c, s, angle);
        return Mat4(Set(c, 0.0f, -s, 0.0f), Set(0.0f, 1.0f, 0.0f, 0.0f), Set(s, 0.0f, c, 0.0f),
                    last);
    case Rot1::Z:
        simd::CosSin(c, s, angle);
        return Mat4(Set(c, s, 0.0f, 0.0f), Set(-s, c, 0.0f, 0.0f), Set(0.0f, 0.0f, 1.0f, 0.0f),
                    last);
    default:
        return Mat4(Set(1.0f, 0.0f, 0.0f, 0.0f), Set(0.0f, 1.0f, 0.0f, 0.0f),
                    Set(0.0f, 0.0f, 1.0f, 0.0f), last);
    }
}

} // namespace Veko
