// showcase: a small game that shows what Spryte draws, in an 800 x 600 window.
//
//   arrows or WASD     pan the camera        Q / E (Page Up / Down)   zoom in and out
//   Space              back to the start     mouse                    the marker follows it
//   left click         bursts a gem, makes the bunny leap
//   Escape             quit
//
//   showcase [--frames N] [--seconds S] [--save-last-frame FILE.png]
//
// --frames N runs exactly N frames, each 1/60 s of game time, so that the same N gives the
// same pictures on every machine; --seconds S ends after S seconds. Without a display (the
// headless backend) it runs 300 frames unless told otherwise. --save-last-frame writes the
// last frame as a PNG file. At the end it prints its frame figures.

#include "Options.h"
#include "Showcase.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <numeric>

int main(int argc, char** argv)
{
    showcase::Options options;
    if (!showcase::ParseOptions(argc, argv, options))
        return 2;
    if (!showcase::HasDisplay() && options.frames == 0 && options.seconds == 0)
        options.frames = 300;

    showcase::Showcase game(options);
    try
    {
        game.Run();
    }
    catch (std::exception* e)
    {
        // The display could not be asked for its refresh rate (the message box said so).
        std::fprintf(stderr, "showcase: %s\n", e->what());
        delete e;
        return 1;
    }

    std::vector<double> ms = game.FrameMilliseconds();
    if (ms.empty())
        std::printf("showcase: %ld frames in %.2f s\n", game.Frames(), game.Seconds());
    else
    {
        std::sort(ms.begin(), ms.end());
        const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
        std::printf("showcase: %ld frames in %.2f s, %.1f frames per second, %.2f ms per frame "
                    "(median %.2f, slowest %.2f), %d sprites a frame\n",
                    game.Frames(), game.Seconds(), 1000.0 / mean, mean, ms[ms.size() / 2],
                    ms.back(), game.SpritesPerFrame());
    }
    if (!options.lastFrame.empty())
        std::printf("showcase: last frame saved to %s\n", options.lastFrame.c_str());
    return 0;
}
