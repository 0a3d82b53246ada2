/*
 * Times a renderer on the sprite scene and answers requests that arrive line by line on a
 * descriptor. A request goes through an untimed warm-up, a timed run bounded by frames and
 * seconds, and one more frame that is read back and checked. The sprites live in one vector that
 * the frames move forward, and it is rebuilt before the checked frame.
 */
#include "measure.h"

#include "support/allocation_count.h"
#include "frame_check.h"
#include "pipe_lines.h"

#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <exception>

namespace sidebyside
{

namespace
{

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Sums the time of all the process's threads, so a per-frame figure can exceed the frame's wall
// time: four threads busy for 10 ms make 40 ms.
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Threads of this process now (the renderer's pool included).
int ThreadCount()
{
    DIR* d = opendir("/proc/self/task");
    if (!d)
        return 0;
    int n = 0;
    while (const dirent* e = readdir(d))
        n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

} // namespace

MeasureResult Measure(Renderer& renderer, const MeasureRequest& request)
{
    MeasureResult result;
    std::vector<Sprite> sprites = MakeSprites(request.sprites, request.scale);
    renderer.Prepare(sprites);

    const Clock::time_point warmStart = Clock::now();
    for (int i = 0; i < std::max(request.warmupFrames, 1); ++i)
    {
        renderer.Frame(sprites);
        if (Seconds(Clock::now() - warmStart) >= request.warmupSeconds)
            break;
    }

    std::vector<double> ms;
    // Reserved before the allocation count is read, so that storing the times adds nothing to it.
    ms.reserve(std::size_t(std::max(request.maxFrames, 1)));
    const double cpuStart = ProcessCpuSeconds();
    const std::uint64_t allocationsStart = bench::AllocationsSoFar();
    double spent = 0.0;
    // Runs at least once, so the divisions and the median below have a sample. Time is tested
    // after a frame: with a budget of 1 s and frames of 0.4 s, three run.
    do
    {
        const Clock::time_point t0 = Clock::now();
        renderer.Frame(sprites);
        const double s = Seconds(Clock::now() - t0);
        ms.push_back(s * 1e3);
        spent += s;
    } while (int(ms.size()) < request.maxFrames && spent < request.budgetSeconds);
    const double cpu = ProcessCpuSeconds() - cpuStart;
    result.allocations = double(bench::AllocationsSoFar() - allocationsStart) / double(ms.size());

    result.frames = int(ms.size());
    result.cpuMs = cpu * 1e3 / double(ms.size());
    std::sort(ms.begin(), ms.end());
    const std::size_t n = ms.size();
    // Four sorted times give the mean of ms[1] and ms[2].
    result.medianMs = n % 2 ? ms[n / 2] : 0.5 * (ms[n / 2 - 1] + ms[n / 2]);
    result.minMs = ms.front();
    result.maxMs = ms.back();
    result.threads = ThreadCount();

    // The checked frame starts from the scene's first state, so that every renderer's checked
    // frame shows the same sprites at the same angles.
    sprites = MakeSprites(request.sprites, request.scale);
    renderer.Frame(sprites);
    std::vector<std::uint8_t> rgba;
    // CheckFrame gets a bare pointer and reads a full frame from it, so the size is settled here.
    if (!renderer.ReadBack(rgba) || rgba.size() != std::size_t(kWidth) * kHeight * 4)
    {
        result.problem = "the frame cannot be read back";
        return result;
    }
    const FrameCheck check = CheckFrame(sprites, rgba.data(), renderer.MinLitShare());
    result.lit = check.lit;
    result.stray = check.stray;
    result.footprint = check.footprint;
    result.digest = check.digest;
    // Saved before the verdict is copied, so a frame that fails the check can still be looked at.
    if (!request.savePath.empty() && !WritePpm(request.savePath, rgba.data()))
    {
        result.problem = "cannot write " + request.savePath;
        return result;
    }
    result.ok = check.ok;
    result.problem = check.problem;
    return result;
}

int ServeRequests(Renderer& renderer, int in, int out)
{
    if (!WriteLine(out, "ready " + renderer.Describe()))
        return 1;
    LineReader reader(in);
    std::string line;
    while (reader.Next(line))
    {
        if (line == "quit")
            return 0;
        const std::optional<MeasureRequest> request = ParseRequest(line);
        MeasureResult result;
        if (!request)
            result.problem = "unknown request: " + line;
        else
        {
            // A throw becomes a failed answer, which keeps to one answer per request and leaves
            // the child ready for the next.
            try
            {
                result = Measure(renderer, *request);
            }
            catch (const std::exception& e)
            {
                result.ok = false;
                result.problem = e.what();
            }
        }
        if (!WriteLine(out, ToLine(result)))
            return 1;
    }
    return 0;
}

} // namespace sidebyside
