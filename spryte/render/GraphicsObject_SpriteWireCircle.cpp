/*
 * Draws the mesh as a line strip in an owned colour, with the world matrix as the only source of
 * size and place. The colour can be replaced between draws and is uploaded again by each
 * SetDataGPU that finds a camera.
 */
#include <spryte/render/GraphicsObject_SpriteWireCircle.h>

#include <spryte/sprites/aocColor.h>

namespace Veko
{

GraphicsObject_SpriteWireCircle::GraphicsObject_SpriteWireCircle(igpMesh* mesh,
                                                                 igpShaderObject* shaderObj,
                                                                 const aocColor& color)
    : GraphicsObject(mesh, shaderObj), pColor(new aocColor(color))
{
}

GraphicsObject_SpriteWireCircle::~GraphicsObject_SpriteWireCircle()
{
    delete pColor;
    pColor = nullptr;
}

void GraphicsObject_SpriteWireCircle::SwapColor(const aocColor& color)
{
    pColor->Set(color);
}

aocColor* GraphicsObject_SpriteWireCircle::GetColor()
{
    return pColor;
}

void GraphicsObject_SpriteWireCircle::SetState()
{
    proSetWireframeRaster();
}

void GraphicsObject_SpriteWireCircle::SetDataGPU()
{
    // The colour goes up only after the common part has bound the mesh, and not at all without a
    // camera.
    if (proSetDataCommon())
        proTransferColor(*pColor);
}

void GraphicsObject_SpriteWireCircle::Draw()
{
    proDrawIndexed(D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP);
}

void GraphicsObject_SpriteWireCircle::RestoreState()
{
    proSetOpaqueBlend();
    // Undoes the wireframe state from SetState, since later objects such as textured sprites rely
    // on solid fill being in place.
    proSetSolidRaster();
}

} // namespace Veko
