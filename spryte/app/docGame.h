// docGame: a game class that also hands out its internal game.
#pragma once

#include "../SpryteExport.h"
#include "aocGame.h"

namespace Veko
{

class SPRYTE_API docGame : public aocGame
{
public:
    docGame();

    igpGame* GetIGP();
};

} // namespace Veko
