// 3x3 single-precision matrix for linear maps of Vec3, held in a Mat4-sized slot.
#pragma once

#include "Enum.h"
#include "Simd.h"
#include "TenselExport.h"
#include "Vec3.h"

namespace Veko
{

class Mat4;

// Elements m0 m1 m2 / m4 m5 m6 / m8 m9 m10 in three SIMD rows. The other seven floats of the
// slot hold the rest of an identity (m3 = m7 = m11 = m12 = m13 = m14 = 0, m15 = 1), so the
// slot is also a Mat4 of the same linear map; only Mat3() and Zero clear all sixteen.
// No type hint.
class TENSEL_API Mat3
{
public:
    // All sixteen floats 0.
    Mat3();
    // Zero: all sixteen 0; Identity (or any other value): identity.
    explicit Mat3(Special type);
    Mat3(const Vec3& r0, const Vec3& r1, const Vec3& r2);
    // The upper 3x3; translation and hint dropped.
    explicit Mat3(const Mat4& m);

    Mat3(const Mat3&) = default;
    Mat3& operator=(const Mat3&) = default;
    Mat3(Mat3&&) = default;
    Mat3& operator=(Mat3&&) = default;
    ~Mat3() = default;

    // Zero or Identity; any other value changes nothing.
    void set(Special type);
    void set(const Vec3& r0, const Vec3& r1, const Vec3& r2);
    void set(const Mat3& m);
    // Replaces one row and zeroes its fourth float; another value changes nothing.
    void set(Row3 row, const Vec3& v);
    // The row; another value gives (0, 0, 0).
    Vec3 get(Row3 row) const;

    float m0() const;
    float m1() const;
    float m2() const;
    float m4() const;
    float m5() const;
    float m6() const;
    float m8() const;
    float m9() const;
    float m10() const;

    void m0(float value);
    void m1(float value);
    void m2(float value);
    void m4(float value);
    void m5(float value);
    void m6(float value);
    void m8(float value);
    void m9(float value);
    void m10(float value);

    float operator[](m0_enum) const;
    float operator[](m1_enum) const;
    float operator[](m2_enum) const;
    float operator[](m4_enum) const;
    float operator[](m5_enum) const;
    float operator[](m6_enum) const;
    float operator[](m8_enum) const;
    float operator[](m9_enum) const;
    float operator[](m10_enum) const;

    float& operator[](m0_enum);
    float& operator[](m1_enum);
    float& operator[](m2_enum);
    float& operator[](m4_enum);
    float& operator[](m5_enum);
    float& operator[](m6_enum);
    float& operator[](m8_enum);
    float& operator[](m9_enum);
    float& operator[](m10_enum);

    Mat3 operator+() const;
    Mat3 operator-() const;
    Mat3 operator+(const Mat3& m) const;
    Mat3 operator-(const Mat3& m) const;
    Mat3 operator*(float s) const;
    void operator+=(const Mat3& m);
    void operator-=(const Mat3& m);
    void operator*=(float s);

    Mat3 operator*(const Mat3& m) const;
    void operator*=(const Mat3& m);

    float det() const;
    Mat3& T();
    Mat3 getT() const;
    // Adjugate times 1/det (no singularity test).
    Mat3 getInv() const;
    Mat3& inv();

    // Nine elements, in order m0 m1 m2 m4 m5 m6 m8 m9 m10.
    bool isEqual(const Mat3& m, float tolerance) const;
    bool isIdentity(float tolerance) const;

    void Print(const char* name) const;

private:
    friend class Vec3;
    friend class Mat4;
    friend class Debug;

    // Transposed cofactor matrix, identity in the other seven floats.
    Mat3 privGetAdj() const;
    float* privElements();
    const float* privElements() const;

    Simd4 _rows[4];
};

TENSEL_API Mat3 operator*(float s, const Mat3& m);

static_assert(sizeof(Mat3) == 64 && alignof(Mat3) == 16, "Mat3 fills a Mat4 slot");

} // namespace Veko
