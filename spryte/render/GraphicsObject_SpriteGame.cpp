/*
 * Draws one rectangle of a texture on the mesh, tinted by an owned colour. The constructor and
 * SwapTextureRect turn the rectangle into a matrix, SetState binds the texture, and SetDataGPU
 * uploads the matrix and the colour after the common data. SwapTexture leaves that matrix alone,
 * so a texture of another size needs SwapTextureRect after it.
 */
#include <spryte/render/GraphicsObject_SpriteGame.h>

#include <spryte/sprites/aocColor.h>
#include <spryte/sprites/aocRect.h>
#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/render/igpMesh.h>
#include <spryte/render/igpTextureObject.h>

#include <tensel/Scale.h>
#include <tensel/Trans.h>

namespace Veko
{

GraphicsObject_SpriteGame::GraphicsObject_SpriteGame(igpMesh* mesh, igpShaderObject* shaderObj,
                                                     igpTextureObject* texture,
                                                     const aocRect& texRect, const aocRect&,
                                                     const aocVec2D&, const aocColor& color)
    : GraphicsObject(mesh, shaderObj), pTexture(nullptr), pUVCorrection(new Mat4()),
      pColor(new aocColor(color))
{
    // The texture must be stored before the correction is computed, because privSetUVCorrection
    // reads the size through pTexture and would fall back to the identity on null.
    pTexture = texture;
    privSetUVCorrection(texRect);
}

GraphicsObject_SpriteGame::~GraphicsObject_SpriteGame()
{
    delete pUVCorrection;
    pUVCorrection = nullptr;
    delete pColor;
    pColor = nullptr;
}

void GraphicsObject_SpriteGame::SwapTexture(igpTextureObject* texture)
{
    pTexture = texture;
}

void GraphicsObject_SpriteGame::SwapTextureRect(const aocRect& texRect)
{
    privSetUVCorrection(texRect);
}

void GraphicsObject_SpriteGame::SwapColor(const aocColor& color)
{
    // Writes into the existing colour, so a pointer obtained from GetColor stays valid.
    pColor->Set(color);
}

aocColor* GraphicsObject_SpriteGame::GetColor()
{
    return pColor;
}

void GraphicsObject_SpriteGame::privSetUVCorrection(const aocRect& texRect)
{
    if (!pTexture || pTexture->width == 0 || pTexture->height == 0)
    {
        // Nothing to measure the rectangle against: the mesh's coordinates stay as they are.
        pUVCorrection->set(Special::Identity);
        return;
    }
    // For the rectangle (64, 32, 32, 16) on a 256 x 128 texture the scale is (0.125, 0.125) and
    // the offset (0.25, 0.25), so coordinate (0, 0) goes to (0.25, 0.25) and (1, 1) to (0.375,
    // 0.375).
    const float tw = float(pTexture->width);
    const float th = float(pTexture->height);
    *pUVCorrection = Scale(texRect.width / tw, texRect.height / th, 1.0f) *
                     Trans(texRect.x / tw, texRect.y / th, 0.0f);
}

void GraphicsObject_SpriteGame::SetState()
{
    if (!pTexture)
    {
        // Slot 0 keeps its binding from one draw to the next, so without this the sprite would
        // show the texture an earlier object left there.
        ID3D11DeviceContext* context = igpDirectXDeviceMan::GetContext();
        ID3D11ShaderResourceView* noView = nullptr;
        ID3D11SamplerState* noSampler = nullptr;
        context->PSSetShaderResources(0, 1, &noView);
        context->PSSetSamplers(0, 1, &noSampler);
        return;
    }
    pTexture->ActivateTexture();
    if (pTexture->HasAlpha())
        proSetAlphaBlend();
}

void GraphicsObject_SpriteGame::SetDataGPU()
{
    // Without a current camera there is no draw either, so the correction and the colour can wait.
    if (!proSetDataCommon())
        return;
    pMesh->TransferUVCorrection(pUVCorrection);
    proTransferColor(*pColor);
}

void GraphicsObject_SpriteGame::Draw()
{
    proDrawIndexed(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

void GraphicsObject_SpriteGame::RestoreState()
{
    // Runs even when SetState chose no blending, which is harmless and spares remembering the
    // choice. The rasterizer state was never changed, so it needs no reset.
    proSetOpaqueBlend();
}

} // namespace Veko
