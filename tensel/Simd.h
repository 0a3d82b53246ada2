// The four-lane storage shared by the vector, quaternion and matrix types.
#pragma once

// SSE2 is part of the x86-64 baseline; other processors (or TENSEL_NO_SIMD) get four plain
// floats with the same size, alignment and lane order.
#if defined(__SSE2__) && !defined(TENSEL_NO_SIMD)
#define TENSEL_SSE2 1
#include <emmintrin.h>
#endif

namespace Veko
{

#if defined(TENSEL_SSE2)
using Simd4 = __m128;
#else
struct alignas(16) Simd4
{
    float f[4];
};
#endif

static_assert(sizeof(Simd4) == 16 && alignof(Simd4) == 16, "four lanes, 16-byte aligned");

} // namespace Veko
