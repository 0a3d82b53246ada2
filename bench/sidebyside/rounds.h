// The whole run: one child process per renderer and thread count, and the measurements asked
// of them in interleaved rounds.
#pragma once

#include "child_process.h"
#include "options.h"
#include "protocol.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace sidebyside
{

// The scene's global scale of the tiny-sprite case.
constexpr float kTinyScale = 0.125f;

struct Case
{
    int sprites;
    float scale;
};

// Everything measured of one renderer configuration in one case.
struct Cell
{
    std::vector<MeasureResult> rounds; // the measurements that passed their check
    std::string problem;               // the first failure; the cell reports no time then
    MeasureResult last;                // the last answer, passed or not
    std::set<std::uint64_t> digests;   // of the checked frames of all rounds
};

using CellKey = std::tuple<std::string, unsigned, int, float>; // renderer, threads, sprites, scale

struct Results
{
    std::vector<Config> configs;
    std::map<std::string, std::string> descriptions; // "renderer/threads" to what it said
    std::vector<Case> cases;
    std::map<CellKey, Cell> cells;
    double seconds = 0;     // the run's wall time
    std::string loadBefore; // the machine's load averages before the run
    // Cores each child kept busy while it waited for a request, "renderer/threads" to cores.
    std::map<std::string, double> idleCores;
};

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg has them.
std::string LoadAverage();

// The cases of the options: every sprite count at scale 1, then the tiny-sprite case.
std::vector<Case> CasesOf(const Options& o);

// Starts the children, runs the passes and rounds, and stops the children. Progress goes to
// stderr.
Results RunAll(const Options& o);

} // namespace sidebyside
