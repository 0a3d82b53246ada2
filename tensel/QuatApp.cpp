/*
 * Interpolates quaternion arrays element by element; each pair is read before its result is
 * stored.
 */
#include "QuatApp.h"

#include "Quat.h"
#include "QuatLanes.h"

namespace Veko
{

void QuatApp::SlerpArray(Quat* out, const Quat* source, const Quat* target, float t, int count)
{
    for (int i = 0; i < count; ++i)
    {
        out[i]._mq = lanes::SlerpLanes(source[i]._mq, target[i]._mq, t);
    }
}

} // namespace Veko
