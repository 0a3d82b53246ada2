// Process-wide state of the frame loop, inside the library only: the message record that the
// pump fills and Engine::Quit reads, and the frame timer restarted at every frame.
#pragma once

#include "AnimTimer.h"
#include "Platform.h"

namespace Veko::EngineState
{

// Zero until the first message arrives.
extern MSG message;
// Constructed when the library is loaded, restarted at the start of every frame.
extern AnimTimer frameTimer;

} // namespace Veko::EngineState
