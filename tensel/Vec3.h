// Three-component vector in a 16-byte SIMD value; the fourth lane is never read.
#pragma once

#include "Enum.h"
#include "Simd.h"
#include "SimdOps.h"
#include "TenselExport.h"
#include "Vec3Proxy.h"

namespace Veko
{

class Vec4;
class Mat3;
class Mat4;
class Quat;

// Lanes 0..2 hold x, y, z. The default and copy constructors, copy assignment and set()
// write only those three lanes; the move operations copy all sixteen bytes. Arrays of Vec3
// have a stride of 16 bytes.
class TENSEL_API Vec3
{
public:
    Vec3();
    Vec3(float x, float y, float z);
    Vec3(const Vec4& v);
    Vec3& operator=(const Vec4& v);

    Vec3(const Vec3& v);
    Vec3& operator=(const Vec3& v);
    Vec3(Vec3&& v) noexcept;
    Vec3& operator=(Vec3&& v) noexcept;
    ~Vec3() = default;

    void set(float x, float y, float z);
    void set(const Vec3& v);
    void set(const Vec4& v);

    float x() const;
    float y() const;
    float z() const;
    void x(float value);
    void y(float value);
    void z(float value);

    float& operator[](x_enum);
    float& operator[](y_enum);
    float& operator[](z_enum);
    float operator[](x_enum) const;
    float operator[](y_enum) const;
    float operator[](z_enum) const;

    Vec3 operator+(const Vec3& v) const;
    Vec3 operator-(const Vec3& v) const;
    Vec3 operator+() const;
    Vec3 operator-() const;
    Vec3 operator*(float s) const;
    void operator+=(const Vec3& v);
    void operator-=(const Vec3& v);
    void operator*=(float s);

    float dot(const Vec3& v) const;
    Vec3 cross(const Vec3& v) const;
    // Normalisation: unchanged when the squared length is at or below 0.001^2.
    Vec3& norm();
    Vec3 getNorm() const;
    // Angle in radians between the two vectors; NaN when either has zero length.
    float getAngle(const Vec3& v) const;
    Vec3Proxy len() const;

    bool isEqual(const Vec3& v, float tolerance) const;
    bool isZero(float tolerance) const;

    void Print(const char* name) const;

    // Row vector times matrix: v . M.
    Vec3 operator*(const Mat3& m) const;
    Vec3 operator*=(const Mat3& m);

    // Rotation by a quaternion (defined with Quat, in Quat.cpp).
    Vec3 operator*(const Quat& q) const;
    Vec3 operator*=(const Quat& q);

private:
    friend class Vec4;
    friend class Vec3App;
    friend class Mat3;
    friend class Mat4;
    friend class Quat;
    friend class QuatApp;
    friend class Rot;
    friend class Trans;
    friend class Scale;
    friend class Debug;

    // All four lanes from a SIMD value.
    explicit Vec3(Simd4 lanes) : _mv(lanes) {}

    Simd4 _mv;
};

TENSEL_API Vec3 operator*(float s, const Vec3& v);

static_assert(sizeof(Vec3) == 16 && alignof(Vec3) == 16, "Vec3 is one SIMD value");

// Move assignment, dot, cross and normalisation are inline so that they compile into the
// caller's loop; the library exports out-of-line copies of them like every other operation.

inline Vec3& Vec3::operator=(Vec3&& v) noexcept
{
    _mv = v._mv;
    return *this;
}

inline float Vec3::dot(const Vec3& v) const
{
    return simd::Dot3(_mv, v._mv);
}

inline Vec3 Vec3::cross(const Vec3& v) const
{
    return Vec3(simd::Cross3(_mv, v._mv));
}

inline Vec3& Vec3::norm()
{
    // One reciprocal of the exact root, then multiplications; at or below the threshold the
    // vector stays as it is.
    const float s = simd::Dot3(_mv, _mv);
    if (s > simd::kNormThreshold)
    {
        _mv = simd::Mul(_mv, simd::InvSqrtSplat(s));
    }
    return *this;
}

inline Vec3 Vec3::getNorm() const
{
    Vec3 r(_mv);
    r.norm();
    return r;
}

} // namespace Veko
