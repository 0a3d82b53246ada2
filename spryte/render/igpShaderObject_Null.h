// igpShaderObject_Null: the shader manager's search key. Empty vertex and pixel programs
// with a layout of positions (slot 0) and colours (slot 1).
#pragma once

#include "igpShaderObject.h"

namespace Veko
{

class SPRYTE_API igpShaderObject_Null : public igpShaderObject
{
public:
    // Creates the vertex shader, the input layout checked against that vertex program, then the
    // pixel shader, on the held device.
    explicit igpShaderObject_Null(igpShaderObject::Name name);
};

} // namespace Veko
