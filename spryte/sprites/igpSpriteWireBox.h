// igpSpriteWireBox: the internal box outline, placed as the textured sprite is: the unit square
// of the game mesh stretched to the box, scaled and turned about the pivot, its centre at the
// position.
#pragma once

#include "../SpryteExport.h"
#include "igpGameObject.h"

namespace Veko
{

class GraphicsObject_SpriteWireBox;
class aocColor;
class aocRect;
class aocVec2D;

class SPRYTE_API igpSpriteWireBox : public igpGameObject
{
public:
    // Scale 1, angle 0, the position (rect.x, rect.y), the offset rect.xy - origin, the size
    // of rect.
    igpSpriteWireBox(const aocRect& rect, const aocVec2D& origin, const aocColor& color);

    // ((((Scale(size) * Trans(offset)) * Scale) * Rot(Z)) * Trans(-offset)) * Trans(pos).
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
    float offsetX;
    float offsetY;
    float width;
    float height;
    // The same object as pGraphicsObject.
    GraphicsObject_SpriteWireBox* pSpriteGraphics;
};

} // namespace Veko
