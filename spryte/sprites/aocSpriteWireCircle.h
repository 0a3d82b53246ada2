// aocSpriteWireCircle: a circle outline of 36 segments about pos, of radius radius * scale in
// pixels; angle turns the outline about its centre. Set the fields, call Update, then Draw in
// the game's draw step.
// A sprite made before the engine's built-in content exists (before LoadContent) draws nothing.
#pragma once

#include "../SpryteExport.h"
#include "aocColor.h"
#include "aocVec2D.h"

namespace Veko
{

class igpSpriteWireCircle;

class SPRYTE_API aocSpriteWireCircle
{
public:
    aocSpriteWireCircle(const aocVec2D& pos, float radius, const aocColor& color);
    aocSpriteWireCircle(const aocSpriteWireCircle&) = delete;
    aocSpriteWireCircle& operator=(const aocSpriteWireCircle&) = delete;
    // Deletes the internal sprite.
    virtual ~aocSpriteWireCircle();

    // Hands pos, radius * scale and angle to the internal sprite and rebuilds its world matrix.
    virtual void Update();
    // Draws with what the last Update built.
    virtual void Draw();

    // Copies the four channels into the colour drawn.
    void SwapColor(const aocColor& color);
    // Copies the colour drawn into out.
    void GetColor(aocColor& out) const;

    aocVec2D pos;
    float radius;
    float scale;
    float angle;

protected:
    // Owned.
    igpSpriteWireCircle* pSprite;
};

} // namespace Veko
