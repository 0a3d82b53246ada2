/*
 * Draws a filled quad whose corners can change without touching the mesh. Set stores the corners
 * as offsets from a position, and SetDataGPU packs them into a matrix that travels beside the
 * colour and the common data. The pointers to mesh and shader are borrowed; only the colour is
 * allocated here.
 */
#include <spryte/render/GraphicsObject_SpriteQuad.h>

#include <spryte/sprites/aocColor.h>
#include <spryte/sprites/aocVec2D.h>
#include <spryte/render/igpMesh.h>

namespace Veko
{

GraphicsObject_SpriteQuad::GraphicsObject_SpriteQuad(
    igpMesh* mesh, igpShaderObject* shaderObj, const aocVec2D& corner0, const aocVec2D& corner1,
    const aocVec2D& corner2, const aocVec2D& corner3, const aocVec2D& pos, const aocColor& color)
    : GraphicsObject(mesh, shaderObj), pColor(new aocColor(color))
{
    // The constructor shares Set with later updates, so both compute the offsets in the same way.
    Set(corner0, corner1, corner2, corner3, pos);
}

GraphicsObject_SpriteQuad::~GraphicsObject_SpriteQuad()
{
    delete pColor;
    pColor = nullptr;
}

void GraphicsObject_SpriteQuad::Set(const aocVec2D& corner0, const aocVec2D& corner1,
                                    const aocVec2D& corner2, const aocVec2D& corner3,
                                    const aocVec2D& pos)
{
    // A corner at (110, 60) with the position (100, 50) is stored as (10, 10). Moving all corners
    // and the position by the same amount leaves the offsets unchanged.
    relCorner0 = Vec2f(corner0.x - pos.x, corner0.y - pos.y);
    relCorner1 = Vec2f(corner1.x - pos.x, corner1.y - pos.y);
    relCorner2 = Vec2f(corner2.x - pos.x, corner2.y - pos.y);
    relCorner3 = Vec2f(corner3.x - pos.x, corner3.y - pos.y);
}

void GraphicsObject_SpriteQuad::SwapColor(const aocColor& color)
{
    pColor->Set(color);
}

aocColor* GraphicsObject_SpriteQuad::GetColor()
{
    return pColor;
}

void GraphicsObject_SpriteQuad::SetState()
{
    proSetSolidRaster();
}

void GraphicsObject_SpriteQuad::SetDataGPU()
{
    // The mesh is bound by the common part, so a false result must end the step before anything is
    // sent through it.
    if (!proSetDataCommon())
        return;

    proTransferColor(*pColor);

    // One row per corner; the vertex program picks its row by vertex index.
    Mat4 corners = proCornerMatrix(relCorner0, relCorner1, relCorner2, relCorner3);
    pMesh->TransferQuadMatrix(&corners);
}

void GraphicsObject_SpriteQuad::Draw()
{
    proDrawIndexed(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

void GraphicsObject_SpriteQuad::RestoreState()
{
    // SetState changes only the rasterizer; setting both states here gives the next object the
    // same base whatever was drawn before.
    proSetOpaqueBlend();
    proSetSolidRaster();
}

} // namespace Veko
