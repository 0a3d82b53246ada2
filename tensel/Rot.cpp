/*
 * Builds rotation matrices from Euler angles, an axis and angle, a look-at pair or a quaternion,
 * and labels them in the low bits of m15. Constructors and setters share the private builders. The
 * axis-angle and quaternion forms end in lanes::QuatRows, which rewrites all four rows, hint
 * included. Forms taking Rot3 or Orient check the selector before calling a builder, then call
 * privSetRotHint whether or not the check passed.
 */
#include "Rot.h"

#include "Quat.h"
#include "QuatLanes.h"
#include "Trig.h"
#include "Vec3.h"

namespace Veko
{

namespace
{
constexpr std::uint32_t RotBits = 1; // Hint::Rot

void IdentityRows(Simd4* rows)
{
    rows[0] = lanes::Set(1.0f, 0.0f, 0.0f, 0.0f);
    rows[1] = lanes::Set(0.0f, 1.0f, 0.0f, 0.0f);
    rows[2] = lanes::Set(0.0f, 0.0f, 1.0f, 0.0f);
    rows[3] = lanes::Set(0.0f, 0.0f, 0.0f, lanes::OneWithHint(RotBits));
}

void ZeroRows(Simd4* rows)
{
    const Simd4 zero = lanes::Splat(0.0f);
    rows[0] = zero;
    rows[1] = zero;
    rows[2] = zero;
    rows[3] = zero;
}

bool IsValid(Rot3 order)
{
    // The cast makes a negative value large, so one comparison covers both ends: -1 becomes
    // 4294967295, above ZYX's 5.
    return static_cast<unsigned>(order) <= static_cast<unsigned>(Rot3::ZYX);
}
bool IsValid(Orient orient)
{
    return orient == Orient::LocalToWorld || orient == Orient::WorldToLocal;
}

} // namespace

Rot::Rot()
{
    IdentityRows(_rows);
}

Rot::Rot(Rot3 order, float angleX, float angleY, float angleZ)
{
    ZeroRows(_rows);
    if (IsValid(order))
    {
        privSetEuler(order, angleX, angleY, angleZ);
    }
    privSetRotHint();
}

Rot::Rot(Axis mode, const Vec3& axis, float angle)
{
    privSetAxisAngle(mode, axis, angle);
}

Rot::Rot(Orient orient, const Vec3& dof, const Vec3& up)
{
    ZeroRows(_rows);
    if (IsValid(orient))
    {
        privSetOrient(orient, dof, up);
    }
    privSetRotHint();
}

Rot::Rot(const Quat& q)
{
    lanes::QuatRows(q._mq, _rows);
}

Rot::Rot(const Mat4& m) : Mat4(m) {}

Rot& Rot::operator=(const Quat& q)
{
    lanes::QuatRows(q._mq, _rows);
    return *this;
}

void Rot::set(Rot1 axis, float angle)
{
    // Tested here because privAxis returns the identity for an unknown axis, which would overwrite
    // the matrix this form must keep.
    if (axis == Rot1::X || axis == Rot1::Y || axis == Rot1::Z)
    {
        Mat4::set(privAxis(axis, angle));
    }
    else
    {
        privSetRotHint();
    }
}

void Rot::set(Rot3 order, float angleX, float angleY, float angleZ)
{
    if (IsValid(order))
    {
        privSetEuler(order, angleX, angleY, angleZ);
    }
    privSetRotHint();
}

void Rot::set(Axis mode, const Vec3& axis, float angle)
{
    privSetAxisAngle(mode, axis, angle);
}

void Rot::set(Orient orient, const Vec3& dof, const Vec3& up)
{
    if (IsValid(orient))
    {
        privSetOrient(orient, dof, up);
    }
    privSetRotHint();
}

void Rot::set(const Quat& q)
{
    lanes::QuatRows(q._mq, _rows);
}

Rot Rot::operator*(const Rot& r) const
{
    // Rot(const Mat4&) copies bits, so the result carries whatever hint the Mat4 product left.
    return Rot(Mat4::operator*(r));
}

Rot& Rot::operator*=(const Rot& r)
{
    Mat4::operator*=(r);
    return *this;
}

Rot Rot::operator*(const Quat& q) const
{
    return Rot(Mat4::operator*(Mat4(q)));
}

Rot& Rot::operator*=(const Quat& q)
{
    Mat4::operator*=(Mat4(q));
    return *this;
}

// Vectors are rows, so the leftmost factor acts first. An order outside the switch changes
// nothing.
void Rot::privSetEuler(Rot3 order, float angleX, float angleY, float angleZ)
{
    const Rot rx(Rot1::X, angleX);
    const Rot ry(Rot1::Y, angleY);
    const Rot rz(Rot1::Z, angleZ);
    Mat4& self = *this;
    switch (order)
    {
    case Rot3::XYZ:
        self = rx * ry * rz;
        break;
    case Rot3::XZY:
        self = rx * rz * ry;
        break;
    case Rot3::YXZ:
        self = ry * rx * rz;
        break;
    case Rot3::YZX:
        self = ry * rz * rx;
        break;
    case Rot3::ZXY:
        self = rz * rx * ry;
        break;
    case Rot3::ZYX:
        self = rz * ry * rx;
        break;
    }
}

void Rot::privSetAxisAngle(Axis mode, const Vec3& axis, float angle)
{
    const Vec3 a = mode == Axis::UnitAxisAngle ? axis : axis.getNorm();
    float c;
    float s;
    Trig::cossin(c, s, 0.5f * angle);
    // The half angle makes this a unit quaternion when a is unit. For 90 degrees about +z, q is
    // about (0, 0, 0.707, 0.707) and row 0 becomes (0, 1, 0, 0): +x turns to +y.
    const Simd4 q = lanes::Set(a.x() * s, a.y() * s, a.z() * s, c);
    lanes::QuatRows(q, _rows);
}

void Rot::privSetOrient(Orient orient, const Vec3& dof, const Vec3& up)
{
    // getNorm() leaves a vector at or below the threshold unchanged, as each step wants.
    const Vec3 d = dof.getNorm();
    // The operand order fixes the handedness: dof (0, 0, 1) with up (0, 1, 0) gives r = (1, 0, 0)
    // and u = (0, 1, 0), the identity. If up x d is zero, r and u are both zero.
    const Vec3 r = up.cross(d).getNorm();
    const Vec3 u = d.cross(r).getNorm();
    if (orient == Orient::LocalToWorld)
    {
        _rows[0] = lanes::Set(r.x(), r.y(), r.z(), 0.0f);
        _rows[1] = lanes::Set(u.x(), u.y(), u.z(), 0.0f);
        _rows[2] = lanes::Set(d.x(), d.y(), d.z(), 0.0f);
    }
    else
    {
        _rows[0] = lanes::Set(r.x(), u.x(), d.x(), 0.0f);
        _rows[1] = lanes::Set(r.y(), u.y(), d.y(), 0.0f);
        _rows[2] = lanes::Set(r.z(), u.z(), d.z(), 0.0f);
    }
    _rows[3] = lanes::Set(0.0f, 0.0f, 0.0f, lanes::OneWithHint(RotBits));
}

} // namespace Veko
