/*
 * Turns the command line into an Options struct, checking each value as it is read. Arguments are
 * taken from left to right, so a later option overwrites what an earlier one set. Lists are split
 * at commas and whole numbers go through one strict parser, so stray text after a number is
 * refused. A wrong argument ends the parse at once, and the struct may then hold half-applied
 * values that are not to be used.
 */
#include "options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace sidebyside
{

namespace
{

// The defaults and the --quick values quoted here are plain text, so a change to the initialisers
// in options.h or to the --quick branch has to be repeated here.
const char* const kUsage =
    "usage: sidebyside [options]\n"
    "Draws the sprite scene with Spryte, OpenGL on llvmpipe and SDL2's software renderer, and\n"
    "runs the memory-bandwidth ceiling, interleaved, and prints ms per frame and ratios.\n"
    "  --sprites LIST     sprite counts (default 1000,10000,50000)\n"
    "  --threads LIST     thread counts, 'all' for every core (default 1,8,all)\n"
    "  --renderers LIST   of spryte,llvmpipe,sdl,ceiling (default all four)\n"
    "  --passes P         passes over all cases (default 3)\n"
    "  --rounds R         rounds of each case per pass, renderers alternating (default 3)\n"
    "  --warmup F         warm-up frames per measurement (default 10)...\n"
    "  --warmup-seconds S ...or fewer once they took S seconds (default 1)\n"
    "  --frames F         timed frames per measurement at most (default 200)...\n"
    "  --budget S         ...or fewer once they took S seconds (default 1)\n"
    "  --tiny N           N sprites at scale 0.125 for the per-sprite cost (default 10000, 0 "
    "none)\n"
    "  --save DIR         write each renderer's checked frame to DIR as PPM\n"
    "  --quick            --sprites 10000 --threads 1,all --passes 1 --rounds 2 --budget 0.3\n"
    "                     --warmup-seconds 0.3 --tiny 10000 (under a minute)\n";

// hardware_concurrency may return 0 when the count is unknown; the maximum keeps the result a
// usable thread count.
unsigned AllCores()
{
    return std::max(std::thread::hardware_concurrency(), 1u);
}

// Empty items are dropped: "1,,8," gives "1" and "8", while "," gives an empty list, which the
// callers refuse.
std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> items;
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            items.push_back(item);
    return items;
}

// The whole text must be a number: strtol stops at the "x" of "12x", so *end is not 0 and the
// result is false. `value` is written even then.
bool Positive(const std::string& text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return end && *end == 0 && value > 0;
}

// Replaces the contents of `out`, keeping the order given, since the report treats the first count
// specially. On failure `out` holds the items before the bad one.
bool Threads(const std::string& list, std::vector<unsigned>& out)
{
    out.clear();
    for (const std::string& item : Split(list))
    {
        long v = 0;
        if (item == "all")
            v = long(AllCores());
        else if (!Positive(item, v) || v > 1024)
            return false;
        // On a machine with 8 cores "1,8,all" becomes {1, 8}; a repeated count would repeat its
        // rows in the report.
        if (std::find(out.begin(), out.end(), unsigned(v)) == out.end())
            out.push_back(unsigned(v));
    }
    return !out.empty();
}

} // namespace

const std::vector<std::string>& KnownRenderers()
{
    static const std::vector<std::string> known = {"spryte", "llvmpipe", "sdl", "ceiling"};
    return known;
}

bool ParseOptions(int argc, char** argv, Options& o, bool& exit)
{
    exit = false;
    Threads("1,8,all", o.threads);
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help")
        {
            std::fputs(kUsage, stdout);
            exit = true;
            return true;
        }
        // Takes no value, so it is handled before the check for a following one. Its place counts:
        // "--quick --passes 5" runs 5 passes, "--passes 5 --quick" runs 1.
        if (arg == "--quick")
        {
            o.sprites = {10000};
            Threads("1,all", o.threads);
            o.passes = 1;
            o.rounds = 2;
            o.budgetSeconds = 0.3;
            o.warmupSeconds = 0.3;
            o.tinySprites = 10000;
            continue;
        }
        if (i + 1 >= argc)
        {
            std::fprintf(stderr, "sidebyside: %s needs a value\n%s", arg.c_str(), kUsage);
            return false;
        }
        const std::string value = argv[++i];
        // The 0 is what "--warmup 0" and "--tiny 0" store, because Positive, which refuses 0, is
        // not called for them.
        long n = 0;
        bool good = true;
        if (arg == "--sprites")
        {
            o.sprites.clear();
            for (const std::string& item : Split(value))
            {
                // After the first bad item Positive is no longer called and the old n is pushed
                // again, which does no harm because the parse is refused below.
                good = good && Positive(item, n) && n <= 1000000;
                o.sprites.push_back(int(n));
            }
            good = good && !o.sprites.empty();
        }
        else if (arg == "--threads")
            good = Threads(value, o.threads);
        else if (arg == "--renderers")
        {
            o.renderers = Split(value);
            for (std::string& r : o.renderers)
            {
                // The alias is rewritten in place, so later lookups by name see only "llvmpipe".
                if (r == "gl")
                    r = "llvmpipe";
                const auto& known = KnownRenderers();
                good = good && std::find(known.begin(), known.end(), r) != known.end();
            }
            good = good && !o.renderers.empty();
        }
        else if (arg == "--passes")
            good = Positive(value, n) && (o.passes = int(n), true);
        else if (arg == "--rounds")
            good = Positive(value, n) && (o.rounds = int(n), true);
        else if (arg == "--warmup")
            good = (value == "0" || Positive(value, n)) && (o.warmupFrames = int(n), true);
        else if (arg == "--frames")
            good = Positive(value, n) && (o.maxFrames = int(n), true);
        else if (arg == "--tiny")
            good = (value == "0" || (Positive(value, n) && n <= 1000000)) &&
                   (o.tinySprites = int(n), true);
        else if (arg == "--warmup-seconds" || arg == "--budget")
        {
            char* end = nullptr;
            const double s = std::strtod(value.c_str(), &end);
            // NaN fails both comparisons and infinity fails the upper one, so neither gets through
            // as a time limit.
            good = end && *end == 0 && s >= 0 && s < 3600;
            (arg == "--budget" ? o.budgetSeconds : o.warmupSeconds) = s;
        }
        else if (arg == "--save")
            o.saveFolder = value;
        else
        {
            std::fprintf(stderr, "sidebyside: unknown option %s\n%s", arg.c_str(), kUsage);
            return false;
        }
        if (!good)
        {
            std::fprintf(stderr, "sidebyside: bad value for %s: %s\n", arg.c_str(), value.c_str());
            return false;
        }
    }
    return true;
}

} // namespace sidebyside
