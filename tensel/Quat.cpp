/*
 * Builds rotation quaternions from angles, axes, direction pairs and matrices, and applies them to
 * vectors and matrices. Axis and ordered-angle forms start from half-angle sines and cosines,
 * while the matrix and dof/up forms end in the inline set(const Mat4&). Vector rotation goes
 * through Rotate without building a matrix; mixed products with matrix types expand the quaternion
 * to a Mat4 first. Arithmetic does not restore unit length, so callers use norm() before relying
 * on inverses or on length-preserving rotation.
 */
#include "Quat.h"

#include "Debug.h"
#include "DiagOut.h"
#include "Mat4.h"
#include "QuatLanes.h"
#include "Rot.h"
#include "Scale.h"
#include "Trans.h"
#include "Trig.h"
#include "Util.h"
#include "Vec3.h"

#include <cmath>

namespace Veko
{

using namespace lanes;

namespace
{

const Simd4 IdentityQuat = Set(0.0f, 0.0f, 0.0f, 1.0f);

// (ax bx + ay by) + (aw bw + az bz), in every lane.
inline Simd4 Dot4(Simd4 a, Simd4 b)
{
    const Simd4 m = Mul(a, b);
    // The first swap-and-add leaves x+y in lanes 0 and 1 and z+w in lanes 2 and 3; the second
    // joins the halves.
    const Simd4 pairs = Add(m, Swz<1, 0, 3, 2>(m));
    return Add(pairs, Swz<2, 3, 0, 1>(pairs));
}

// (ax bx + ay by) + az bz, in every lane.
inline Simd4 Dot3(Simd4 a, Simd4 b)
{
    const Simd4 m = Mul(a, b);
    // Lane 3 of the product stays out of the sum, so Rotate can pass a whole quaternion whose w
    // sits there.
    return Add(Add(Swz<0, 0, 0, 0>(m), Swz<1, 1, 1, 1>(m)), Swz<2, 2, 2, 2>(m));
}

inline Simd4 Cross(Simd4 a, Simd4 b)
{
    // Lane 3 takes the same product on both sides and cancels to 0 for finite input, so Rotate's
    // cross term adds nothing there.
    return Sub(Mul(Swz<1, 2, 0, 3>(a), Swz<2, 0, 1, 3>(b)),
               Mul(Swz<2, 0, 1, 3>(a), Swz<1, 2, 0, 3>(b)));
}

// (w^2 - u.u) v + 2 (u.v) u + sign 2w (u x v), u = (x, y, z).
inline Simd4 Rotate(Simd4 q, Simd4 v, float sign)
{
    // Every term is quadratic in q, so q and -q rotate alike and a q of length 2 also scales v by
    // 4. Example with sign 1: q = (0, 0, 0.7071, 0.7071) and v = (1, 0, 0) give scaleV = 0, uv = 0
    // and 1.4142 * (0, 0.7071, 0) = (0, 1, 0), a quarter turn about z.
    const Simd4 w = Swz<3, 3, 3, 3>(q);
    const Simd4 scaleV = Sub(Mul(w, w), Dot3(q, q));
    const Simd4 uv = Dot3(q, v);
    const Simd4 crossScale = Mul(Add(w, w), Splat(sign));
    return Add(Add(Mul(scaleV, v), Mul(Add(uv, uv), q)), Mul(crossScale, Cross(q, v)));
}

// Half-angle sine and cosine.
inline void HalfAngle(float& c, float& s, float angle)
{
    Trig::cossin(c, s, 0.5f * angle);
}

bool IsValid(Rot1 axis)
{
    return axis == Rot1::X || axis == Rot1::Y || axis == Rot1::Z;
}
bool IsValid(Rot3 order)
{
    // The unsigned cast turns negative values into large ones, so one compare rejects both ends.
    // This needs ZYX to stay the largest enumerator, with no gaps below it.
    return static_cast<unsigned>(order) <= static_cast<unsigned>(Rot3::ZYX);
}
bool IsValid(Orient orient)
{
    return orient == Orient::LocalToWorld || orient == Orient::WorldToLocal;
}

// Every lane of d passes -tolerance <= d <= tolerance, tested in the order x, y, z, w.
bool AllZero(Simd4 d, float tolerance)
{
    for (int lane = 0; lane < 4; ++lane)
    {
        if (!Util::isZero(Get(d, lane), tolerance))
        {
            return false;
        }
    }
    return true;
}

} // namespace

// --- construction -------------------------------------------------------------------------

Quat::Quat(Special type) : _mq(type == Special::Zero ? Splat(0.0f) : IdentityQuat) {}

Quat::Quat(float x, float y, float z, float w) : _mq(Set(x, y, z, w)) {}

Quat::Quat(const Vec3& v, float w) : _mq(Set(Get(v._mv, 0), Get(v._mv, 1), Get(v._mv, 2), w)) {}

// No starting value is needed: each branch of set(const Mat4&) writes all four lanes.
Quat::Quat(const Mat4& m)
{
    set(m);
}

// The constructors below start from the identity, so a value outside an enumeration (which
// set() ignores) leaves a defined quaternion.
Quat::Quat(Rot1 axis, float angle) : _mq(IdentityQuat)
{
    set(axis, angle);
}

Quat::Quat(Rot3 order, float angleX, float angleY, float angleZ) : _mq(IdentityQuat)
{
    set(order, angleX, angleY, angleZ);
}

// Needs no identity start, unlike its neighbours, because this set() has no early return.
Quat::Quat(Axis mode, const Vec3& axis, float angle)
{
    set(mode, axis, angle);
}

Quat::Quat(Orient orient, const Vec3& dof, const Vec3& up) : _mq(IdentityQuat)
{
    set(orient, dof, up);
}

Quat& Quat::operator=(const Rot& m)
{
    set(m);
    return *this;
}

void Quat::set(Special type)
{
    // Two explicit tests, so an unknown value keeps the current quaternion, whereas the
    // constructor turns it into the identity.
    if (type == Special::Zero)
    {
        _mq = Splat(0.0f);
    }
    else if (type == Special::Identity)
    {
        _mq = IdentityQuat;
    }
}

void Quat::set(float x, float y, float z, float w)
{
    _mq = Set(x, y, z, w);
}

void Quat::set(const Vec3& v, float w)
{
    _mq = Set(Get(v._mv, 0), Get(v._mv, 1), Get(v._mv, 2), w);
}

void Quat::set(Rot1 axis, float angle)
{
    // Tested before the trigonometry so that a bad axis leaves the old value intact.
    if (!IsValid(axis))
    {
        return;
    }
    float c;
    float s;
    HalfAngle(c, s, angle);
    // The sine lands in the lane of the chosen axis: X with a quarter turn gives (0.7071, 0, 0,
    // 0.7071).
    switch (axis)
    {
    case Rot1::X:
        _mq = Set(s, 0.0f, 0.0f, c);
        break;
    case Rot1::Y:
        _mq = Set(0.0f, s, 0.0f, c);
        break;
    case Rot1::Z:
        _mq = Set(0.0f, 0.0f, s, c);
        break;
    }
}

void Quat::set(Rot3 order, float angleX, float angleY, float angleZ)
{
    if (!IsValid(order))
    {
        return;
    }
    float ca, sa, cb, sb, cc, sc;
    HalfAngle(ca, sa, angleX);
    HalfAngle(cb, sb, angleY);
    HalfAngle(cc, sc, angleZ);
    // Each order is Quat(first) * Quat(second) * Quat(third), written out; the orders differ
    // only in the signs of the mixed terms.
    const float xa = sa * cb * cc;
    const float xb = ca * sb * sc;
    const float ya = ca * sb * cc;
    const float yb = sa * cb * sc;
    const float za = ca * cb * sc;
    const float zb = sa * sb * cc;
    const float wa = ca * cb * cc;
    const float wb = sa * sb * sc;
    // The second term of each pair holds at least two sines, so with a single non-zero angle all
    // six orders agree. The w sign is plus for the cyclic orders XYZ, YZX and ZXY, minus for the
    // others. With three quarter turns each term is 0.3536: XYZ gives (0, 0.7071, 0, 0.7071), a
    // quarter turn about y, while ZYX gives (0.7071, 0, 0.7071, 0), a half turn.
    switch (order)
    {
    case Rot3::XYZ:
        _mq = Set(xa - xb, ya + yb, za - zb, wa + wb);
        break;
    case Rot3::XZY:
        _mq = Set(xa + xb, ya + yb, za - zb, wa - wb);
        break;
    case Rot3::YXZ:
        _mq = Set(xa - xb, ya + yb, za + zb, wa - wb);
        break;
    case Rot3::YZX:
        _mq = Set(xa - xb, ya - yb, za + zb, wa + wb);
        break;
    case Rot3::ZXY:
        _mq = Set(xa + xb, ya - yb, za - zb, wa + wb);
        break;
    case Rot3::ZYX:
        _mq = Set(xa + xb, ya - yb, za + zb, wa - wb);
        break;
    }
}

void Quat::set(Axis, const Vec3& axis, float angle)
{
    // The axis must have unit length before it is scaled by s, or the result would not be a unit
    // quaternion: (0, 0, 2) with a quarter turn becomes (0, 0, 0.7071, 0.7071).
    const Vec3 a = axis.getNorm();
    float c;
    float s;
    HalfAngle(c, s, angle);
    _mq = Set(Get(a._mv, 0) * s, Get(a._mv, 1) * s, Get(a._mv, 2) * s, c);
}

void Quat::set(Orient orient, const Vec3& dof, const Vec3& up)
{
    // Checked before the Rot is built; the frame is then worked out by Rot alone and read back
    // from its matrix.
    if (IsValid(orient))
    {
        set(Rot(orient, dof, up));
    }
}

// --- element access -------------------------------------------------------------------------

float Quat::qx() const
{
    return Get(_mq, 0);
}
float Quat::qy() const
{
    return Get(_mq, 1);
}
float Quat::qz() const
{
    return Get(_mq, 2);
}
float Quat::real() const
{
    return Get(_mq, 3);
}
void Quat::qx(float value)
{
    // Single-lane writes leave the other three as they are, so changing one component usually
    // breaks unit length until norm() is called.
    Ref(_mq, 0) = value;
}
void Quat::qy(float value)
{
    Ref(_mq, 1) = value;
}
void Quat::qz(float value)
{
    Ref(_mq, 2) = value;
}
void Quat::real(float value)
{
    Ref(_mq, 3) = value;
}

float& Quat::operator[](x_enum)
{
    // The reference points into this object's own storage and is valid only as long as the object;
    // the const overloads return copies.
    return Ref(_mq, 0);
}
float& Quat::operator[](y_enum)
{
    return Ref(_mq, 1);
}
float& Quat::operator[](z_enum)
{
    return Ref(_mq, 2);
}
float& Quat::operator[](w_enum)
{
    return Ref(_mq, 3);
}
float Quat::operator[](x_enum) const
{
    return Get(_mq, 0);
}
float Quat::operator[](y_enum) const
{
    return Get(_mq, 1);
}
float Quat::operator[](z_enum) const
{
    return Get(_mq, 2);
}
float Quat::operator[](w_enum) const
{
    return Get(_mq, 3);
}

void Quat::getVec3(Vec3& out) const
{
    out.set(Get(_mq, 0), Get(_mq, 1), Get(_mq, 2));
}

void Quat::setVec3(const Vec3& v)
{
    _mq = Set(Get(v._mv, 0), Get(v._mv, 1), Get(v._mv, 2), Get(_mq, 3));
}

void Quat::Print(const char* name) const
{
    Debug::Print(name, *this);
}

void Debug::Print(const char* name, const Quat& q)
{
    DiagOut("%s:(Quat) \n", name);
    DiagOut(" %9.4g %9.4g %9.4g %9.4g \n", privClamp(q.qx()), privClamp(q.qy()), privClamp(q.qz()),
            privClamp(q.real()));
    DiagOut("\n");
}

// --- arithmetic -----------------------------------------------------------------------------

Quat Quat::operator+() const
{
    return *this;
}
Quat Quat::operator-() const
{
    // Negates w too, unlike conj(): the result stands for the same rotation, not the opposite one.
    return Quat(Neg(_mq));
}

Quat Quat::operator+(const Quat& p) const
{
    return Quat(Add(_mq, p._mq));
}
Quat Quat::operator-(const Quat& p) const
{
    return Quat(Sub(_mq, p._mq));
}

Quat& Quat::operator+=(const Quat& p)
{
    _mq = Add(_mq, p._mq);
    return *this;
}

Quat& Quat::operator-=(const Quat& p)
{
    _mq = Sub(_mq, p._mq);
    return *this;
}

Quat Quat::operator+(float s) const
{
    return Quat(Add(_mq, Splat(s)));
}
Quat Quat::operator-(float s) const
{
    return Quat(Sub(_mq, Splat(s)));
}

Quat& Quat::operator+=(float s)
{
    _mq = Add(_mq, Splat(s));
    return *this;
}

Quat& Quat::operator-=(float s)
{
    _mq = Sub(_mq, Splat(s));
    return *this;
}

Quat Quat::operator*(float s) const
{
    return Quat(Mul(_mq, Splat(s)));
}

Quat& Quat::operator*=(float s)
{
    _mq = Mul(_mq, Splat(s));
    return *this;
}

Quat Quat::operator/(float s) const
{
    // With s = 0 the reciprocal is infinite, so non-zero components become infinite and zero
    // components become NaN.
    return Quat(Mul(_mq, Splat(1.0f / s)));
}

Quat& Quat::operator/=(float s)
{
    _mq = Mul(_mq, Splat(1.0f / s));
    return *this;
}

Quat Quat::operator/(const Quat& p) const
{
    return Quat(Mul(_mq, RefinedReciprocal(p._mq)));
}

Quat& Quat::operator/=(const Quat& p)
{
    // True division, so q /= p may differ in the last bits from q = q / p.
    _mq = Div(_mq, p._mq);
    return *this;
}

Quat operator+(float s, const Quat& q)
{
    return q + s;
}
Quat operator-(float s, const Quat& q)
{
    return Quat(s, s, s, s) - q;
}
Quat operator*(float s, const Quat& q)
{
    return q * s;
}
Quat operator/(float s, const Quat& q)
{
    Quat r(s, s, s, s);
    // Uses /= rather than / to get exact quotients; the binary operator would go through the
    // reciprocal estimate.
    r /= q;
    return r;
}

Quat& Quat::operator*=(const Quat& p)
{
    _mq = QuatProduct(_mq, p._mq);
    return *this;
}

Quat& Quat::operator*=(const Rot& r)
{
    _mq = QuatProduct(_mq, Quat(r)._mq);
    return *this;
}

Mat4 Quat::operator*(const Mat4& m) const
{
    // The quaternion's matrix stands on the left, so the rotation applies before m; swapping the
    // operands would change the result.
    return Mat4(*this) * m;
}
Mat4 Quat::operator*(const Scale& m) const
{
    return Mat4(*this) * m;
}
Mat4 Quat::operator*(const Trans& m) const
{
    return Mat4(*this) * m;
}
Rot Quat::operator*(const Rot& m) const
{
    return Rot(Mat4(*this) * m);
}

Quat& Quat::conj()
{
    _mq = NegXYZ(_mq);
    return *this;
}

Quat& Quat::inv()
{
    // Same operation as conj(), with no division by magSquared(); a quaternion of another length
    // needs norm() first.
    _mq = NegXYZ(_mq);
    return *this;
}

Quat Quat::getConj() const
{
    return Quat(NegXYZ(_mq));
}
Quat Quat::getInv() const
{
    return Quat(NegXYZ(_mq));
}

float Quat::dot(const Quat& p) const
{
    return Lane0(Dot4(_mq, p._mq));
}
float Quat::magSquared() const
{
    return Lane0(Dot4(_mq, _mq));
}
float Quat::mag() const
{
    return Trig::sqrt(magSquared());
}

float Quat::invMag() const
{
    const float m = magSquared();
    // The limit is on the squared length, so it corresponds to a length of about 0.032. Shorter,
    // zero or NaN quaternions give 1, which makes multiplying by the result harmless; norm()
    // repeats the same limit.
    return m > 0.001f ? 1.0f / Trig::sqrt(m) : 1.0f;
}

Quat& Quat::norm()
{
    const float m = magSquared();
    if (m > 0.001f)
    {
        _mq = Mul(_mq, Splat(1.0f / Trig::sqrt(m)));
    }
    return *this;
}

Quat Quat::getNorm() const
{
    Quat n(*this);
    n.norm();
    return n;
}

float Quat::getAngle() const
{
    // A normalisation, a slerp or a product of near-identity rotations can leave w a rounding
    // past +-1; acos would give NaN there. Such a w is taken as +-1 (angle 0 or 2 pi); NaN
    // passes through.
    float w = real();
    if (w > 1.0f)
    {
        w = 1.0f;
    }
    else if (w < -1.0f)
    {
        w = -1.0f;
    }
    // For w = 0.7071 this is a quarter turn; for w = -0.7071, the negated quaternion, it is three
    // quarters, so the range is 0 to 2 pi. The stored w is used without normalising.
    return 2.0f * Trig::acos(w);
}

void Quat::getAxis(Vec3& out) const
{
    const Quat n = getNorm();
    // For a unit quaternion this sine equals the length of (x, y, z), so dividing by it gives a
    // unit axis. A quaternion too short for norm() keeps its length, and its axis is then not of
    // unit length.
    const float s = Trig::sin(Trig::acos(n.real()));
    out.set(n.qx() / s, n.qy() / s, n.qz() / s);
}

// --- rotating vectors -------------------------------------------------------------------------

void Quat::Lqcvq(const Vec3& v, Vec3& out) const
{
    // The result is complete before it is stored, so out may be the same object as v.
    out._mv = Rotate(_mq, v._mv, 1.0f);
}

void Quat::Lqvqc(const Vec3& v, Vec3& out) const
{
    // Flipping only the cross term equals conjugating q, because the other two terms do not change
    // when x, y and z are negated.
    out._mv = Rotate(_mq, v._mv, -1.0f);
}

Vec3 Vec3::operator*(const Quat& q) const
{
    Vec3 out;
    out._mv = Rotate(q._mq, _mv, 1.0f);
    return out;
}

Vec3 Vec3::operator*=(const Quat& q)
{
    _mv = Rotate(q._mq, _mv, 1.0f);
    return *this;
}

// --- comparisons ------------------------------------------------------------------------------

bool Quat::isEqual(const Quat& p, float tolerance) const
{
    return AllZero(Sub(_mq, p._mq), tolerance);
}

bool Quat::isNegEqual(const Quat& p, float tolerance) const
{
    return AllZero(Sub(Neg(_mq), p._mq), tolerance);
}

bool Quat::isEquivalent(const Quat& p, float tolerance) const
{
    // Accepts either sign because q and -q describe one rotation; isEqual alone would reject (0,
    // 0, 0, 1) against (0, 0, 0, -1).
    return isEqual(p, tolerance) || isNegEqual(p, tolerance);
}

bool Quat::isConjugateEqual(const Quat& p, float tolerance) const
{
    return AllZero(Sub(NegXYZ(_mq), p._mq), tolerance);
}

bool Quat::isIdentity(float tolerance) const
{
    // Compares components, not rotations: (0, 0, 0, -1) also rotates nothing but differs by 2 in w
    // and fails for small tolerances.
    return AllZero(Sub(_mq, IdentityQuat), tolerance);
}

bool Quat::isZero(float tolerance) const
{
    return AllZero(_mq, tolerance);
}

bool Quat::isNormalized(float tolerance) const
{
    // The tolerance applies to the squared length, roughly doubling a small length error: length
    // 1.01 gives a difference of about 0.0201.
    return Util::isZero(1.0f - magSquared(), tolerance);
}

// --- matrices from quaternions ----------------------------------------------------------------

Mat4::Mat4(const Quat& q)
{
    // The rows have no value yet, so QuatRows has to fill all four.
    QuatRows(q._mq, _rows);
}

Mat4& Mat4::operator=(const Quat& q)
{
    QuatRows(q._mq, _rows);
    return *this;
}

void Mat4::set(const Quat& q)
{
    QuatRows(q._mq, _rows);
}

Mat4 Mat4::operator*(const Quat& q) const
{
    // The matrix applies first and the rotation second, the reverse of Quat * Mat4.
    return *this * Mat4(q);
}

Mat4& Mat4::operator*=(const Quat& q)
{
    return *this *= Mat4(q);
}

} // namespace Veko
