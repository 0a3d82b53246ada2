/*
 * Draws a box outline by stretching the same mesh the textured sprite uses, with its own shader
 * and graphics object.
 */
#include <spryte/sprites/igpSpriteWireBox.h>

#include <spryte/render/GraphicsObject_SpriteWireBox.h>
#include <spryte/sprites/aocColor.h>
#include <spryte/sprites/aocRect.h>
#include <spryte/sprites/aocVec2D.h>

namespace Veko
{

// The offset is fixed here and not recomputed when the position changes, so the pivot travels
// along: rect.x 100 and origin.x 80 give offsetX 20, and moving posX to 300 puts the pivot at 280.
igpSpriteWireBox::igpSpriteWireBox(const aocRect& rect, const aocVec2D& origin,
                                   const aocColor& color)
    : igpGameObject(), scaleX(1.0f), scaleY(1.0f), posX(rect.x), posY(rect.y), angle(0.0f),
      offsetX(rect.x - origin.x), offsetY(rect.y - origin.y), width(rect.width),
      height(rect.height), pSpriteGraphics(nullptr)
{
    igpMesh* mesh = proFindMesh(igpMesh::SPRITE_GAME);
    igpShaderObject* shader = proFindShaderObject(igpShaderObject::SpriteWireBox);
    pSpriteGraphics = proNewZeroed<GraphicsObject_SpriteWireBox>(mesh, shader, rect, origin, color);
    pGraphicsObject = pSpriteGraphics;
}

void igpSpriteWireBox::Update()
{
    proComposeBox(width, height, offsetX, offsetY, scaleX, scaleY, angle, posX, posY);
}

void igpSpriteWireBox::SwapColor(const aocColor& color)
{
    pSpriteGraphics->SwapColor(color);
}

aocColor* igpSpriteWireBox::GetColor()
{
    return pSpriteGraphics->GetColor();
}

} // namespace Veko
