// The engine's 2D path, measured through its public objects inside one running game.
//
// How it measures. A process runs one game, and the frame loop of aocGame::Run paces every
// frame to the 60 Hz clock (it spins to the end of the period before presenting), so timing
// the loop's frames would measure the clock, not the engine. Instead the benchmarks run from
// inside the game's LoadContent: there the window, the device and the built-in content
// (meshes, shader objects, default texture, 2D camera) exist and the device is bound, and
// the benchmark loops drive the same calls a frame makes through the engine's own objects:
// the sprites' Update and Draw, and for a whole frame the message pump, the clear of the back
// buffer and the depth buffer, the default target mode, the sprites, and the swap chain's
// Present (vertical-blank waiting off, so Present returns once the frame is handed over).
// Only the pacing wait is left out. The game then asks to quit and its one paced frame ends
// the run.
//
// Threads. The rasterizer's band pool is made once per process and reads VEKO_RASTER_THREADS
// then; its run-time limit is internal to the device library. So the frame benchmarks run
// twice: in this process with the pool's default thread count, and in a child process forked
// before anything starts with VEKO_RASTER_THREADS=1. The child waits until this process has
// finished, so the two never share the machine, and hands its figures back through a pipe.
// With VEKO_RASTER_THREADS set by the caller there is one pass, with that setting.
//
// Memory. The program links the allocation counter of bench/support, which replaces the global
// allocation functions (exported, so the engine's libraries allocate through them too), and
// reads the bytes and blocks its own thread asked for while one sprite of each kind is made:
// the public object, its internal sprite, the graphics object and their matrices and colour.
// The same counters show whether Update, Draw or a frame allocates.
//
// Checks. A measurement of nothing would flatter the engine: after each Draw benchmark the
// frame is presented and read back, and the run fails when on-screen sprites left no pixel
// or off-screen ones left any.

#include <spryte/Spryte.h>

#include <spryte/Platform.h>
#include <spryte/app/igpGame.h>
#include <spryte/testing/user_testing.h>

#include "support/allocation_count.h"
#include "support/write_all.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Veko;
namespace ut = platform::testing;

constexpr int kWidth = 800, kHeight = 600;
constexpr float kFramePeriodNs = 1e9f / 60.0f;
// Sprites each Update or Draw benchmark cycles through, so that one sprite's data does not
// sit in registers or the first cache level from call to call.
constexpr int kPool = 1024;
// Side of the sprites of the Draw benchmarks and of the whole frames, in pixels.
constexpr float kSmall = 16.0f, kFrameSide = 32.0f;
const int kFrameCounts[] = {100, 1000};

// ---------------------------------------------------------------------------------------------
// The five kinds: how to make one of a given size centred at (x, y), and how to move it.
// ---------------------------------------------------------------------------------------------

struct Scene
{
    aocTexture* texture = nullptr; // 32 x 32 texels with alpha
};

const aocColor kTint(0.9f, 0.8f, 0.7f, 1.0f);

struct GameKind
{
    using Sprite = aocSpriteGame;
    static constexpr const char* name = "SpriteGame";
    static std::unique_ptr<Sprite> Make(const Scene& s, float x, float y, float side)
    {
        return std::make_unique<Sprite>(s.texture, aocRect(0, 0, 32, 32), aocRect(x, y, side, side),
                                        aocVec2D(x, y), kTint);
    }
    static void Place(Sprite& p, float x, float y, float angle)
    {
        p.pos.set(x, y);
        p.angle = angle;
    }
};

struct QuadKind
{
    using Sprite = aocSpriteQuad;
    static constexpr const char* name = "SpriteQuad";
    static std::unique_ptr<Sprite> Make(const Scene&, float x, float y, float side)
    {
        const float h = side * 0.5f;
        return std::make_unique<Sprite>(aocVec2D(x - h, y - h), aocVec2D(x + h, y - h),
                                        aocVec2D(x + h, y + h), aocVec2D(x - h, y + h),
                                        aocVec2D(x, y), kTint);
    }
    // The corners carry the place; pos is the pivot the angle turns about.
    static void Place(Sprite& p, float x, float y, float angle)
    {
        const float dx = x - p.pos.x, dy = y - p.pos.y;
        for (aocVec2D* c : {&p.corner0, &p.corner1, &p.corner2, &p.corner3})
            c->set(c->x + dx, c->y + dy);
        p.pos.set(x, y);
        p.angle = angle;
    }
};

struct WireBoxKind
{
    using Sprite = aocSpriteWireBox;
    static constexpr const char* name = "SpriteWireBox";
    static std::unique_ptr<Sprite> Make(const Scene&, float x, float y, float side)
    {
        return std::make_unique<Sprite>(aocRect(x, y, side, side), aocVec2D(x, y), kTint);
    }
    static void Place(Sprite& p, float x, float y, float angle)
    {
        p.pos.set(x, y);
        p.angle = angle;
    }
};

struct WireCircleKind
{
    using Sprite = aocSpriteWireCircle;
    static constexpr const char* name = "SpriteWireCircle";
    static std::unique_ptr<Sprite> Make(const Scene&, float x, float y, float side)
    {
        return std::make_unique<Sprite>(aocVec2D(x, y), side * 0.5f, kTint);
    }
    static void Place(Sprite& p, float x, float y, float angle)
    {
        p.pos.set(x, y);
        p.angle = angle;
    }
};

struct WireTriKind
{
    using Sprite = aocSpriteWireTri;
    static constexpr const char* name = "SpriteWireTri";
    static std::unique_ptr<Sprite> Make(const Scene&, float x, float y, float side)
    {
        const float h = side * 0.5f;
        return std::make_unique<Sprite>(aocVec2D(x, y + h), aocVec2D(x - h, y - h),
                                        aocVec2D(x + h, y - h), aocVec2D(x, y), kTint);
    }
    static void Place(Sprite& p, float x, float y, float angle)
    {
        p.pos.set(x, y);
        p.angle = angle;
    }
};

// Centre of sprite i of a grid of small sprites over the window, 24 pixels apart.
aocVec2D GridPoint(int i)
{
    const int across = kWidth / 24, down = kHeight / 24;
    return aocVec2D(12.0f + 24.0f * float(i % across), 12.0f + 24.0f * float((i / across) % down));
}

template <class Kind>
std::vector<std::unique_ptr<typename Kind::Sprite>> MakePool(const Scene& s, float side)
{
    std::vector<std::unique_ptr<typename Kind::Sprite>> pool;
    pool.reserve(kPool);
    for (int i = 0; i < kPool; ++i)
    {
        const aocVec2D at = GridPoint(i);
        pool.push_back(Kind::Make(s, at.x, at.y, side));
        pool.back()->Update();
    }
    return pool;
}

// ---------------------------------------------------------------------------------------------
// Frame steps, through the running game's objects (the steps of its frame loop).
// ---------------------------------------------------------------------------------------------

void PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The clear and the default target mode of the frame's start.
void BeginFrame(Engine& e)
{
    static const float blendFactor[4] = {0, 0, 0, 0};
    e.pContext->ClearRenderTargetView(e.pRenderTargetView, e.clearColor);
    e.pContext->ClearDepthStencilView(e.pDepthStencilView, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL,
                                      1.0f, 0);
    e.pContext->RSSetState(e.pRasterStateSolid);
    e.pContext->RSSetViewports(1, &e.viewport);
    e.pContext->OMSetRenderTargets(1, &e.pRenderTargetView, e.pDepthStencilView);
    e.pContext->OMSetBlendState(e.pBlendStateOpaque, blendFactor, 0xFFFFFFFF);
    e.pContext->OMSetDepthStencilState(e.pDepthStencilState, 1);
}

void EndFrame(Engine& e)
{
    // As the engine presents; with the vertical-blank wait off it does not wait.
    e.pSwapChain->Present(1, 0);
}

// Pixels of the last presented frame that differ from the clear colour (which is black).
std::uint64_t LitPixels(Engine& e)
{
    ut::PresentedFrame frame;
    if (!ut::GetLastPresentedFrame(e.hWnd, &frame))
        return 0;
    std::uint64_t lit = 0;
    for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
        lit += (frame.rgba[i] | frame.rgba[i + 1] | frame.rgba[i + 2]) != 0;
    return lit;
}

// ---------------------------------------------------------------------------------------------
// Benchmarks
// ---------------------------------------------------------------------------------------------

// One sprite's Update per iteration: the public fields handed over and the world matrix
// rebuilt.
template <class Kind>
void UpdateOne(benchmark::State& st, const Scene* s)
{
    auto pool = MakePool<Kind>(*s, kSmall);
    int i = 0;
    float angle = 0.0f;
    const std::uint64_t allocs = bench::ThreadAllocationsSoFar();
    for (auto _ : st)
    {
        auto& sprite = *pool[i];
        sprite.angle = angle;
        sprite.Update();
        i = (i + 1) & (kPool - 1);
        angle += 0.001f;
    }
    st.counters["allocs/op"] = benchmark::Counter(double(bench::ThreadAllocationsSoFar() - allocs),
                                                  benchmark::Counter::kAvgIterations);
}

// One sprite's Draw per iteration (its four steps through the device and the rasterization
// of the sprite, 16 x 16 pixels), between the start of a frame and its present; off screen
// the same draws clip away every primitive, which leaves the CPU path without the pixels.
template <class Kind>
void DrawOne(benchmark::State& st, const Scene* s, Engine* e, bool onScreen)
{
    auto pool = MakePool<Kind>(*s, kSmall);
    if (!onScreen)
        for (int k = 0; k < kPool; ++k)
        {
            const aocVec2D at = GridPoint(k);
            Kind::Place(*pool[k], at.x - 4000.0f, at.y - 4000.0f, 0.0f);
            pool[k]->Update();
        }
    BeginFrame(*e);
    int i = 0;
    const std::uint64_t allocs = bench::ThreadAllocationsSoFar();
    for (auto _ : st)
    {
        pool[i]->Draw();
        i = (i + 1) & (kPool - 1);
    }
    const double allocsPerDraw = double(bench::ThreadAllocationsSoFar() - allocs);
    EndFrame(*e);
    st.counters["allocs/op"] =
        benchmark::Counter(allocsPerDraw, benchmark::Counter::kAvgIterations);
    const std::uint64_t lit = LitPixels(*e);
    if (onScreen && lit == 0)
        st.SkipWithError("the sprites left no pixel on screen");
    if (!onScreen && lit != 0)
        st.SkipWithError("off-screen sprites reached the screen");
}

// A whole frame: pump, clear, N textured 32 x 32 sprites (each moved, updated and drawn),
// present.
void WholeFrame(benchmark::State& st, const Scene* s, Engine* e, int count)
{
    std::vector<std::unique_ptr<aocSpriteGame>> sprites;
    std::vector<aocVec2D> home;
    std::uint32_t seed = 12345;
    auto next = [&seed](float range)
    {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) * range;
    };
    for (int i = 0; i < count; ++i)
    {
        home.emplace_back(24.0f + next(kWidth - 48.0f), 24.0f + next(kHeight - 48.0f));
        sprites.push_back(GameKind::Make(*s, home.back().x, home.back().y, kFrameSide));
    }
    int frame = 0;
    const std::uint64_t allocs = bench::ThreadAllocationsSoFar();
    for (auto _ : st)
    {
        PumpMessages();
        for (int i = 0; i < count; ++i)
        {
            const float wobble = float((frame + i) % 16) - 8.0f;
            GameKind::Place(*sprites[i], home[i].x + wobble, home[i].y, 0.01f * float(frame + i));
            sprites[i]->Update();
        }
        BeginFrame(*e);
        for (auto& sprite : sprites)
            sprite->Draw();
        EndFrame(*e);
        ++frame;
    }
    st.counters["allocs/frame"] = benchmark::Counter(
        double(bench::ThreadAllocationsSoFar() - allocs), benchmark::Counter::kAvgIterations);
    st.counters["lit %"] = 100.0 * double(LitPixels(*e)) / double(kWidth * kHeight);
    if (LitPixels(*e) == 0)
        st.SkipWithError("the frame shows no sprite");
}

// ---------------------------------------------------------------------------------------------
// Memory of one sprite of each kind
// ---------------------------------------------------------------------------------------------

struct Footprint
{
    const char* kind;
    std::size_t objectBytes; // sizeof the public object
    std::uint64_t heapBytes; // everything allocated to make it, the public object included
    std::uint64_t allocations;
};

template <class Kind>
Footprint Measure(const Scene& s)
{
    const std::uint64_t bytes = bench::ThreadAllocatedBytesSoFar(),
                        count = bench::ThreadAllocationsSoFar();
    auto sprite = Kind::Make(s, 100.0f, 100.0f, kSmall);
    Footprint f{Kind::name, sizeof(typename Kind::Sprite),
                bench::ThreadAllocatedBytesSoFar() - bytes,
                bench::ThreadAllocationsSoFar() - count};
    sprite.reset();
    return f;
}

// ---------------------------------------------------------------------------------------------
// Results: the console output, and the per-iteration real time of every case by name.
// ---------------------------------------------------------------------------------------------

class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal.
    explicit CollectingReporter(const char* passNote)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), note(passNote)
    {
    }

    bool ReportContext(const Context& context) override
    {
        if (note)
        {
            std::printf("\n%s\n", note);
            std::fflush(stdout);
            return true;
        }
        return ConsoleReporter::ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred)
                failed = true;
            if (run.error_occurred || run.iterations == 0)
                continue;
            const double ns = run.GetAdjustedRealTime() *
                              benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                              benchmark::GetTimeUnitMultiplier(run.time_unit);
            // The registered name, without the options the library appends to it.
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate)
            {
                // With repetitions the median counts (the machine is shared).
                if (run.aggregate_name == "median")
                    median[name] = ns;
                continue;
            }
            auto it = fastest.find(name);
            if (it == fastest.end() || ns < it->second)
                fastest[name] = ns;
        }
    }

    std::map<std::string, double> Times() const { return median.empty() ? fastest : median; }
    // Whether a benchmark reported an error (its check failed).
    bool Failed() const { return failed; }

private:
    const char* note;
    bool failed = false;
    std::map<std::string, double> fastest, median;
};

unsigned RasterThreads()
{
    // As the rasterizer's pool counts them: every core, or VEKO_RASTER_THREADS.
    unsigned n = std::max(std::thread::hardware_concurrency(), 1u);
    if (const char* env = std::getenv("VEKO_RASTER_THREADS"))
    {
        const long v = std::strtol(env, nullptr, 10);
        if (v >= 1)
            n = static_cast<unsigned>(std::min(v, 256L));
    }
    return n;
}

std::string FrameName(int count, unsigned threads)
{
    return "Frame/sprites:" + std::to_string(count) + "/raster_threads:" + std::to_string(threads);
}

// A 32 x 32 image with alpha (a disc with a soft rim on a clear ground) in the engine's
// texture file format, in a folder of its own; returns the file's path, empty on failure.
std::string WriteSpriteImage(std::string& folder)
{
    char pattern[] = "/tmp/spryte_bench.XXXXXX";
    if (!mkdtemp(pattern))
        return {};
    folder = pattern;
    const std::string path = folder + "/disc.t.veko";
    std::vector<std::uint8_t> bytes(20 + 32 * 32 * 4, 0);
    bytes[4] = 2; // R8G8B8A8 with alpha
    bytes[8] = 32;
    bytes[12] = 32;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const float d = std::hypot(float(x) - 15.5f, float(y) - 15.5f);
            const float a = std::clamp(16.0f - d, 0.0f, 3.0f) / 3.0f;
            std::uint8_t* p = &bytes[20 + (y * 32 + x) * 4];
            p[0] = static_cast<std::uint8_t>(60 + 6 * x);
            p[1] = static_cast<std::uint8_t>(200 - 5 * y);
            p[2] = 180;
            p[3] = static_cast<std::uint8_t>(255.0f * a + 0.5f);
        }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return {};
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written ? path : std::string();
}

// ---------------------------------------------------------------------------------------------
// The game that hosts the measurements
// ---------------------------------------------------------------------------------------------

class BenchGame : public docGame
{
public:
    BenchGame(bool framesOnly, CollectingReporter& r) : onlyFrames(framesOnly), reporter(r) {}

    std::vector<Footprint> footprints;
    bool ran = false;

    void Initialize() override
    {
        SetWidthHeight(kWidth, kHeight);
        SetWindowName("spryte_bench");
        SetClearColor(0, 0, 0, 1);
    }

    void LoadContent() override
    {
        Engine& e = *GetIGP();
        std::string folder;
        const std::string image = WriteSpriteImage(folder);
        if (image.empty())
            std::fprintf(stderr, "spryte_bench: cannot write the sprite image; the default "
                                 "texture stands in\n");
        aocTexture texture(image.c_str());
        if (!image.empty())
        {
            std::remove(image.c_str());
            rmdir(folder.c_str());
        }
        Scene scene{&texture};

        if (!onlyFrames)
        {
            footprints = {Measure<GameKind>(scene), Measure<QuadKind>(scene),
                          Measure<WireBoxKind>(scene), Measure<WireCircleKind>(scene),
                          Measure<WireTriKind>(scene)};
            RegisterKind<GameKind>(scene, e);
            RegisterKind<QuadKind>(scene, e);
            RegisterKind<WireBoxKind>(scene, e);
            RegisterKind<WireCircleKind>(scene, e);
            RegisterKind<WireTriKind>(scene, e);
        }
        for (int count : kFrameCounts)
            benchmark::RegisterBenchmark(FrameName(count, RasterThreads()).c_str(), WholeFrame,
                                         &scene, &e, count)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);

        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::ClearRegisteredBenchmarks();
        ran = true;
        // The sprites are gone with the scope; the texture goes before the engine's content.
        PostQuitMessage(0);
    }

    void Update() override {}
    void Render() override {}
    void UnloadContent() override {}

private:
    template <class Kind>
    void RegisterKind(const Scene& s, Engine& e)
    {
        const std::string kind = Kind::name;
        benchmark::RegisterBenchmark(("Update/" + kind).c_str(), UpdateOne<Kind>, &s)->MinTime(0.2);
        benchmark::RegisterBenchmark(("DrawOffscreen/" + kind).c_str(), DrawOne<Kind>, &s, &e,
                                     false)
            ->MinTime(0.2);
        benchmark::RegisterBenchmark(("Draw16/" + kind).c_str(), DrawOne<Kind>, &s, &e, true)
            ->MinTime(0.2);
    }

    bool onlyFrames;
    CollectingReporter& reporter;
};

// Runs one game on the headless backend; false when its content never came up.
bool RunPass(bool framesOnly, CollectingReporter& reporter, std::vector<Footprint>* footprints)
{
    ut::ResetUserLayer(ut::WindowBackend::Headless);
    ut::SetVBlankWait(false);
    BenchGame* game = new BenchGame(framesOnly, reporter);
    game->Run();
    const bool ran = game->ran;
    if (footprints)
        *footprints = game->footprints;
    delete game;
    return ran;
}

// ---------------------------------------------------------------------------------------------
// The single-thread pass in a child process
// ---------------------------------------------------------------------------------------------

struct SingleThreadPass
{
    pid_t pid = -1;
    int go = -1;      // written (or closed) by the parent when the child may start
    int results = -1; // the child's figures, "name<TAB>ns" lines
};

SingleThreadPass StartSingleThreadPass()
{
    SingleThreadPass pass;
    int go[2], results[2];
    if (pipe(go) != 0)
        return pass;
    if (pipe(results) != 0)
    {
        close(go[0]);
        close(go[1]);
        return pass;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(go[1]);
        close(results[0]);
        char c = 0;
        ssize_t n;
        while ((n = read(go[0], &c, 1)) < 0 && errno == EINTR)
        {
        }
        // The parent went away without giving the word: nothing to measure for.
        if (n != 1 || c != 'g')
            _exit(0);
        setenv("VEKO_RASTER_THREADS", "1", 1);
        CollectingReporter reporter("Single-thread pass (VEKO_RASTER_THREADS=1, own process):");
        RunPass(true, reporter, nullptr);
        std::string text;
        for (const auto& [name, ns] : reporter.Times())
            text += name + "\t" + std::to_string(ns) + "\n";
        bench::WriteAll(results[1], text);
        close(results[1]);
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(reporter.Failed() ? 1 : 0);
    }
    close(go[0]);
    close(results[1]);
    if (pid < 0)
    {
        close(go[1]);
        close(results[0]);
        return pass;
    }
    pass.pid = pid;
    pass.go = go[1];
    pass.results = results[0];
    return pass;
}

// Lets the child run (or, with `run` false, end without measuring) and collects its figures;
// `failed` tells whether it did not end well.
std::map<std::string, double> FinishSingleThreadPass(SingleThreadPass& pass, bool run, bool& failed)
{
    std::map<std::string, double> times;
    if (pass.pid < 0)
        return times;
    std::fflush(stdout);
    std::fflush(stderr);
    if (run)
        bench::WriteAll(pass.go, "g");
    close(pass.go);
    std::string text;
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(pass.results, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(pass.results);
    int status = 0;
    while (waitpid(pass.pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    std::size_t at = 0;
    while (at < text.size())
    {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            times[line.substr(0, tab)] = std::strtod(line.c_str() + tab + 1, nullptr);
        at = end + 1;
    }
    return times;
}

// ---------------------------------------------------------------------------------------------
// Summary
// ---------------------------------------------------------------------------------------------

void PrintSummary(const std::map<std::string, double>& t, const std::vector<Footprint>& memory,
                  std::vector<unsigned> threadCounts)
{
    auto find = [&t](const std::string& name)
    {
        const auto it = t.find(name);
        return it == t.end() ? -1.0 : it->second;
    };
    // A figure with that many decimals, "-" for one that was not measured.
    auto cell = [](double v, int decimals)
    {
        char text[32];
        if (v < 0)
            std::snprintf(text, sizeof text, "-");
        else
            std::snprintf(text, sizeof text, "%.*f", decimals, v);
        return std::string(text);
    };

    std::printf("\nPer sprite, ns (Draw: one sprite's four steps through the device; off "
                "screen nothing is rasterized)\n");
    std::printf("%-18s %10s %14s %12s %12s %12s %8s\n", "kind", "Update", "Draw offscreen",
                "Draw 16x16", "pixels part", "heap bytes", "blocks");
    for (const Footprint& f : memory)
    {
        const std::string kind = f.kind;
        const double update = find("Update/" + kind), off = find("DrawOffscreen/" + kind),
                     on = find("Draw16/" + kind);
        std::printf("%-18s %10s %14s %12s %12s %12llu %8llu\n", f.kind, cell(update, 1).c_str(),
                    cell(off, 1).c_str(), cell(on, 1).c_str(),
                    cell(on >= 0 && off >= 0 ? on - off : -1.0, 1).c_str(),
                    static_cast<unsigned long long>(f.heapBytes),
                    static_cast<unsigned long long>(f.allocations));
    }
    if (!memory.empty())
    {
        std::printf("(heap bytes: everything allocated to make one sprite, its public object "
                    "included; sizeof public object:");
        for (const Footprint& f : memory)
            std::printf(" %s %zu", f.kind, f.objectBytes);
        std::printf(")\n");
    }

    std::printf("\nWhole frame %dx%d: pump, clear, N textured %gx%g alpha sprites (Update + "
                "Draw), present\n",
                kWidth, kHeight, kFrameSide, kFrameSide);
    std::printf("%-14s %12s %12s %14s %12s %16s\n", "raster threads", "N=100 ms", "N=1000 ms",
                "us per sprite", "fixed ms", "sprites @60 Hz");
    std::sort(threadCounts.begin(), threadCounts.end());
    for (unsigned threads : threadCounts)
    {
        const double small = find(FrameName(kFrameCounts[0], threads));
        const double large = find(FrameName(kFrameCounts[1], threads));
        double perSprite = -1, fixed = -1, capacity = -1;
        if (small > 0 && large > small)
        {
            perSprite = (large - small) / double(kFrameCounts[1] - kFrameCounts[0]);
            fixed = std::max(0.0, small - perSprite * kFrameCounts[0]);
            capacity = std::max(0.0, std::floor((kFramePeriodNs - fixed) / perSprite));
        }
        std::printf("%-14u %12s %12s %14s %12s %16s\n", threads, cell(small / 1e6, 3).c_str(),
                    cell(large / 1e6, 3).c_str(), cell(perSprite / 1e3, 3).c_str(),
                    cell(fixed / 1e6, 3).c_str(), cell(capacity, 0).c_str());
    }
    if (threadCounts.size() == 2)
    {
        std::printf("time ratio, %u thread(s) / %u:", threadCounts[0], threadCounts[1]);
        for (int count : kFrameCounts)
        {
            const double a = find(FrameName(count, threadCounts[0]));
            const double b = find(FrameName(count, threadCounts[1]));
            std::printf("  N=%d %s", count, cell(a > 0 && b > 0 ? a / b : -1.0, 2).c_str());
        }
        std::printf("\n");
    }
    std::printf("(sprites @60 Hz: (16.667 ms - fixed) / per-sprite cost, the per-sprite cost "
                "from the N=100 and N=1000 frames)\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything of the platform starts: windows on the headless backend.
    setenv("VEKO_PLATFORM_HEADLESS", "1", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // Forked now, while this process has no other thread.
    const bool oneSetting = std::getenv("VEKO_RASTER_THREADS") != nullptr;
    SingleThreadPass single;
    if (!oneSetting)
        single = StartSingleThreadPass();

    CollectingReporter reporter(nullptr);
    std::vector<Footprint> memory;
    const bool ran = RunPass(false, reporter, &memory);
    std::map<std::string, double> times = reporter.Times();
    std::vector<unsigned> threadCounts = {RasterThreads()};
    bool childFailed = false;
    if (single.pid >= 0)
    {
        // Worth a pass only when this one drew frames on more than one thread.
        bool framesRan = false;
        for (int count : kFrameCounts)
            framesRan = framesRan || times.count(FrameName(count, RasterThreads())) > 0;
        const bool run = ran && framesRan && RasterThreads() > 1;
        for (const auto& [name, ns] : FinishSingleThreadPass(single, run, childFailed))
            times[name] = ns;
        if (run)
            threadCounts.push_back(1);
    }
    if (!ran)
    {
        std::fprintf(stderr, "spryte_bench: the game did not start\n");
        return 1;
    }
    PrintSummary(times, memory, threadCounts);
    benchmark::Shutdown();
    // A failed check makes the figures meaningless: say so in the exit status too.
    return reporter.Failed() || childFailed ? 1 : 0;
}
