// Translation matrix: a Mat4 built as a pure translation and labelled with its type hint.
#pragma once

#include "Mat4.h"
#include "QuatLanes.h"
#include "SimdOps.h"
#include "TenselExport.h"

namespace Veko
{

class Vec3;

class TENSEL_API Trans : public Mat4
{
public:
    // Identity labelled RotTrans (m15 pattern 0x3F800003).
    Trans();
    // Identity 3x3 and translation (tx, ty, tz), labelled Trans (0x3F800002). Inline below
    // (the engine builds one per sprite and frame), and exported.
    TENSEL_API TENSEL_EMITTED Trans(float tx, float ty, float tz);
    explicit Trans(const Vec3& t);

    Trans(const Trans&) = default;
    Trans(Trans&&) = default;
    Trans& operator=(const Trans&) = default;
    Trans& operator=(Trans&&) = default;
    ~Trans() = default;

    TENSEL_API TENSEL_EMITTED void set(float tx, float ty, float tz);
    void set(const Vec3& t);

    // Products with the other matrix types are the Mat4 ones (result Mat4).
    using Mat4::operator*;
    using Mat4::operator*=;
    Trans operator*(const Trans& t) const;
    Trans& operator*=(const Trans& t);

private:
    // Bit copy of a product whose operands were both Trans.
    explicit Trans(const Mat4& m) : Mat4(m) {}
};

static_assert(sizeof(Trans) == sizeof(Mat4), "Trans adds no data");

// The rows are built in place (no zeroing first), so that a product of temporaries works on
// registers.
inline Trans::Trans(float tx, float ty, float tz)
    : Mat4(simd::Set(1.0f, 0.0f, 0.0f, 0.0f), simd::Set(0.0f, 1.0f, 0.0f, 0.0f),
           simd::Set(0.0f, 0.0f, 1.0f, 0.0f), simd::Set(tx, ty, tz, simd::FromBits(0x3F800002u)))
{
    // m15 = 1 carrying Hint::Trans.
}

inline void Trans::set(float tx, float ty, float tz)
{
    *this = Trans(tx, ty, tz);
}

} // namespace Veko
