/*
 * Draws a triangle outline whose corners can change without touching the mesh. Set stores the
 * corners as offsets from a position; SetDataGPU sends them as a matrix after the common data and
 * the colour, and Draw joins the vertices as a line strip.
 */
#include <spryte/render/GraphicsObject_SpriteWireTri.h>

#include <spryte/sprites/aocColor.h>
#include <spryte/sprites/aocVec2D.h>
#include <spryte/render/igpMesh.h>

namespace Veko
{

GraphicsObject_SpriteWireTri::GraphicsObject_SpriteWireTri(
    igpMesh* mesh, igpShaderObject* shaderObj, const aocVec2D& corner0, const aocVec2D& corner1,
    const aocVec2D& corner2, const aocVec2D& pos, const aocColor& color)
    : GraphicsObject(mesh, shaderObj), pColor(new aocColor(color))
{
    Set(corner0, corner1, corner2, pos);
}

GraphicsObject_SpriteWireTri::~GraphicsObject_SpriteWireTri()
{
    delete pColor;
    pColor = nullptr;
}

void GraphicsObject_SpriteWireTri::Set(const aocVec2D& corner0, const aocVec2D& corner1,
                                       const aocVec2D& corner2, const aocVec2D& pos)
{
    // With the position (20, 10), a corner at (25, 4) is stored as (5, -6). The offsets are not
    // refreshed on their own, so a changed corner needs another call to Set.
    relCorner0 = Vec2f(corner0.x - pos.x, corner0.y - pos.y);
    relCorner1 = Vec2f(corner1.x - pos.x, corner1.y - pos.y);
    relCorner2 = Vec2f(corner2.x - pos.x, corner2.y - pos.y);
}

void GraphicsObject_SpriteWireTri::SwapColor(const aocColor& color)
{
    pColor->Set(color);
}

aocColor* GraphicsObject_SpriteWireTri::GetColor()
{
    return pColor;
}

void GraphicsObject_SpriteWireTri::SetState()
{
    proSetWireframeRaster();
}

void GraphicsObject_SpriteWireTri::SetDataGPU()
{
    if (!proSetDataCommon())
        return;

    proTransferColor(*pColor);

    // One row per corner, the last row unused.
    Mat4 corners = proCornerMatrix(relCorner0, relCorner1, relCorner2, Vec2f(0.0f, 0.0f));
    pMesh->TransferTriMatrix(&corners);
}

void GraphicsObject_SpriteWireTri::Draw()
{
    // A closed outline of three edges takes four indices in a strip, the last returning to the
    // first corner.
    proDrawIndexed(D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP);
}

void GraphicsObject_SpriteWireTri::RestoreState()
{
    proSetOpaqueBlend();
    // Fill mode outlasts the draw, so it goes back to solid for objects that set no rasterizer
    // state themselves.
    proSetSolidRaster();
}

} // namespace Veko
