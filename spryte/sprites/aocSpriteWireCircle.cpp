/*
 * Wraps the circle outline it owns, folding two public size fields into the one scale that the
 * internal sprite has.
 */
#include <spryte/sprites/aocSpriteWireCircle.h>

#include <spryte/sprites/igpSpriteWireCircle.h>

namespace Veko
{

aocSpriteWireCircle::aocSpriteWireCircle(const aocVec2D& pos_, float radius_, const aocColor& color)
    : pos(pos_), radius(radius_), scale(1.0f), angle(0.0f),
      pSprite(new igpSpriteWireCircle(pos_, radius_, color))
{
}

aocSpriteWireCircle::~aocSpriteWireCircle()
{
    delete pSprite;
    pSprite = nullptr;
}

void aocSpriteWireCircle::Update()
{
    pSprite->posX = pos.x;
    pSprite->posY = pos.y;
    // The product is taken afresh from the fields, so repeated Updates do not accumulate: radius
    // 20 and scale 1.5 give 30 each time.
    pSprite->scaleX = radius * scale;
    pSprite->scaleY = radius * scale;
    pSprite->angle = angle;
    pSprite->Update();
}

void aocSpriteWireCircle::Draw()
{
    pSprite->Draw();
}

void aocSpriteWireCircle::SwapColor(const aocColor& color)
{
    pSprite->SwapColor(color);
}

void aocSpriteWireCircle::GetColor(aocColor& out) const
{
    out.Set(*pSprite->GetColor());
}

} // namespace Veko
