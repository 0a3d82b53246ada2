// igpSpriteQuad: the internal solid quad. Its four corners live in the graphics object as
// offsets from the position, so the quad turns about the position.
#pragma once

#include "../SpryteExport.h"
#include "igpGameObject.h"

namespace Veko
{

class GraphicsObject_SpriteQuad;
class aocColor;
class aocVec2D;

class SPRYTE_API igpSpriteQuad : public igpGameObject
{
public:
    // Scale 1, angle 0, the position pos; draws with the quad mesh and the quad program.
    igpSpriteQuad(const aocVec2D& corner0, const aocVec2D& corner1, const aocVec2D& corner2,
                  const aocVec2D& corner3, const aocVec2D& pos, const aocColor& color);

    // (Scale * Rot(Z)) * Trans of the fields.
    void Update() override;

    // Copies the four channels into the colour drawn.
    void SwapColor(const aocColor& color);
    // The graphics object's colour itself.
    aocColor* GetColor();
    // The graphics object's corners become cornerN - pos.
    void SetVerts(const aocVec2D& corner0, const aocVec2D& corner1, const aocVec2D& corner2,
                  const aocVec2D& corner3, const aocVec2D& pos);

    float scaleX;
    float scaleY;
    float posX;
    float posY;
    float angle;
    // The same object as pGraphicsObject.
    GraphicsObject_SpriteQuad* pSpriteGraphics;
};

} // namespace Veko
