// Helpers of the vector, matrix and printing tests.
#pragma once

#include <tensel/Mat3.h>
#include <tensel/Mat4.h>
#include <tensel/Vec3.h>
#include <tensel/Vec4.h>

#include "debug_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tensel_test
{

using Elems = std::array<float, 16>;

inline std::uint32_t Bits(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}
inline float FromBits(std::uint32_t b)
{
    return std::bit_cast<float>(b);
}

inline Elems Elements(const Veko::Mat4& m)
{
    return {m.m0(), m.m1(), m.m2(),  m.m3(),  m.m4(),  m.m5(),  m.m6(),  m.m7(),
            m.m8(), m.m9(), m.m10(), m.m11(), m.m12(), m.m13(), m.m14(), m.m15()};
}

// The raw sixteen floats of a Mat3's slot.
inline Elems Slot(const Veko::Mat3& m)
{
    Elems e;
    static_assert(sizeof e == sizeof m);
    std::memcpy(e.data(), &m, sizeof e);
    return e;
}

inline Veko::Mat4 FromElements(const Elems& e)
{
    using Veko::Vec4;
    return Veko::Mat4(Vec4(e[0], e[1], e[2], e[3]), Vec4(e[4], e[5], e[6], e[7]),
                      Vec4(e[8], e[9], e[10], e[11]), Vec4(e[12], e[13], e[14], e[15]));
}

// A Mat4 whose hint machinery the tests may drive directly: m15 written as a raw bit
// pattern, the protected hint operations opened up.
class HintProbe : public Veko::Mat4
{
public:
    using Hint = Veko::Mat4::Hint;
    using Veko::Mat4::privGetHint;
    using Veko::Mat4::privSetNewHint;
    using Veko::Mat4::privSetRotHint;
    using Veko::Mat4::privSetScaleHint;
    using Veko::Mat4::privSetTransHint;

    explicit HintProbe(const Veko::Mat4& m) : Veko::Mat4(m) {}

    // The elements as given, m15 = 1 carrying hint h.
    static HintProbe Labelled(const Elems& e, unsigned h)
    {
        HintProbe p(FromElements(e));
        p.setM15Bits(0x3F800000u | h);
        return p;
    }

    void setM15Bits(std::uint32_t bits)
    {
        // m15 is the last float of the sixteen.
        std::memcpy(reinterpret_cast<char*>(this) + 60, &bits, sizeof bits);
    }
};

// Plain scalar references, written independently of the library's SIMD code.
inline Elems RefProduct(const Elems& a, const Elems& b)
{
    Elems c{};
    for (int r = 0; r < 4; ++r)
    {
        for (int k = 0; k < 4; ++k)
        {
            double s = 0.0;
            for (int j = 0; j < 4; ++j)
            {
                s += double(a[4 * r + j]) * double(b[4 * j + k]);
            }
            c[4 * r + k] = float(s);
        }
    }
    return c;
}

// Determinant of the 3x3 minor of e without row r and column c.
inline double Minor3(const Elems& e, int r, int c)
{
    double m[3][3];
    for (int i = 0, ii = 0; i < 4; ++i)
    {
        if (i == r)
        {
            continue;
        }
        for (int j = 0, jj = 0; j < 4; ++j)
        {
            if (j == c)
            {
                continue;
            }
            m[ii][jj++] = e[4 * i + j];
        }
        ++ii;
    }
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

inline double RefDet(const Elems& e)
{
    double d = 0.0;
    for (int c = 0; c < 4; ++c)
    {
        d += ((c & 1) ? -1.0 : 1.0) * e[c] * Minor3(e, 0, c);
    }
    return d;
}

// Transposed cofactors over the determinant, in double precision.
inline Elems RefInverse(const Elems& e)
{
    const double det = RefDet(e);
    Elems inv{};
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            inv[4 * c + r] = float((((r + c) & 1) ? -1.0 : 1.0) * Minor3(e, r, c) / det);
        }
    }
    return inv;
}

// Element-wise |a - b| <= tol, with m15's low three bits (the hint) ignored when asked.
inline ::testing::AssertionResult Near(const Elems& a, const Elems& b, float tol,
                                       bool ignoreHint = true)
{
    for (int i = 0; i < 16; ++i)
    {
        float x = a[i];
        float y = b[i];
        if (i == 15 && ignoreHint)
        {
            x = FromBits(Bits(x) & ~7u);
            y = FromBits(Bits(y) & ~7u);
        }
        if (!(x - y <= tol && y - x <= tol))
        {
            return ::testing::AssertionFailure() << "m" << i << ": " << x << " vs " << y;
        }
    }
    return ::testing::AssertionSuccess();
}

using testsupport::DebugCapture;

} // namespace tensel_test
