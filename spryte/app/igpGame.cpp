// igpGame: the game lifecycle.

#include <spryte/app/igpGame.h>

#include <spryte/app/aocMouse.h>

#include "EngineState.h"
#include <spryte/app/FramePacing.h>
#include <spryte/app/aocGame.h>
#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/app/igpGameMan.h>

#include <climits>

namespace Veko
{

namespace EngineState
{
AnimTimer frameTimer;
AnimTime lastFrameDuration;
long framesStarted = 0;
} // namespace EngineState

igpGame::igpGame(aocGame* game) : Engine("Default", 400, 300), pGame(game) {}

igpGame::~igpGame()
{
    aocMouse::privForgetGame(this);
}

void igpGame::Initialize()
{
    pGame->Initialize();
}
void igpGame::LoadContent()
{
    pGame->LoadContent();
}
void igpGame::UnloadContent()
{
    pGame->UnloadContent();
}
void igpGame::Update()
{
    pGame->Update();
}
void igpGame::Render()
{
    pGame->Render();
}

void igpGame::privPostInitialize()
{
    // Engine::Run looks at what was made: without a window and a device the run ends here.
    wWinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
}

void igpGame::privPreLoadContent()
{
    EngineState::framesStarted = 0;
    EngineState::lastFrameDuration = AnimTime(AnimTime::ZERO);
    igpGameMan::Create(this);
    privCreateContent();
}

void igpGame::privPostLoadContent() {}

void igpGame::privPreUpdate()
{
    // One reading of the clock restarts the frame timer and measures the frame before.
    const AnimTime ran = EngineState::frameTimer.Lap();
    EngineState::lastFrameDuration =
        EngineState::framesStarted++ > 0 ? ran : AnimTime(AnimTime::ZERO);

    // Ctrl-C or SIGTERM: the window closes as by its close button, in this frame's pump.
    if (EngineState::TakeStopRequest())
        Close();

    // The queue hands out WM_QUIT only once it is otherwise empty, so after the pump the record
    // holds WM_QUIT exactly when the quit was asked for.
    EngineState::BeginFrameInput();
    MSG& message = EngineState::message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        EngineState::NoteMessageTaken();
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void igpGame::privPreRender()
{
    proClearDepthStencilBuffer();
    proSetDefaultTargetMode();
}

void igpGame::privPostRender()
{
    FramePacing::WaitForDeadline(EngineState::frameTimer);
    pSwapChain->Present(1, 0);
}

void igpGame::privPostUnLoadContent()
{
    // A game the game holder does not hold never got past its start (the start failed, or
    // another game of the process holds the singletons): the managers and the device holder
    // are not its own, so it releases only its own objects and deletes itself.
    igpGameMan* holder = igpGameMan::privInstance();
    if (!holder || holder->pGame != this)
    {
        proCleanup();
        delete this;
        return;
    }

    privDestroyContent();
    igpDirectXDeviceMan::Destroy();
    proCleanup();
    // The game holder deletes this game, last.
    igpGameMan::Destroy();
}

float igpGame::GetTime()
{
    const AnimTime elapsed = gameTimer.Toc();
    const AnimTime fine(AnimTime::MICROSECOND);
    // The count of fine units fits an int for the first 35 minutes; beyond that whole seconds
    // and the rest are counted apart, so the time keeps growing instead of wrapping.
    if (elapsed < INT_MAX * fine)
        return static_cast<float>(AnimTime::Quotient(elapsed, fine)) / 1e6f;
    const AnimTime second(AnimTime::SECOND);
    const int seconds = AnimTime::Quotient(elapsed, second);
    const AnimTime rest = elapsed - seconds * second;
    return static_cast<float>(seconds) + static_cast<float>(AnimTime::Quotient(rest, fine)) / 1e6f;
}

void igpGame::ResetTime()
{
    gameTimer.Tic();
}

float igpGame::GetFrameTime()
{
    // Ticks are 1/60 ns: exact in double, then rounded once to float.
    const double seconds = static_cast<double>(EngineState::lastFrameDuration.Ticks()) /
                           (static_cast<double>(AnimTime::TICKS_PER_NANOSECOND) * 1e9);
    return static_cast<float>(seconds);
}

void igpGame::Close()
{
    // The close button's path: WM_CLOSE destroys the window, whose WM_DESTROY posts the quit.
    // Without a window (before it is made, or after it went) the quit is posted straight away.
    if (hWnd && IsWindow(hWnd))
        PostMessageA(hWnd, WM_CLOSE, 0, 0);
    else
        PostQuitMessage(0);
}

void igpGame::SetWidthHeight(int w, int h)
{
    proSetWidthHeight(w, h);
}

void igpGame::SetClearColor(float red, float green, float blue, float alpha)
{
    proSetClearColor(red, green, blue, alpha);
}

void igpGame::SetWindowName(const char* name)
{
    proSetWindowName(name);
}

} // namespace Veko
