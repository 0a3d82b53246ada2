// Scale matrix: a Mat4 built as an axis scale and labelled with its type hint.
#pragma once

#include "Mat4.h"
#include "QuatLanes.h"
#include "SimdOps.h"
#include "TenselExport.h"

namespace Veko
{

class Vec3;

class TENSEL_API Scale : public Mat4
{
public:
    // Identity labelled RotScale (m15 pattern 0x3F800005).
    Scale();
    // m0 = sx, m5 = sy, m10 = sz, labelled Scale (0x3F800004). Inline below (the engine
    // builds one per sprite and frame), and exported.
    TENSEL_API TENSEL_EMITTED Scale(float sx, float sy, float sz);
    explicit Scale(const Vec3& s);

    Scale(const Scale&) = default;
    Scale(Scale&&) = default;
    Scale& operator=(const Scale&) = default;
    Scale& operator=(Scale&&) = default;
    ~Scale() = default;

    TENSEL_API TENSEL_EMITTED void set(float sx, float sy, float sz);
    void set(const Vec3& s);

    // Products with the other matrix types are the Mat4 ones (result Mat4).
    using Mat4::operator*;
    using Mat4::operator*=;
    Scale operator*(const Scale& s) const;
    Scale& operator*=(const Scale& s);

private:
    // Bit copy of a product whose operands were both Scale.
    explicit Scale(const Mat4& m) : Mat4(m) {}
};

static_assert(sizeof(Scale) == sizeof(Mat4), "Scale adds no data");

// The rows are built in place (no zeroing first), so that a product of temporaries works on
// registers.
inline Scale::Scale(float sx, float sy, float sz)
    : Mat4(simd::Set(sx, 0.0f, 0.0f, 0.0f), simd::Set(0.0f, sy, 0.0f, 0.0f),
           simd::Set(0.0f, 0.0f, sz, 0.0f), simd::LastRow(4u))
{
    // m15 = 1 carrying Hint::Scale.
}

inline void Scale::set(float sx, float sy, float sz)
{
    *this = Scale(sx, sy, sz);
}

} // namespace Veko
