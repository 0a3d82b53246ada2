// igpSpriteWireCircle: the internal circle outline. The mesh is a circle of radius 1 about its
// centre; the scale makes the radius and the position is the centre.
#pragma once

#include "../SpryteExport.h"
#include "igpGameObject.h"

namespace Veko
{

class GraphicsObject_SpriteWireCircle;
class aocColor;
class aocVec2D;

class SPRYTE_API igpSpriteWireCircle : public igpGameObject
{
public:
    // Scale radius in both directions, angle 0, the centre pos; draws with the circle mesh and
    // the line program.
    igpSpriteWireCircle(const aocVec2D& pos, float radius, const aocColor& color);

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
    GraphicsObject_SpriteWireCircle* pSpriteGraphics;
};

} // namespace Veko
