// The built-in content of a game: made before the game's LoadContent, destroyed first in the
// teardown.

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
