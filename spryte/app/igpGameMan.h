// igpGameMan: makes the running game reachable from everywhere in the library. The first game
// of the process is bound for good; Destroy deletes it and leaves the holder empty.
#pragma once

#include "../SpryteExport.h"

namespace Veko
{

class igpGame;

class SPRYTE_API igpGameMan
{
public:
    static void Create(igpGame* pGame);
    // The held game; null before Create or after Destroy.
    static igpGame* GetGame();
    // Deletes the held game, if any, through its virtual destructor; the holder keeps null.
    static void Destroy();

private:
    friend class igpGame;

    explicit igpGameMan(igpGame* pGame);

    // The instance is made on the first call, with that call's game (thread-safe
    // initialisation); every call points the instance pointer at it.
    static void privCreate(igpGame* pGame);
    static igpGameMan* privInstance();

    igpGame* pGame;

    static igpGameMan* pInstance;
};

} // namespace Veko
