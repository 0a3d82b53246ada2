// igpShaderObject_SpriteWireLine: the wire line (the circle's outline). Positions (slot 0) go
// through world, view and projection (a vs_5_0 program); the pixel program writes the draw
// colour.
#pragma once

#include "igpShaderObject.h"

namespace Veko
{

class SPRYTE_API igpShaderObject_SpriteWireLine : public igpShaderObject
{
public:
    // Creates the vertex shader, the input layout checked against that vertex program, then the
    // pixel shader, on the held device.
    explicit igpShaderObject_SpriteWireLine(igpShaderObject::Name name);
};

} // namespace Veko
