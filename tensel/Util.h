// Float comparisons with a tolerance the caller gives.
#pragma once

#include "TenselExport.h"

namespace Veko
{

// The difference is formed in single precision, then compared with both bounds inclusively;
// any comparison with NaN fails, and a negative tolerance accepts nothing.
class TENSEL_API Util
{
public:
    static bool isEqual(float a, float b, float tolerance);
    static bool isNotEqual(float a, float b, float tolerance);
    static bool isOne(float a, float tolerance);
    static bool isZero(float a, float tolerance);
    static bool isNonZero(float a, float tolerance);
};

} // namespace Veko
