/*
 * Sets up a triangle outline from a stock mesh and line shader, and hands its corners, position
 * and colour to a new graphics object. Afterwards the fields here hold only the transform, which
 * Update turns into a matrix, while colour calls go straight to the graphics object.
 */
#include <spryte/sprites/igpSpriteWireTri.h>

#include <spryte/render/GraphicsObject_SpriteWireTri.h>
#include <spryte/sprites/aocColor.h>
#include <spryte/sprites/aocVec2D.h>

namespace Veko
{

igpSpriteWireTri::igpSpriteWireTri(const aocVec2D& corner0, const aocVec2D& corner1,
                                   const aocVec2D& corner2, const aocVec2D& pos,
                                   const aocColor& color)
    : igpGameObject(), scaleX(1.0f), scaleY(1.0f), posX(pos.x), posY(pos.y), angle(0.0f),
      pSpriteGraphics(nullptr)
{
    igpMesh* mesh = proFindMesh(igpMesh::SPRITE_TRI);
    igpShaderObject* shader = proFindShaderObject(igpShaderObject::SpriteWireTri);
    pSpriteGraphics = proNewZeroed<GraphicsObject_SpriteWireTri>(mesh, shader, corner0, corner1,
                                                                 corner2, pos, color);
    // The base class gets the same pointer, so both names must change together.
    pGraphicsObject = pSpriteGraphics;
}

void igpSpriteWireTri::Update()
{
    proComposeAboutOrigin(scaleX, scaleY, angle, posX, posY);
}

void igpSpriteWireTri::SwapColor(const aocColor& color)
{
    pSpriteGraphics->SwapColor(color);
}

aocColor* igpSpriteWireTri::GetColor()
{
    return pSpriteGraphics->GetColor();
}

} // namespace Veko
