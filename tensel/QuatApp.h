// Spherical linear interpolation of quaternions.
#pragma once

#include "Quat.h"
#include "QuatLanes.h"
#include "TenselExport.h"

namespace Veko
{

class TENSEL_API QuatApp
{
public:
    // out = the rotation t of the way from source to target along the shorter arc; t = 0
    // gives source, t = 1 target or -target; t is not clamped. The inputs are taken as unit
    // quaternions and the result is not renormalised. out may be source or target. Inline
    // below for the callers' loops, and exported.
    TENSEL_API TENSEL_EMITTED static void Slerp(Quat& out, const Quat& source, const Quat& target,
                                                float t);
    // out[i] = Slerp(source[i], target[i], t) for i < count; count <= 0 does nothing.
    static void SlerpArray(Quat* out, const Quat* source, const Quat* target, float t, int count);
};

inline void QuatApp::Slerp(Quat& out, const Quat& source, const Quat& target, float t)
{
    out._mq = lanes::SlerpLanes(source._mq, target._mq, t);
}

} // namespace Veko
