/*
 * Passes a public quad's fields to the internal sprite it owns; corner, pos and angle changes wait
 * for Update, while colour calls go straight through.
 */
#include <spryte/sprites/aocSpriteQuad.h>

#include <spryte/sprites/igpSpriteQuad.h>

namespace Veko
{

aocSpriteQuad::aocSpriteQuad(const aocVec2D& corner0_, const aocVec2D& corner1_,
                             const aocVec2D& corner2_, const aocVec2D& corner3_,
                             const aocVec2D& pos_, const aocColor& color)
    : corner0(corner0_), corner1(corner1_), corner2(corner2_), corner3(corner3_), pos(pos_),
      angle(0.0f), pSprite(new igpSpriteQuad(corner0_, corner1_, corner2_, corner3_, pos_, color))
{
}

aocSpriteQuad::~aocSpriteQuad()
{
    delete pSprite;
    pSprite = nullptr;
}

void aocSpriteQuad::Update()
{
    pSprite->posX = pos.x;
    pSprite->posY = pos.y;
    pSprite->angle = angle;
    // SetVerts keeps the corners relative to pos and the matrix adds pos back: with pos (100, 50),
    // corner (110, 50) is held as (10, 0) and at angle 0 lands on (110, 50) again.
    pSprite->SetVerts(corner0, corner1, corner2, corner3, pos);
    pSprite->Update();
}

void aocSpriteQuad::Draw()
{
    pSprite->Draw();
}

void aocSpriteQuad::SwapColor(const aocColor& color)
{
    pSprite->SwapColor(color);
}

void aocSpriteQuad::GetColor(aocColor& out) const
{
    out.Set(*pSprite->GetColor());
}

} // namespace Veko
