// igpGame: the concrete engine behind a game's aocGame. Forwards the game's hooks to it and
// supplies the engine's own: window and device, content, message pump, clear, pacing and
// present, teardown.
#pragma once

#include "Engine.h"
#include "../SpryteExport.h"

namespace Veko
{

class aocGame;
class igpCamera;

class SPRYTE_API igpGame : public Engine
{
public:
    // The engine part with the name "Default", 400 x 300 pixels.
    explicit igpGame(aocGame* pGame);
    ~igpGame() override;

    void Initialize() override;
    void LoadContent() override;
    void UnloadContent() override;
    void Update() override;
    void Render() override;

    // The standard 2D camera; null when there is none.
    igpCamera* GetCamera();
    // Seconds (in whole microseconds) since construction or the last ResetTime.
    float GetTime();
    void ResetTime();
    // Seconds from the start of the last frame to the start of the frame under way; 0 in the
    // first frame and before it.
    float GetFrameTime();
    // Ends the frame loop as the window's close button does: the frame under way (before the
    // first frame, the first) runs to its end, then the game unloads and everything goes.
    void Close();

    void SetWidthHeight(int width, int height);
    void SetClearColor(float red, float green, float blue, float alpha);
    void SetWindowName(const char* name);

private:
    void privPostInitialize() override;
    void privPreLoadContent() override;
    void privPostLoadContent() override;
    void privPreUpdate() override;
    void privPreRender() override;
    void privPostRender() override;
    void privPostUnLoadContent() override;

    // The built-in content: the managers and the resources every sprite draws with, made
    // before the game's LoadContent and destroyed first in the teardown.
    void privCreateContent();
    void privDestroyContent();

    aocGame* pGame;
};

} // namespace Veko
