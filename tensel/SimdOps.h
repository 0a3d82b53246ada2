// Four-lane operations of the vector and matrix code: used by the library's sources and by
// the few operations its headers define inline (products, closed-form inverses, cross, dot and
// normalisation).
//
// With SSE2 each helper is one or two instructions; the portable build computes the same
// expressions lane by lane, with the same roundings.
#pragma once

#include "Simd.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Marks an inline member that the library exports as well: its own build emits the copy.
#ifndef TENSEL_EMITTED
#if defined(TENSEL_BUILD)
#define TENSEL_EMITTED __attribute__((used))
#else
#define TENSEL_EMITTED
#endif
#endif

namespace Veko::simd
{

inline float* Lanes(Simd4& v)
{
    return reinterpret_cast<float*>(&v);
}
inline const float* Lanes(const Simd4& v)
{
    return reinterpret_cast<const float*>(&v);
}

inline std::uint32_t Bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
inline float FromBits(std::uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

// Constants read whole from memory, given by their bit patterns (with SSE a splat of a
// scalar constant would often be built with a load and a shuffle).
struct alignas(16) Constant4
{
    std::uint32_t lanes[4];
};
inline constexpr Constant4 kSignBits{{0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u}};
inline constexpr Constant4 kOnes{{0x3F800000u, 0x3F800000u, 0x3F800000u, 0x3F800000u}};
// Lanes 0..2 kept by an AND, lane 3 cleared.
inline constexpr Constant4 kXYZBits{{~0u, ~0u, ~0u, 0u}};
// Everything kept but the hint bits of lane 3.
inline constexpr Constant4 kNoHintBits{{~0u, ~0u, ~0u, ~7u}};
// One lane kept.
inline constexpr Constant4 kLaneBits[4] = {
    {{~0u, 0u, 0u, 0u}}, {{0u, ~0u, 0u, 0u}}, {{0u, 0u, ~0u, 0u}}, {{0u, 0u, 0u, ~0u}}};

#if defined(TENSEL_SSE2)

inline Simd4 Set(float x, float y, float z, float w)
{
    return _mm_setr_ps(x, y, z, w);
}
inline Simd4 Splat(float v)
{
    return _mm_set1_ps(v);
}
inline Simd4 Zero()
{
    return _mm_setzero_ps();
}
inline Simd4 Add(Simd4 a, Simd4 b)
{
    return _mm_add_ps(a, b);
}
inline Simd4 Sub(Simd4 a, Simd4 b)
{
    return _mm_sub_ps(a, b);
}
inline Simd4 Mul(Simd4 a, Simd4 b)
{
    return _mm_mul_ps(a, b);
}
inline Simd4 Div(Simd4 a, Simd4 b)
{
    return _mm_div_ps(a, b);
}

inline Simd4 Neg(Simd4 a)
{
    return _mm_xor_ps(a, _mm_load_ps(reinterpret_cast<const float*>(kSignBits.lanes)));
}
inline Simd4 Ones()
{
    return _mm_load_ps(reinterpret_cast<const float*>(kOnes.lanes));
}
// The same, read from memory where it is used: the compiler would otherwise build the
// constant with a scalar load and a shuffle, one more instruction in the loop.
inline Simd4 OnesLoaded()
{
    const float* p = reinterpret_cast<const float*>(kOnes.lanes);
    __asm__("" : "+r"(p));
    return _mm_load_ps(p);
}
// pshufd: one non-destructive instruction where shufps would need a copy first.
template <int i>
inline Simd4 Broadcast(Simd4 a)
{
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(a), _MM_SHUFFLE(i, i, i, i)));
}
template <int i>
inline float Lane(Simd4 a)
{
    return _mm_cvtss_f32(Broadcast<i>(a));
}
template <>
inline float Lane<0>(Simd4 a)
{
    return _mm_cvtss_f32(a);
}
// Lanes 0..2 kept, lane 3 zero.
inline Simd4 KeepXYZ(Simd4 a)
{
    return _mm_and_ps(a, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
}
// Lanes 0..2 of xyz, lane 3 of w.
inline Simd4 MergeXYZ(Simd4 xyz, Simd4 w)
{
    const Simd4 t = _mm_unpackhi_ps(xyz, w); // xyz2 w2 xyz3 w3
    return _mm_shuffle_ps(xyz, t, _MM_SHUFFLE(3, 0, 1, 0));
}
// Bit i set when -tolerance <= d_i <= tolerance (false for NaN).
inline int WithinMask(Simd4 d, float tolerance)
{
    const Simd4 t = _mm_set1_ps(tolerance);
    const Simd4 ok = _mm_and_ps(_mm_cmple_ps(Neg(t), d), _mm_cmple_ps(d, t));
    return _mm_movemask_ps(ok);
}
// Lane 3's low three bits replaced by the value of a hint table entry (see below).
inline Simd4 WithHintLane(Simd4 row3, const std::int32_t* lane)
{
    const __m128i keep = _mm_setr_epi32(-1, -1, -1, ~7);
    const __m128i bits = _mm_load_si128(reinterpret_cast<const __m128i*>(lane));
    return _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(_mm_castps_si128(row3), keep), bits));
}
inline Simd4 And(Simd4 a, Simd4 b)
{
    return _mm_and_ps(a, b);
}
inline Simd4 Or(Simd4 a, Simd4 b)
{
    return _mm_or_ps(a, b);
}
inline Simd4 Xor(Simd4 a, Simd4 b)
{
    return _mm_xor_ps(a, b);
}
inline Simd4 Const(const Constant4& c)
{
    return _mm_load_ps(reinterpret_cast<const float*>(c.lanes));
}
// (m0, m5, m10, m15): the diagonal, with two unpacks and one shuffle.
inline Simd4 Diagonal(const Simd4* m)
{
    const Simd4 a = _mm_unpacklo_ps(m[0], m[1]); // m0  m4  m1  m5
    const Simd4 b = _mm_unpackhi_ps(m[2], m[3]); // m10 m14 m11 m15
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 0, 3, 0));
}
// Lane i kept, the others zero.
template <int i>
inline Simd4 KeepLane(Simd4 a)
{
    return _mm_and_ps(a,
                      _mm_castsi128_ps(_mm_setr_epi32(-(i == 0), -(i == 1), -(i == 2), -(i == 3))));
}
// Four floats from a 16-byte aligned address.
inline Simd4 Load(const void* p)
{
    return _mm_load_ps(static_cast<const float*>(p));
}
inline void Transpose(Simd4& r0, Simd4& r1, Simd4& r2, Simd4& r3)
{
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
}

#else

inline Simd4 Set(float x, float y, float z, float w)
{
    return Simd4{{x, y, z, w}};
}
inline Simd4 Splat(float v)
{
    return Simd4{{v, v, v, v}};
}
inline Simd4 Zero()
{
    return Simd4{{0.0f, 0.0f, 0.0f, 0.0f}};
}
#define TENSEL_LANEWISE(name, op)                                                                  \
    inline Simd4 name(Simd4 a, Simd4 b)                                                            \
    {                                                                                              \
        return Simd4{{a.f[0] op b.f[0], a.f[1] op b.f[1], a.f[2] op b.f[2], a.f[3] op b.f[3]}};    \
    }
TENSEL_LANEWISE(Add, +)
TENSEL_LANEWISE(Sub, -)
TENSEL_LANEWISE(Mul, *)
TENSEL_LANEWISE(Div, /)
#undef TENSEL_LANEWISE
inline Simd4 Neg(Simd4 a)
{
    return Simd4{{-a.f[0], -a.f[1], -a.f[2], -a.f[3]}};
}
inline Simd4 Ones()
{
    return Simd4{{1.0f, 1.0f, 1.0f, 1.0f}};
}
inline Simd4 OnesLoaded()
{
    return Ones();
}
template <int i>
inline Simd4 Broadcast(Simd4 a)
{
    return Splat(a.f[i]);
}
template <int i>
inline float Lane(Simd4 a)
{
    return a.f[i];
}
inline Simd4 KeepXYZ(Simd4 a)
{
    a.f[3] = 0.0f;
    return a;
}
inline Simd4 MergeXYZ(Simd4 xyz, Simd4 w)
{
    xyz.f[3] = w.f[3];
    return xyz;
}
inline int WithinMask(Simd4 d, float tolerance)
{
    int mask = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (-tolerance <= d.f[i] && d.f[i] <= tolerance)
        {
            mask |= 1 << i;
        }
    }
    return mask;
}
inline Simd4 WithHintLane(Simd4 row3, const std::int32_t* lane)
{
    row3.f[3] = FromBits((Bits(row3.f[3]) & ~7u) | static_cast<std::uint32_t>(lane[3]));
    return row3;
}
inline Simd4 And(Simd4 a, Simd4 b)
{
    for (int i = 0; i < 4; ++i)
    {
        a.f[i] = FromBits(Bits(a.f[i]) & Bits(b.f[i]));
    }
    return a;
}
inline Simd4 Or(Simd4 a, Simd4 b)
{
    for (int i = 0; i < 4; ++i)
    {
        a.f[i] = FromBits(Bits(a.f[i]) | Bits(b.f[i]));
    }
    return a;
}
inline Simd4 Xor(Simd4 a, Simd4 b)
{
    for (int i = 0; i < 4; ++i)
    {
        a.f[i] = FromBits(Bits(a.f[i]) ^ Bits(b.f[i]));
    }
    return a;
}
inline Simd4 Const(const Constant4& c)
{
    Simd4 r;
    std::memcpy(&r, c.lanes, sizeof r);
    return r;
}
inline Simd4 Diagonal(const Simd4* m)
{
    return Simd4{{m[0].f[0], m[1].f[1], m[2].f[2], m[3].f[3]}};
}
template <int i>
inline Simd4 KeepLane(Simd4 a)
{
    Simd4 r = Zero();
    r.f[i] = a.f[i];
    return r;
}
inline Simd4 Load(const void* p)
{
    Simd4 r;
    std::memcpy(&r, p, sizeof r);
    return r;
}
inline void Transpose(Simd4& r0, Simd4& r1, Simd4& r2, Simd4& r3)
{
    Simd4* rows[4] = {&r0, &r1, &r2, &r3};
    for (int r = 0; r < 4; ++r)
    {
        for (int c = r + 1; c < 4; ++c)
        {
            const float t = rows[r]->f[c];
            rows[r]->f[c] = rows[c]->f[r];
            rows[c]->f[r] = t;
        }
    }
}

#endif

// 1 / sqrt(s) in every lane: an exact root and an exact division.
inline Simd4 InvSqrtSplat(float s)
{
#if defined(TENSEL_SSE2)
    return _mm_div_ps(Ones(), _mm_sqrt_ps(_mm_set1_ps(s)));
#else
    return Splat(1.0f / std::sqrt(s));
#endif
}

// x.x' + y.y' + z.z', lane 3 ignored.
inline float Dot3(Simd4 a, Simd4 b)
{
    const Simd4 m = Mul(a, b);
    return (Lane<0>(m) + Lane<1>(m)) + Lane<2>(m);
}

// (y z' - z y', z x' - x z', x y' - y x') in lanes 0..2; lane 3 is left meaningless.
inline Simd4 Cross3(Simd4 a, Simd4 b)
{
#if defined(TENSEL_SSE2)
    // With both operands rotated to y z x, a . b_yzx - a_yzx . b is the cross product in
    // z x y order; one more rotation puts it in place.
    const Simd4 aYZX = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const Simd4 bYZX = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const Simd4 c = Sub(Mul(a, bYZX), Mul(aYZX, b));
    return _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 1));
#else
    return Set(a.f[1] * b.f[2] - a.f[2] * b.f[1], a.f[2] * b.f[0] - a.f[0] * b.f[2],
               a.f[0] * b.f[1] - a.f[1] * b.f[0], 0.0f);
#endif
}

// The row-vector product v . M = v0.r0 + v1.r1 + v2.r2 + v3.r3.
inline Simd4 RowTimes(Simd4 v, const Simd4* rows)
{
    Simd4 r = Mul(Broadcast<0>(v), rows[0]);
    r = Add(r, Mul(Broadcast<1>(v), rows[1]));
    r = Add(r, Mul(Broadcast<2>(v), rows[2]));
    return Add(r, Mul(Broadcast<3>(v), rows[3]));
}
// The same over the first three rows only.
inline Simd4 RowTimes3(Simd4 v, const Simd4* rows)
{
    Simd4 r = Mul(Broadcast<0>(v), rows[0]);
    r = Add(r, Mul(Broadcast<1>(v), rows[1]));
    return Add(r, Mul(Broadcast<2>(v), rows[2]));
}

// The 4x4 product out = a . b, row by row, every element computed (out may not alias a or b).
inline void MatProduct(const Simd4* a, const Simd4* b, Simd4* out)
{
    out[0] = RowTimes(a[0], b);
    out[1] = RowTimes(a[1], b);
    out[2] = RowTimes(a[2], b);
    out[3] = RowTimes(a[3], b);
}

// The type hint kept in the low three bits of m15: honoured only while the bit pattern of m15
// lies within [0x3F7FFF00, 0x3F8000FF] (m15 within about 3e-5 of 1), General (0) otherwise.
inline std::uint32_t HintOf(float m15)
{
    const std::uint32_t bits = Bits(m15);
    const std::uint32_t valid = (bits - 0x3F7FFF00u) < 0x200u;
    return bits & 7u & (0u - valid);
}

// The hint of a product: a | b when both are non-zero, else General.
constexpr std::uint32_t CombinedHint(std::uint32_t a, std::uint32_t b)
{
    return (a != 0u && b != 0u) ? (a | b) : 0u;
}

// Entry 8a + b holds CombinedHint(a, b) in lane 3, zeros elsewhere: a product applies its hint
// with one load, an AND and an OR, no branch and no shuffle. Entry 9h (= 8h + h) holds h.
struct HintLaneTable
{
    alignas(16) std::int32_t lanes[64][4];
};
constexpr HintLaneTable MakeHintLaneTable()
{
    HintLaneTable t{};
    for (std::uint32_t a = 0; a < 8; ++a)
    {
        for (std::uint32_t b = 0; b < 8; ++b)
        {
            t.lanes[8 * a + b][3] = static_cast<std::int32_t>(CombinedHint(a, b));
        }
    }
    return t;
}
inline constexpr HintLaneTable kHintLanes = MakeHintLaneTable();

// Lane 3's low three bits replaced by hint (0..7).
inline Simd4 WithHintBits(Simd4 row3, std::uint32_t hint)
{
    return WithHintLane(row3, kHintLanes.lanes[9u * (hint & 7u)]);
}

// Lane 3's low three bits replaced by the hint of a product whose operands have m15 values
// m15a and m15b (each hint read with the validity rule of HintOf).
inline Simd4 WithProductHint(Simd4 row3, float m15a, float m15b)
{
    const std::uint32_t a = Bits(m15a);
    const std::uint32_t b = Bits(m15b);
    // Both lie in the window exactly when neither difference has a bit at 0x200 or above;
    // their low three bits are the hints (the window starts on a multiple of 8). No branch:
    // the entry index is masked to 0 (General) when either lies outside.
    const std::uint32_t valid =
        0u - static_cast<std::uint32_t>(((a - 0x3F7FFF00u) | (b - 0x3F7FFF00u)) < 0x200u);
    const std::uint32_t entry = (8u * (a & 7u) + (b & 7u)) & valid;
    return WithHintLane(row3, kHintLanes.lanes[entry]);
}

// ---- closed-form inverses of hinted matrices ----

// Upper 3x3 of in[0..2] transposed into out[0..2], their fourth lanes zero.
inline void Transpose3(const Simd4* in, Simd4* out)
{
#if defined(TENSEL_SSE2)
    // Five shuffles; every fourth lane comes from row 2's, which is cleared first.
    const Simd4 r2 = KeepXYZ(in[2]);
    const Simd4 lo = _mm_unpacklo_ps(in[0], in[1]); // m0 m4 m1 m5
    const Simd4 hi = _mm_unpackhi_ps(in[0], in[1]); // m2 m6 .  .
    out[0] = _mm_shuffle_ps(lo, r2, _MM_SHUFFLE(3, 0, 1, 0));
    out[1] = _mm_shuffle_ps(lo, r2, _MM_SHUFFLE(3, 1, 3, 2));
    out[2] = _mm_shuffle_ps(hi, r2, _MM_SHUFFLE(3, 2, 1, 0));
#else
    Simd4 r0 = KeepXYZ(in[0]);
    Simd4 r1 = KeepXYZ(in[1]);
    Simd4 r2 = KeepXYZ(in[2]);
    Simd4 r3 = Zero();
    Transpose(r0, r1, r2, r3);
    out[0] = r0;
    out[1] = r1;
    out[2] = r2;
#endif
}

// Rows of the closed-form inverses by hint h: (0, 0, 0, 1 carrying h), the last row when
// there is no translation, and (-0, -0, -0, 1 carrying h), which an XOR turns a translation
// with lane 3 cleared into its negation with that last row.
struct RowTable
{
    Constant4 rows[8];
};
constexpr RowTable MakeRowTable(std::uint32_t xyz)
{
    RowTable t{};
    for (std::uint32_t h = 0; h < 8; ++h)
    {
        t.rows[h] = Constant4{{xyz, xyz, xyz, 0x3F800000u | h}};
    }
    return t;
}
inline constexpr RowTable kLastRows = MakeRowTable(0u);
inline constexpr RowTable kNegLastRows = MakeRowTable(0x80000000u);

inline Simd4 LastRow(std::uint32_t hint)
{
    return Const(kLastRows.rows[hint & 7u]);
}

// (-t.x, -t.y, -t.z, 1 carrying hint h).
inline Simd4 NegTranslation(Simd4 t, std::uint32_t hint)
{
    return Xor(And(t, Const(kXYZBits)), Const(kNegLastRows.rows[hint & 7u]));
}

// Rot: the transposed 3x3. RotTrans adds t' = -t . R^T.
inline void InverseRotTrans(const Simd4* m, std::uint32_t hint, bool translated, Simd4* out)
{
    Transpose3(m, out);
    out[3] = translated ? NegTranslation(RowTimes3(m[3], out), hint) : LastRow(hint);
}

// Trans: the identity 3x3 and the negated translation.
inline void InverseTrans(const Simd4* m, Simd4* out)
{
    out[0] = Set(1.0f, 0.0f, 0.0f, 0.0f);
    out[1] = Set(0.0f, 1.0f, 0.0f, 0.0f);
    out[2] = Set(0.0f, 0.0f, 1.0f, 0.0f);
    out[3] = NegTranslation(m[3], 2u);
}

// Scale: 1/m0, 1/m5, 1/m10. TransScale adds m12' = -(m12 / m0) and the like. All exact
// divisions, by the diagonal (m0, m5, m10, m15) in one packed division each; lane 3 of the
// quotients (m15 lies within the hint's window) is dropped.
inline void InverseScale(const Simd4* m, std::uint32_t hint, bool translated, Simd4* out)
{
    const Simd4 diag = Diagonal(m);
    const Simd4 inv = Div(OnesLoaded(), diag);
    out[0] = And(inv, Const(kLaneBits[0]));
    out[1] = And(inv, Const(kLaneBits[1]));
    out[2] = And(inv, Const(kLaneBits[2]));
    out[3] = translated ? NegTranslation(Div(m[3], diag), hint) : LastRow(hint);
}

// RotScale: the 3x3 inverse by the columns of its adjugate, r1 x r2, r2 x r0 and r0 x r1, over
// the determinant r0 . (r1 x r2) (the same products as the cofactor expansion along row 0):
// one reciprocal, then nine products. Affine adds t' = -t . N.
inline void InverseLinear(const Simd4* m, std::uint32_t hint, bool translated, Simd4* out)
{
    const Simd4 c[3] = {Cross3(m[1], m[2]), Cross3(m[2], m[0]), Cross3(m[0], m[1])};
    const Simd4 k = Splat(1.0f / Dot3(m[0], c[0]));
    Transpose3(c, out);
    // The fourth lanes are +0 before the scaling and must stay so: 0 * 1/det would be NaN
    // for a singular block and -0 for a negative determinant.
    out[0] = And(Mul(out[0], k), Const(kXYZBits));
    out[1] = And(Mul(out[1], k), Const(kXYZBits));
    out[2] = And(Mul(out[2], k), Const(kXYZBits));
    out[3] = translated ? NegTranslation(RowTimes3(m[3], out), hint) : LastRow(hint);
}

// General: the adjugate of the whole matrix times 1/det (no singularity test: det = 0 gives
// infinities or NaNs); the caller clears the hint bits.
#if defined(TENSEL_SSE2)
// Lanes (v[a], v[b], v[c], v[d]), with pshufd: one instruction, no copy.
template <int a, int b, int c, int d>
inline Simd4 Swz(Simd4 v)
{
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(d, c, b, a)));
}
// Lanes (u[a], u[b], v[c], v[d]).
template <int a, int b, int c, int d>
inline Simd4 Shuf(Simd4 u, Simd4 v)
{
    return _mm_shuffle_ps(u, v, _MM_SHUFFLE(d, c, b, a));
}

// 2x2 blocks held row-major in one SIMD value (a0 a1 / a2 a3).
// A . B
inline Simd4 Mat2Mul(Simd4 a, Simd4 b)
{
    return Add(Mul(a, Swz<0, 3, 0, 3>(b)), Mul(Swz<1, 0, 3, 2>(a), Swz<2, 1, 2, 1>(b)));
}
// adj(A) . B
inline Simd4 Mat2AdjMul(Simd4 a, Simd4 b)
{
    return Sub(Mul(Swz<3, 3, 0, 0>(a), b), Mul(Swz<1, 1, 2, 2>(a), Swz<2, 3, 0, 1>(b)));
}
// A . adj(B)
inline Simd4 Mat2MulAdj(Simd4 a, Simd4 b)
{
    return Sub(Mul(a, Swz<3, 0, 3, 0>(b)), Mul(Swz<1, 0, 3, 2>(a), Swz<2, 1, 2, 1>(b)));
}

// Adjugate over determinant by 2x2 blocks: with M = (A B / C D), the adjugate's blocks are
// |D|A - B adj(D)C and the like, and |M| = |A||D| + |B||C| - tr(adj(A)B adj(D)C).
inline void InverseGeneral(const Simd4* m, Simd4* out)
{
    const Simd4 A = _mm_movelh_ps(m[0], m[1]);
    const Simd4 B = _mm_movehl_ps(m[1], m[0]);
    const Simd4 C = _mm_movelh_ps(m[2], m[3]);
    const Simd4 D = _mm_movehl_ps(m[3], m[2]);

    // (|A|, |B|, |C|, |D|)
    const Simd4 detSub = Sub(Mul(Shuf<0, 2, 0, 2>(m[0], m[2]), Shuf<1, 3, 1, 3>(m[1], m[3])),
                             Mul(Shuf<1, 3, 1, 3>(m[0], m[2]), Shuf<0, 2, 0, 2>(m[1], m[3])));
    const Simd4 detA = Broadcast<0>(detSub);
    const Simd4 detB = Broadcast<1>(detSub);
    const Simd4 detC = Broadcast<2>(detSub);
    const Simd4 detD = Broadcast<3>(detSub);

    const Simd4 DC = Mat2AdjMul(D, C);
    const Simd4 AB = Mat2AdjMul(A, B);
    Simd4 X = Sub(Mul(detD, A), Mat2Mul(B, DC));
    Simd4 W = Sub(Mul(detA, D), Mat2Mul(C, AB));
    Simd4 Y = Sub(Mul(detB, C), Mat2MulAdj(D, AB));
    Simd4 Z = Sub(Mul(detC, B), Mat2MulAdj(A, DC));

    Simd4 tr = Mul(AB, Swz<0, 2, 1, 3>(DC));
    tr = Add(tr, Swz<2, 3, 0, 1>(tr));
    tr = Add(tr, Swz<1, 0, 3, 2>(tr));
    const Simd4 det = Sub(Add(Mul(detA, detD), Mul(detB, detC)), tr);

    const Simd4 r = Div(Set(1.0f, -1.0f, -1.0f, 1.0f), det);
    X = Mul(X, r);
    Y = Mul(Y, r);
    Z = Mul(Z, r);
    W = Mul(W, r);

    // Each block's adjugate, put in place.
    out[0] = Shuf<3, 1, 3, 1>(X, Y);
    out[1] = Shuf<2, 0, 2, 0>(X, Y);
    out[2] = Shuf<3, 1, 3, 1>(Z, W);
    out[3] = Shuf<2, 0, 2, 0>(Z, W);
}
#else
// Adjugate over determinant: the sixteen cofactors from the 2x2 minors of rows 0-1 and 2-3.
inline void InverseGeneral(const Simd4* rows, Simd4* out)
{
    const float* a = Lanes(rows[0]);
    const float* b = Lanes(rows[1]);
    const float* c = Lanes(rows[2]);
    const float* d = Lanes(rows[3]);
    const float s0 = a[0] * b[1] - b[0] * a[1];
    const float s1 = a[0] * b[2] - b[0] * a[2];
    const float s2 = a[0] * b[3] - b[0] * a[3];
    const float s3 = a[1] * b[2] - b[1] * a[2];
    const float s4 = a[1] * b[3] - b[1] * a[3];
    const float s5 = a[2] * b[3] - b[2] * a[3];
    const float c5 = c[2] * d[3] - d[2] * c[3];
    const float c4 = c[1] * d[3] - d[1] * c[3];
    const float c3 = c[1] * d[2] - d[1] * c[2];
    const float c2 = c[0] * d[3] - d[0] * c[3];
    const float c1 = c[0] * d[2] - d[0] * c[2];
    const float c0 = c[0] * d[1] - d[0] * c[1];
    const float r = 1.0f / (s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);
    out[0] = Set((b[1] * c5 - b[2] * c4 + b[3] * c3) * r, (-a[1] * c5 + a[2] * c4 - a[3] * c3) * r,
                 (d[1] * s5 - d[2] * s4 + d[3] * s3) * r, (-c[1] * s5 + c[2] * s4 - c[3] * s3) * r);
    out[1] = Set((-b[0] * c5 + b[2] * c2 - b[3] * c1) * r, (a[0] * c5 - a[2] * c2 + a[3] * c1) * r,
                 (-d[0] * s5 + d[2] * s2 - d[3] * s1) * r, (c[0] * s5 - c[2] * s2 + c[3] * s1) * r);
    out[2] = Set((b[0] * c4 - b[1] * c2 + b[3] * c0) * r, (-a[0] * c4 + a[1] * c2 - a[3] * c0) * r,
                 (d[0] * s4 - d[1] * s2 + d[3] * s0) * r, (-c[0] * s4 + c[1] * s2 - c[3] * s0) * r);
    out[3] = Set((-b[0] * c3 + b[1] * c1 - b[2] * c0) * r, (a[0] * c3 - a[1] * c1 + a[2] * c0) * r,
                 (-d[0] * s3 + d[1] * s1 - d[2] * s0) * r, (c[0] * s3 - c[1] * s1 + c[2] * s0) * r);
}
#endif

// Cosine and sine from one call of the runtime's combined routine, for the constructors
// defined inline. Below 2^-13 that routine already returns sin = angle and cos = 1 (which is
// 1 - angle^2 / 2 in single precision), the values Trig::cossin spells out, so no branch of
// our own is needed here.
inline void CosSin(float& cosOut, float& sinOut, float angle)
{
    ::sincosf(angle, &sinOut, &cosOut);
}

// The squared-length threshold below which normalisation leaves a vector unchanged:
// 0.001f * 0.001f (bit pattern 0x358637BE).
inline constexpr float kNormThreshold = 0.001f * 0.001f;

} // namespace Veko::simd
