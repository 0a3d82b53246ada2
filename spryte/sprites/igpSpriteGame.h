// igpSpriteGame: the internal textured sprite. The unit square of the game mesh is stretched
// to the destination box, scaled and turned about the pivot, and its centre placed at the
// position; the graphics object shows one rectangle of the texture on it.
//
// A null texture shows the engine's default texture (the texture manager's HotPink) while
// there is one, as a texture whose file cannot be read does; GetTexture still gives null.
#pragma once

#include "../SpryteExport.h"
#include "igpGameObject.h"

namespace Veko
{

class GraphicsObject_SpriteGame;
class aocColor;
class aocRect;
class aocTexture;
class aocVec2D;
class igpTextureObject;

class SPRYTE_API igpSpriteGame : public igpGameObject
{
public:
    // Scale 1, angle 0, the position (destRect.x, destRect.y), the offset from the pivot to the
    // box centre destRect.xy - origin, the size of destRect; the texture is not owned. texRect
    // is in texels from the image's top-left corner.
    igpSpriteGame(aocTexture* texture, const aocRect& texRect, const aocRect& destRect,
                  const aocVec2D& origin, const aocColor& color);

    // ((((Scale(size) * Trans(offset)) * Scale) * Rot(Z)) * Trans(-offset)) * Trans(pos).
    void Update() override;

    // Copies the four channels into the colour drawn (it multiplies the texture).
    void SwapColor(const aocColor& color);
    // The graphics object's colour itself.
    aocColor* GetColor();

    aocTexture* GetTexture();
    // Shows that texture from the next draw on; the texture-coordinate correction stays the
    // one computed for the previous texture's size.
    void SwapTexture(aocTexture* texture);
    // Recomputes the correction from texRect and the size of the texture held now.
    void SwapTextureRect(const aocRect& texRect);

    // The texture object the graphics object draws for a public texture: its own, or for null
    // the default texture (null when the texture manager holds none).
    static igpTextureObject* TextureObjectOf(aocTexture* texture);

    float scaleX;
    float scaleY;
    float posX;
    float posY;
    float angle;
    float offsetX;
    float offsetY;
    float width;
    float height;
    // Not owned.
    aocTexture* pTexture;
    // The same object as pGraphicsObject.
    GraphicsObject_SpriteGame* pSpriteGraphics;
};

} // namespace Veko
