#include "aocGame.h"

#include "docGame.h"
#include "igpGame.h"

namespace Veko
{

aocGame::aocGame() : pIgpGame(new igpGame(this)) {}

aocGame::~aocGame() = default;

void aocGame::Run()
{
    pIgpGame->Run();
}

float aocGame::GetTime()
{
    return pIgpGame->GetTime();
}

void aocGame::ResetTime()
{
    pIgpGame->ResetTime();
}

float aocGame::GetScreenWidth()
{
    return static_cast<float>(pIgpGame->width);
}

float aocGame::GetScreenHeight()
{
    return static_cast<float>(pIgpGame->height);
}

void aocGame::SetWidthHeight(int width, int height)
{
    pIgpGame->SetWidthHeight(width, height);
}

void aocGame::SetClearColor(float red, float green, float blue, float alpha)
{
    pIgpGame->SetClearColor(red, green, blue, alpha);
}

void aocGame::SetWindowName(const char* name)
{
    pIgpGame->SetWindowName(name);
}

docGame::docGame() : aocGame() {}

igpGame* docGame::GetIGP()
{
    return pIgpGame;
}

} // namespace Veko
