// The built-in content of a game: made before the game's LoadContent, destroyed first in the
// teardown.
//
// privCreateContent runs in privPreLoadContent once the game holder holds this game and the
// device holder the device, so everything made here reaches both; the stored width and height
// are the requested size. privDestroyContent runs only for a game that got that far (a game whose
// start failed skips it), before the device holder goes and the Direct3D objects are released.

#include "igpGame.h"

namespace Veko
{

void igpGame::privCreateContent() {}

void igpGame::privDestroyContent() {}

igpCamera* igpGame::GetCamera()
{
    return nullptr;
}

} // namespace Veko
