// aocGame: the class a game derives from. Supply the five hooks, construct the game and call
// Run; Spryte owns the thread until the frame loop has ended and everything is torn down.
#pragma once

#include "../SpryteExport.h"

namespace Veko
{

class igpGame;
class aocMouse;

class SPRYTE_API aocGame
{
    // The mouse reads the window and the stored size of the game's internal game.
    friend class aocMouse;

public:
    // Creates the internal game: window name "Default", 400 x 300 pixels, clear colour 0.
    aocGame();
    aocGame(const aocGame&) = delete;
    aocGame& operator=(const aocGame&) = delete;
    // The internal game is not deleted here: the end of Run deletes it.
    virtual ~aocGame();

    // Once, before the window and device exist: size, name and clear colour may be set here.
    virtual void Initialize() = 0;
    // Once, after the window, the device and the built-in content exist.
    virtual void LoadContent() = 0;
    // Once, after the frame loop, before the engine releases its resources.
    virtual void UnloadContent() = 0;
    // Every frame, after the window messages, before the clear.
    virtual void Update() = 0;
    // Every frame, after the clear and the default states, before the present.
    virtual void Render() = 0;

    // Runs the game to its end. Afterwards the only thing left to do with the object is to
    // destroy it: a second Run returns at once with a warning. An exception thrown out of a
    // hook ends the run as a failed start does (UnloadContent when LoadContent had finished,
    // then everything is released) and reaches the caller unchanged.
    void Run();

    // Ends the frame loop as the window's close button does: the next frame's message pump
    // takes the close, and that frame still runs, as every frame whose pump takes the quit
    // does; then UnloadContent and the teardown follow. Called in Initialize or LoadContent,
    // the first frame is the last.
    void Quit();

    // Seconds since construction or the last ResetTime.
    float GetTime();
    void ResetTime();
    // The last frame's duration in seconds, from its start to the start of the frame under way
    // (present to present); 0 in the first frame and before it.
    float GetFrameTime();

    // The stored size (what was asked for, whatever the window's client area became).
    float GetScreenWidth();
    float GetScreenHeight();

    // Take effect on the window when set in Initialize; the clear colour at every frame.
    void SetWidthHeight(int width, int height);
    void SetClearColor(float red, float green, float blue, float alpha);
    // Names longer than 127 characters are cut to 127.
    void SetWindowName(const char* name);

    // Writes the next frame the game presents to the PNG file pngFile (its folder must exist),
    // as shown in the window, 8-bit RGB. A second call before that frame replaces the first;
    // null cancels. A file that cannot be written gives a warning on standard error. Setting
    // VEKO_SAVE_FRAMES=dir saves every frame into dir instead (see platform/frame_capture.h).
    static void SaveNextFrame(const char* pngFile);

protected:
    igpGame* pIgpGame;
};

} // namespace Veko
