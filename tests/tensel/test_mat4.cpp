// Mat4: elements, the type hint in m15, products, transpose, determinant and the inverses.
#include <tensel/Mat4.h>
#include <tensel/Vec4.h>

#include "tensel_support.h"

#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>

using namespace Veko;
using namespace tensel_test;
using Hint = Mat4::Hint;

namespace
{

// Sums and scalar products in place return void, the matrix product, T() and inv() return the
// matrix. Indexing a mutable matrix gives a Mat4Proxy so that a write can clear the hint kept in
// m15; a const matrix can't be written and hands out a plain float. Being trivially copyable, a
// Mat4 carries its hint along in a bytewise copy.
static_assert(std::is_same_v<decltype(std::declval<Mat4&>() += Mat4()), void>);
static_assert(std::is_same_v<decltype(std::declval<Mat4&>() -= Mat4()), void>);
static_assert(std::is_same_v<decltype(std::declval<Mat4&>() *= 2.0f), void>);
static_assert(std::is_same_v<decltype(std::declval<Mat4&>() *= Mat4()), Mat4&>);
static_assert(std::is_same_v<decltype(std::declval<Mat4&>().T()), Mat4&>);
static_assert(std::is_same_v<decltype(std::declval<Mat4&>().inv()), Mat4&>);
static_assert(std::is_same_v<decltype(std::declval<Mat4&>()[m3]), Mat4Proxy>);
static_assert(std::is_same_v<decltype(std::declval<const Mat4&>()[m3]), float>);
static_assert(std::is_trivially_copyable_v<Mat4>);

// The hint lives in the low three bits of m15, so the tests compare the bit pattern: 0x3F800000 is
// exactly 1 with no hint, 0x3F800001 is 1 labelled Rot.
std::uint32_t M15Bits(const Mat4& m)
{
    return Bits(m.m15());
}

const Elems kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A general matrix with no structure, well conditioned.
const Elems kGeneral = {2, 1, 0.5f, 0.25f, -1, 3, 1, 0, 0.5f, -2, 4, 1, 1, 0.5f, -1, 2};
// A perspective projection (m15 = 0).
const Elems kPerspective = {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.002f, 1, 0, 0, -0.2f, 0};

// Matrices of each kind: a rotation (about a tilted axis), a translation, a scale, and their
// products in the row-vector order (rotation or scale first, translation last).
Elems RotationElems()
{
    // Each rotation has the sine above the diagonal and its negative below, as row vectors need:
    // (1, 0, 0) times z gives (c1, s1, 0). The z rotation acts first, then the x rotation.
    const float c1 = std::cos(0.7f), s1 = std::sin(0.7f);
    const float c2 = std::cos(-1.1f), s2 = std::sin(-1.1f);
    const Elems z = {c1, s1, 0, 0, -s1, c1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Elems x = {1, 0, 0, 0, 0, c2, s2, 0, 0, -s2, c2, 0, 0, 0, 0, 1};
    return RefProduct(z, x);
}
const Elems kTranslation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -2, 5, 1};
const Elems kScale = {2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -4, 0, 0, 0, 0, 1};

// Builds a matrix whose structure fits the hint: bit 1 adds the rotation, bit 2 the translation,
// bit 4 the scale. The order of the steps matters. With the translation multiplied in last, row 3
// stays (3, -2, 5) for each hint that has bit 2, neither turned nor scaled. Hint 0 gives the
// identity.
Elems KindElems(unsigned hint)
{
    Elems m = kIdentity;
    if (hint & 4u)
    {
        m = RefProduct(m, kScale);
    }
    if (hint & 1u)
    {
        m = RefProduct(m, RotationElems());
    }
    if (hint & 2u)
    {
        m = RefProduct(m, kTranslation);
    }
    return m;
}

// ---- the hint's bit patterns ----

TEST(Mat4Hint, ValidityWindow)
{
    struct Case
    {
        std::uint32_t m15;
        Hint expected;
    };
    // The low three bits count as a hint only while m15 is close to 1. 0x3F7FFF04 and 0x3F8000FF
    // are inside and read as Scale (4) and Affine (7); 0x3F7FFEFF and 0x3F800102 are just outside
    // and read as General although their low bits aren't zero. This keeps an ordinary value such
    // as 0.5 from being taken for a label.
    const Case cases[] = {
        {0x3F800001u, Hint::Rot},     {0x3F800003u, Hint::RotTrans},
        {0x3F800007u, Hint::Affine},  {0x3F8000FFu, Hint::Affine},  // upper end, low bits 111
        {0x3F800100u, Hint::General}, {0x3F800102u, Hint::General}, // just above
        {0x3F7FFF00u, Hint::General}, {0x3F7FFF04u, Hint::Scale},   // lower end
        {0x3F7FFEFFu, Hint::General}, {0x3F7FFEF2u, Hint::General}, // just below
        {0x00000003u, Hint::General}, {0x3F000005u, Hint::General}, // m15 = 0, m15 = 0.5
        {0xBF800001u, Hint::General},                               // m15 = -1
    };
    for (const Case& c : cases)
    {
        HintProbe p(Mat4(Special::Identity));
        // The probe stores the pattern as given. The public m15(v) would clear the low three bits
        // first and so couldn't set up these cases.
        p.setM15Bits(c.m15);
        EXPECT_EQ(p.privGetHint(), c.expected) << std::hex << c.m15;
    }
}

TEST(Mat4Hint, BitPatternsAfterEachOperation)
{
    using Make = std::function<Mat4()>;
    struct Case
    {
        const char* what;
        Make make;
        std::uint32_t m15;
    };
    const Mat4 id(Special::Identity);
    // A rotation followed by a translation, labelled to match: m15 is 0x3F800003. Most cases start
    // from it, so a hint that is lost or kept shows up in the low bits.
    const Mat4 rt = HintProbe::Labelled(KindElems(3), 3);
    // Arithmetic computes m15 like the other elements and then clears its low three bits. For id +
    // id the raw sum is 0x40000001 and the stored one 0x40000000; negating rt gives 0xBF800003,
    // stored as 0xBF800000. Only copies, unary plus and operations that preserve the structure
    // keep a hint.
    const Case cases[] = {
        {"Mat4()", [] { return Mat4(); }, 0x00000000u},
        {"Zero", [] { return Mat4(Special::Zero); }, 0x00000000u},
        {"Identity", [] { return Mat4(Special::Identity); }, 0x3F800001u},
        {"other Special in the constructor", [] { return Mat4(static_cast<Special>(9)); },
         0x3F800001u},
        {"rows", [] { return FromElements(kIdentity); }, 0x3F800000u},
        {"rows, w with hint bits",
         [] { return Mat4(Vec4(), Vec4(), Vec4(), Vec4(0, 0, 0, FromBits(0x3F800007u))); },
         0x3F800000u},
        {"copy", [&] { return Mat4(rt); }, 0x3F800003u},
        {"set(Mat4)",
         [&]
         {
             Mat4 m;
             m.set(rt);
             return m;
         },
         0x3F800003u},
        {"unary +", [&] { return +rt; }, 0x3F800003u},
        {"unary -", [&] { return -rt; }, 0xBF800000u},
        {"sum", [&] { return id + id; }, 0x40000000u},
        {"difference", [&] { return rt - Mat4(); }, 0x3F800000u},
        {"times scalar", [&] { return rt * 1.0f; }, 0x3F800000u},
        {"scalar times", [&] { return 1.0f * rt; }, 0x3F800000u},
        {"+=",
         [&]
         {
             Mat4 m = rt;
             // Adding zero changes no element, yet the hint goes: it is dropped because of the
             // operation, not after a look at the values.
             m += Mat4();
             return m;
         },
         0x3F800000u},
        {"-=",
         [&]
         {
             Mat4 m = rt;
             m -= Mat4();
             return m;
         },
         0x3F800000u},
        {"*= scalar",
         [&]
         {
             Mat4 m = rt;
             m *= 1.0f;
             return m;
         },
         0x3F800000u},
        {"m0(v)",
         [&]
         {
             Mat4 m = rt;
             // A write to a single element can break the structure the hint promises, so the
             // setters clear it whatever value they are given.
             m.m0(1.0f);
             return m;
         },
         0x3F800000u},
        {"m14(v)",
         [&]
         {
             Mat4 m = rt;
             m.m14(0.0f);
             return m;
         },
         0x3F800000u},
        {"m15(1)",
         [&]
         {
             Mat4 m = rt;
             m.m15(1.0f);
             return m;
         },
         0x3F800000u},
        {"m15(1.0000008)",
         [&]
         {
             Mat4 m;
             // The value itself has 111 in its low bits. Stored unmasked, it would turn an
             // arbitrary matrix into one labelled Affine.
             m.m15(FromBits(0x3F800007u));
             return m;
         },
         0x3F800000u},
        {"m15(0.3) keeps a value outside the window general",
         [&]
         {
             Mat4 m = rt;
             // 0x3E99999A ends in the bits 010, so the mask applies here too and moves 0.3 by two
             // units in the last place.
             m.m15(FromBits(0x3E99999Au));
             return m;
         },
         0x3E999998u},
        {"proxy m5",
         [&]
         {
             Mat4 m = rt;
             // The proxy has to clear the hint just as m5(v) does, or the two ways of writing
             // would leave different labels.
             m[m5] = 2.0f;
             return m;
         },
         0x3F800000u},
        {"proxy m15 = 1.0000008",
         [&]
         {
             Mat4 m = rt;
             m[m15] = FromBits(0x3F800007u);
             return m;
         },
         0x3F800000u},
        {"set(Row4::i0)",
         [&]
         {
             Mat4 m = rt;
             m.set(Row4::i0, Vec4(1, 0, 0, 0));
             return m;
         },
         0x3F800000u},
        {"set(Row4::i3) with hint bits in w",
         [&]
         {
             Mat4 m = rt;
             // The low bits 101 of w must not arrive in m15 as a rotation-with-scale label.
             m.set(Row4::i3, Vec4(0, 0, 0, FromBits(0x3F800005u)));
             return m;
         },
         0x3F800000u},
        {"set(Row4) out of range only clears",
         [&]
         {
             Mat4 m = rt;
             // No row is written, but the hint is cleared all the same. set(Special) with an
             // unknown value differs: it leaves the hint alone.
             m.set(static_cast<Row4>(7), Vec4(9, 9, 9, 9));
             return m;
         },
         0x3F800000u},
        {"set(Special) other value changes nothing",
         [&]
         {
             Mat4 m = rt;
             m.set(static_cast<Special>(5));
             return m;
         },
         0x3F800003u},
        {"set(Special::Identity)",
         [&]
         {
             Mat4 m = rt;
             m.set(Special::Identity);
             return m;
         },
         0x3F800001u},
        {"transpose of Rot", [&] { return id.getT(); }, 0x3F800001u},
        {"transpose of RotTrans", [&] { return rt.getT(); }, 0x3F800000u},
        {"T() of Rot",
         [&]
         {
             Mat4 m = id;
             // The transpose of a rotation is again a rotation, so Rot survives. RotTrans doesn't,
             // because the translation moves from the last row into the last column.
             m.T();
             return m;
         },
         0x3F800001u},
        {"inverse of RotTrans", [&] { return rt.getInv(); }, 0x3F800003u},
    };
    for (const Case& c : cases)
    {
        // Built afresh inside the loop; the lambdas capture id and rt by reference, and both
        // outlive the table.
        const Mat4 m = c.make();
        EXPECT_EQ(M15Bits(m), c.m15) << c.what << ": 0x" << std::hex << M15Bits(m);
    }
}

TEST(Mat4Hint, ProductCombinations)
{
    // Every pair of hints: hA | hB when both are non-zero, else General. The operands are
    // identities; the product's m15 is the product of the two raw m15s (up to 1.00000167),
    // whose low three bits are then replaced by the combined hint.
    for (unsigned a = 0; a < 8; ++a)
    {
        for (unsigned b = 0; b < 8; ++b)
        {
            const Mat4 A = HintProbe::Labelled(kIdentity, a);
            const Mat4 B = HintProbe::Labelled(kIdentity, b);
            const unsigned hint = (a != 0 && b != 0) ? (a | b) : 0u;
            const float m15 = FromBits(0x3F800000u | a) * FromBits(0x3F800000u | b);
            // For Rot times Trans (1 and 2) the raw product is 0x3F800003, masked to 0x3F800000,
            // then OR-ed with 3. For 7 times 7 it is 0x3F80000E, masked to 0x3F800008, and with
            // the hint 0x3F80000F. That is a little further from 1 but still inside the window, so
            // the hint reads back as Affine.
            const std::uint32_t expected = (Bits(m15) & ~7u) | hint;
            EXPECT_EQ(M15Bits(A * B), expected) << a << " * " << b;
            EXPECT_EQ(HintProbe(A * B).privGetHint(), static_cast<Hint>(hint));
            Mat4 C = A;
            C *= B;
            EXPECT_EQ(M15Bits(C), expected) << a << " *= " << b;
        }
    }
    // An operand whose m15 lies outside the window counts as General, whatever its low bits.
    HintProbe p = HintProbe::Labelled(kIdentity, 0);
    p.setM15Bits(0x00000003u);
    // If the low bits 011 were believed, the result would be labelled 1 | 3 = 3.
    EXPECT_EQ(M15Bits(Mat4(Special::Identity) * p) & 7u, 0u);
    // The computed m15 stays, only its low three bits change.
    const Mat4 twice = HintProbe::Labelled(KindElems(4), 4) * FromElements(kGeneral);
    // The label makes the raw m15 0x40000004, while the reference, computed from an unlabelled 1,
    // gives 0x40000000. After masking the two agree.
    EXPECT_EQ(M15Bits(twice), Bits(RefProduct(KindElems(4), kGeneral)[15]) & ~7u);
}

TEST(Mat4Hint, ProtectedOperations)
{
    HintProbe p(Mat4(Special::Identity));
    p.setM15Bits(0x3F800000u);
    // Each setter adds its own bit to those already there: 2 and 4 give 6, and adding Rot makes 7,
    // Affine.
    p.privSetTransHint();
    p.privSetScaleHint();
    EXPECT_EQ(M15Bits(p), 0x3F800006u); // OR-ed, the other bits kept
    p.privSetRotHint();
    EXPECT_EQ(p.privGetHint(), Hint::Affine);
    // Unlike the setters, this replaces the old hint: 7 becomes 1 | 2 = 3. If either argument is
    // General, the result is General, as in a product.
    p.privSetNewHint(Hint::Rot, Hint::Trans);
    EXPECT_EQ(M15Bits(p), 0x3F800003u);
    p.privSetNewHint(Hint::General, Hint::Scale);
    EXPECT_EQ(M15Bits(p), 0x3F800000u);
}

// ---- products ----

TEST(Mat4, ProductMatchesReference)
{
    const Elems b = {0.5f, -1, 2, 0, 1, 1, -3, 2, 0, 4, 1, -1, 7, -2, 0.25f, 1};
    const Mat4 A = FromElements(kGeneral);
    const Mat4 B = FromElements(b);
    // Both orders are tried because a swapped multiplication would pass for neither of these
    // matrices.
    EXPECT_TRUE(Near(Elements(A * B), RefProduct(kGeneral, b), 1e-5f));
    EXPECT_TRUE(Near(Elements(B * A), RefProduct(b, kGeneral), 1e-5f));
    // In place, including a matrix times itself.
    Mat4 C = A;
    // Source and destination are the same object here, so a product that stored a row before it
    // had finished reading the operand would use overwritten values.
    C *= C;
    EXPECT_TRUE(Near(Elements(C), RefProduct(kGeneral, kGeneral), 1e-5f));
    Mat4& same = (C *= B);
    EXPECT_EQ(&same, &C);
}

// ---- element access ----

TEST(Mat4, ElementsAndRows)
{
    Mat4 m = FromElements(kGeneral);
    EXPECT_EQ(m.m6(), 1.0f);
    EXPECT_EQ(m[m9], -2.0f);
    const Mat4& cm = m;
    EXPECT_EQ(cm[m12], 1.0f);
    m.m3(7.0f);
    m[m13] = 8.0f;
    EXPECT_EQ(m.m3(), 7.0f);
    // The cast goes through the proxy's conversion to float, so this reads back what the proxy
    // wrote.
    EXPECT_EQ(float(m[m13]), 8.0f);

    const Vec4 r1 = m.get(Row4::i1);
    EXPECT_TRUE(r1.isEqual(Vec4(-1, 3, 1, 0), 0));
    EXPECT_TRUE(m.get(static_cast<Row4>(4)).isEqual(Vec4(), 0));
    // i3 gives m15 raw, hint bits included.
    EXPECT_EQ(Mat4(Special::Identity).get(Row4::i3).w(), FromBits(0x3F800001u));
    // One unit in the last place above 1, which is the Rot bit seen as a number.
    EXPECT_EQ(Mat4(Special::Identity).m15(), 1.00000012f);
    m.set(Row4::i2, Vec4(1, 2, 3, 4));
    EXPECT_TRUE(m.get(Row4::i2).isEqual(Vec4(1, 2, 3, 4), 0));
}

TEST(Mat4, ProxyToProxyAssignsTheValue)
{
    Mat4 m = FromElements(kGeneral);
    Mat4 n = HintProbe::Labelled(kIdentity, 1);
    // Both sides are proxies. The assignment has to read the float behind the right one and write
    // it through the left one; copying the proxy's own members would leave n unchanged. m4 is -1,
    // and the write also clears the Rot label of n.
    n[m0] = m[m4];
    EXPECT_EQ(n.m0(), -1.0f);
    EXPECT_EQ(M15Bits(n), 0x3F800000u);
    // Runs from right to left: m2 gets 9 first, then m1 takes the value from the result of that
    // assignment.
    m[m1] = m[m2] = 9.0f;
    EXPECT_EQ(m.m1(), 9.0f);
    EXPECT_EQ(m.m2(), 9.0f);
}

// ---- transpose, determinant ----

TEST(Mat4, Transpose)
{
    // With the translation now in the last column, the matrix no longer fits Trans, which is why
    // the label has to go.
    Mat4 t = HintProbe::Labelled(kTranslation, 2);
    t.T();
    EXPECT_EQ(t.m3(), 3.0f);
    EXPECT_EQ(t.m7(), -2.0f);
    EXPECT_EQ(t.m11(), 5.0f);
    EXPECT_EQ(t.m12(), 0.0f);
    EXPECT_EQ(M15Bits(t), 0x3F800000u);

    const Mat4 g = FromElements(kGeneral);
    const Elems e = Elements(g.getT());
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(e[4 * r + c], kGeneral[4 * c + r]);
        }
    }
}

TEST(Mat4, Determinant)
{
    for (const Elems& e : {kGeneral, kPerspective, KindElems(7), kIdentity})
    {
        // The tolerance is relative with a small floor, since the determinants differ in size. The
        // perspective matrix has m15 = 0 but isn't singular: 1.5 * 2 * 0.2 = 0.6.
        EXPECT_NEAR(FromElements(e).det(), RefDet(e), 1e-4 * std::fabs(RefDet(e)) + 1e-6);
    }
    EXPECT_EQ(Mat4().det(), 0.0f);
    // m15 enters raw: the identity with its hint has det 1.00000012.
    EXPECT_EQ(Mat4(Special::Identity).det(), 1.00000012f);
}

// ---- inverses ----

TEST(Mat4Inverse, ClosedFormsAgreeWithGeneralInverse)
{
    for (unsigned hint = 1; hint < 8; ++hint)
    {
        const Elems e = KindElems(hint);
        // The same elements go in twice. With the label, getInv() takes the closed form for that
        // hint; without it, the adjugate. The two results are compared with each other and with an
        // independent reference, so an error shared by both paths would show as well.
        const Mat4 labelled = HintProbe::Labelled(e, hint);
        const Mat4 general = FromElements(e); // hint General: the adjugate path
        const Mat4 inv = labelled.getInv();
        // A closed form writes m15 as exactly 1 plus the hint bits instead of computing it, and
        // the inverse keeps the kind of its source.
        EXPECT_EQ(M15Bits(inv), 0x3F800000u | hint) << "hint " << hint;
        EXPECT_TRUE(Near(Elements(inv), Elements(general.getInv()), 2e-5f)) << "hint " << hint;
        EXPECT_TRUE(Near(Elements(inv), RefInverse(e), 2e-5f)) << "hint " << hint;
        // Translations up to 20 after the scale: the round trip is good to a few 1e-6 of them.
        EXPECT_TRUE((labelled * inv).isIdentity((hint & 4u) ? 1e-4f : 1e-5f)) << "hint " << hint;
        Mat4 inPlace = labelled;
        Mat4& same = inPlace.inv();
        EXPECT_EQ(&same, &inPlace);
        // Exact equality: inv() and getInv() must not differ even by rounding.
        EXPECT_EQ(Elements(inPlace), Elements(inv)) << "hint " << hint;
    }
}

TEST(Mat4Inverse, ClosedFormsTrustTheHint)
{
    // A Rot label gets the transpose even when the 3x3 is no rotation; Rot and Scale labels
    // drop a translation.
    Elems e = kGeneral;
    e[3] = e[7] = e[11] = 0.0f;
    // The result's m1 is e[4] = -1, and the translation e[12] = 1 is gone. No step checks that the
    // elements fit the label, so a label that doesn't fit gives a wrong inverse without any sign
    // of it. Code that sets a hint has to be sure of it.
    const Mat4 rot = HintProbe::Labelled(e, 1);
    const Mat4 inv = rot.getInv();
    EXPECT_EQ(inv.m1(), e[4]);
    EXPECT_EQ(inv.m4(), e[1]);
    EXPECT_EQ(inv.m12(), 0.0f);
    // Whatever stands in the last column and the translation, a closed form writes zeros there.
    for (unsigned hint = 1; hint < 8; ++hint)
    {
        Elems stray = KindElems(hint);
        stray[3] = 5.0f;
        stray[7] = -6.0f;
        stray[11] = 7.0f;
        // With bit 2 set, the translation is real input to the closed form, so m12 is disturbed
        // only for the hints that ignore it.
        if (!(hint & 2u))
        {
            stray[12] = 8.0f;
        }
        const Elems out = Elements(HintProbe::Labelled(stray, hint).getInv());
        EXPECT_EQ(out[3], 0.0f) << hint;
        EXPECT_EQ(out[7], 0.0f) << hint;
        EXPECT_EQ(out[11], 0.0f) << hint;
        if (!(hint & 2u))
        {
            EXPECT_EQ(out[12], 0.0f) << hint;
        }
    }
    // Holds a scale and a translation but is labelled Scale only: the diagonal 2 becomes 0.5 and
    // the translation (3, -2, 5) is dropped.
    const Mat4 scale = HintProbe::Labelled(KindElems(6), 4);
    const Mat4 sInv = scale.getInv();
    EXPECT_EQ(sInv.m0(), 0.5f);
    EXPECT_EQ(sInv.m12(), 0.0f);
    EXPECT_EQ(sInv.m13(), 0.0f);
    // TransScale divides the translation: m12' = -(m12 / m0).
    const Mat4 ts = HintProbe::Labelled(KindElems(6), 6).getInv();
    // The translation 3 divided by the scale 2 gives -1.5.
    EXPECT_EQ(ts.m12(), -(KindElems(6)[12] / 2.0f));
    // A zero scale gives an infinite reciprocal.
    Elems z = kScale;
    z[0] = 0.0f;
    EXPECT_EQ(HintProbe::Labelled(z, 4).getInv().m0(), std::numeric_limits<float>::infinity());
}

TEST(Mat4Inverse, GeneralPath)
{
    for (const Elems& e : {kGeneral, kPerspective, KindElems(7)})
    {
        const Mat4 inv = FromElements(e).getInv();
        EXPECT_TRUE(Near(Elements(inv), RefInverse(e), 2e-5f));
        // The general inverse leaves the result unlabelled, even for elements that would fit
        // Affine.
        EXPECT_EQ(M15Bits(inv) & 7u, 0u);
        EXPECT_TRUE((FromElements(e) * inv).isIdentity(1e-5f));
    }
    // m15 = 0 (a projection) takes the general path whatever its low bits say.
    HintProbe p(FromElements(kPerspective));
    // The low bits now say Rot, but the value is far outside the window. Taking the label at its
    // word would return the transpose of a projection.
    p.setM15Bits(0x00000001u);
    EXPECT_TRUE(Near(Elements(p.getInv()), RefInverse(Elements(p)), 2e-5f));
    // An element write clears the hint: the general path inverts m5 = 2.
    Mat4 m(Special::Identity);
    // If Rot had survived this write, the inverse would be the transpose and m5 would stay 2.
    m.m5(2.0f);
    const Mat4 half = m.getInv();
    EXPECT_EQ(half.m5(), 0.5f);
    EXPECT_EQ(M15Bits(half) & 7u, 0u);
    // No singularity test: the zero matrix gives non-finite elements.
    for (float f : Elements(Mat4().getInv()))
    {
        // The cofactors are 0 as well, and 0 scaled by 1 / 0 is NaN, so the caller has to test the
        // result if a singular matrix is possible.
        EXPECT_FALSE(std::isfinite(f));
    }
}

// ---- comparisons ----

TEST(Mat4, Comparisons)
{
    EXPECT_FALSE(Mat4().isIdentity(0.001f));
    const Mat4 id(Special::Identity);
    EXPECT_FALSE(id.isIdentity(0.0f)); // m15 is 1.00000012
    EXPECT_TRUE(id.isIdentity(0.001f));
    EXPECT_TRUE(FromElements(kIdentity).isIdentity(0.0f));

    const Mat4 g = FromElements(kGeneral);
    Mat4 h = g;
    // The difference from -2 is 0.0009, between the two tolerances that follow.
    h.m9(-2.0009f);
    EXPECT_TRUE(g.isEqual(h, 0.001f));
    EXPECT_FALSE(g.isEqual(h, 0.0001f));
    h.m9(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(g.isEqual(h, 100.0f));
    // m15 compared raw.
    EXPECT_FALSE(id.isEqual(FromElements(kIdentity), 0.0f));

    EXPECT_TRUE(HintProbe::Labelled(KindElems(1), 1).isRotation(0.001f));
    EXPECT_TRUE(id.isRotation(0.001f));
    EXPECT_FALSE(HintProbe::Labelled(KindElems(4), 4).isRotation(0.001f));
    Elems s = kIdentity;
    // Stretching a single axis is enough to fail, even though the rows stay perpendicular.
    s[0] = 2.0f;
    EXPECT_FALSE(FromElements(s).isRotation(0.001f));
}

} // namespace
