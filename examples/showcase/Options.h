// The showcase's command line: how long it runs and where its last frame goes.
#pragma once

#include <string>

namespace showcase
{

struct Options
{
    long frames = 0;       // > 0: exactly this many frames, each 1/60 s of game time
    double seconds = 0.0;  // > 0: ends after this much time
    std::string lastFrame; // not empty: the last frame is saved there as a PNG file
};

// Reads argv into options. False (with a message and the usage line on standard error) for an
// unknown argument or a value that is not a number above 0.
bool ParseOptions(int argc, char** argv, Options& options);

// True when the window can reach a person: a display exists and the headless backend was not
// asked for.
bool HasDisplay();

} // namespace showcase
