// GraphicsObject_SpriteGame: a textured sprite. The mesh is a unit square with texture
// coordinates; the texture-coordinate matrix maps it onto one rectangle of the texture, in
// texels from the image's top-left corner:
//
//   pUVCorrection = Scale(w / tw, h / th, 1) * Trans(x / tw, y / th, 0)
//
// for the rectangle (x, y, w, h) on a texture of tw x th texels. Draws with the solid fill the
// frame starts with, blending only when the texture has alpha.
//
// A null texture, or one of zero width or height, gives the identity correction (no division
// by zero), and a null texture binds a null view and sampler at slot 0 and draws without
// blending.
#pragma once

#include "GraphicsObject.h"

namespace Veko
{

class aocColor;
class aocRect;
class aocVec2D;
class igpTextureObject;

class SPRYTE_API GraphicsObject_SpriteGame : public GraphicsObject
{
public:
    // Allocates the correction, copies the colour, stores the texture (not owned), then sets
    // the correction from texRect and the texture's size. destRect and origin are the sprite's
    // business and are not used here.
    GraphicsObject_SpriteGame(igpMesh* mesh, igpShaderObject* shaderObj, igpTextureObject* texture,
                              const aocRect& texRect, const aocRect& destRect,
                              const aocVec2D& origin, const aocColor& color);
    // Deletes the correction, then the colour, then the base part frees the world matrix.
    ~GraphicsObject_SpriteGame() override;

    // Replaces the texture only: the correction keeps the value computed for the previous
    // texture's size until the next SwapTextureRect.
    void SwapTexture(igpTextureObject* texture);
    // Recomputes the correction from the rectangle and the size of the texture now held.
    void SwapTextureRect(const aocRect& texRect);

    // Copies the four channels into the owned colour.
    void SwapColor(const aocColor& color);
    // The owned colour itself.
    aocColor* GetColor();

    // The texture's view at its textureSlot and its sampler at its samplerSlot; then the alpha
    // blend state when the texture has alpha. The rasterizer state is left as it is.
    void SetState() override;
    // Common part, then the correction, then the colour.
    void SetDataGPU() override;
    // Triangle list.
    void Draw() override;
    // Opaque blend state only.
    void RestoreState() override;

    // Not owned.
    igpTextureObject* pTexture;
    // Owned, 16-byte aligned.
    Mat4* pUVCorrection;
    // Owned.
    aocColor* pColor;

private:
    void privSetUVCorrection(const aocRect& texRect);
};

} // namespace Veko
