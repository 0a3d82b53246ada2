// GraphicsObject_SpriteWireCircle: the outline of the unit circle mesh in one colour; the
// sprite sizes and places it through the world matrix. Wireframe fill, line strip.
#pragma once

#include "GraphicsObject.h"

namespace Veko
{

class aocColor;

class SPRYTE_API GraphicsObject_SpriteWireCircle : public GraphicsObject
{
public:
    // The colour is copied.
    GraphicsObject_SpriteWireCircle(igpMesh* mesh, igpShaderObject* shaderObj,
                                    const aocColor& color);
    // Deletes the colour, then the base part frees the world matrix.
    ~GraphicsObject_SpriteWireCircle() override;

    // Copies the four channels into the owned colour.
    void SwapColor(const aocColor& color);
    // The owned colour itself.
    aocColor* GetColor();

    // Wireframe rasterizer state.
    void SetState() override;
    // Common part, then the colour.
    void SetDataGPU() override;
    // Line strip.
    void Draw() override;
    // Opaque blend state, then solid rasterizer state.
    void RestoreState() override;

    // Owned.
    aocColor* pColor;
};

} // namespace Veko
