#include <spryte/app/aocGame.h>

#include "EngineState.h"
#include <spryte/app/docGame.h>
#include <spryte/app/igpGame.h>
#include "platform/warning.h"

namespace Veko
{

aocGame::aocGame() : pIgpGame(new igpGame(this)) {}

// After Run the internal game is gone: the queries below answer 0 and the setters do nothing.

aocGame::~aocGame() = default;

void aocGame::Run()
{
    if (!pIgpGame)
    {
        platform::Warn("aocGame::Run called a second time on the same game: ignored (a game "
                       "runs once)");
        return;
    }
    if (EngineState::IsRunning(pIgpGame))
    {
        platform::Warn("aocGame::Run called from inside the same game's run: ignored");
        return;
    }
    // The run deletes the internal game at its end, whether it returns or throws; the pointer
    // goes with it, so that nothing reaches the deleted game.
    struct Forget
    {
        igpGame*& game;
        ~Forget() { game = nullptr; }
    } forget{pIgpGame};
    pIgpGame->Run();
}

void aocGame::Quit()
{
    if (pIgpGame)
        pIgpGame->Close();
}

float aocGame::GetFrameTime()
{
    return pIgpGame ? pIgpGame->GetFrameTime() : 0.0f;
}

float aocGame::GetTime()
{
    return pIgpGame ? pIgpGame->GetTime() : 0.0f;
}

void aocGame::ResetTime()
{
    if (pIgpGame)
        pIgpGame->ResetTime();
}

float aocGame::GetScreenWidth()
{
    return pIgpGame ? static_cast<float>(pIgpGame->width) : 0.0f;
}

float aocGame::GetScreenHeight()
{
    return pIgpGame ? static_cast<float>(pIgpGame->height) : 0.0f;
}

void aocGame::SetWidthHeight(int width, int height)
{
    if (pIgpGame)
        pIgpGame->SetWidthHeight(width, height);
}

void aocGame::SetClearColor(float red, float green, float blue, float alpha)
{
    if (pIgpGame)
        pIgpGame->SetClearColor(red, green, blue, alpha);
}

void aocGame::SetWindowName(const char* name)
{
    if (pIgpGame)
        pIgpGame->SetWindowName(name);
}

docGame::docGame() : aocGame() {}

igpGame* docGame::GetIGP()
{
    return pIgpGame;
}

} // namespace Veko
