// A game as a user writes one, with the installed package only: it asks to quit in its third frame
// and quits the way any Win32 game may, by posting the quit message.
#include "Spryte.h"
#include "winapi/windows.h"

#include <cstdio>

namespace
{

class OutsideGame : public Veko::aocGame
{
public:
    int frames = 0;
    bool unloaded = false;

    void Initialize() override
    {
        SetWindowName("Outside game");
        SetWidthHeight(320, 200);
    }
    void LoadContent() override {}
    void Update() override
    {
        // The math library through the engine's umbrella header.
        const float shade = Veko::Trig::sin(static_cast<float>(frames)) * 0.5f + 0.5f;
        SetClearColor(shade, 0.2f, 0.4f, 1.0f);
        // Asked in the third frame, the quit is taken by the fourth frame's pump, and that
        // frame still runs to its end.
        if (++frames == 3)
            PostQuitMessage(0);
    }
    void Render() override {}
    void UnloadContent() override { unloaded = true; }
};

} // namespace

int main()
{
    OutsideGame game;
    game.Run();
    std::printf("outside game: %d frames, unloaded %s\n", game.frames,
                game.unloaded ? "yes" : "no");
    return game.frames == 4 && game.unloaded ? 0 : 1;
}
