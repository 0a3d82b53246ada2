// GraphicsObject_Null: a graphics object whose four steps do nothing. It draws nothing and
// touches no state.
#pragma once

#include "GraphicsObject.h"

namespace Veko
{

class SPRYTE_API GraphicsObject_Null : public GraphicsObject
{
public:
    GraphicsObject_Null(igpMesh* mesh, igpShaderObject* shaderObj);
    ~GraphicsObject_Null() override;

    void SetState() override;
    void SetDataGPU() override;
    void Draw() override;
    void RestoreState() override;
};

} // namespace Veko
