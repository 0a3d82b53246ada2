// aocSpriteWireBox: a box outline. rect is the box (centre and size in pixels, from the
// bottom-left corner of the window), origin the pivot about which sx, sy and angle act; the
// pivot keeps its place relative to the box, as for the textured sprite. Set the fields, call
// Update, then Draw in the game's draw step.
// A sprite made before the engine's built-in content exists (before LoadContent) draws nothing.
#pragma once

#include "../SpryteExport.h"
#include "aocColor.h"
#include "aocRect.h"
#include "aocVec2D.h"

namespace Veko
{

class igpSpriteWireBox;

class SPRYTE_API aocSpriteWireBox
{
public:
    aocSpriteWireBox(const aocRect& rect, const aocVec2D& origin, const aocColor& color);
    aocSpriteWireBox(const aocSpriteWireBox&) = delete;
    aocSpriteWireBox& operator=(const aocSpriteWireBox&) = delete;
    // Deletes the internal sprite.
    virtual ~aocSpriteWireBox();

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
    igpSpriteWireBox* pSprite;
};

} // namespace Veko
