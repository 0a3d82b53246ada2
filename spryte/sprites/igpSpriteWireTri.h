// igpSpriteWireTri: the internal triangle outline. Its three corners live in the graphics object
// as offsets from the position given at construction, so the triangle scales and turns about
// the position.
#pragma once

#include "../SpryteExport.h"
#include "igpGameObject.h"

namespace Veko
{

class GraphicsObject_SpriteWireTri;
class aocColor;
class aocVec2D;

class SPRYTE_API igpSpriteWireTri : public igpGameObject
{
public:
    // Scale 1, angle 0, the position pos; draws with the triangle mesh and program.
    igpSpriteWireTri(const aocVec2D& corner0, const aocVec2D& corner1, const aocVec2D& corner2,
                     const aocVec2D& pos, const aocColor& color);

    // (Scale * Rot(Z)) * Trans of the fields.
    void Update() override;

    // Copies the four channels into the colour drawn.
    void SwapColor(const aocColor& color);
    // The graphics object's colour itself.
    aocColor* GetColor();

    float scaleX;
    float scaleY;
    float posX;
    float posY;
    float angle;
    // The same object as pGraphicsObject.
    GraphicsObject_SpriteWireTri* pSpriteGraphics;
};

} // namespace Veko
