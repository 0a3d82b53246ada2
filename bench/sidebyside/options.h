// The command line of the side-by-side benchmark.
#pragma once

#include <string>
#include <vector>

namespace sidebyside
{

struct Options
{
    std::vector<int> sprites = {1000, 10000, 50000};
    std::vector<unsigned> threads; // "all" already made the machine's core count
    std::vector<std::string> renderers = {"spryte", "llvmpipe", "sdl", "ceiling"};
    int passes = 3, rounds = 3;
    int warmupFrames = 10;
    double warmupSeconds = 1.0;
    int maxFrames = 200;
    double budgetSeconds = 1.0;
    int tinySprites = 10000; // 0: no tiny-sprite case
    std::string saveFolder;  // where the checked frames go as PPM files; empty: nowhere
};

// The renderers the program knows, in the order of its tables.
const std::vector<std::string>& KnownRenderers();

// Fills `options` from the arguments; false with a message on stderr when they are wrong,
// `exit` set when the program should end at once (after --help) with status 0.
bool ParseOptions(int argc, char** argv, Options& options, bool& exit);

} // namespace sidebyside
