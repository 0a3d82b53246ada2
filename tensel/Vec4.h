// Four-component vector in one 16-byte SIMD value, lanes x, y, z, w.
#pragma once

#include "Enum.h"
#include "Simd.h"
#include "TenselExport.h"
#include "Vec4Proxy.h"

namespace Veko
{

class Vec3;
class Mat4;

class TENSEL_API Vec4
{
public:
    Vec4();
    Vec4(float x, float y, float z, float w);
    Vec4(const Vec3& v, float w);

    Vec4(const Vec4&) = default;
    Vec4& operator=(const Vec4&) = default;
    Vec4(Vec4&&) = default;
    Vec4& operator=(Vec4&&) = default;
    ~Vec4() = default;

    void set(float x, float y, float z, float w);
    void set(const Vec3& v, float w);
    void set(const Vec4& v);

    float x() const;
    float y() const;
    float z() const;
    float w() const;
    void x(float value);
    void y(float value);
    void z(float value);
    void w(float value);

    float& operator[](x_enum);
    float& operator[](y_enum);
    float& operator[](z_enum);
    float& operator[](w_enum);
    float operator[](x_enum) const;
    float operator[](y_enum) const;
    float operator[](z_enum) const;
    float operator[](w_enum) const;

    Vec4 operator+(const Vec4& v) const;
    Vec4 operator-(const Vec4& v) const;
    Vec4 operator+() const;
    Vec4 operator-() const;
    Vec4 operator*(float s) const;
    void operator+=(const Vec4& v);
    void operator-=(const Vec4& v);
    void operator*=(float s);

    float dot(const Vec4& v) const;
    // Normalisation over all four lanes: unchanged when the squared length is at or below
    // 0.001^2.
    Vec4& norm();
    Vec4 getNorm() const;
    Vec4Proxy len() const;

    bool isEqual(const Vec4& v, float tolerance) const;
    bool isZero(float tolerance) const;

    void Print(const char* name) const;

    // Row vector times matrix: v . M = x.row0 + y.row1 + z.row2 + w.row3.
    Vec4 operator*(const Mat4& m) const;
    // Replaces the vector by v . M and returns the new value.
    Vec4 operator*=(const Mat4& m);

private:
    friend class Vec3;
    friend class Mat4;
    friend class Mat3;
    friend class Quat;
    friend class Rot;
    friend class Trans;
    friend class Scale;
    friend class Debug;

    explicit Vec4(Simd4 lanes) : _mv(lanes) {}

    Simd4 _mv;
};

TENSEL_API Vec4 operator*(float s, const Vec4& v);

static_assert(sizeof(Vec4) == 16 && alignof(Vec4) == 16, "Vec4 is one SIMD value");

} // namespace Veko

// Vec4 * Mat4 is defined inline with Mat4.
#include "Mat4.h"
