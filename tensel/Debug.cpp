/*
 * Formats vectors and matrices as text and sends them to DiagOut line by line. Each overload takes
 * the raw floats of its argument and passes every component through privClamp, so tiny values and
 * NaN come out as a plain 0.
 */
#include "Debug.h"

#include "DiagOut.h"
#include "Mat3.h"
#include "Mat4.h"
#include "SimdOps.h"
#include "Vec3.h"
#include "Vec4.h"

#include <cmath>

namespace Veko
{

using simd::Lanes;

double Debug::privClamp(float value)
{
    // 1e-5f is 9.99999975e-06 (0x3727C5AC); the comparison is false for NaN.
    return std::fabs(value) >= 1e-5f ? static_cast<double>(value) : 0.0;
}

void Debug::Print(const char* name, const Vec3& v)
{
    const float* f = Lanes(v._mv);
    DiagOut("%s:(Vec3) \n", name);
    DiagOut(" %9.4g %9.4g %9.4g\n", privClamp(f[0]), privClamp(f[1]), privClamp(f[2]));
    DiagOut("\n");
}

void Debug::Print(const char* name, const Vec4& v)
{
    const float* f = Lanes(v._mv);
    DiagOut("%s:(Vec4) \n", name);
    DiagOut(" %9.4g %9.4g %9.4g %9.4g \n", privClamp(f[0]), privClamp(f[1]), privClamp(f[2]),
            privClamp(f[3]));
    DiagOut("\n");
}

void Debug::Print(const char* name, const Mat3& m)
{
    const float* f = m.privElements();
    DiagOut("%s:(Mat3) \n", name);
    for (int r = 0; r < 3; ++r)
    {
        // Rows lie four floats apart even in a Mat3, so row 2 starts at f[8]; the fourth float is
        // left out.
        const float* row = f + 4 * r;
        DiagOut(" %9.4g %9.4g %9.4g  \n", privClamp(row[0]), privClamp(row[1]), privClamp(row[2]));
    }
    DiagOut("\n");
}

void Debug::Print(const char* name, const Mat4& m)
{
    const float* f = m.privElements();
    DiagOut("%s:(Mat4) \n", name);
    for (int r = 0; r < 4; ++r)
    {
        // Hint bits in an m15 of 1 alter it by less than 1e-6, which four significant digits do
        // not show.
        const float* row = f + 4 * r;
        DiagOut(" %9.4g %9.4g %9.4g %9.4g \n", privClamp(row[0]), privClamp(row[1]),
                privClamp(row[2]), privClamp(row[3]));
    }
    DiagOut("\n");
}

} // namespace Veko
