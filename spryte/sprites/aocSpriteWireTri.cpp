/*
 * Wraps the triangle outline it owns: Update passes on the placement fields, and colour calls go
 * directly to the internal sprite.
 */
#include <spryte/sprites/aocSpriteWireTri.h>

#include <spryte/sprites/SpritePlacement.h>
#include <spryte/sprites/igpSpriteWireTri.h>

namespace Veko
{

// No field keeps the corners, so unlike the quad's, this Update cannot reshape the triangle; pos
// both anchors them here and starts the placement.
aocSpriteWireTri::aocSpriteWireTri(const aocVec2D& corner0, const aocVec2D& corner1,
                                   const aocVec2D& corner2, const aocVec2D& pos_,
                                   const aocColor& color)
    : pos(pos_), sx(1.0f), sy(1.0f), angle(0.0f),
      pSprite(new igpSpriteWireTri(corner0, corner1, corner2, pos_, color))
{
}

aocSpriteWireTri::~aocSpriteWireTri()
{
    delete pSprite;
    pSprite = nullptr;
}

void aocSpriteWireTri::Update()
{
    UpdatePlacement(*pSprite, pos, sx, sy, angle);
}

void aocSpriteWireTri::Draw()
{
    pSprite->Draw();
}

void aocSpriteWireTri::SwapColor(const aocColor& color)
{
    pSprite->SwapColor(color);
}

void aocSpriteWireTri::GetColor(aocColor& out) const
{
    out.Set(*pSprite->GetColor());
}

} // namespace Veko
