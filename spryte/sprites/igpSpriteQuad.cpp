/*
 * Joins the quad mesh and shader to a graphics object that holds the corners, while this class
 * holds the placement from which Update builds the matrix.
 */
#include <spryte/sprites/igpSpriteQuad.h>

#include <spryte/render/GraphicsObject_SpriteQuad.h>
#include <spryte/sprites/aocColor.h>
#include <spryte/sprites/aocVec2D.h>

namespace Veko
{

igpSpriteQuad::igpSpriteQuad(const aocVec2D& corner0, const aocVec2D& corner1,
                             const aocVec2D& corner2, const aocVec2D& corner3, const aocVec2D& pos,
                             const aocColor& color)
    : igpGameObject(), scaleX(1.0f), scaleY(1.0f), posX(pos.x), posY(pos.y), angle(0.0f),
      pSpriteGraphics(nullptr)
{
    igpMesh* mesh = proFindMesh(igpMesh::SPRITE_QUAD);
    igpShaderObject* shader = proFindShaderObject(igpShaderObject::SpriteQuad);
    pSpriteGraphics = proNewZeroed<GraphicsObject_SpriteQuad>(mesh, shader, corner0, corner1,
                                                              corner2, corner3, pos, color);
    // One object under two pointers: the base draws and deletes it through this one, the typed one
    // serves colour and corners. Replacing either alone would split them.
    pGraphicsObject = pSpriteGraphics;
}

void igpSpriteQuad::Update()
{
    proComposeAboutOrigin(scaleX, scaleY, angle, posX, posY);
}

void igpSpriteQuad::SwapColor(const aocColor& color)
{
    pSpriteGraphics->SwapColor(color);
}

aocColor* igpSpriteQuad::GetColor()
{
    return pSpriteGraphics->GetColor();
}

void igpSpriteQuad::SetVerts(const aocVec2D& corner0, const aocVec2D& corner1,
                             const aocVec2D& corner2, const aocVec2D& corner3, const aocVec2D& pos)
{
    // pos should equal posX and posY at the next Update; otherwise the whole quad shifts by the
    // difference.
    pSpriteGraphics->Set(corner0, corner1, corner2, corner3, pos);
}

} // namespace Veko
