// Printing of the math types to the debugger output.
#pragma once

#include "TenselExport.h"

namespace Veko
{

class Vec3;
class Vec4;
class Mat3;
class Mat4;
class Quat;

// Each print sends a header "name:(Type) ", the value lines (%9.4g per component) and a final
// "\n" as separate trace messages. Components of magnitude below 1e-5, and NaN, print as 0.
class TENSEL_API Debug
{
public:
    static void Print(const char* name, const Vec3& v);
    static void Print(const char* name, const Vec4& v);
    static void Print(const char* name, const Mat3& m);
    static void Print(const char* name, const Mat4& m);
    // Defined with Quat, in Quat.cpp.
    static void Print(const char* name, const Quat& q);

private:
    friend class Quat;

    // The value as printed: 0 unless its magnitude is at least 1e-5.
    static double privClamp(float value);
};

} // namespace Veko
