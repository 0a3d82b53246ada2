// Fill rate: textured, alpha-blended quads (the engine's sprite programs) drawn into an
// 800 x 600 R8G8B8A8 target, one draw per quad as the engine draws sprites, in pixels per
// second. Beside it, in the same run, a memcpy of the target: the machine's bandwidth for the
// same bytes, also in pixels per second. Each case runs on one thread and on the
// rasterizer's threads.
#include "raster/raster.h"
#include "shader/bytecode.h"

#include "shaders/flat_ps.h"
#include "shaders/sprite_ps.h"
#include "shaders/sprite_vs.h"
#include "shaders/transform_vs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace raster = platform::raster;
namespace shader = platform::shader;

namespace
{

constexpr std::uint32_t kWidth = 800, kHeight = 600;
constexpr std::uint32_t kTexture = 64;

std::shared_ptr<const raster::Program> Load(const unsigned char* code, unsigned long long size)
{
    shader::Module m;
    if (!shader::Parse(code, size, m))
        return nullptr;
    return raster::Program::Create(m);
}

struct Scene
{
    std::vector<std::uint8_t> target = std::vector<std::uint8_t>(kWidth * kHeight * 4, 40);
    std::vector<std::uint8_t> texels;
    std::shared_ptr<const raster::Program> vs, ps;
    float positions[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    std::uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    float projection[16], view[16], world[16], uvMatrix[16], colour[4] = {1, 1, 1, 1};
    raster::PipelineState state;
    raster::Rasterizer rasterizer;

    // Quads of `side` pixels tiling the target: one frame's worth of pixels per Frame().
    std::uint32_t side, across, down;

    Scene(bool textured, std::uint32_t filter, std::uint32_t quadSide,
          std::uint32_t textureSide = kTexture)
        : side(quadSide), across(kWidth / quadSide), down(kHeight / quadSide)
    {
        vs = textured ? Load(bench_shaders::sprite_vs, bench_shaders::sprite_vs_size)
                      : Load(bench_shaders::transform_vs, bench_shaders::transform_vs_size);
        ps = textured ? Load(bench_shaders::sprite_ps, bench_shaders::sprite_ps_size)
                      : Load(bench_shaders::flat_ps, bench_shaders::flat_ps_size);
        texels.resize(textureSide * textureSide * 4);
        for (std::uint32_t i = 0; i < textureSide * textureSide; ++i)
        {
            texels[i * 4 + 0] = static_cast<std::uint8_t>(i * 7);
            texels[i * 4 + 1] = static_cast<std::uint8_t>(i >> 3);
            texels[i * 4 + 2] = static_cast<std::uint8_t>(255 - i);
            texels[i * 4 + 3] = static_cast<std::uint8_t>(64 + (i & 127));
        }
        // Pixels to clip space (y down), identity view, unit square scaled to a quad.
        const float p[16] = {
            2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
        const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::memcpy(projection, p, sizeof p);
        std::memcpy(view, id, sizeof id);
        std::memcpy(uvMatrix, id, sizeof id);
        std::memcpy(world, id, sizeof id);
        world[0] = world[5] = static_cast<float>(side);

        raster::PipelineState& s = state;
        s.vertexProgram = vs.get();
        s.pixelProgram = ps.get();
        s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32_FLOAT, 0, 0, false};
        s.inputElements[1] = {"TEXCOORD", 0, raster::format::R32G32_FLOAT, 3, 0, false};
        s.inputElementCount = textured ? 2 : 1;
        // As the device passes them: an input layout's id, and one key for draws whose state
        // differs only in what the constant buffers hold.
        s.inputElementsKey = 1;
        s.stateKey = 1;
        s.streams[0] = {reinterpret_cast<const std::uint8_t*>(positions), sizeof positions, 12, 0};
        s.streams[3] = {reinterpret_cast<const std::uint8_t*>(uvs), sizeof uvs, 8, 0};
        s.indexData = reinterpret_cast<const std::uint8_t*>(indices);
        s.indexSize = sizeof indices;
        s.topology = 4;
        auto cb = [](const float* f, std::size_t n) {
            return raster::ConstantBufferView{reinterpret_cast<const std::uint8_t*>(f), n};
        };
        s.vs.constantBuffers[0] = cb(projection, 64);
        s.vs.constantBuffers[1] = cb(view, 64);
        s.vs.constantBuffers[2] = cb(world, 64);
        s.vs.constantBuffers[3] = cb(uvMatrix, 64);
        s.ps.constantBuffers[4] = cb(colour, 16);
        s.ps.textures[0] = {texels.data(), textureSide, textureSide, textureSide * 4,
                            raster::format::R8G8B8A8_UNORM};
        s.ps.samplers[0].filter = filter;
        s.ps.samplers[0].addressU = s.ps.samplers[0].addressV = 1; // wrap
        s.raster.cullMode = 1;
        s.viewport = {0, 0, float(kWidth), float(kHeight), 0, 1};
        s.blend = {true, 5, 6, 1, 5, 6, 1, 0xF}; // source alpha, inverse source alpha
        s.target = {target.data(), kWidth, kHeight, kWidth * 4, raster::format::R8G8B8A8_UNORM};
    }

    // One frame's worth of quads, each its own draw with its own world matrix.
    void Frame()
    {
        for (std::uint32_t q = 0; q < across * down; ++q)
        {
            world[12] = static_cast<float>((q % across) * side) + 0.25f;
            world[13] = static_cast<float>((q / across) * side) + 0.25f;
            rasterizer.Draw(state, raster::DrawCall{true, 6, 0, 0});
        }
    }
};

// Bandwidth of a memcpy of the target, in pixels per second, measured on the spot so that the
// fill rate and the bandwidth come from the same run.
double MemcpyPixelsPerSecond()
{
    std::vector<std::uint8_t> a(kWidth * kHeight * 4, 1), b(kWidth * kHeight * 4, 2);
    const int reps = 200;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i)
    {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        a[i % a.size()] ^= 1;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return double(kWidth) * kHeight * reps / s;
}

// Arguments: the quads' side in pixels (600: one quad of 75% of the target, a full-screen
// layer; 100: 48 quads; 16: 1850 quads per frame; the sizes between show where splitting a
// draw over threads starts to pay) and the
// threads a draw may use (1: single-threaded; 8: at most 8 of the rasterizer's threads).
void Fill(benchmark::State& st, bool textured, std::uint32_t filter)
{
    raster::SetMaxThreads(static_cast<std::uint32_t>(st.range(1)));
    st.counters["threads"] = raster::MaxThreads();
    Scene scene(textured, filter, static_cast<std::uint32_t>(st.range(0)));
    for (auto _ : st)
    {
        scene.Frame();
        benchmark::DoNotOptimize(scene.target.data());
        benchmark::ClobberMemory();
    }
    const double pixels = double(scene.across) * scene.down * scene.side * scene.side;
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * pixels));
    st.counters["pixels/s"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
    st.counters["memcpy pixels/s"] = MemcpyPixelsPerSecond();
}

void BM_TexturedAlphaQuads_Linear(benchmark::State& st)
{
    Fill(st, true, 0x15);
}
void BM_TexturedAlphaQuads_Point(benchmark::State& st)
{
    Fill(st, true, 0x00);
}
void BM_FlatAlphaQuads(benchmark::State& st)
{
    Fill(st, false, 0x00);
}

// Where the sprites of the turned-sprite frames stand: x, y of the centre and the angle; the
// same places in every run.
using TurnedPlaces = std::array<std::array<float, 3>, 1000>;

TurnedPlaces MakeTurnedPlaces()
{
    TurnedPlaces places;
    std::uint32_t seed = 12345;
    const auto next = [&seed](float range)
    {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) * range;
    };
    for (auto& p : places)
    {
        p[0] = 24.0f + next(kWidth - 48.0f);
        p[1] = 24.0f + next(kHeight - 48.0f);
        p[2] = next(6.2831853f);
    }
    return places;
}

// The world matrix of the unit square turned about its centre, scaled to `size` pixels, placed
// at p.
void PlaceTurned(Scene& scene, const std::array<float, 3>& p, float size = 32.0f)
{
    const float c = std::cos(p[2]) * size, s = std::sin(p[2]) * size;
    scene.world[0] = c;
    scene.world[1] = s;
    scene.world[4] = -s;
    scene.world[5] = c;
    scene.world[12] = p[0] - 0.5f * (c - s);
    scene.world[13] = p[1] - 0.5f * (s + c);
}

// The timed loop of the turned-sprite frames: every sprite of MakeTurnedPlaces placed at `size`
// pixels and drawn on its own. Returns the sprites a frame.
std::size_t DrawTurnedFrames(benchmark::State& st, Scene& scene, float size = 32.0f)
{
    const TurnedPlaces places = MakeTurnedPlaces();
    for (auto _ : st)
    {
        for (const auto& p : places)
        {
            PlaceTurned(scene, p, size);
            scene.rasterizer.Draw(scene.state, raster::DrawCall{true, 6, 0, 0});
        }
        benchmark::DoNotOptimize(scene.target.data());
        benchmark::ClobberMemory();
    }
    return places.size();
}

// The engine's typical frame: 1000 textured, alpha-blended 32 x 32 sprites at random places,
// each turned by its own angle, one draw each. Argument: the threads a draw may use.
void BM_TurnedSprites32(benchmark::State& st)
{
    raster::SetMaxThreads(static_cast<std::uint32_t>(st.range(0)));
    st.counters["threads"] = raster::MaxThreads();
    Scene scene(true, 0x15, 32);
    DrawTurnedFrames(st, scene);
}

// The same frame with the texture of the side-by-side scene and the engine's sprites, 32 x 32
// texels (the kernels read a texture this small from registers).
void BM_TurnedSprites32SmallTexture(benchmark::State& st)
{
    raster::SetMaxThreads(1);
    Scene scene(true, 0x15, 32, 32);
    DrawTurnedFrames(st, scene);
}

// The side-by-side scene's texture, 32 x 32 texels: a soft-edged disc with two ears and clear
// corners (about 45 % of the texels have alpha 0), so that the frame below meets the clear
// texels a sprite of the engine's games has.
void MakeDiscTexels(std::vector<std::uint8_t>& texels)
{
    constexpr int kSide = 32;
    texels.assign(kSide * kSide * 4, 0);
    const auto ramp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float alpha = ramp((12.5f - std::hypot(px - 16.0f, py - 19.0f)) / 3.0f);
            for (const float ex : {10.5f, 21.5f})
            {
                const float e = std::hypot((px - ex) / 3.5f, (py - 7.0f) / 6.5f);
                alpha = std::max(alpha, ramp((1.0f - e) * 3.5f / 1.5f));
            }
            std::uint8_t* t = &texels[(y * kSide + x) * 4];
            t[0] = std::uint8_t(200 + x);
            t[1] = std::uint8_t(120 + 3 * y);
            t[2] = std::uint8_t(255 - 4 * x);
            t[3] = std::uint8_t(std::lround(255.0f * alpha));
        }
}

// The turned-sprite frame with that texture.
void BM_TurnedSprites32Disc(benchmark::State& st)
{
    raster::SetMaxThreads(1);
    Scene scene(true, 0x15, 32, 32);
    MakeDiscTexels(scene.texels);
    scene.state.ps.textures[0].data = scene.texels.data();
    DrawTurnedFrames(st, scene);
}

// The per-draw cost of tiny sprites: the frame above with sprites of 4 x 4 pixels (2 to 6
// pixels covered), drawn one by one on one thread. Time per sprite.
void BM_TinySprites(benchmark::State& st)
{
    raster::SetMaxThreads(1);
    Scene scene(true, 0x15, 32);
    const std::size_t sprites = DrawTurnedFrames(st, scene, 4.0f);
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * sprites));
}

// The same frame recorded into a draw list and executed over tiles (what the device does with
// more than one thread): the list keeps each draw's world matrix. Argument: the threads.
void BM_TurnedSprites32Deferred(benchmark::State& st)
{
    raster::SetMaxThreads(static_cast<std::uint32_t>(st.range(0)));
    st.counters["threads"] = raster::MaxThreads();
    Scene scene(true, 0x15, 32);
    const TurnedPlaces places = MakeTurnedPlaces();
    raster::DrawList list;
    raster::ConstantBufferView vs[platform::shader::kMaxConstantBuffers];
    raster::ConstantBufferView ps[platform::shader::kMaxConstantBuffers];
    std::copy(std::begin(scene.state.ps.constantBuffers), std::end(scene.state.ps.constantBuffers),
              ps);
    for (auto _ : st)
    {
        for (const auto& p : places)
        {
            PlaceTurned(scene, p);
            if (!list.HasState())
                list.SetState(scene.state);
            std::copy(std::begin(scene.state.vs.constantBuffers),
                      std::end(scene.state.vs.constantBuffers), vs);
            vs[2] = {list.Keep(scene.world, sizeof scene.world), sizeof scene.world};
            list.Add(vs, ps, raster::DrawCall{true, 6, 0, 0});
        }
        list.Execute();
        benchmark::DoNotOptimize(scene.target.data());
        benchmark::ClobberMemory();
    }
}

// The fixed cost of a draw: a textured sprite that lies wholly outside the target, so its
// vertices are shaded and clipped and no pixel is drawn. Its place changes from draw to draw,
// as a moving sprite's does, so the world matrix is new at every draw.
void BM_OffscreenSprite(benchmark::State& st)
{
    raster::SetMaxThreads(1);
    Scene scene(true, 0x15, 32);
    scene.world[13] = -4000.0f;
    int k = 0;
    for (auto _ : st)
    {
        scene.world[12] = -4000.0f - static_cast<float>(k++ & 7);
        scene.rasterizer.Draw(scene.state, raster::DrawCall{true, 6, 0, 0});
    }
}

// Outlines: a circle of 36 segments as one line strip (37 indices), drawn with the flat colour
// program. Arguments: the radius in pixels and the threads a draw may use.
void BM_WireCircle(benchmark::State& st)
{
    raster::SetMaxThreads(static_cast<std::uint32_t>(st.range(1)));
    Scene scene(false, 0x00, 1);
    constexpr int kPoints = 36;
    std::vector<float> points(3 * kPoints);
    std::vector<std::uint32_t> indices(kPoints + 1);
    const float step = 6.2831855f / static_cast<float>(kPoints);
    for (int i = 0; i < kPoints; ++i)
    {
        points[3 * i] = std::cos(static_cast<float>(i) * step);
        points[3 * i + 1] = std::sin(static_cast<float>(i) * step);
        indices[i] = static_cast<std::uint32_t>(i);
    }
    indices[kPoints] = 0;
    raster::PipelineState& s = scene.state;
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(points.data()), points.size() * 4, 12, 0};
    s.indexData = reinterpret_cast<const std::uint8_t*>(indices.data());
    s.indexSize = indices.size() * 4;
    s.topology = 3;
    const auto radius = static_cast<float>(st.range(0));
    scene.world[0] = scene.world[5] = radius;
    int k = 0;
    for (auto _ : st)
    {
        scene.world[12] = 100.0f + static_cast<float>(k % 16) * 37.0f + 0.3f;
        scene.world[13] = 100.0f + static_cast<float>(k / 16 % 8) * 51.0f + 0.7f;
        scene.rasterizer.Draw(s, raster::DrawCall{true, kPoints + 1, 0, 0});
        ++k;
    }
}

// The target copied once per iteration: bytes per second of the machine for the same bytes.
void BM_MemcpyTarget(benchmark::State& st)
{
    std::vector<std::uint8_t> a(kWidth * kHeight * 4, 1), b(kWidth * kHeight * 4, 2);
    for (auto _ : st)
    {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * a.size()));
    st.counters["pixels/s"] =
        benchmark::Counter(double(kWidth) * kHeight, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// Wall-clock time: with several threads the calling thread's CPU time would flatter.
#define VEKO_FILL_ARGS                                                                             \
    ArgsProduct({{600, 192, 128, 100, 64, 56, 48, 40, 32, 16}, {1, 8}})                            \
        ->ArgNames({"side", "threads"})                                                            \
        ->UseRealTime()                                                                            \
        ->Unit(benchmark::kMillisecond)
BENCHMARK(BM_TexturedAlphaQuads_Linear)->VEKO_FILL_ARGS;
BENCHMARK(BM_TexturedAlphaQuads_Point)->VEKO_FILL_ARGS;
BENCHMARK(BM_FlatAlphaQuads)->VEKO_FILL_ARGS;
#undef VEKO_FILL_ARGS
BENCHMARK(BM_TurnedSprites32)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("threads")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedSprites32Deferred)
    ->Arg(1)
    ->Arg(8)
    ->Arg(64) // every thread the pool has
    ->ArgName("threads")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedSprites32SmallTexture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TurnedSprites32Disc)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TinySprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OffscreenSprite)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_WireCircle)
    ->ArgsProduct({{16, 100}, {1, 8}})
    ->ArgNames({"radius", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyTarget)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
