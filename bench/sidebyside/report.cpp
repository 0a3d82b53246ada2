/*
 * Reduces the measured rounds to figures and prints them as tables, targets, checks and plot data.
 * The timing sections share one lookup by renderer, thread count, sprite count and scale, which
 * gives nothing for a cell without usable rounds. SDL's cells are kept under one thread, so each
 * section maps the thread count before looking them up. The returned verdict turns false for a
 * failed cell, for textured renderers that disagree at scale 1, or for Spryte frames whose digests
 * differ; missed targets do not change it.
 */
#include "report.h"

#include "scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace sidebyside
{

namespace
{

// One cell's rounds summed up. The minimum and maximum are taken over the rounds' medians, so they
// show how much rounds differ, not the fastest and slowest single frame.
struct Figures
{
    double median, min, max; // ms per frame over the rounds' medians
    double cpu;              // ms of CPU per frame, median over the rounds
    int rounds;
    int frames; // timed frames of all rounds
    int threads;
    double allocations; // C++ heap allocations per timed frame, the most of any round
};

// Takes a copy because sorting reorders it. An even count averages the middle two: {3, 1, 2, 10}
// gives 2.5.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Empty when the cell is absent, reports a problem or has no rounds. The check for rounds also
// protects the minimum and maximum below, which need at least one value.
std::optional<Figures> FiguresOf(const Results& r, const std::string& renderer, unsigned threads,
                                 const Case& k)
{
    const auto it = r.cells.find({renderer, threads, k.sprites, k.scale});
    if (it == r.cells.end() || !it->second.problem.empty() || it->second.rounds.empty())
        return std::nullopt;
    std::vector<double> medians, cpu;
    // The braces set the fields to zero, which the sum of frames and the running maxima start
    // from.
    Figures f{};
    for (const MeasureResult& m : it->second.rounds)
    {
        medians.push_back(m.medianMs);
        cpu.push_back(m.cpuMs);
        f.frames += m.frames;
        f.threads = std::max(f.threads, m.threads);
        f.allocations = std::max(f.allocations, m.allocations);
    }
    // Rounds with medians 2.0, 2.4 and 2.1 ms give median 2.1, min 2.0 and max 2.4.
    f.median = Median(medians);
    f.min = *std::min_element(medians.begin(), medians.end());
    f.max = *std::max_element(medians.begin(), medians.end());
    f.cpu = Median(cpu);
    f.rounds = int(medians.size());
    return f;
}

// The anchor's figures for Spryte's row at `threads`: SDL2's software renderer has one thread.
std::optional<Figures> AnchorOf(const Results& r, const std::string& anchor, unsigned threads,
                                const Case& k)
{
    return FiguresOf(r, anchor, anchor == "sdl" ? 1u : threads, k);
}

// A missing value becomes "-", so a table keeps its columns when a cell was not measured or
// failed.
std::string Text(std::optional<double> v, int decimals)
{
    if (!v)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, *v);
    return text;
}

std::string CpuModel()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    // The first matching line is enough, since Linux repeats the model for each processor. Without
    // the file or such a line the result is "unknown CPU".
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0)
        {
            const std::size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    return "unknown CPU";
}

bool Has(const Options& o, const char* renderer)
{
    return std::find(o.renderers.begin(), o.renderers.end(), renderer) != o.renderers.end();
}

// Spryte's figures against what it aims at: at most half of llvmpipe's frame on one thread,
// at most llvmpipe's at 8 threads and on every core, 10000 sprites at 60 frames a second with 8
// threads, tiny sprites at 0.5 us each on one thread without a heap allocation in a frame.
void PrintTargets(const Options& o, const Results& r, std::FILE* out)
{
    if (!Has(o, "spryte"))
        return;
    // The thread targets are judged on this case alone, so a run without 10000 sprites at scale 1
    // prints none of them.
    const Case main{10000, 1.0f};
    auto verdict = [](bool met) { return met ? "met" : "not met"; };
    std::vector<unsigned> counts = {1u, 8u, std::max(std::thread::hardware_concurrency(), 1u)};
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    // Looks first for a target that can be judged, so that the heading is not printed above
    // nothing. The thread targets need figures from both Spryte and llvmpipe, the tiny-sprite
    // target only Spryte's at one thread.
    bool any = false;
    for (const unsigned t : counts)
        any = any || (FiguresOf(r, "spryte", t, main) && FiguresOf(r, "llvmpipe", t, main));
    for (const Case& k : r.cases)
        any = any || (k.scale == kTinyScale && FiguresOf(r, "spryte", 1, k));
    if (!any)
        return;
    std::fprintf(out, "\nTargets\n\n");
    for (const unsigned t : counts)
    {
        const std::optional<Figures> s = FiguresOf(r, "spryte", t, main);
        const std::optional<Figures> g = FiguresOf(r, "llvmpipe", t, main);
        if (!s || !g)
            continue;
        // Spryte at 3 ms against llvmpipe at 8 ms gives 0.375, which meets the limit of 0.5 on one
        // thread; with more threads anything up to 1.0 does.
        const double ratio = s->median / g->median, limit = t == 1 ? 0.5 : 1.0;
        std::fprintf(out, "  N = 10000, %2u thread(s): Spryte / llvmpipe %.3f (at most %.1f: %s)",
                     t, ratio, limit, verdict(ratio <= limit));
        // The test uses the exact 1000 / 60 ms, about 16.67, while the text shows it rounded to
        // 16.7.
        if (t == 8)
            std::fprintf(out, "; Spryte %.1f ms a frame (at most 16.7, 60 Hz: %s)", s->median,
                         verdict(s->median <= 1000.0 / 60.0));
        std::fprintf(out, "\n");
    }
    for (const Case& k : r.cases)
        if (k.scale == kTinyScale)
            if (const std::optional<Figures> s = FiguresOf(r, "spryte", 1, k))
            {
                // Milliseconds per frame to microseconds per sprite: 4 ms for 10000 sprites is 4 *
                // 1000 / 10000 = 0.4 us.
                const double us = s->median * 1e3 / k.sprites;
                std::fprintf(out,
                             "  tiny sprites, 1 thread: Spryte %.3f us for Update + Draw (at most "
                             "0.5: %s); %.1f heap allocations a frame (none: %s)\n",
                             us, verdict(us <= 0.5), s->allocations, verdict(s->allocations == 0));
            }
}

} // namespace

bool PrintReport(const Options& o, const Results& r, std::FILE* out)
{
    // Starts true and is only ever cleared, so one bad cell or check decides the result while the
    // rest of the report is still printed.
    bool allGood = true;
    std::fprintf(out,
                 "\nSide-by-side sprite benchmark: %d x %d RGBA8, one %d x %d texture with "
                 "alpha, bilinear, source over\n",
                 kWidth, kHeight, kTextureSide, kTextureSide);
    // gmtime, not localtime, because the format labels the time as UTC.
    const std::time_t now = std::time(nullptr);
    char date[64];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    std::fprintf(out, "date: %s\n", date);
    // The second load average is read at this moment, so the report has to be printed right after
    // the run for "after it" to hold.
    std::fprintf(out, "machine: %s, %u cores; load average before the run %s, after it %s\n",
                 CpuModel().c_str(), std::max(std::thread::hardware_concurrency(), 1u),
                 r.loadBefore.c_str(), LoadAverage().c_str());
    std::fprintf(out,
                 "run: %d pass(es) x %d round(s) per case, the renderers alternating; per round "
                 "%d warm-up frames (at most %.2g s), then up to %d frames (at most %.2g s); "
                 "%.0f s in all\n",
                 o.passes, o.rounds, o.warmupFrames, o.warmupSeconds, o.maxFrames, o.budgetSeconds,
                 r.seconds);
    std::fprintf(out, "renderers:\n");
    for (const Config& c : r.configs)
    {
        // Names such as "spryte/8" are the keys of the descriptions and, further down, of the idle
        // figures; whoever fills those maps must build them the same way.
        const std::string name = c.renderer + "/" + std::to_string(c.threads);
        const auto it = r.descriptions.find(name);
        std::fprintf(out, "  %-12s %s\n", name.c_str(),
                     it == r.descriptions.end() ? "?" : it->second.c_str());
    }

    std::fprintf(out,
                 "\nFrame time, ms (clear, every sprite turned and drawn, finish): each round's "
                 "median frame;\nmedian, min and max over the rounds. cpu: the process's CPU time "
                 "per frame, all its threads;\ncores = cpu / median. Mpx/s: covered pixels (the "
                 "sum of the sprites' squares) per second at the median.\nprocess threads: the "
                 "threads the renderer's process had. allocs/frame: C++ heap allocations\n"
                 "(operator new, every thread; malloc of C libraries not counted) per timed "
                 "frame, the most of any round.\n\n");
    // Used for both heading lines. Its widths match those of the row format below, so a column
    // changed in one must be changed in the other.
    const char* const header = "%7s %6s %7s  %-9s %9s %9s %9s %9s %6s %8s %6s %7s %7s %8s\n";
    std::fprintf(out, header, "N", "scale", "threads", "renderer", "median", "min", "max", "cpu ms",
                 "cores", "Mpx/s", "rounds", "frames", "process", "allocs");
    // Second heading line: only the last two columns have a word here, completing "process
    // threads" and "allocs/frame".
    std::fprintf(out, header, "", "", "", "", "", "", "", "", "", "", "", "", "threads", "/frame");
    for (const Case& k : r.cases)
    {
        // The sprites are made again only to add up their squares, which the Mpx/s column needs.
        const double area = CoveredArea(MakeSprites(k.sprites, k.scale));
        for (unsigned t : o.threads)
            for (const std::string& name : KnownRenderers())
            {
                // SDL has one cell per case, so it is listed only while the first thread count is
                // handled; otherwise the same row would appear again for every count.
                if (!Has(o, name.c_str()) || (name == "sdl" && t != o.threads.front()))
                    continue;
                const unsigned threads = name == "sdl" ? 1u : t;
                const auto it = r.cells.find({name, threads, k.sprites, k.scale});
                // A cell that was never measured is left out silently. One that exists but yields
                // no figures is printed as FAILED and fails the report.
                if (it == r.cells.end())
                    continue;
                const std::optional<Figures> f = FiguresOf(r, name, threads, k);
                if (!f)
                {
                    allGood = false;
                    std::fprintf(out, "%7d %6g %7u  %-9s FAILED: %s\n", k.sprites, double(k.scale),
                                 threads, name.c_str(), it->second.problem.c_str());
                    continue;
                }
                // With 24 ms of CPU and a 4 ms median the cores column shows 6.00. An area of
                // 2000000 pixels in 4 ms gives 2000000 / 4 * 1e3 / 1e6 = 500 Mpx/s.
                std::fprintf(out,
                             "%7d %6g %7u  %-9s %9.3f %9.3f %9.3f %9.3f %6.2f %8.1f %6d %7d %7d "
                             "%8.1f\n",
                             k.sprites, double(k.scale), threads, name.c_str(), f->median, f->min,
                             f->max, f->cpu, f->cpu / f->median, area / f->median * 1e3 / 1e6,
                             f->rounds, f->frames, f->threads, f->allocations);
            }
    }

    if (Has(o, "spryte"))
    {
        std::fprintf(out, "\nSpryte's frame time / the anchor's, at the same thread count (SDL2 "
                          "software: its one thread); below 1 Spryte is faster\n\n");
        std::fprintf(out, "%7s %6s %7s %11s %11s %11s\n", "N", "scale", "threads", "/llvmpipe",
                     "/sdl", "/ceiling");
        for (const Case& k : r.cases)
            for (unsigned t : o.threads)
            {
                const std::optional<Figures> s = FiguresOf(r, "spryte", t, k);
                // Empty unless both sides have figures. Spryte at 3 ms against an anchor at 6 ms
                // gives 0.500; an anchor left out with --renderers keeps its column and shows "-".
                auto ratio = [&](const char* anchor) -> std::optional<double>
                {
                    const std::optional<Figures> a = AnchorOf(r, anchor, t, k);
                    if (!s || !a)
                        return std::nullopt;
                    return s->median / a->median;
                };
                std::fprintf(out, "%7d %6g %7u %11s %11s %11s\n", k.sprites, double(k.scale), t,
                             Text(ratio("llvmpipe"), 3).c_str(), Text(ratio("sdl"), 3).c_str(),
                             Text(ratio("ceiling"), 3).c_str());
            }
    }

    for (const Case& k : r.cases)
    {
        if (k.scale != kTinyScale)
            continue;
        std::fprintf(out,
                     "\nTiny sprites (N = %d at scale %g, 2 to 6 pixels): frame time / N, us per "
                     "sprite (Update + Draw for Spryte; clear and finish included)\n\n",
                     k.sprites, double(k.scale));
        std::fprintf(out, "%7s", "threads");
        for (const std::string& name : KnownRenderers())
            if (Has(o, name.c_str()))
                std::fprintf(out, " %10s", name.c_str());
        std::fprintf(out, "\n");
        for (unsigned t : o.threads)
        {
            std::fprintf(out, "%7u", t);
            for (const std::string& name : KnownRenderers())
            {
                if (!Has(o, name.c_str()))
                    continue;
                // Used for every renderer here, not only for anchors, because it sends "sdl" to
                // its one-thread cell and leaves the other thread counts alone. SDL's figure
                // therefore repeats in each row.
                const std::optional<Figures> f = AnchorOf(r, name, t, k);
                std::fprintf(
                    out, " %10s",
                    Text(f ? std::optional<double>(f->median * 1e3 / k.sprites) : std::nullopt, 3)
                        .c_str());
            }
            std::fprintf(out, "\n");
        }
    }

    PrintTargets(o, r, out);

    std::fprintf(out, "\nWaiting for a request, over one second after the last measurement, the "
                      "renderers' processes kept busy (cores):\n ");
    for (const Config& c : r.configs)
    {
        // The same key form as for the descriptions; a process without an idle figure shows "-".
        const std::string name = c.renderer + "/" + std::to_string(c.threads);
        const auto it = r.idleCores.find(name);
        std::fprintf(
            out, " %s %s", name.c_str(),
            Text(it == r.idleCores.end() ? std::nullopt : std::optional(it->second), 2).c_str());
    }
    std::fprintf(out, "\n");

    // The checked frames of the textured renderers show the same scene state: their lit pixels
    // should agree closely, whatever the thread count.
    std::fprintf(out, "\nChecked frames (the scene's first frame, drawn after the timed ones): "
                      "pixels lit / pixels inside the sprites\n\n");
    std::fprintf(out, "%7s %6s %10s", "N", "scale", "footprint");
    for (const std::string& name : KnownRenderers())
        if (Has(o, name.c_str()))
            std::fprintf(out, " %10s", name.c_str());
    std::fprintf(out, "  textured renderers agree\n");
    for (const Case& k : r.cases)
    {
        // Takes the value of the last renderer in the row that has a checked frame, and stays 0
        // when none has.
        std::uint64_t footprint = 0;
        std::vector<double> textured;
        std::string row;
        for (const std::string& name : KnownRenderers())
        {
            if (!Has(o, name.c_str()))
                continue;
            // Only the first thread count is looked at here; differences between thread counts are
            // the subject of the next table.
            const auto it =
                r.cells.find({name, name == "sdl" ? 1u : o.threads.front(), k.sprites, k.scale});
            char text[32] = "-";
            // A footprint of 0 leaves the "-" in place and avoids the division by it.
            if (it != r.cells.end() && it->second.last.footprint > 0)
            {
                const MeasureResult& m = it->second.last;
                footprint = m.footprint;
                std::snprintf(text, sizeof text, "%.3f", double(m.lit) / double(m.footprint));
                // The ceiling's share is shown but kept out of the comparison, which covers the
                // textured renderers only.
                if (name != "ceiling")
                    textured.push_back(double(m.lit));
            }
            // Aligns the text to the right in ten columns: "0.512" gets five spaces. The min keeps
            // the unsigned subtraction from wrapping round when the text is longer than ten.
            row += " " + std::string(10 - std::min<std::size_t>(10, std::strlen(text)), ' ') + text;
        }
        std::string agree = "-";
        // Agreement needs at least two renderers; with fewer the column stays "-".
        if (textured.size() > 1)
        {
            const double lo = *std::min_element(textured.begin(), textured.end());
            const double hi = *std::max_element(textured.begin(), textured.end());
            char text[64];
            // Tiny sprites are where the renderers' rules for sizes and pixel centres differ
            // most (SDL2 rounds each box to whole pixels): there the spread is only shown.
            const bool close = hi - lo <= 0.1 * hi;
            // Only cases at scale 1 can fail the report here; at other scales the spread is
            // printed as "not judged".
            const bool judged = k.scale == 1.0f;
            std::snprintf(text, sizeof text, "%s (spread %.1f %%)",
                          !judged ? "not judged"
                          : close ? "yes"
                                  : "NO",
                          100.0 * (hi - lo) / hi);
            agree = text;
            allGood = allGood && (close || !judged);
        }
        std::fprintf(out, "%7d %6g %10llu%s  %s\n", k.sprites, double(k.scale),
                     static_cast<unsigned long long>(footprint), row.c_str(), agree.c_str());
    }

    // A threaded renderer must draw the same bits at every thread count and in every round.
    std::fprintf(out, "\nChecked frames, bit for bit the same at every thread count and in every "
                      "round:\n\n");
    std::fprintf(out, "%7s %6s", "N", "scale");
    for (const std::string& name : KnownRenderers())
        if (Has(o, name.c_str()) && name != "sdl")
            std::fprintf(out, " %10s", name.c_str());
    std::fprintf(out, "\n");
    for (const Case& k : r.cases)
    {
        std::fprintf(out, "%7d %6g", k.sprites, double(k.scale));
        for (const std::string& name : KnownRenderers())
        {
            if (!Has(o, name.c_str()) || name == "sdl")
                continue;
            // Gathers the distinct digests over every thread count and round, so one entry means
            // that all frames matched. A run with a single checked frame also shows "yes", having
            // nothing to differ from.
            std::set<std::uint64_t> digests;
            for (unsigned t : o.threads)
                if (const auto it = r.cells.find({name, t, k.sprites, k.scale});
                    it != r.cells.end())
                    digests.insert(it->second.digests.begin(), it->second.digests.end());
            const char* verdict = digests.empty() ? "-" : digests.size() == 1 ? "yes" : "NO";
            // Spryte promises the same bits whatever its threads; the others are only shown.
            if (name == "spryte" && digests.size() > 1)
                allGood = false;
            std::fprintf(out, " %10s", verdict);
        }
        std::fprintf(out, "\n");
    }

    // For the plot script: one line per measured cell.
    std::fprintf(out, "\n# data: renderer threads sprites scale median_ms min_ms max_ms cpu_ms "
                      "mpx_per_s\n");
    // Cells without figures get no line, so a reader of this data must accept gaps. The field
    // order is fixed by the "# data:" line above and has to change with it.
    for (const Case& k : r.cases)
    {
        const double area = CoveredArea(MakeSprites(k.sprites, k.scale));
        for (const Config& c : r.configs)
            if (const std::optional<Figures> f = FiguresOf(r, c.renderer, c.threads, k))
                std::fprintf(out, "data %s %u %d %g %.4f %.4f %.4f %.4f %.2f\n", c.renderer.c_str(),
                             c.threads, k.sprites, double(k.scale), f->median, f->min, f->max,
                             f->cpu, area / f->median * 1e3 / 1e6);
    }
    // Pushes the report out of the stdio buffer before returning, so it is not held back while the
    // caller goes on.
    std::fflush(out);
    return allGood;
}

} // namespace sidebyside
