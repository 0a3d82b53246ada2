// Length of a Vec4, kept as a snapshot of its components: converts to the length, compares
// squared lengths without a square root.
#pragma once

#include "TenselExport.h"

namespace Veko
{

class TENSEL_API Vec4Proxy
{
public:
    Vec4Proxy(float x, float y, float z, float w);
    Vec4Proxy(const Vec4Proxy&) = default;
    Vec4Proxy& operator=(const Vec4Proxy&) = default;
    ~Vec4Proxy() = default;

    // The length: sqrt of the squared length.
    operator float() const;
    // The product of the two lengths, with one square root.
    float operator*(const Vec4Proxy& other) const;

    // Exact comparisons of the squared lengths.
    bool operator>(const Vec4Proxy& other) const;
    bool operator<(const Vec4Proxy& other) const;
    bool operator>=(const Vec4Proxy& other) const;
    bool operator<=(const Vec4Proxy& other) const;
    bool operator==(const Vec4Proxy& other) const;
    bool operator!=(const Vec4Proxy& other) const;

private:
    float privLenSquared() const;

    float _x;
    float _y;
    float _z;
    float _w;
};

} // namespace Veko
