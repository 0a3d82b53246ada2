// Scale matrix: a Mat4 built as an axis scale and labelled with its type hint.
#pragma once

#include "Mat4.h"
#include "QuatLanes.h"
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

inline Scale::Scale(float sx, float sy, float sz)
{
    set(sx, sy, sz);
}

inline void Scale::set(float sx, float sy, float sz)
{
    _rows[0] = lanes::Set(sx, 0.0f, 0.0f, 0.0f);
    _rows[1] = lanes::Set(0.0f, sy, 0.0f, 0.0f);
    _rows[2] = lanes::Set(0.0f, 0.0f, sz, 0.0f);
    _rows[3] = lanes::Set(0.0f, 0.0f, 0.0f, lanes::OneWithHint(4)); // Hint::Scale
}

} // namespace Veko
