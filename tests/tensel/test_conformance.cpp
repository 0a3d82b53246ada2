// Conformance details of the hint window, the closed-form inverses and the block inverses of
// singular matrices: the elements outside the 3x3 block stay those of an identity.
#include <tensel/Mat3.h>
#include <tensel/Mat4.h>
#include <tensel/Quat.h>
#include <tensel/QuatApp.h>

#include "quat_rule.h"
#include "tensel_support.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace Veko;
using tensel_test::Bits;
using tensel_test::Elements;
using tensel_test::Elems;
using tensel_test::FromBits;
using tensel_test::HintProbe;
using tensel_test::Slot;

namespace
{

using Hint = Mat4::Hint;

// A 3x3 block with rank 2 (row 1 = 2 * row 0); the identity rest of the slot.
const Elems kSingularBlock = {1, 2, 3, 0, 2, 4, 6, 0, 0, 1, 1, 0, 0, 0, 0, 1};
// The same block with a translation.
const Elems kSingularAffine = {1, 2, 3, 0, 2, 4, 6, 0, 0, 1, 1, 0, 5, 6, 7, 1};
// A mirror (det = -8): 1/det is negative, and 0 times it would be -0.
const Elems kMirror = {-2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The slot places outside the 3x3 block: m3, m7, m11, m12, m13, m14 (m15 is checked apart).
constexpr int kOutside[] = {3, 7, 11, 12, 13, 14};

// A labelled matrix whose m15 bit pattern is given outright.
HintProbe WithM15(const Elems& e, std::uint32_t m15)
{
    HintProbe p = HintProbe::Labelled(e, 0);
    p.setM15Bits(m15);
    return p;
}

// A matrix of each kind, for the closed forms (the rotation is about z by 0.6).
Elems KindElems(unsigned hint)
{
    const float c = std::cos(0.6f);
    const float s = std::sin(0.6f);
    Elems e = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (hint & 4u)
    {
        e[0] = 2.0f;
        e[5] = 4.0f;
        e[10] = 0.5f;
    }
    if (hint & 1u)
    {
        const float r0[2] = {e[0] * c, e[0] * s};
        const float r1[2] = {-e[5] * s, e[5] * c};
        e[0] = r0[0];
        e[1] = r0[1];
        e[4] = r1[0];
        e[5] = r1[1];
    }
    if (hint & 2u)
    {
        e[12] = 3.0f;
        e[13] = -2.0f;
        e[14] = 1.5f;
    }
    return e;
}

TEST(Conformance, SingularMat3InverseKeepsTheIdentityRest)
{
    // det = 0: the nine elements are non-finite, the other seven floats are still those of
    // an identity (+0 and 1), as for every whole Mat3 the class produces; likewise for a
    // negative determinant.
    const Mat3 singular(Vec3(1, 2, 3), Vec3(2, 4, 6), Vec3(0, 1, 1));
    const Mat3 mirror(Vec3(-2, 0, 0), Vec3(0, 4, 0), Vec3(0, 0, 1));
    Mat3 inPlace = singular;
    inPlace.inv();
    struct Case
    {
        const char* what;
        Elems slot;
        bool finite;
    };
    const Case cases[] = {{"getInv", Slot(singular.getInv()), false},
                          {"inv", Slot(inPlace), false},
                          {"mirror", Slot(mirror.getInv()), true}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(std::isfinite(c.slot[0]), c.finite) << c.what;
        for (int i : kOutside)
        {
            EXPECT_EQ(Bits(c.slot[i]), 0u) << c.what << ": m" << i << " = " << c.slot[i];
        }
        EXPECT_EQ(Bits(c.slot[15]), 0x3F800000u) << c.what;
    }
}

TEST(Conformance, ClosedFormInversesWriteM15AsOneWithTheInputHint)
{
    // Within the window (0x3F7FFF00..0x3F8000FF) the closed form writes m15 = 1 carrying the
    // input's hint, wherever in the window the input's m15 lay; outside it, the general
    // inverse clears the hint bits.
    for (unsigned h = 1; h < 8; ++h)
    {
        const Elems e = KindElems(h);
        const std::uint32_t inside[] = {0x3F7FFF00u | h, 0x3F800000u | h, 0x3F8000F8u | h};
        for (std::uint32_t m15 : inside)
        {
            EXPECT_EQ(Bits(WithM15(e, m15).getInv().m15()), 0x3F800000u | h)
                << "hint " << h << ", m15 0x" << std::hex << m15;
        }
        const std::uint32_t outside[] = {0x3F7FFEF8u | h, 0x3F800100u | h};
        for (std::uint32_t m15 : outside)
        {
            EXPECT_EQ(Bits(WithM15(e, m15).getInv().m15()) & 7u, 0u)
                << "hint " << h << ", m15 0x" << std::hex << m15;
        }
    }
}

TEST(Conformance, TransposeKeepsOnlyAValidRotHint)
{
    struct Case
    {
        std::uint32_t before;
        std::uint32_t after;
    };
    const Case cases[] = {
        {0x3F7FFF01u, 0x3F7FFF01u}, // Rot at the window's lower end
        {0x3F8000F9u, 0x3F8000F9u}, // Rot at its upper end
        {0x3F800101u, 0x3F800100u}, // low bits 001 but outside the window: General
        {0x3F800003u, 0x3F800000u}, // RotTrans
        {0x3F800005u, 0x3F800000u}, // RotScale
        {0x00000001u, 0x00000000u}, // m15 = 0 with a stray Rot bit
    };
    for (const Case& c : cases)
    {
        HintProbe m = WithM15(KindElems(1), c.before);
        m.T();
        EXPECT_EQ(Bits(m.m15()), c.after) << std::hex << c.before;
        EXPECT_EQ(Bits(WithM15(KindElems(1), c.before).getT().m15()), c.after)
            << std::hex << c.before;
    }
}

// RotScale and Affine inverses: scaling the zero fourth lanes (m3, m7, m11) by 1/det3 would
// turn them into 0 * inf = NaN for a singular block and into -0 for a negative determinant;
// they stay +0 like every element a closed form does not name.
TEST(Conformance, SingularRotScaleAndAffineInversesKeepTheLastColumnZero)
{
    struct Case
    {
        Hint hint;
        Elems elems;
    };
    const Case cases[] = {{Hint::RotScale, kSingularBlock},
                          {Hint::Affine, kSingularAffine},
                          {Hint::RotScale, kMirror}};
    for (const Case& c : cases)
    {
        const unsigned h = static_cast<unsigned>(c.hint);
        const Elems inv = Elements(HintProbe::Labelled(c.elems, h).getInv());
        for (int i : {3, 7, 11})
        {
            EXPECT_EQ(Bits(inv[i]), 0u) << "hint " << h << ": m" << i << " = " << inv[i];
        }
        EXPECT_EQ(Bits(inv[15]), 0x3F800000u | h) << "hint " << h;
    }
}

// The product follows its rule to the bit in every component, the real part included.
TEST(Conformance, QuatProductIsTheRuleBitForBit)
{
    tensel_test::ExpectProductIsTheRule(
        [](const float* q, const float* p, float* out)
        {
            const Quat r = Quat(q[0], q[1], q[2], q[3]) * Quat(p[0], p[1], p[2], p[3]);
            out[0] = r.qx();
            out[1] = r.qy();
            out[2] = r.qz();
            out[3] = r.real();
        });
}

} // namespace
