#include "Vec3App.h"

#include "SimdOps.h"
#include "Vec3.h"

namespace Veko
{

using namespace simd;

namespace
{
// (b - a) t + a on every lane; the caller stores only x, y, z.
inline Simd4 LerpLanes(Simd4 a, Simd4 b, Simd4 t)
{
    return Add(Mul(Sub(b, a), t), a);
}
} // namespace

void Vec3App::Lerp(Vec3& out, const Vec3& a, const Vec3& b, float t)
{
    out._mv = MergeXYZ(LerpLanes(a._mv, b._mv, Splat(t)), out._mv);
}

void Vec3App::LerpArray(Vec3* out, const Vec3* a, const Vec3* b, float t, int count)
{
    // Element by element, each stored before the next is read, so overlapping arrays give
    // the same result as repeated Lerp calls.
    const Simd4 tt = Splat(t);
    for (int i = 0; i < count; ++i)
    {
        out[i]._mv = MergeXYZ(LerpLanes(a[i]._mv, b[i]._mv, tt), out[i]._mv);
    }
}

} // namespace Veko
