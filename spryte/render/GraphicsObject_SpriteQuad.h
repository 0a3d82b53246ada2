// GraphicsObject_SpriteQuad: a filled quad through four corners, in one colour. The corners are
// kept relative to the sprite's position and go to the mesh's quad buffer as the rows of a
// matrix; the vertex program picks its corner by vertex index. Solid fill, triangle list.
#pragma once

#include "GraphicsObject.h"
#include "../sprites/Vec2f.h"

namespace Veko
{

class aocColor;
class aocVec2D;

class SPRYTE_API GraphicsObject_SpriteQuad : public GraphicsObject
{
public:
    // relCornerK = cornerK - pos; the colour is copied.
    GraphicsObject_SpriteQuad(igpMesh* mesh, igpShaderObject* shaderObj, const aocVec2D& corner0,
                              const aocVec2D& corner1, const aocVec2D& corner2,
                              const aocVec2D& corner3, const aocVec2D& pos, const aocColor& color);
    // Deletes the colour, then the base part frees the world matrix.
    ~GraphicsObject_SpriteQuad() override;

    // Recomputes the four relative corners.
    void Set(const aocVec2D& corner0, const aocVec2D& corner1, const aocVec2D& corner2,
             const aocVec2D& corner3, const aocVec2D& pos);

    // Copies the four channels into the owned colour.
    void SwapColor(const aocColor& color);
    // The owned colour itself: writing through it changes what is drawn.
    aocColor* GetColor();

    // Solid rasterizer state.
    void SetState() override;
    // Common part, then the colour, then the quad matrix with rows (relCornerK.x,
    // relCornerK.y, 0, 0).
    void SetDataGPU() override;
    // Triangle list.
    void Draw() override;
    // Opaque blend state, then solid rasterizer state.
    void RestoreState() override;

    // Owned.
    aocColor* pColor;
    Vec2f relCorner0;
    Vec2f relCorner1;
    Vec2f relCorner2;
    Vec2f relCorner3;
};

} // namespace Veko
