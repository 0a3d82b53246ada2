// spryte_demo: the smallest Spryte game. It opens a 640 x 480 window and lets its clear colour
// drift through the hues; Escape or the window's close button ends it.
//
//   spryte_demo [--frames N] [--seconds S]
//
// With --frames or --seconds the game also ends by itself after N frames or S seconds. Without
// a display (the headless backend) nobody can press Escape, so it ends after 5 seconds unless
// told otherwise.

#include "Spryte.h"
#include "winapi/user32.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace
{

class DemoGame : public Veko::aocGame
{
public:
    DemoGame(long frameLimit, double secondLimit) : limit(frameLimit), seconds(secondLimit) {}

    void Initialize() override
    {
        SetWindowName("Spryte demo - Escape to quit");
        SetWidthHeight(640, 480);
        SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }

    void LoadContent() override {}

    void Update() override
    {
        // One turn of the colour wheel every six seconds, at a gentle brightness.
        const float t = GetTime();
        const float turn = 6.2831853f * t / 6.0f;
        SetClearColor(0.45f + 0.35f * std::sin(turn), 0.45f + 0.35f * std::sin(turn + 2.0944f),
                      0.45f + 0.35f * std::sin(turn + 4.1888f), 1.0f);

        ++frames;
        if ((limit > 0 && frames == limit) || (seconds > 0 && t >= seconds && !quitting))
        {
            PostQuitMessage(0);
            quitting = true;
        }
    }

    void Render() override {}

    void UnloadContent() override { std::printf("spryte_demo: %ld frames\n", frames); }

private:
    long limit;
    double seconds;
    long frames = 0;
    bool quitting = false;
};

// Whether the window can reach a person: a display to show it on, and no request for the
// headless backend.
bool HasDisplay()
{
    const char* headless = std::getenv("VEKO_PLATFORM_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0)
        return false;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

} // namespace

int main(int argc, char** argv)
{
    long frameLimit = 0;
    double secondLimit = HasDisplay() ? 0.0 : 5.0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frameLimit = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            secondLimit = std::strtod(argv[++i], nullptr);
        else
        {
            std::fprintf(stderr, "usage: %s [--frames N] [--seconds S]\n", argv[0]);
            return 2;
        }
    }

    DemoGame game(frameLimit, secondLimit);
    try
    {
        game.Run();
    }
    catch (std::exception* e)
    {
        // The display could not be asked for its refresh rate (the message box said so).
        std::fprintf(stderr, "spryte_demo: %s\n", e->what());
        delete e;
        return 1;
    }
    return 0;
}
