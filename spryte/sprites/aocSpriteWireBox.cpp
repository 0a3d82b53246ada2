/*
 * Wraps the box outline it owns: placement fields take effect at Update, colour calls at once on
 * the internal sprite.
 */
#include <spryte/sprites/aocSpriteWireBox.h>

#include <spryte/sprites/SpritePlacement.h>
#include <spryte/sprites/igpSpriteWireBox.h>

namespace Veko
{

// The size and the pivot go only to the internal sprite, so the public fields can move, scale and
// turn the box.
aocSpriteWireBox::aocSpriteWireBox(const aocRect& rect, const aocVec2D& origin,
                                   const aocColor& color)
    : pos(rect.x, rect.y), sx(1.0f), sy(1.0f), angle(0.0f),
      pSprite(new igpSpriteWireBox(rect, origin, color))
{
}

aocSpriteWireBox::~aocSpriteWireBox()
{
    delete pSprite;
    pSprite = nullptr;
}

void aocSpriteWireBox::Update()
{
    UpdatePlacement(*pSprite, pos, sx, sy, angle);
}

void aocSpriteWireBox::Draw()
{
    pSprite->Draw();
}

void aocSpriteWireBox::SwapColor(const aocColor& color)
{
    pSprite->SwapColor(color);
}

void aocSpriteWireBox::GetColor(aocColor& out) const
{
    out.Set(*pSprite->GetColor());
}

} // namespace Veko
