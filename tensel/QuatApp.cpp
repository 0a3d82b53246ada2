#include "QuatApp.h"

#include "Quat.h"
#include "QuatLanes.h"
#include <bit>
#include <cmath>

namespace Veko
{

namespace
{

using namespace lanes;

// At or above this cosine (0.999000013, pattern 0x3F7FBE77) the two rotations are less than
// about 5 degrees apart and a linear blend replaces the sines.
const float NearCosine = std::bit_cast<float>(0x3F7FBE77u);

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
    if (c >= NearCosine)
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

} // namespace

void QuatApp::Slerp(Quat& out, const Quat& source, const Quat& target, float t)
{
    out._mq = SlerpLanes(source._mq, target._mq, t);
}

void QuatApp::SlerpArray(Quat* out, const Quat* source, const Quat* target, float t, int count)
{
    for (int i = 0; i < count; ++i)
    {
        out[i]._mq = SlerpLanes(source[i]._mq, target[i]._mq, t);
    }
}

} // namespace Veko
