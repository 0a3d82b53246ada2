// Enumerations and element tags shared by the vector and matrix types.
#pragma once

namespace Veko
{

// Element tags: they only select an operator[] overload at compile time (v[x], M[m12]).
enum x_enum
{
    x
};
enum y_enum
{
    y
};
enum z_enum
{
    z
};
enum w_enum
{
    w
};

enum m0_enum
{
    m0
};
enum m1_enum
{
    m1
};
enum m2_enum
{
    m2
};
enum m3_enum
{
    m3
};
enum m4_enum
{
    m4
};
enum m5_enum
{
    m5
};
enum m6_enum
{
    m6
};
enum m7_enum
{
    m7
};
enum m8_enum
{
    m8
};
enum m9_enum
{
    m9
};
enum m10_enum
{
    m10
};
enum m11_enum
{
    m11
};
enum m12_enum
{
    m12
};
enum m13_enum
{
    m13
};
enum m14_enum
{
    m14
};
enum m15_enum
{
    m15
};

// Whole-matrix (and quaternion) presets.
enum class Special
{
    Zero = 0,
    Identity = 1
};

// Rows of a Mat4.
enum class Row4
{
    i0 = 0,
    i1 = 1,
    i2 = 2,
    i3 = 3
};

// Rows of a Mat3.
enum class Row3
{
    i0 = 0,
    i1 = 1,
    i2 = 2
};

} // namespace Veko
