// Length of a Vec3, kept as a snapshot of its components: converts to the length, compares
// squared lengths without a square root.
#pragma once

#include "TenselExport.h"

namespace Veko
{

class TENSEL_API Vec3Proxy
{
public:
    Vec3Proxy(float x, float y, float z);
    Vec3Proxy(const Vec3Proxy&) = default;
    Vec3Proxy& operator=(const Vec3Proxy&) = default;
    ~Vec3Proxy() = default;

    // The length: sqrt of the squared length.
    operator float() const;
    // The product of the two lengths, with one square root.
    float operator*(const Vec3Proxy& other) const;

    // Exact comparisons of the squared lengths.
    bool operator>(const Vec3Proxy& other) const;
    bool operator<(const Vec3Proxy& other) const;
    bool operator>=(const Vec3Proxy& other) const;
    bool operator<=(const Vec3Proxy& other) const;
    bool operator==(const Vec3Proxy& other) const;
    bool operator!=(const Vec3Proxy& other) const;

private:
    float privLenSquared() const;

    float _x;
    float _y;
    float _z;
};

} // namespace Veko
