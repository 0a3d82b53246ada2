// Element proxy of a Mat4: writing through it clears the owner's type hint.
#pragma once

#include "TenselExport.h"

namespace Veko
{

class Mat4;

class TENSEL_API Mat4Proxy
{
public:
    Mat4Proxy(Mat4& owner, float& element);
    Mat4Proxy(const Mat4Proxy&) = default;

    // Stores v, then clears the owner's hint bits (for m15 that also zeroes the low 3 bits
    // of v); returns a copy of the proxy.
    Mat4Proxy operator=(float v);
    // Proxy to proxy (M[m0] = N[m5]) assigns the element's value, not the reference.
    Mat4Proxy operator=(const Mat4Proxy& other);

    operator float() const;

private:
    Mat4* _owner;
    float* _element;
};

} // namespace Veko
