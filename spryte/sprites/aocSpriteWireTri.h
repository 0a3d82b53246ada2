// aocSpriteWireTri: a triangle outline. The corners are fixed at construction as offsets from
// pos; the triangle then moves with pos, scales by (sx, sy) and turns by angle about pos. Set
// the fields, call Update, then Draw in the game's draw step.
// A sprite made before the engine's built-in content exists (before LoadContent) draws nothing.
#pragma once

#include "../SpryteExport.h"
#include "aocColor.h"
#include "aocVec2D.h"

namespace Veko
{

class igpSpriteWireTri;

class SPRYTE_API aocSpriteWireTri
{
public:
    aocSpriteWireTri(const aocVec2D& corner0, const aocVec2D& corner1, const aocVec2D& corner2,
                     const aocVec2D& pos, const aocColor& color);
    aocSpriteWireTri(const aocSpriteWireTri&) = delete;
    aocSpriteWireTri& operator=(const aocSpriteWireTri&) = delete;
    // Deletes the internal sprite.
    virtual ~aocSpriteWireTri();

    // Hands pos, sx, sy and angle to the internal sprite and rebuilds its world matrix.
    virtual void Update();
    // Draws with what the last Update built.
    virtual void Draw();

    // Copies the four channels into the colour drawn.
    void SwapColor(const aocColor& color);
    // Copies the colour drawn into out.
    void GetColor(aocColor& out) const;

    aocVec2D pos;
    float sx;
    float sy;
    float angle;

protected:
    // Owned.
    igpSpriteWireTri* pSprite;
};

} // namespace Veko
