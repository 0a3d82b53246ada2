// The quaternion product's portable form (four plain floats, the build for processors without
// SSE2): the same rule, bit for bit, as the SIMD forms the other checks cover.
#include <tensel/QuatLanes.h>

#include "quat_rule.h"

#if defined(TENSEL_SSE2)
#error "this check is built with TENSEL_NO_SIMD"
#endif

namespace
{

TEST(PortableLanes, QuatProductIsTheRuleBitForBit)
{
    tensel_test::ExpectProductIsTheRule(
        [](const float* q, const float* p, float* out)
        {
            const Veko::Simd4 r = Veko::lanes::QuatProduct(Veko::Simd4{{q[0], q[1], q[2], q[3]}},
                                                           Veko::Simd4{{p[0], p[1], p[2], p[3]}});
            Veko::lanes::Store(out, r);
        });
}

} // namespace
