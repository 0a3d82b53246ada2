/*
 * Turns the command line into an Options value and tells whether a display is at hand.
 * ParseOptions walks the arguments as name and value pairs, hands each number to a strict reader
 * that writes its result only on success, and stops at the first bad argument. HasDisplay looks
 * only at the environment, so it does not depend on the parse.
 */
#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace showcase
{

namespace
{

void Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s [--frames N] [--seconds S] [--save-last-frame FILE.png]\n",
                 program);
}

// The whole text must be the number: "12x", "" and "-3" are refused.
bool ReadCount(const char* text, long& out)
{
    char* end = nullptr;
    // strtol reports overflow through errno and leaves it alone on success, so a stale error would
    // refuse a good number.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value <= 0)
        return false;
    out = value;
    return true;
}

bool ReadSeconds(const char* text, double& out)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    // strtod takes "inf" and "nan" as whole numbers, and a NaN gets past the test against 0, so
    // isfinite has to refuse them.
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0.0)
        return false;
    out = value;
    return true;
}

} // namespace

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* name = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // A name with nothing after it starts as a failure, and the && chains below then keep the
        // null from the readers.
        bool ok = value != nullptr;
        if (std::strcmp(name, "--frames") == 0)
            ok = ok && ReadCount(value, options.frames);
        else if (std::strcmp(name, "--seconds") == 0)
            ok = ok && ReadSeconds(value, options.seconds);
        else if (std::strcmp(name, "--save-last-frame") == 0)
            ok = ok && *value != '\0' && (options.lastFrame = value, true);
        else
        {
            std::fprintf(stderr, "%s: unknown argument '%s'\n", argv[0], name);
            Usage(argv[0]);
            return false;
        }
        if (!ok)
        {
            std::fprintf(stderr, "%s: %s needs %s, not '%s'\n", argv[0], name,
                         std::strcmp(name, "--save-last-frame") == 0 ? "a file name"
                                                                     : "a number above 0",
                         value ? value : "");
            Usage(argv[0]);
            return false;
        }
        ++i;
    }
    return true;
}

bool HasDisplay()
{
    const char* headless = std::getenv("VEKO_PLATFORM_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0)
        return false;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (display && *display) || (wayland && *wayland);
}

} // namespace showcase
