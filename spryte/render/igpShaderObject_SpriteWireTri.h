// igpShaderObject_SpriteWireTri: the wire triangle. The vertex program takes its corners from
// triMatrix (vertex register 5) by vertex index; the pixel program writes the draw colour.
#pragma once

#include "igpShaderObject.h"

namespace Veko
{

class SPRYTE_API igpShaderObject_SpriteWireTri : public igpShaderObject
{
public:
    // Creates the vertex shader, the input layout checked against that vertex program, then the
    // pixel shader, on the held device.
    explicit igpShaderObject_SpriteWireTri(igpShaderObject::Name name);
};

} // namespace Veko
