// GraphicsObject_SpriteWireBox: the outline of the unit square mesh in one colour; the sprite
// sizes and places it through the world matrix. Wireframe fill, line strip.
#pragma once

#include "GraphicsObject.h"

namespace Veko
{

class aocColor;
class aocRect;
class aocVec2D;

class SPRYTE_API GraphicsObject_SpriteWireBox : public GraphicsObject
{
public:
    // The colour is copied; rect and origin are the sprite's business and are not used here.
    GraphicsObject_SpriteWireBox(igpMesh* mesh, igpShaderObject* shaderObj, const aocRect& rect,
                                 const aocVec2D& origin, const aocColor& color);
    // Deletes the colour, then the base part frees the world matrix.
    ~GraphicsObject_SpriteWireBox() override;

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
