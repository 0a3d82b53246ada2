/*
 * Runs the whole benchmark and gathers its figures. RunAll turns the options into cases and
 * configurations, gives each configuration its own ChildProcess, and waits until the children have
 * answered or failed before the first measurement. Measurements then go out one at a time, nested
 * as pass, case, thread count, round and child, and each answer lands in the cell keyed by
 * renderer, threads, sprites and scale. Startup errors and failed measurements are recorded as
 * text in the results and do not end the run. The idle reading needs the children still running,
 * so it comes before they are stopped.
 */
#include "rounds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

namespace sidebyside
{

namespace
{

// The key that descriptions and idleCores share, such as "sdl/1"; both maps must be read with the
// same spelling.
std::string Name(const Config& c)
{
    return c.renderer + "/" + std::to_string(c.threads);
}

// The software renderer of SDL2 has no threads: it runs at one thread only.
bool Threaded(const std::string& renderer)
{
    return renderer != "sdl";
}

} // namespace

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    // The zeros stand when the file cannot be read, so the text is then "0.00 0.00 0.00".
    double a = 0, b = 0, c = 0;
    in >> a >> b >> c;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
    return text;
}

std::vector<Case> CasesOf(const Options& o)
{
    std::vector<Case> cases;
    for (int n : o.sprites)
        cases.push_back({n, 1.0f});
    // A count of zero or less leaves the tiny-sprite case out of the run.
    if (o.tinySprites > 0)
        cases.push_back({o.tinySprites, kTinyScale});
    return cases;
}

Results RunAll(const Options& o)
{
    // The clock starts before the children do, so the reported seconds include their setup and the
    // idle second as well as the measurements.
    const auto started = std::chrono::steady_clock::now();
    Results results;
    results.loadBefore = LoadAverage();
    results.cases = CasesOf(o);
    for (const std::string& r : KnownRenderers())
    {
        // The order is that of KnownRenderers, not of the options. A renderer named twice in the
        // options still gets one set of configurations.
        if (std::find(o.renderers.begin(), o.renderers.end(), r) == o.renderers.end())
            continue;
        if (!Threaded(r))
            results.configs.push_back({r, 1});
        else
            for (unsigned t : o.threads)
                results.configs.push_back({r, t});
    }

    // All children start together (their setup is not timed), then each says it is ready.
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (const Config& c : results.configs)
    {
        // A child that fails to start stays in the list, so children and results.configs keep the
        // same order and its cells still get a problem text.
        children.push_back(std::make_unique<ChildProcess>(c));
        std::string problem;
        if (!children.back()->Start(problem))
            results.descriptions[Name(c)] = "cannot start: " + problem;
    }
    for (auto& child : children)
    {
        std::string problem;
        // Being alive is tested first, so a child that is already down keeps the "cannot start"
        // text written above.
        if (child->alive() && !child->AwaitReady(problem))
            results.descriptions[Name(child->config())] = "not ready: " + problem;
        else if (child->alive())
            results.descriptions[Name(child->config())] = child->description();
        std::fprintf(stderr, "sidebyside: %-12s %s\n", Name(child->config()).c_str(),
                     results.descriptions[Name(child->config())].c_str());
    }

    int saved = 0;
    for (int pass = 0; pass < o.passes; ++pass)
        for (const Case& k : results.cases)
            for (unsigned threads : o.threads)
            {
                // The renderers of this case and thread count, in turn, round after round; every
                // other pass in the opposite order, so that none always follows the same one.
                std::vector<ChildProcess*> turn;
                // An unthreaded renderer joins the first thread count's rounds.
                for (auto& child : children)
                    if (Threaded(child->config().renderer) ? child->config().threads == threads
                                                           : threads == o.threads.front())
                        turn.push_back(child.get());
                // With renderers A, B and C, pass 0 asks A B C and pass 1 asks C B A.
                if (pass % 2)
                    std::reverse(turn.begin(), turn.end());
                for (int round = 0; round < o.rounds; ++round)
                {
                    std::fprintf(
                        stderr, "pass %d/%d round %d/%d  N=%d scale %g  %u thread(s):", pass + 1,
                        o.passes, round + 1, o.rounds, k.sprites, double(k.scale), threads);
                    for (ChildProcess* child : turn)
                    {
                        const Config& c = child->config();
                        MeasureRequest request;
                        request.sprites = k.sprites;
                        request.scale = k.scale;
                        request.warmupFrames = o.warmupFrames;
                        request.warmupSeconds = o.warmupSeconds;
                        request.maxFrames = o.maxFrames;
                        request.budgetSeconds = o.budgetSeconds;
                        // The first use creates the cell, even for a child that cannot answer. The
                        // float in the key compares exactly because each pass reads the same Case
                        // value.
                        Cell& cell = results.cells[{c.renderer, c.threads, k.sprites, k.scale}];
                        // The first checked frame of each cell is kept, if asked for.
                        if (!o.saveFolder.empty() && cell.rounds.empty() && cell.problem.empty())
                        {
                            // For sdl with 1000 sprites at scale 0.125 this gives
                            // "/sdl-1t-n1000-s0.125.ppm"; a longer name is cut to fit the buffer.
                            char name[128];
                            std::snprintf(name, sizeof name, "/%s-%ut-n%d-s%g.ppm",
                                          c.renderer.c_str(), c.threads, k.sprites,
                                          double(k.scale));
                            request.savePath = o.saveFolder + name;
                            ++saved;
                        }
                        MeasureResult r;
                        if (child->alive())
                            r = child->Ask(request);
                        else
                            r.problem = results.descriptions[Name(c)];
                        cell.last = r;
                        // Failed answers add their digest too, as long as the footprint is above
                        // zero. The set keeps equal digests once, so more than one entry means
                        // that the frames differed.
                        if (r.footprint > 0)
                            cell.digests.insert(r.digest);
                        if (r.ok)
                        {
                            cell.rounds.push_back(r);
                            std::fprintf(stderr, " %s %.3f", c.renderer.c_str(), r.medianMs);
                        }
                        else
                        {
                            // The first failure stays, even when later rounds pass and add their
                            // times to the cell.
                            if (cell.problem.empty())
                                cell.problem = r.problem;
                            std::fprintf(stderr, " %s FAILED", c.renderer.c_str());
                        }
                    }
                    std::fprintf(stderr, " ms\n");
                }
            }
    // Idle, a renderer's threads should sleep: every child's CPU over one second of waiting.
    constexpr double kIdleSeconds = 1.0;
    // Readings are paired with children by index, so the list must not change between the two
    // loops.
    std::vector<double> before;
    for (auto& child : children)
        before.push_back(child->CpuSeconds());
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        const double after = children[i]->CpuSeconds();
        // A negative reading on either side leaves the child without an entry. Half a CPU second
        // used during the one-second wait counts as 0.5 cores.
        if (before[i] >= 0 && after >= 0)
            results.idleCores[Name(children[i]->config())] = (after - before[i]) / kIdleSeconds;
    }
    for (auto& child : children)
        child->Stop();
    if (saved)
        std::fprintf(stderr, "sidebyside: %d checked frames written to %s\n", saved,
                     o.saveFolder.c_str());
    results.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return results;
}

} // namespace sidebyside
