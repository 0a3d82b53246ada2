// Spherical linear interpolation of quaternions.
#pragma once

#include "TenselExport.h"

namespace Veko
{

class Quat;

class TENSEL_API QuatApp
{
public:
    // out = the rotation t of the way from source to target along the shorter arc; t = 0
    // gives source, t = 1 target or -target; t is not clamped. The inputs are taken as unit
    // quaternions and the result is not renormalised. out may be source or target.
    static void Slerp(Quat& out, const Quat& source, const Quat& target, float t);
    // out[i] = Slerp(source[i], target[i], t) for i < count; count <= 0 does nothing.
    static void SlerpArray(Quat* out, const Quat* source, const Quat* target, float t, int count);
};

} // namespace Veko
