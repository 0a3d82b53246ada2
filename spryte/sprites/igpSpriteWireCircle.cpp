/*
 * Draws a circle outline by scaling a shared circle mesh and moving it to the position.
 */
#include <spryte/sprites/igpSpriteWireCircle.h>

#include <spryte/render/GraphicsObject_SpriteWireCircle.h>
#include <spryte/sprites/aocColor.h>
#include <spryte/sprites/aocVec2D.h>

namespace Veko
{

// The radius has no field of its own: it becomes the starting scale, which later writes to scaleX
// and scaleY replace.
igpSpriteWireCircle::igpSpriteWireCircle(const aocVec2D& pos, float radius, const aocColor& color)
    : igpGameObject(), scaleX(radius), scaleY(radius), posX(pos.x), posY(pos.y), angle(0.0f),
      pSpriteGraphics(nullptr)
{
    igpMesh* mesh = proFindMesh(igpMesh::SPRITE_CIRCLE);
    igpShaderObject* shader = proFindShaderObject(igpShaderObject::SpriteWireLine);
    // The graphics object receives neither position nor radius; they reach it only through the
    // matrix that Update composes.
    pSpriteGraphics = proNewZeroed<GraphicsObject_SpriteWireCircle>(mesh, shader, color);
    pGraphicsObject = pSpriteGraphics;
}

void igpSpriteWireCircle::Update()
{
    proComposeAboutOrigin(scaleX, scaleY, angle, posX, posY);
}

void igpSpriteWireCircle::SwapColor(const aocColor& color)
{
    pSpriteGraphics->SwapColor(color);
}

aocColor* igpSpriteWireCircle::GetColor()
{
    return pSpriteGraphics->GetColor();
}

} // namespace Veko
