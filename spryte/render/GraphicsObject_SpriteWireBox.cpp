/*
 * Draws the mesh as a line strip in an owned colour. No geometry is kept here: the constructor
 * ignores the rectangle and the origin, so size and place come only from the world matrix.
 */
#include <spryte/render/GraphicsObject_SpriteWireBox.h>

#include <spryte/sprites/aocColor.h>
#include <spryte/sprites/aocRect.h>
#include <spryte/sprites/aocVec2D.h>

namespace Veko
{

GraphicsObject_SpriteWireBox::GraphicsObject_SpriteWireBox(igpMesh* mesh,
                                                           igpShaderObject* shaderObj,
                                                           const aocRect&, const aocVec2D&,
                                                           const aocColor& color)
    : GraphicsObject(mesh, shaderObj), pColor(new aocColor(color))
{
}

GraphicsObject_SpriteWireBox::~GraphicsObject_SpriteWireBox()
{
    delete pColor;
    pColor = nullptr;
}

void GraphicsObject_SpriteWireBox::SwapColor(const aocColor& color)
{
    pColor->Set(color);
}

aocColor* GraphicsObject_SpriteWireBox::GetColor()
{
    return pColor;
}

void GraphicsObject_SpriteWireBox::SetState()
{
    proSetWireframeRaster();
}

void GraphicsObject_SpriteWireBox::SetDataGPU()
{
    if (proSetDataCommon())
        proTransferColor(*pColor);
}

void GraphicsObject_SpriteWireBox::Draw()
{
    // A strip joins each index to the next, so n indices give n - 1 segments: four sides take five
    // indices, the last repeating the first corner.
    proDrawIndexed(D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP);
}

void GraphicsObject_SpriteWireBox::RestoreState()
{
    proSetOpaqueBlend();
    // GraphicsObject_SpriteGame does not set a rasterizer state of its own, so a wireframe state
    // left here would carry over into its triangles.
    proSetSolidRaster();
}

} // namespace Veko
