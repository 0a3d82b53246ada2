// aocSpriteGame: a textured sprite: one rectangle of a texture shown in a box on screen.
//
// texRect is the region of the texture in texels (top-left corner and size, y downwards);
// destRect the box on screen (centre and size in pixels, from the bottom-left corner of the
// window); origin the pivot in pixels about which sx, sy and angle act. The pivot keeps its
// place relative to the box: it lies at pos - (destRect centre - origin). The colour multiplies
// the texture; without one the texture is drawn unchanged.
//
// The texture is not owned and must outlive every draw of the sprite. A null texture shows the
// engine's default texture.
// A sprite made before the engine's built-in content exists (before LoadContent) draws nothing.
#pragma once

#include "../SpryteExport.h"
#include "aocColor.h"
#include "aocRect.h"
#include "aocVec2D.h"

namespace Veko
{

class aocTexture;
class igpSpriteGame;

class SPRYTE_API aocSpriteGame
{
public:
    aocSpriteGame(aocTexture* texture, const aocRect& texRect, const aocRect& destRect,
                  const aocVec2D& origin, const aocColor& color);
    // With the colour (1, 1, 1, 1).
    aocSpriteGame(aocTexture* texture, const aocRect& texRect, const aocRect& destRect,
                  const aocVec2D& origin);
    aocSpriteGame(const aocSpriteGame&) = delete;
    aocSpriteGame& operator=(const aocSpriteGame&) = delete;
    // Deletes the internal sprite.
    virtual ~aocSpriteGame();

    // Hands pos, sx, sy and angle to the internal sprite and rebuilds its world matrix.
    virtual void Update();
    // Draws with what the last Update built.
    virtual void Draw();

    // Copies the four channels into the colour drawn.
    void SwapColor(const aocColor& color);
    // Copies the colour drawn into out.
    void GetColor(aocColor& out) const;

    // Starts over: the sprite is as if constructed with these arguments (pos from destRect,
    // sx = sy = 1, angle 0, the new pivot and region). An argument may be one of the sprite's
    // own fields (pos as the pivot, say): its value at the call is what counts.
    void Set(aocTexture* texture, const aocRect& texRect, const aocRect& destRect,
             const aocVec2D& origin, const aocColor& color);
    // With the colour (1, 1, 1, 1).
    void Set(aocTexture* texture, const aocRect& texRect, const aocRect& destRect,
             const aocVec2D& origin);

    // The texture shown, as it was given.
    aocTexture* GetTexture() const;
    // Shows another texture from the next draw on. The region keeps the texture-coordinate
    // correction computed for the previous texture's size until SwapTextureRect.
    void SwapTexture(aocTexture* texture);
    // Selects another region of the current texture, worked out for that texture's size.
    void SwapTextureRect(const aocRect& texRect);

    aocVec2D pos;
    float sx;
    float sy;
    float angle;

protected:
    // Owned.
    igpSpriteGame* pSprite;
};

} // namespace Veko
