// Four-lane helpers of the quaternion and transform code. Quat.h includes this header for
// its inline product; nothing here is part of the interface a game uses.
//
// With SSE2 each helper is one instruction (or two); the portable build runs the same
// expressions lane by lane, so both builds compute the same roundings.
#pragma once

#include "Simd.h"
#include "SimdOps.h"

#if defined(TENSEL_SSE2) && defined(__SSE4_1__)
#include <smmintrin.h>
#endif

#include <bit>
#include <cmath>
#include <cstdint>

namespace Veko::lanes
{

// The plain lane operations are the matrices' own.
using simd::Add;
using simd::Div;
using simd::Mul;
using simd::Neg;
using simd::Set;
using simd::Splat;
using simd::Sub;
using simd::Xor;

#if defined(TENSEL_SSE2)

// Flips the sign of lane 3 only.
inline Simd4 NegW(Simd4 a)
{
    return _mm_xor_ps(a, _mm_setr_ps(0.0f, 0.0f, 0.0f, -0.0f));
}
// Flips the signs of lanes 0..2.
inline Simd4 NegXYZ(Simd4 a)
{
    return _mm_xor_ps(a, _mm_setr_ps(-0.0f, -0.0f, -0.0f, 0.0f));
}
inline float Lane0(Simd4 a)
{
    return _mm_cvtss_f32(a);
}
inline Simd4 Sqrt(Simd4 a)
{
    return _mm_sqrt_ps(a);
}
// The exact square root of one float (no errno path).
inline float Root(float a)
{
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(a)));
}
inline void Store(float* out, Simd4 a)
{
    _mm_store_ps(out, a);
}
// Sign bits to flip: -0.0 in every lane when c < 0, else +0.0 (NaN compares false).
inline Simd4 SignIfNegative(float c)
{
    return _mm_and_ps(_mm_cmplt_ps(_mm_set1_ps(c), _mm_setzero_ps()), _mm_set1_ps(-0.0f));
}

// Lanes (a[i], a[j], a[k], a[l]). The integer shuffle takes a separate destination, which
// saves the register copy a float shuffle of one source needs.
template <int i, int j, int k, int l>
inline Simd4 Swz(Simd4 a)
{
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(a), _MM_SHUFFLE(l, k, j, i)));
}

// Lanes (a[i], a[j], b[k], b[l]).
template <int i, int j, int k, int l>
inline Simd4 Mix(Simd4 a, Simd4 b)
{
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(l, k, j, i));
}

// Lanes (b[0], a[1], a[2], a[3]).
inline Simd4 Lane0From(Simd4 a, Simd4 b)
{
    return _mm_move_ss(a, b);
}

// Hardware reciprocal estimate refined by one Newton step, r' = 2r - r*r*p. Where the step
// itself breaks down (p = 0 gives inf * 0, p = inf gives 0 * inf) the estimate is already the
// exact answer (+-inf, +-0) and is kept.
inline Simd4 RefinedReciprocal(Simd4 p)
{
    const Simd4 r = _mm_rcp_ps(p);
    const Simd4 refined = _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(_mm_mul_ps(r, r), p));
    const Simd4 broken = _mm_cmpunord_ps(refined, refined);
    return _mm_or_ps(_mm_and_ps(broken, r), _mm_andnot_ps(broken, refined));
}

#else

inline Simd4 NegW(Simd4 a)
{
    return Simd4{{a.f[0], a.f[1], a.f[2], -a.f[3]}};
}
inline Simd4 NegXYZ(Simd4 a)
{
    return Simd4{{-a.f[0], -a.f[1], -a.f[2], a.f[3]}};
}
inline float Lane0(Simd4 a)
{
    return a.f[0];
}
inline float Root(float a)
{
    return __builtin_sqrtf(a);
}
inline Simd4 Sqrt(Simd4 a)
{
    return Simd4{{__builtin_sqrtf(a.f[0]), __builtin_sqrtf(a.f[1]), __builtin_sqrtf(a.f[2]),
                  __builtin_sqrtf(a.f[3])}};
}
inline void Store(float* out, Simd4 a)
{
    for (int i = 0; i < 4; ++i)
    {
        out[i] = a.f[i];
    }
}
inline Simd4 SignIfNegative(float c)
{
    return Splat(c < 0.0f ? -0.0f : 0.0f);
}

template <int i, int j, int k, int l>
inline Simd4 Swz(Simd4 a)
{
    return Simd4{{a.f[i], a.f[j], a.f[k], a.f[l]}};
}

template <int i, int j, int k, int l>
inline Simd4 Mix(Simd4 a, Simd4 b)
{
    return Simd4{{a.f[i], a.f[j], b.f[k], b.f[l]}};
}

inline Simd4 Lane0From(Simd4 a, Simd4 b)
{
    return Simd4{{b.f[0], a.f[1], a.f[2], a.f[3]}};
}

// Without an estimate instruction the reciprocal is exact.
inline Simd4 RefinedReciprocal(Simd4 p)
{
    return Div(Splat(1.0f), p);
}

#endif

// 1.0 with a type hint in the low three bits of its pattern (the m15 of a labelled matrix).
inline float OneWithHint(std::uint32_t hint)
{
    return std::bit_cast<float>(0x3F800000u | hint);
}

// Lane access through memory (any build).
inline float Get(const Simd4& a, int lane)
{
    return reinterpret_cast<const float*>(&a)[lane];
}
inline float& Ref(Simd4& a, int lane)
{
    return reinterpret_cast<float*>(&a)[lane];
}

// Quaternion product q * p (q applies first):
//   x = qx pw + px qw + (qz py - qy pz)     y = qy pw + py qw + (qx pz - qz px)
//   z = qz pw + pz qw + (qy px - qx py)     w = qw pw - (qx px + qy py + qz pz)
// w's sum is a chain of three steps, the vector part's a tree of two, so no one sequence of
// lane operations computes both: w is worked beside the vector part and joined to it at the
// end. Every component gets the rule's operations in the rule's order, so the result is the
// rule's bit for bit, signed zeros, infinities and NaN included, in every build.
#if defined(TENSEL_SSE2) && defined(__SSE4_1__)
// A caller's build with SSE4.1 (the library itself stays SSE2; both give the same bits): the
// lanes stay in storage order, so q needs no shuffle and lane 3 joins in one blend. Lane 3 of
// the four products holds ww, zz, xx and yy; the cross terms' minus sign rides on the shuffled
// p (-(a b) = a (-b) exactly, and c + (-d) is c - d), so that one sum gives both the cross
// terms and xx + yy. Seven shuffles, four multiplications, one sign flip, five sums, one blend.
inline Simd4 QuatProduct(Simd4 q, Simd4 p)
{
    const Simd4 a = Mul(q, Swz<3, 3, 3, 3>(p));                  // q pw; ww
    const Simd4 b = Mul(Swz<3, 3, 3, 2>(q), Swz<0, 1, 2, 2>(p)); // qw p; zz
    const Simd4 c = Mul(Swz<2, 0, 1, 0>(q), Swz<1, 2, 0, 0>(p)); // qz py, qx pz, qy px; xx
    const Simd4 d =
        Mul(Swz<1, 2, 0, 1>(q), NegXYZ(Swz<2, 0, 1, 1>(p))); // -qy pz, -qz px, -qx py; yy
    const Simd4 cd = Add(c, d);
    const Simd4 vector = Add(Add(a, b), cd);
    const Simd4 real = Sub(a, Add(cd, b));
    return _mm_blend_ps(vector, real, 8);
}
#else
// Worked in the lane order (y, z, x, w): then d needs p as it is, and lane 3 of the four
// product vectors holds the four products w needs (xx, yy, zz, ww), so seven shuffles and
// four multiplications give all sixteen terms. The vector part is (a + b) + (c - d) in lanes
// 0..2; w's longer chain reuses a + b: ww - ((xx + yy) + zz). Two two-source shuffles take
// w from lane 3 of the real part and put the lanes in storage order: eighteen lane
// operations. In storage order SSE2 needs one more (eight shuffles, or seven and a sign
// flip), since no single SSE2 operation joins lane 3.
inline Simd4 QuatProduct(Simd4 q, Simd4 p)
{
    const Simd4 a = Mul(Swz<1, 2, 0, 0>(q), Swz<3, 3, 3, 0>(p)); // q pw (y, z, x); xx
    const Simd4 b = Mul(Swz<3, 3, 3, 1>(q), Swz<1, 2, 0, 1>(p)); // qw p (y, z, x); yy
    const Simd4 c = Mul(Swz<0, 1, 2, 2>(q), Swz<2, 0, 1, 2>(p)); // qx pz, qy px, qz py; zz
    const Simd4 d = Mul(Swz<2, 0, 1, 3>(q), p);                  // qz px, qx py, qy pz; ww
    const Simd4 ab = Add(a, b);
    const Simd4 vector = Add(ab, Sub(c, d));        // (y, z, x, .)
    const Simd4 real = Sub(d, Add(ab, c));          // (., ., ., w)
    const Simd4 zw = Mix<1, 1, 3, 3>(vector, real); // (z, z, w, w)
    return Mix<2, 0, 0, 2>(vector, zw);             // (x, y, z, w)
}
#endif

// The branch of the matrix-to-quaternion conversion for each set of its four tests
// (bit 0 tr > 0, bit 1 m0 > m5, bit 2 m0 > m10, bit 3 m5 > m10): 0 when tr > 0, else 1 when
// m0 exceeds both, else 2 when m5 > m10, else 3.
inline constexpr unsigned char QuatBranchOf[16] = {3, 0, 3, 0, 3, 0, 1, 0, 2, 0, 2, 0, 2, 0, 1, 0};

// The rotation matrix of a unit quaternion q = (x, y, z, w), written as four rows with the
// Rot hint in m15:
//   1 - 2(yy + zz)   2(xy + wz)       2(xz - wy)
//   2(xy - wz)       1 - 2(xx + zz)   2(yz + wx)
//   2(xz + wy)       2(yz - wx)       1 - 2(xx + yy)
// Each product pairs a component with a doubled one (2z * z, 2y * x, ...).
inline void QuatRows(Simd4 q, Simd4* rows)
{
    const Simd4 q2 = Add(q, q);
    // (xx2, yy2, zz2, .), (xy2, xz2, yz2, .), (wx2, wy2, wz2, .)
    const Simd4 sq = Mul(q, q2);
    const Simd4 mixed = Mul(Swz<0, 0, 1, 3>(q), Swz<1, 2, 2, 3>(q2));
    const Simd4 wq = Mul(Swz<3, 3, 3, 3>(q), q2);
    // Diagonal: 1 - (yy2 + zz2), 1 - (xx2 + zz2), 1 - (xx2 + yy2).
    const Simd4 diag = Sub(Splat(1.0f), Add(Swz<1, 0, 0, 3>(sq), Swz<2, 2, 1, 3>(sq)));
    // (xy2 + wz2, xz2 + wy2, yz2 + wx2) and (xy2 - wz2, xz2 - wy2, yz2 - wx2).
    const Simd4 wqr = Swz<2, 1, 0, 3>(wq);
    const Simd4 sum = Add(mixed, wqr);
    const Simd4 dif = Sub(mixed, wqr);
    // Pairs (m0, m1) = (diag0, sum0) and so on, then rows with zero fourth lanes.
    const Simd4 zero = Splat(0.0f);
    const Simd4 d0s0 = Mix<0, 0, 0, 0>(diag, sum);  // diag0 diag0 sum0 sum0
    const Simd4 d1d2 = Mix<1, 2, 0, 0>(diag, zero); // diag1 diag2 0 0
    const Simd4 dif10 = Mix<1, 1, 0, 0>(dif, zero); // dif1 dif1 0 0
    const Simd4 sum2s = Mix<2, 1, 0, 0>(sum, zero); // sum2 sum1 0 0
    // row0 = diag0, sum0, dif1, 0
    rows[0] = Mix<0, 2, 0, 2>(d0s0, dif10);
    // row1 = dif0, diag1, sum2, 0
    rows[1] = Mix<0, 2, 0, 2>(Mix<0, 0, 0, 0>(dif, d1d2), sum2s);
    // row2 = sum1, dif2, diag2, 0
    rows[2] = Mix<0, 2, 1, 2>(Mix<1, 1, 2, 2>(sum, dif), d1d2);
    rows[3] = Set(0.0f, 0.0f, 0.0f, OneWithHint(1));
}

// At or above this cosine (0.999000013, pattern 0x3F7FBE77) the two rotations are less than
// about 5 degrees apart and a linear blend replaces the sines.
inline constexpr float SlerpNearCosine = std::bit_cast<float>(0x3F7FBE77u);

// Slerp of two quaternions, step by step (see QuatApp::Slerp).
inline Simd4 SlerpLanes(Simd4 source, Simd4 target, float t)
{
    // c = (tx sx + ty sy) + (tw sw + tz sz)
    const Simd4 m = Mul(target, source);
    const Simd4 pairs = Add(m, Swz<1, 0, 3, 2>(m));
    float c = Lane0(Add(pairs, Swz<2, 3, 0, 1>(pairs)));

    // Equal (or numerically beyond equal) rotations: nothing to blend. This comes before the
    // sign flip, so an exactly opposite target is not caught here.
    if (c >= 1.0f)
    {
        return source;
    }
    // Take the shorter arc: c < 0 negates c and the target. Without a branch, since the sign
    // of c is as random as the inputs; |c| is -c exactly when c < 0 (and -0 stays a zero).
    target = Xor(target, SignIfNegative(c));
    c = std::fabs(c);
    float a;
    float b;
    if (c >= SlerpNearCosine)
    {
        a = 1.0f - t;
        b = t;
    }
    else
    {
        // The runtime's single-precision functions, as Trig would call them.
        const float theta = std::acos(c);
        const float k = 1.0f / std::sin(theta);
        a = std::sin(theta * (1.0f - t)) * k;
        b = std::sin(theta * t) * k;
    }
    return Add(Mul(source, Splat(a)), Mul(target, Splat(b)));
}

} // namespace Veko::lanes
