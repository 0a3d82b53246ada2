// Spryte: the engine library. Games include this header.
//
// A game derives from aocGame, supplies its five hooks and calls Run. In LoadContent it makes
// its textures (aocTexture) and sprites (aocSpriteGame, aocSpriteQuad, aocSpriteWireBox,
// aocSpriteWireCircle, aocSpriteWireTri); in Update it sets their fields and calls their
// Update; in Render it calls their Draw. Positions are pixels from the window's bottom-left
// corner, y up; angles are radians, counter-clockwise. aocKeyboard and aocMouse read input,
// aocCamera moves the 2D camera. The engine's internal classes have headers of their own.
#pragma once

#include "Tensel.h"
#include "SpryteExport.h"

#include "aocGame.h"
#include "docGame.h"

#include "aocColor.h"
#include "aocRect.h"
#include "aocVec2D.h"
#include "Vec2f.h"
#include "Vec3f.h"
#include "Vec3i.h"
#include "VertexPos.h"

#include "aocKeyboard.h"
#include "aocMouse.h"

#include "aocTexture.h"
#include "docTexture.h"

#include "aocCamera.h"

#include "aocSpriteGame.h"
#include "aocSpriteQuad.h"
#include "aocSpriteWireBox.h"
#include "aocSpriteWireCircle.h"
#include "aocSpriteWireTri.h"
