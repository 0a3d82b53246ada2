// igpShaderObject_SpriteGame: the textured sprite. Positions (slot 0) and texture coordinates
// (slot 3) go through world, view and projection; the pixel program samples texture t0 through
// sampler s0 at [u v 0 1] x uvMatrix and multiplies by the draw colour.
#pragma once

#include "igpShaderObject.h"

namespace Veko
{

class SPRYTE_API igpShaderObject_SpriteGame : public igpShaderObject
{
public:
    // Creates the vertex shader, the input layout checked against that vertex program, then the
    // pixel shader, on the held device.
    explicit igpShaderObject_SpriteGame(igpShaderObject::Name name);
};

} // namespace Veko
