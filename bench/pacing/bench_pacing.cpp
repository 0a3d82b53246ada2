// pacing_bench: an idle one-sprite game for 600 frames, once with the frame's wait spun
// throughout (the pacing as it was) and once with all but its last 2 ms slept, each in a
// process of its own (one game runs per process). Prints, side by side, the CPU time per frame
// (the whole process and the game's thread) and the mean and standard deviation of the
// interval from one present to the next.
//   pacing_bench [frames]
#include <spryte/Spryte.h>
#include <spryte/app/FramePacing.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kWarmUp = 10; // frames before the measured ones

double Seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Figures
{
    double processCpuMs = 0; // per frame
    double threadCpuMs = 0;
    double meanMs = 0; // present to present
    double stddevMs = 0;
    double minMs = 0, maxMs = 0;
};

class IdleGame : public Veko::aocGame
{
public:
    explicit IdleGame(int measured) : frames(measured) {}

    Figures figures;

    void Initialize() override { SetWindowName("pacing"); }
    void LoadContent() override
    {
        quad = new Veko::aocSpriteQuad({150, 100}, {250, 100}, {250, 200}, {150, 200}, {200, 150},
                                       Veko::aocColor(0.2f, 0.6f, 1.0f, 1.0f));
        quad->Update();
    }
    // The frame starts right after the last frame's present (the pump takes a few
    // microseconds), so the intervals between starts are those between presents.
    void Update() override
    {
        ++frame;
        const double now = Seconds(CLOCK_MONOTONIC);
        if (frame == kWarmUp + 1)
        {
            processStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
            threadStart = Seconds(CLOCK_THREAD_CPUTIME_ID);
        }
        if (frame > kWarmUp + 1)
            intervals.push_back(now - last);
        last = now;
        if (frame == kWarmUp + 1 + frames)
        {
            Summarise();
            Quit();
        }
    }
    void Render() override { quad->Draw(); }
    void UnloadContent() override { delete quad; }

private:
    void Summarise()
    {
        const double n = static_cast<double>(intervals.size());
        figures.processCpuMs = (Seconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) * 1e3 / n;
        figures.threadCpuMs = (Seconds(CLOCK_THREAD_CPUTIME_ID) - threadStart) * 1e3 / n;
        double sum = 0;
        figures.minMs = 1e9;
        for (double i : intervals)
        {
            sum += i;
            figures.minMs = std::fmin(figures.minMs, i * 1e3);
            figures.maxMs = std::fmax(figures.maxMs, i * 1e3);
        }
        figures.meanMs = sum / n * 1e3;
        double squares = 0;
        for (double i : intervals)
            squares += (i * 1e3 - figures.meanMs) * (i * 1e3 - figures.meanMs);
        figures.stddevMs = std::sqrt(squares / n);
    }

    int frames;
    int frame = 0;
    double last = 0, processStart = 0, threadStart = 0;
    std::vector<double> intervals;
    Veko::aocSpriteQuad* quad = nullptr;
};

// Runs the game in a child process with the given wait; its figures come back through a pipe.
bool Measure(Veko::FramePacing::Wait wait, int frames, Figures& out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        Veko::FramePacing::SetWait(wait);
        IdleGame game(frames);
        game.Run();
        const ssize_t written = write(fds[1], &game.figures, sizeof game.figures);
        _exit(written == sizeof game.figures ? 0 : 1);
    }
    close(fds[1]);
    const ssize_t got = pid > 0 ? read(fds[0], &out, sizeof out) : -1;
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return got == sizeof out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    if (frames < 2)
    {
        std::fprintf(stderr, "usage: pacing_bench [frames >= 2]\n");
        return 2;
    }
    // Headless, so that the figures do not depend on a desktop; presents wait for the
    // 60 Hz vertical blank as on a display.
    setenv("VEKO_PLATFORM_HEADLESS", "1", 1);
    setenv("VEKO_QUIET", "1", 1);

    Figures spin, sleep;
    if (!Measure(Veko::FramePacing::Wait::Spin, frames, spin) ||
        !Measure(Veko::FramePacing::Wait::SleepThenSpin, frames, sleep))
    {
        std::fprintf(stderr, "pacing_bench: a measuring run failed\n");
        return 1;
    }
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("Idle one-sprite game, 400 x 300, headless with 60 Hz vertical blank, %d frames "
                "(after %d of warm-up), %ld cores\n\n",
                frames, kWarmUp, cores);
    std::printf("%-44s %14s %18s\n", "", "spin (before)", "sleep+spin (after)");
    const auto row = [](const char* what, double a, double b, const char* unit)
    { std::printf("%-44s %11.3f %s %15.3f %s\n", what, a, unit, b, unit); };
    row("CPU time per frame, whole process", spin.processCpuMs, sleep.processCpuMs, "ms");
    row("CPU time per frame, game thread", spin.threadCpuMs, sleep.threadCpuMs, "ms");
    row("  as a share of one core", spin.processCpuMs / spin.meanMs * 100,
        sleep.processCpuMs / sleep.meanMs * 100, " %");
    row("present-to-present interval, mean", spin.meanMs, sleep.meanMs, "ms");
    row("present-to-present interval, std deviation", spin.stddevMs, sleep.stddevMs, "ms");
    row("present-to-present interval, min", spin.minMs, sleep.minMs, "ms");
    row("present-to-present interval, max", spin.maxMs, sleep.maxMs, "ms");
    return 0;
}
