// The listings of the plainest program pair: a clip-space position and a colour passed through,
// and the interpolated colour written.
#pragma once

namespace rastertest
{

// Passes POSITION to SV_Position and COLOR through.
inline const char* kPassVs = R"(vs_4_0
input POSITION 0 v0 xyzw float
input COLOR 0 v1 xyzw float
output SV_Position 0 o0 xyzw float position
output COLOR 0 o1 xyzw float
mov o0, v0
mov o1, v1
)";

// Writes the interpolated COLOR.
inline const char* kColourPs = R"(ps_4_0
input SV_Position 0 v0 xyzw float position used=none
input COLOR 0 v1 xyzw float
output SV_Target 0 o0 xyzw float target
mov o0, v1
)";

} // namespace rastertest
