// GraphicsObject_SpriteWireTri: the outline of a triangle through three corners, in one colour.
// The corners are kept relative to the sprite's position and go to the mesh's triangle buffer
// as the first three rows of a matrix (the fourth is zero). Wireframe fill, line strip.
#pragma once

#include "GraphicsObject.h"
#include "../sprites/Vec2f.h"

namespace Veko
{

class aocColor;
class aocVec2D;

class SPRYTE_API GraphicsObject_SpriteWireTri : public GraphicsObject
{
public:
    // relCornerK = cornerK - pos; the colour is copied.
    GraphicsObject_SpriteWireTri(igpMesh* mesh, igpShaderObject* shaderObj, const aocVec2D& corner0,
                                 const aocVec2D& corner1, const aocVec2D& corner2,
                                 const aocVec2D& pos, const aocColor& color);
    // Deletes the colour, then the base part frees the world matrix.
    ~GraphicsObject_SpriteWireTri() override;

    // Recomputes the three relative corners.
    void Set(const aocVec2D& corner0, const aocVec2D& corner1, const aocVec2D& corner2,
             const aocVec2D& pos);

    // Copies the four channels into the owned colour.
    void SwapColor(const aocColor& color);
    // The owned colour itself.
    aocColor* GetColor();

    // Wireframe rasterizer state.
    void SetState() override;
    // Common part, then the colour, then the triangle matrix.
    void SetDataGPU() override;
    // Line strip.
    void Draw() override;
    // Opaque blend state, then solid rasterizer state.
    void RestoreState() override;

    // Owned.
    aocColor* pColor;
    Vec2f relCorner0;
    Vec2f relCorner1;
    Vec2f relCorner2;
};

} // namespace Veko
