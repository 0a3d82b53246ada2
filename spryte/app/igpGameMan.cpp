/*
 * Publishes one game through a function-local static holder, which Destroy empties but does not
 * free.
 */
#include <spryte/app/igpGameMan.h>

#include <spryte/app/igpGame.h>

namespace Veko
{

igpGameMan* igpGameMan::pInstance = nullptr;

igpGameMan::igpGameMan(igpGame* game) : pGame(game) {}

void igpGameMan::Create(igpGame* game)
{
    privCreate(game);
}

void igpGameMan::privCreate(igpGame* game)
{
    // The argument counts on the first call only: a later game does not replace pGame.
    static igpGameMan instance(game);
    pInstance = &instance;
}

igpGameMan* igpGameMan::privInstance()
{
    return pInstance;
}

igpGame* igpGameMan::GetGame()
{
    return pInstance ? pInstance->pGame : nullptr;
}

void igpGameMan::Destroy()
{
    if (!pInstance)
        return;
    igpGame* game = pInstance->pGame;
    // Cleared before the delete, so GetGame returns null while the game's destructor runs.
    pInstance->pGame = nullptr;
    delete game;
}

} // namespace Veko
