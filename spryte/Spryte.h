// Spryte: the engine library. Games include this header.
//
// A game derives from aocGame, supplies its five hooks and calls Run. In LoadContent it makes
// its textures (aocTexture) and sprites (aocSpriteGame, aocSpriteQuad, aocSpriteWireBox,
// aocSpriteWireCircle, aocSpriteWireTri); in Update it sets their fields and calls their
// Update; in Render it calls their Draw. Positions are pixels from the window's bottom-left
// corner, y up; angles are radians, counter-clockwise. aocKeyboard and aocMouse read input,
// aocCamera moves the 2D camera. The engine's internal classes have headers of their own.
#pragma once

#include "../tensel/Tensel.h"
#include "SpryteExport.h"
#include "Version.h"

#include "app/aocGame.h"
#include "app/docGame.h"

#include "sprites/aocColor.h"
#include "sprites/aocRect.h"
#include "sprites/aocVec2D.h"
#include "sprites/Vec2f.h"
#include "sprites/Vec3f.h"
#include "sprites/Vec3i.h"
#include "sprites/VertexPos.h"

#include "app/aocKeyboard.h"
#include "app/aocMouse.h"

#include "render/aocTexture.h"
#include "render/docTexture.h"

#include "camera/aocCamera.h"

#include "sprites/aocSpriteGame.h"
#include "sprites/aocSpriteQuad.h"
#include "sprites/aocSpriteWireBox.h"
#include "sprites/aocSpriteWireCircle.h"
#include "sprites/aocSpriteWireTri.h"
