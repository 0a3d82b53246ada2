// igpShaderObject_SpriteQuad: the solid quad. The vertex program takes its corners from
// quadMatrix (vertex register 6) by vertex index; the pixel program writes the draw colour.
#pragma once

#include "igpShaderObject.h"

namespace Veko
{

class SPRYTE_API igpShaderObject_SpriteQuad : public igpShaderObject
{
public:
    // Creates the vertex shader, the input layout checked against that vertex program, then the
    // pixel shader, on the held device.
    explicit igpShaderObject_SpriteQuad(igpShaderObject::Name name);
};

} // namespace Veko
