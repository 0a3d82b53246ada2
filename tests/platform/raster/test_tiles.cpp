// Deferred draw lists executed over tiles on every thread count, against the same draws drawn
// one after the other on one thread.
#include "raster/raster.h"
#include "tiles.h"
#include "program_support.h"
#include "shader/bytecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace raster = platform::raster;
using rastertest::Program;

namespace
{

// Position offset by a constant row (so that each draw's constants matter), a texture
// coordinate and a colour scaled by a pixel-program constant.
const char* const kVertexProgram = R"(vs_4_0
cbuffer Move b0 16
input POSITION 0 v0 xyzw float
input TEXCOORD 0 v1 xy float
input COLOR 0 v2 xyzw float
output SV_Position 0 o0 xyzw float position
output TEXCOORD 0 o1 xy float
output COLOR 0 o2 xyzw float
add o0, v0, cb0[0]
mov o1.xy, v1.xyxx
mov o2, v2
)";
const char* const kPixelProgram = R"(ps_4_0
cbuffer Tint b0 16
texture tex t0 float4 2d
sampler smp s0
input SV_Position 0 v0 xyzw float position used=none
input TEXCOORD 0 v1 xy float
input COLOR 0 v2 xyzw float
output SV_Target 0 o0 xyzw float target
temps 1
sample r0, v1.xyxx, t0, s0
mul r0, r0, v2
mul o0, r0, cb0[0]
)";

struct Scene
{
    std::shared_ptr<const raster::Program> vs, ps;
    std::vector<float> vertices;
    std::vector<std::uint8_t> texels;
    raster::PipelineState state;
};

// Big and small primitives, some behind the eye, over a target of several tiles whose sizes
// are not multiples of the tile's.
constexpr std::uint32_t kW = 203, kH = 157;

Scene MakeScene()
{
    Scene sc;
    sc.vs = Program(kVertexProgram);
    sc.ps = Program(kPixelProgram);
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-1.3f, 1.3f), small(-0.15f, 0.15f), w(0.6f, 1.8f),
        uv(-1.5f, 2.5f), col(0.0f, 1.0f);
    for (int i = 0; i < 600; ++i)
    {
        // Triples around one centre: most triangles are sprite-sized, every tenth is large.
        const bool big = (i / 3) % 10 == 0;
        const float ww = i % 3 == 0 ? 1.0f : i % 29 == 0 ? -0.5f : w(rng);
        const float cx = pos(rng), cy = pos(rng);
        const float x = big ? cx : std::clamp(cx, -1.0f, 1.0f) * 0.9f + small(rng);
        const float y = big ? cy : std::clamp(cy, -1.0f, 1.0f) * 0.9f + small(rng);
        const float v[10] = {
            x * ww,   y * ww,  col(rng) * ww * 1.1f, ww, uv(rng), uv(rng), col(rng), col(rng),
            col(rng), col(rng)};
        sc.vertices.insert(sc.vertices.end(), v, v + 10);
    }
    sc.texels.resize(13 * 9 * 4);
    for (auto& b : sc.texels)
        b = static_cast<std::uint8_t>(rng());
    raster::PipelineState& s = sc.state;
    s.vertexProgram = sc.vs.get();
    s.pixelProgram = sc.ps.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElements[1] = {"TEXCOORD", 0, raster::format::R32G32_FLOAT, 0, 16, false};
    s.inputElements[2] = {"COLOR", 0, raster::format::R32G32B32A32_FLOAT, 0, 24, false};
    s.inputElementCount = 3;
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(sc.vertices.data()),
                    sc.vertices.size() * 4, 40, 0};
    s.ps.textures[0] = {sc.texels.data(), 13, 9, 13 * 4, raster::format::B8G8R8A8_UNORM};
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    return sc;
}

struct Case
{
    const char* name;
    std::uint32_t topology, fill, filter;
    bool blend, depth;
};

// One draw of the sequence: which vertices, and the constants it sees.
struct Step
{
    std::uint32_t start, count;
    float move[4], tint[4];
};

// `rounds` passes over the vertices, each draw with constants of its own.
std::vector<Step> Steps(std::uint32_t topology, int rounds = 1)
{
    std::mt19937 rng(77 + topology);
    std::uniform_real_distribution<float> move(-0.2f, 0.2f), tint(0.3f, 1.2f);
    std::vector<Step> steps;
    const std::uint32_t per = topology == 4 ? 3 : topology == 2 ? 2 : topology == 5 ? 5 : 4;
    for (int round = 0; round < rounds; ++round)
        for (std::uint32_t first = 0; first + per <= 570; first += per)
            steps.push_back(Step{first,
                                 per,
                                 {move(rng), move(rng), 0.0f, 0.0f},
                                 {tint(rng), tint(rng), tint(rng), tint(rng)}});
    steps.push_back(Step{0, 570, {0, 0, 0, 0}, {1, 1, 1, 1}}); // many primitives in one draw
    return steps;
}

// The target and depth buffer after the steps, drawn one by one (deferred = false) or
// recorded into a list and executed at once. The target and depth buffer are cleared a third
// of the way through, or (clearEvery) before every clearEvery-th step, each time to another
// colour.
std::vector<std::uint8_t> Render(Scene& sc, const Case& c, bool deferred, int rounds = 1,
                                 std::size_t clearEvery = 0)
{
    std::vector<std::uint8_t> target(kW * kH * 4, 90);
    std::vector<float> depth(kW * kH, 0.7f);
    raster::PipelineState s = sc.state;
    s.topology = c.topology;
    s.raster.fillMode = c.fill;
    s.ps.samplers[0].filter = c.filter;
    s.ps.samplers[0].addressU = s.ps.samplers[0].addressV = 1;
    s.blend = {c.blend, 5, 6, 1, 5, 6, 1, 0xF};
    s.depth = {c.depth, true, 2};
    s.target = {target.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
    s.depthTarget = {reinterpret_cast<std::uint8_t*>(depth.data()), kW, kH, kW * 4};
    const std::vector<Step> steps = Steps(c.topology, rounds);
    raster::Rasterizer r;
    raster::DrawList list;
    for (std::size_t k = 0; k < steps.size(); ++k)
    {
        const Step& step = steps[k];
        if (clearEvery ? k % clearEvery == clearEvery - 1 : k == steps.size() / 3)
        {
            // A clear of the colour target (and the depth buffer) amid the draws.
            const std::uint32_t colour = 0x80402010u + static_cast<std::uint32_t>(k);
            const float far = 0.9f - 0.01f * static_cast<float>(k % 7);
            std::uint32_t farBits;
            std::memcpy(&farBits, &far, 4);
            if (deferred)
            {
                list.AddFill(s.target, false, colour);
                list.AddFill(raster::RenderTarget{s.depthTarget.data, kW, kH, kW * 4, 0}, true,
                             farBits);
            }
            else
            {
                for (std::size_t i = 0; i < target.size(); i += 4)
                    std::memcpy(&target[i], &colour, 4);
                std::fill(depth.begin(), depth.end(), far);
            }
        }
        raster::ConstantBufferView vsc[platform::shader::kMaxConstantBuffers] = {};
        raster::ConstantBufferView psc[platform::shader::kMaxConstantBuffers] = {};
        const raster::DrawCall call{false, step.count, step.start, 0};
        if (deferred)
        {
            if (!list.HasState())
                list.SetState(s);
            vsc[0] = {list.Keep(step.move, 16), 16};
            psc[0] = {list.Keep(step.tint, 16), 16};
            list.Add(vsc, psc, call);
        }
        else
        {
            s.vs.constantBuffers[0] = {reinterpret_cast<const std::uint8_t*>(step.move), 16};
            s.ps.constantBuffers[0] = {reinterpret_cast<const std::uint8_t*>(step.tint), 16};
            r.Draw(s, call);
        }
    }
    list.Execute();
    target.insert(target.end(), reinterpret_cast<std::uint8_t*>(depth.data()),
                  reinterpret_cast<std::uint8_t*>(depth.data() + depth.size()));
    return target;
}

} // namespace

TEST(DrawLists, TilesOnEveryThreadCountGiveTheSequentialResult)
{
    Scene sc = MakeScene();
    ASSERT_TRUE(sc.vs && sc.ps);
    raster::SetMaxThreads(~0u);
    const std::uint32_t most = raster::MaxThreads();
    const Case cases[] = {
        {"blended textured triangles", 4, 3, 0x15, true, false},
        {"depth-tested triangles", 4, 3, 0x14, false, true},
        {"blended strips with depth", 5, 3, 0x00, true, true},
        {"wireframe", 4, 2, 0x15, true, false},
        {"line lists", 2, 3, 0x15, true, true},
        {"line strips", 3, 3, 0x00, true, false},
    };
    for (const Case& c : cases)
    {
        raster::SetMaxThreads(1);
        const std::vector<std::uint8_t> expected = Render(sc, c, false);
        std::size_t drawn = 0;
        for (std::size_t i = 0; i < kW * kH * 4; ++i)
            drawn += expected[i] != 90;
        EXPECT_GT(drawn, 1000u) << c.name;
        for (std::uint32_t threads = 1; threads <= most; ++threads)
        {
            raster::SetMaxThreads(threads);
            EXPECT_TRUE(Render(sc, c, true) == expected) << c.name << ", " << threads << " threads";
        }
    }
    raster::SetMaxThreads(~0u);
}

TEST(DrawLists, StatesWithOtherTargetsExecuteWhatCameBefore)
{
    // Two targets drawn alternately through one list: each state change to the other target
    // executes the list first, so each target gets exactly its own draws, in order.
    Scene sc = MakeScene();
    const Case c{"blended", 4, 3, 0x15, true, false};
    std::vector<std::uint8_t> a(kW * kH * 4, 90), b(kW * kH * 4, 90);
    std::vector<std::uint8_t> a1 = a, b1 = b;
    raster::PipelineState s = sc.state;
    s.topology = c.topology;
    s.blend = {true, 5, 6, 1, 5, 6, 1, 0xF};
    const float move[4] = {0, 0, 0, 0}, tint[4] = {1, 1, 1, 1};
    raster::SetMaxThreads(~0u);
    raster::Rasterizer r;
    raster::DrawList list;
    for (std::uint32_t first = 0; first + 3 <= 300; first += 3)
    {
        std::vector<std::uint8_t>& seq = (first / 3) % 3 == 0 ? b : a;
        std::vector<std::uint8_t>& def = (first / 3) % 3 == 0 ? b1 : a1;
        const raster::DrawCall call{false, 3, first, 0};
        s.vs.constantBuffers[0] = {reinterpret_cast<const std::uint8_t*>(move), 16};
        s.ps.constantBuffers[0] = {reinterpret_cast<const std::uint8_t*>(tint), 16};
        s.target = {seq.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
        r.Draw(s, call);
        s.target = {def.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
        list.SetState(s);
        raster::ConstantBufferView vsc[platform::shader::kMaxConstantBuffers] = {};
        raster::ConstantBufferView psc[platform::shader::kMaxConstantBuffers] = {};
        vsc[0] = {list.Keep(move, 16), 16};
        psc[0] = {list.Keep(tint, 16), 16};
        list.Add(vsc, psc, call);
    }
    list.Execute();
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_TRUE(a1 == a);
    EXPECT_TRUE(b1 == b);
    EXPECT_FALSE(a == std::vector<std::uint8_t>(kW * kH * 4, 90));
}

TEST(Arena, PiecesAreAlignedDisjointAndHandedOutAgainAfterAReset)
{
    // Pieces of every size, some larger than a block's rest (another block) or than a whole
    // block, and pieces after a Reserve: each aligned, none overlapping another, each keeping
    // what was written to it; after a Reset the same sequence gets the same memory again.
    struct Round
    {
        const char* name;
        std::vector<std::size_t> sizes;
        std::size_t reserveAt; // Reserve more before this piece
    };
    const Round rounds[] = {
        {"small pieces", {1, 31, 32, 33, 0, 64, 100, 7}, 99},
        {"filling a block", {(1u << 20) - 64, 40, 64, 3}, 99},
        {"a piece beyond a block", {16, (3u << 20) + 5, 16, 1u << 20}, 1},
        {"after a reserve", {48, 48, 48, 48}, 2},
    };
    for (const Round& round : rounds)
    {
        raster::Arena arena;
        std::vector<std::uint8_t*> first;
        for (int pass = 0; pass < 2; ++pass)
        {
            std::vector<std::pair<std::uint8_t*, std::size_t>> pieces;
            for (std::size_t i = 0; i < round.sizes.size(); ++i)
            {
                if (i == round.reserveAt)
                    arena.Reserve(arena.Used() + (4u << 20));
                const std::size_t n = round.sizes[i];
                auto* p = static_cast<std::uint8_t*>(arena.Alloc(n));
                ASSERT_NE(p, nullptr) << round.name;
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 32, 0u) << round.name;
                std::memset(p, static_cast<int>(i + 1), n);
                pieces.emplace_back(p, n);
                if (pass == 0)
                    first.push_back(p);
                else
                    EXPECT_EQ(p, first[i]) << round.name << ", piece " << i;
            }
            for (std::size_t i = 0; i < pieces.size(); ++i)
            {
                const auto [p, n] = pieces[i];
                for (std::size_t b = 0; b < n; ++b)
                    ASSERT_EQ(p[b], static_cast<std::uint8_t>(i + 1))
                        << round.name << ", piece " << i << " byte " << b;
            }
            std::size_t total = 0;
            for (std::size_t n : round.sizes)
                total += (n + 31) / 32 * 32;
            EXPECT_GE(arena.Used(), total) << round.name;
            arena.Reset();
            EXPECT_EQ(arena.Used(), 0u) << round.name;
        }
    }
}

TEST(DrawLists, ViewsMarkedAsThePreviousCallsAreThoseOfThatCall)
{
    // A caller that tracks its views marks a stage as holding the previous call's: when that
    // call recorded nothing (no vertices, or no state), the list must take the views given,
    // not those of the last draw it recorded.
    Scene sc = MakeScene();
    raster::PipelineState s = sc.state;
    s.topology = 4;
    s.blend = {true, 5, 6, 1, 5, 6, 1, 0xF};
    const float moveA[4] = {0, 0, 0, 0}, moveB[4] = {0.3f, -0.2f, 0, 0};
    const float tintA[4] = {1, 1, 1, 1}, tintB[4] = {0.4f, 0.9f, 0.2f, 0.7f};
    const raster::DrawCall first{false, 30, 0, 0}, nothing{false, 0, 0, 0}, next{false, 30, 30, 0};
    struct Gap
    {
        const char* name;
        bool stateless; // the list executed and its state not given again before the gap
    };
    const Gap gaps[] = {{"a draw of no vertices", false}, {"a draw without a state", true}};
    raster::SetMaxThreads(~0u);
    for (const Gap& gap : gaps)
    {
        // The first draw sees A; the gap's call and the last draw see B.
        std::vector<std::uint8_t> expected(kW * kH * 4, 90), other = expected, got = expected;
        raster::Rasterizer r;
        const auto sequential =
            [&](std::vector<std::uint8_t>& into, const float* move, const float* tint)
        {
            s.target = {into.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
            s.vs.constantBuffers[0] = {reinterpret_cast<const std::uint8_t*>(moveA), 16};
            s.ps.constantBuffers[0] = {reinterpret_cast<const std::uint8_t*>(tintA), 16};
            r.Draw(s, first);
            s.vs.constantBuffers[0] = {reinterpret_cast<const std::uint8_t*>(move), 16};
            s.ps.constantBuffers[0] = {reinterpret_cast<const std::uint8_t*>(tint), 16};
            r.Draw(s, next);
        };
        sequential(expected, moveB, tintB);
        sequential(other, moveA, tintA); // what stale views would give
        ASSERT_FALSE(expected == other) << gap.name;

        s.target = {got.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
        raster::DrawList list;
        raster::ConstantBufferView vsc[platform::shader::kMaxConstantBuffers] = {};
        raster::ConstantBufferView psc[platform::shader::kMaxConstantBuffers] = {};
        list.SetState(s);
        vsc[0] = {list.Keep(moveA, 16), 16};
        psc[0] = {list.Keep(tintA, 16), 16};
        list.Add(vsc, 1, psc, 1, 0, first);
        if (gap.stateless)
            list.Execute();
        vsc[0] = {list.Keep(moveB, 16), 16};
        psc[0] = {list.Keep(tintB, 16), 16};
        list.Add(vsc, 1, psc, 1, 0, gap.stateless ? next : nothing);
        if (gap.stateless)
            list.SetState(s);
        list.Add(vsc, 1, psc, 1, 3, next);
        list.Execute();
        EXPECT_TRUE(got == expected) << gap.name;
    }
}

TEST(DrawLists, LongListsExecuteInBatchesWhileRecordingGoesOn)
{
    // Some 5700 draws: batches of them are drawn on the driver thread while the next are
    // recorded, one batch after the other.
    Scene sc = MakeScene();
    const Case c{"blended textured triangles", 4, 3, 0x15, true, false};
    raster::SetMaxThreads(1);
    const std::vector<std::uint8_t> expected = Render(sc, c, false, 30);
    raster::SetMaxThreads(~0u);
    const std::uint32_t most = raster::MaxThreads();
    for (std::uint32_t threads : {2u, most})
    {
        raster::SetMaxThreads(threads);
        EXPECT_TRUE(Render(sc, c, true, 30) == expected) << threads << " threads";
    }
    raster::SetMaxThreads(~0u);
}

TEST(DrawLists, BatchesDrawnWhileTheNextAreShadedAndRecordedKeepTheOrder)
{
    // Some 9500 draws, cleared now and then: the driver draws the tiles of one batch while it
    // shades the next and the recording thread fills a third (and waits when that is full), so
    // batches of every size meet clears at every place. Blending and the depth test make each
    // pixel depend on the order of every draw and clear that covers it.
    Scene sc = MakeScene();
    const Case cases[] = {
        {"blended textured triangles", 4, 3, 0x15, true, false},
        {"depth-tested strips", 5, 3, 0x14, false, true},
        {"blended line lists", 2, 3, 0x00, true, false},
    };
    raster::SetMaxThreads(~0u);
    const std::uint32_t most = raster::MaxThreads();
    for (const Case& c : cases)
        for (const std::size_t clearEvery : {std::size_t{1500}, std::size_t{4000}})
        {
            raster::SetMaxThreads(1);
            const std::vector<std::uint8_t> expected = Render(sc, c, false, 50, clearEvery);
            for (std::uint32_t threads : {2u, most})
            {
                raster::SetMaxThreads(threads);
                EXPECT_TRUE(Render(sc, c, true, 50, clearEvery) == expected)
                    << c.name << ", a clear every " << clearEvery << " draws, " << threads
                    << " threads";
            }
        }
    raster::SetMaxThreads(~0u);
}
