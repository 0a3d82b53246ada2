// Selectors of the rotation constructors shared by Rot and Quat.
#pragma once

namespace Veko
{

// Single-axis rotation.
enum class Rot1
{
    X = 0,
    Y = 1,
    Z = 2
};

// Euler orders: the angles are always given as (angleX, angleY, angleZ); the name lists the
// rotations in the order they apply (leftmost first).
enum class Rot3
{
    XYZ = 0,
    XZY = 1,
    YXZ = 2,
    YZX = 3,
    ZXY = 4,
    ZYX = 5
};

// Axis-angle: the axis is normalised first (AxisAngle) or taken as a unit axis.
enum class Axis
{
    AxisAngle = 0,
    UnitAxisAngle = 1
};

// Look-at orientation from a forward direction and a rough up vector.
enum class Orient
{
    LocalToWorld = 0,
    WorldToLocal = 1
};

} // namespace Veko
