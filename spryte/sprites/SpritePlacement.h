// The update that the triangle, the textured sprite and the wire box share: the public fields
// become the internal sprite's position, scales and angle, and the sprite rebuilds its world
// matrix from them.
#pragma once

#include "aocVec2D.h"

namespace Veko
{

template <class InternalSprite>
void UpdatePlacement(InternalSprite& sprite, const aocVec2D& pos, float sx, float sy, float angle)
{
    sprite.posX = pos.x;
    sprite.posY = pos.y;
    sprite.scaleX = sx;
    sprite.scaleY = sy;
    sprite.angle = angle;
    sprite.Update();
}

} // namespace Veko
