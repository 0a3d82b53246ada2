#include <spryte/sprites/igpSpriteGame.h>

#include <spryte/render/GraphicsObject_SpriteGame.h>
#include <spryte/sprites/aocColor.h>
#include <spryte/sprites/aocRect.h>
#include <spryte/sprites/aocVec2D.h>
#include <spryte/render/docTexture.h>
#include <spryte/managers/igpTexNodeMan.h>
#include <spryte/render/igpTexture.h>

namespace Veko
{

namespace
{

// docTexture is how the engine reaches the internal texture of a public one. A game's texture
// is usually a plain aocTexture, which must not be taken for a docTexture; this reads the same
// member through a pointer to it, which is defined for every aocTexture.
struct TextureAccess : docTexture
{
    static igpTexture* Of(aocTexture* texture) { return texture->*(&TextureAccess::pIgpTexture); }
};

} // namespace

igpTextureObject* igpSpriteGame::TextureObjectOf(aocTexture* texture)
{
    if (texture)
        return TextureAccess::Of(texture);
    igpTexNode* node = igpTexNodeMan::Find(igpTextureObject::HotPink);
    return node ? node->GetTextureObject() : nullptr;
}

igpSpriteGame::igpSpriteGame(aocTexture* texture, const aocRect& texRect, const aocRect& destRect,
                             const aocVec2D& origin, const aocColor& color)
    : igpGameObject(), scaleX(1.0f), scaleY(1.0f), posX(destRect.x), posY(destRect.y), angle(0.0f),
      offsetX(destRect.x - origin.x), offsetY(destRect.y - origin.y), width(destRect.width),
      height(destRect.height), pTexture(texture), pSpriteGraphics(nullptr)
{
    igpMesh* mesh = proFindMesh(igpMesh::SPRITE_GAME);
    igpShaderObject* shader = proFindShaderObject(igpShaderObject::SpriteGame);
    pSpriteGraphics = proNewZeroed<GraphicsObject_SpriteGame>(
        mesh, shader, TextureObjectOf(texture), texRect, destRect, origin, color);
    pGraphicsObject = pSpriteGraphics;
}

void igpSpriteGame::Update()
{
    proComposeBox(width, height, offsetX, offsetY, scaleX, scaleY, angle, posX, posY);
}

void igpSpriteGame::SwapColor(const aocColor& color)
{
    pSpriteGraphics->SwapColor(color);
}

aocColor* igpSpriteGame::GetColor()
{
    return pSpriteGraphics->GetColor();
}

aocTexture* igpSpriteGame::GetTexture()
{
    return pTexture;
}

void igpSpriteGame::SwapTexture(aocTexture* texture)
{
    pTexture = texture;
    pSpriteGraphics->SwapTexture(TextureObjectOf(texture));
}

void igpSpriteGame::SwapTextureRect(const aocRect& texRect)
{
    pSpriteGraphics->SwapTextureRect(texRect);
}

} // namespace Veko
