/*
 * Wraps an internal igpSpriteGame behind public placement fields. Callers change pos, sx, sy and
 * angle freely, but the internal sprite sees them only at Update, so Update must come before Draw
 * for a change to show. Colour and texture swaps go straight through. The wrapper owns the
 * internal sprite, but does not delete the texture it is given.
 */
#include <spryte/sprites/aocSpriteGame.h>

#include <spryte/sprites/SpritePlacement.h>
#include <spryte/sprites/igpSpriteGame.h>

namespace Veko
{

namespace
{

// White is neutral because the pixel program multiplies by the draw colour: 0.5 x 1 stays 0.5.
const aocColor kUnchanged(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace

aocSpriteGame::aocSpriteGame(aocTexture* texture, const aocRect& texRect, const aocRect& destRect,
                             const aocVec2D& origin, const aocColor& color)
    : pos(destRect.x, destRect.y), sx(1.0f), sy(1.0f), angle(0.0f),
      pSprite(new igpSpriteGame(texture, texRect, destRect, origin, color))
{
}

aocSpriteGame::aocSpriteGame(aocTexture* texture, const aocRect& texRect, const aocRect& destRect,
                             const aocVec2D& origin)
    : aocSpriteGame(texture, texRect, destRect, origin, kUnchanged)
{
}

aocSpriteGame::~aocSpriteGame()
{
    delete pSprite;
    pSprite = nullptr;
}

void aocSpriteGame::Update()
{
    UpdatePlacement(*pSprite, pos, sx, sy, angle);
}

void aocSpriteGame::Draw()
{
    pSprite->Draw();
}

void aocSpriteGame::SwapColor(const aocColor& color)
{
    pSprite->SwapColor(color);
}

void aocSpriteGame::GetColor(aocColor& out) const
{
    out.Set(*pSprite->GetColor());
}

void aocSpriteGame::Set(aocTexture* texture, const aocRect& texRect, const aocRect& destRect,
                        const aocVec2D& origin, const aocColor& color)
{
    // The arguments may be this sprite's own fields (a pivot at the current pos, say), and pos
    // changes below: the new sprite is made from copies of the values passed.
    const aocRect region(texRect);
    const aocRect box(destRect);
    const aocVec2D pivot(origin);
    const aocColor tint(color);

    delete pSprite;
    // Null while the replacement is built: if that throws, the destructor does not delete the old
    // sprite again.
    pSprite = nullptr;
    // These match the constructor's starting values, so earlier scaling and rotation do not carry
    // over.
    pos.set(box.x, box.y);
    sx = 1.0f;
    sy = 1.0f;
    angle = 0.0f;
    pSprite = new igpSpriteGame(texture, region, box, pivot, tint);
}

void aocSpriteGame::Set(aocTexture* texture, const aocRect& texRect, const aocRect& destRect,
                        const aocVec2D& origin)
{
    // A colour set earlier is not kept; the tint returns to white.
    Set(texture, texRect, destRect, origin, kUnchanged);
}

aocTexture* aocSpriteGame::GetTexture() const
{
    return pSprite->GetTexture();
}

void aocSpriteGame::SwapTexture(aocTexture* texture)
{
    pSprite->SwapTexture(texture);
}

void aocSpriteGame::SwapTextureRect(const aocRect& texRect)
{
    pSprite->SwapTextureRect(texRect);
}

} // namespace Veko
