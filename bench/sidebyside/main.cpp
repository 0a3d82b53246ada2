// sidebyside: the sprite scene drawn by Spryte and by its anchors, OpenGL on Mesa's llvmpipe
// and SDL2's software renderer, next to the memory-bandwidth ceiling, in one run.
//
// Each renderer and thread count runs in a child process of this program (started as
// "sidebyside --child RENDERER THREADS"), because the libraries read their thread counts from
// the environment once, when they load. The parent asks one child at a time for a measurement,
// the renderers taking turns round after round, so that the machine's noise falls on all alike.

#include "measure.h"
#include "options.h"
#include "report.h"
#include "rounds.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace
{

using namespace sidebyside;

int RunChild(const std::string& renderer, unsigned threads)
{
    const Serve serve = [](Renderer& r)
    { return ServeRequests(r, kChildRequestFd, kChildAnswerFd); };
    try
    {
        if (renderer == "spryte")
            return RunSpryte(serve);
        if (renderer == "llvmpipe")
            return RunLlvmpipe(serve);
        if (renderer == "sdl")
            return RunSdlSoftware(serve);
        if (renderer == "ceiling")
            return RunCeiling(serve, threads);
        WriteLine(kChildAnswerFd, "fail unknown renderer " + renderer);
    }
    catch (const std::exception& e)
    {
        WriteLine(kChildAnswerFd, std::string("fail ") + e.what());
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // A child that went away must not end the parent with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    if (argc == 4 && std::string(argv[1]) == "--child")
        return RunChild(argv[2], unsigned(std::strtoul(argv[3], nullptr, 10)));

    Options options;
    bool exit = false;
    if (!ParseOptions(argc, argv, options, exit))
        return 2;
    if (exit)
        return 0;
    if (!options.saveFolder.empty() && mkdir(options.saveFolder.c_str(), 0777) != 0 &&
        errno != EEXIST)
    {
        std::fprintf(stderr, "sidebyside: cannot make %s\n", options.saveFolder.c_str());
        return 2;
    }
    const Results results = RunAll(options);
    return PrintReport(options, results, stdout) ? 0 : 1;
}
