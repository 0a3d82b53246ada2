/*
 * Draws a mesh with a shader object through the Direct3D 11 context, in a fixed sequence that
 * Render drives. The protected helpers are the building blocks for those steps: binding shaders
 * and matrices, sending a colour, choosing blend and raster states, and issuing the indexed draw.
 * Both the binding and the draw depend on the camera manager's current camera and do nothing
 * without one.
 */
#include <spryte/render/GraphicsObject.h>

#include <spryte/app/Engine.h>
#include <spryte/camera/igpCamera.h>
#include <spryte/managers/igpCameraMan.h>
#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/app/igpGame.h>
#include <spryte/app/igpGameMan.h>
#include <spryte/render/igpMesh.h>
#include <spryte/render/igpShaderObject.h>

#include <spryte/sprites/aocColor.h>

#include <tensel/Trans.h>
#include <tensel/Vec4.h>

namespace Veko
{

namespace
{

constexpr float kBlendFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// All bits set, so no sample is masked out.
constexpr UINT kSampleMask = 0xFFFFFFFFu;

} // namespace

GraphicsObject::GraphicsObject(igpMesh* mesh, igpShaderObject* shaderObj)
    : pMesh(mesh), pWorld(new Mat4(Special::Identity)), pShaderObj(shaderObj)
{
}

GraphicsObject::~GraphicsObject()
{
    // Only the world matrix is owned; the mesh and shader object are not deleted here and must
    // outlive their use by this object.
    delete pWorld;
    pWorld = nullptr;
}

void GraphicsObject::Render()
{
    // The order matters: states and data have to be bound before Draw uses them, and RestoreState
    // may only undo them afterwards.
    SetState();
    SetDataGPU();
    Draw();
    RestoreState();
}

Mat4& GraphicsObject::GetWorld()
{
    return *pWorld;
}

void GraphicsObject::SetWorld(const Mat4& m)
{
    *pWorld = m;
}

igpMesh* GraphicsObject::GetMesh() const
{
    return pMesh;
}

bool GraphicsObject::proSetDataCommon()
{
    igpCamera* camera = igpCameraMan::GetCurrent();
    // False tells the caller that nothing was bound or transferred.
    if (!camera)
        return false;

    ID3D11DeviceContext* context = igpDirectXDeviceMan::GetContext();
    context->VSSetShader(pShaderObj->pVertexShader, nullptr, 0);
    context->IASetInputLayout(pShaderObj->pInputLayout);
    context->PSSetShader(pShaderObj->pPixelShader, nullptr, 0);

    pMesh->ActivateMesh();

    // The camera looks at the window's centre; world positions count from its bottom-left.
    const Trans toCorner(float(-camera->getScreenWidth()) * 0.5f,
                         float(-camera->getScreenHeight()) * 0.5f, 0.0f);
    // The shift is applied after the object's own transform. On an 800 by 600 screen it is (-400,
    // -300), so an object placed at (400, 300) lands on the origin, the centre of the view.
    const Mat4 world = *pWorld * toCorner;
    pMesh->TransferConstantBuffer(camera, &world);
    return true;
}

void GraphicsObject::proDrawIndexed(D3D11_PRIMITIVE_TOPOLOGY topology)
{
    // The same test as in proSetDataCommon, so a draw is not issued when that step bound nothing.
    if (!igpCameraMan::GetCurrent())
        return;

    ID3D11DeviceContext* context = igpDirectXDeviceMan::GetContext();
    // The format requires the mesh's index buffer to hold 32-bit unsigned indices.
    context->IASetIndexBuffer(pMesh->indexBuffer, DXGI_FORMAT_R32_UINT, 0);
    context->IASetPrimitiveTopology(topology);
    context->DrawIndexed(pMesh->numIndices, 0, 0);
}

void GraphicsObject::proTransferColor(const aocColor& color)
{
    const Vec4 rgba(color.red, color.green, color.blue, color.alpha);
    pMesh->TransferColor(&rgba);
}

void GraphicsObject::proSetOpaqueBlend()
{
    // Without a game the blend state already bound stays in force.
    if (igpGame* game = igpGameMan::GetGame())
        game->pContext->OMSetBlendState(game->pBlendStateOpaque, kBlendFactor, kSampleMask);
}

void GraphicsObject::proSetAlphaBlend()
{
    if (igpGame* game = igpGameMan::GetGame())
        game->pContext->OMSetBlendState(game->pBlendStateAlpha, kBlendFactor, kSampleMask);
}

void GraphicsObject::proSetSolidRaster()
{
    if (igpGame* game = igpGameMan::GetGame())
        game->pContext->RSSetState(game->pRasterStateSolid);
}

void GraphicsObject::proSetWireframeRaster()
{
    if (igpGame* game = igpGameMan::GetGame())
        game->pContext->RSSetState(game->pRasterStateWireframe);
}

Mat4 GraphicsObject::proCornerMatrix(const Vec2f& c0, const Vec2f& c1, const Vec2f& c2,
                                     const Vec2f& c3)
{
    // Packs one corner into each group of four elements, x and y first and the other two zero: a
    // c1 of (10, 20) puts 10 in m4 and 20 in m5.
    Mat4 corners;
    corners.m0(c0.x);
    corners.m1(c0.y);
    corners.m2(0.0f);
    corners.m3(0.0f);
    corners.m4(c1.x);
    corners.m5(c1.y);
    corners.m6(0.0f);
    corners.m7(0.0f);
    corners.m8(c2.x);
    corners.m9(c2.y);
    corners.m10(0.0f);
    corners.m11(0.0f);
    corners.m12(c3.x);
    corners.m13(c3.y);
    corners.m14(0.0f);
    corners.m15(0.0f);
    return corners;
}

} // namespace Veko
