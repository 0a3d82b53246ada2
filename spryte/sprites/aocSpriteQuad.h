// aocSpriteQuad: a filled quad through four free corners, in pixels from the bottom-left corner
// of the window, drawn as the triangles (corner0, corner1, corner2) and (corner2, corner3,
// corner0). pos is only the point about which angle turns the quad: to move it, move its
// corners. Set the fields, call Update, then Draw in the game's draw step.
// A sprite made before the engine's built-in content exists (before LoadContent) draws nothing.
#pragma once

#include "../SpryteExport.h"
#include "aocColor.h"
#include "aocVec2D.h"

namespace Veko
{

class igpSpriteQuad;

class SPRYTE_API aocSpriteQuad
{
public:
    aocSpriteQuad(const aocVec2D& corner0, const aocVec2D& corner1, const aocVec2D& corner2,
                  const aocVec2D& corner3, const aocVec2D& pos, const aocColor& color);
    aocSpriteQuad(const aocSpriteQuad&) = delete;
    aocSpriteQuad& operator=(const aocSpriteQuad&) = delete;
    // Deletes the internal sprite.
    virtual ~aocSpriteQuad();

    // Hands the corners, pos and angle to the internal sprite and rebuilds its world matrix.
    virtual void Update();
    // Draws with what the last Update built.
    virtual void Draw();

    // Copies the four channels into the colour drawn.
    void SwapColor(const aocColor& color);
    // Copies the colour drawn into out.
    void GetColor(aocColor& out) const;

    aocVec2D corner0;
    aocVec2D corner1;
    aocVec2D corner2;
    aocVec2D corner3;
    aocVec2D pos;
    float angle;

protected:
    // Owned.
    igpSpriteQuad* pSprite;
};

} // namespace Veko
