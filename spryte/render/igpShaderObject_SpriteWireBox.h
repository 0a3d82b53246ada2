// igpShaderObject_SpriteWireBox: the wire box. Positions (slot 0) go through world, view and
// projection; the pixel program writes the draw colour.
#pragma once

#include "igpShaderObject.h"

namespace Veko
{

class SPRYTE_API igpShaderObject_SpriteWireBox : public igpShaderObject
{
public:
    // Creates the vertex shader, the input layout checked against that vertex program, then the
    // pixel shader, on the held device.
    explicit igpShaderObject_SpriteWireBox(igpShaderObject::Name name);
};

} // namespace Veko
