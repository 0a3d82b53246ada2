// Tiny, degenerate and off-screen draws: the shortcuts a draw takes when its primitives are a
// few pixels or reach no pixel at all (the whole draw ended after shading, only the planes a
// kernel reads) give, bit for bit, what the primitive-by-primitive general path gives.
#include "exec.h"
#include "kernels/kernel.h"
#include "program_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace raster = platform::raster;
namespace kernels = platform::raster::kernels;
using rastertest::Program;

namespace
{

constexpr std::uint32_t kW = 37, kH = 29;

const char* kVertexProgram = R"(vs_4_0
input POSITION 0 v0 xyzw float
input TEXCOORD 0 v1 xy float
input COLOR 0 v2 xyzw float
output SV_Position 0 o0 xyzw float position
output TEXCOORD 0 o1 xy float
output COLOR 0 o2 xyzw float
mov o0, v0
mov o1.xy, v1.xyxx
mov o2, v2
)";

// Sampled and tinted (a kernel takes it), and a flat colour (folded per draw).
const char* kSampledProgram = R"(ps_4_0
texture tex t0 float4 2d
sampler smp s0
input SV_Position 0 v0 xyzw float position used=none
input TEXCOORD 0 v1 xy float
input COLOR 0 v2 xyzw float
output SV_Target 0 o0 xyzw float target
temps 1
sample r0, v1.xyxx, t0, s0
mul o0, r0, v2
)";
const char* kFlatProgram = R"(ps_4_0
cbuffer Colour b0 16
    var colour 0 float4
output SV_Target 0 o0 xyzw float target
mov o0, cb0[0]
)";

// A quad of `size` pixels turned by `angle` about (cx, cy) in pixels, at clip-space w.
struct Quad
{
    const char* name;
    float cx, cy, size, angle, w;
    bool rejected; // the whole draw ends after shading
    float z = 0.5f;
    float nanAt = 0.0f; // non-zero: the first vertex's x is NaN
    float wStep = 0.0f; // corner i has w + i wStep
};

// Vertices x y z w u v r g b a, corners in the order of a strip: (0 0) (1 0) (0 1) (1 1); the
// quad's centre is (ox + cx, oy + cy).
std::vector<float> Corners(const Quad& q, float ox, float oy)
{
    std::vector<float> out;
    const float c = std::cos(q.angle), s = std::sin(q.angle);
    const float corner[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i)
    {
        const float dx = corner[i][0] * q.size, dy = corner[i][1] * q.size;
        const float px = ox + q.cx + c * dx - s * dy, py = oy + q.cy + s * dx + c * dy;
        const float w = q.w + q.wStep * static_cast<float>(i);
        float x = (px / kW * 2.0f - 1.0f) * w, y = (1.0f - py / kH * 2.0f) * w;
        if (i == 0 && q.nanAt != 0.0f)
            x = std::nanf("");
        const float v[10] = {x,
                             y,
                             q.z * w,
                             w,
                             corner[i][0] + 0.5f,
                             corner[i][1] + 0.5f,
                             0.25f + 0.25f * i,
                             0.9f,
                             1.0f - 0.2f * i,
                             0.8f};
        out.insert(out.end(), v, v + 10);
    }
    return out;
}

// The cases, placed against a clip rectangle of W x H pixels.
std::vector<Quad> Quads(float W, float H)
{
    return {
        // On the target: a few pixels, less than one, none (a point), a line of no height.
        {"tiny 3px", 10.3f, 7.6f, 3.0f, 0.4f, 1.0f, false},
        {"tiny 2px", 20.5f, 14.5f, 2.0f, 0.0f, 1.0f, false},
        {"tiny 5px perspective", 30.1f, 20.9f, 5.0f, 1.1f, 2.5f, false},
        {"under a pixel", 5.2f, 22.7f, 0.6f, 0.7f, 1.0f, false},
        {"a point", 8.5f, 8.5f, 0.0f, 0.0f, 1.0f, false},
        {"a corner cut", 0.2f, 0.3f, 1.5f, 0.3f, 1.0f, false},
        // Just beside each edge: half a pixel or more beyond it is ended whole; nearer is
        // drawn primitive by primitive (and covers nothing).
        {"left, 0.45 beyond", -1.45f, 10.0f, 2.0f, 0.0f, 1.0f, false},
        {"left, 0.55 beyond", -1.55f, 10.0f, 2.0f, 0.0f, 1.0f, true},
        {"right, 0.45 beyond", W + 1.45f, 10.0f, 2.0f, 0.0f, 1.0f, false},
        {"right, 0.55 beyond", W + 1.55f, 10.0f, 2.0f, 0.0f, 1.0f, true},
        {"top, 0.55 beyond", 12.0f, -1.55f, 2.0f, 0.0f, 1.0f, true},
        {"bottom, 0.45 beyond", 12.0f, H + 1.45f, 2.0f, 0.0f, 1.0f, false},
        {"bottom, 0.55 beyond", 12.0f, H + 1.55f, 2.0f, 0.0f, 1.0f, true},
        {"across the left edge", 0.6f, 12.0f, 3.0f, 0.5f, 1.0f, false},
        {"across the bottom edge", 18.0f, H - 0.4f, 4.0f, 0.2f, 1.0f, false},
        // Far off: beyond the guard band, behind the eye, too close to it.
        {"far left, past the guard band", -40000.0f, 10.0f, 30.0f, 0.3f, 1.0f, true},
        {"far off, inside the guard band", -4000.0f, -4000.0f, 32.0f, 0.3f, 1.0f, true},
        {"behind the eye", 12.0f, 12.0f, 6.0f, 0.0f, -1.0f, true},
        {"at w = 1e-8", 12.0f, 12.0f, 6.0f, 0.0f, 1e-8f, true},
        {"beyond the far plane", 12.0f, 12.0f, 6.0f, 0.0f, 1.0f, true, 1.5f},
        // Corners on every side of the target, and a vertex that is not a number.
        {"covering the target", W / 2, H / 2, 80.0f, 0.6f, 1.0f, false},
        {"big, off to the left", -35.0f, H / 2, 80.0f, 0.6f, 1.0f, false},
        {"a NaN vertex", 15.0f, 15.0f, 8.0f, 0.2f, 1.0f, false, 0.5f, 1.0f},
        // Drawn only once clipped: corners behind the eye, beyond the guard band.
        {"partly behind the eye", W / 2, H / 2, 20.0f, 0.3f, 1.0f, false, 0.5f, 0.0f, -0.6f},
        {"across the guard band", W / 2, H / 2, 40000.0f, 0.3f, 1.0f, false},
        {"small, partly behind the eye", 9.0f, 9.0f, 4.0f, 0.3f, 0.4f, false, 0.5f, 0.0f, -0.3f},
    };
}

} // namespace

TEST(SmallDraws, TinyDegenerateAndOffScreenDrawsMatchTheGeneralPath)
{
    const auto vs = Program(kVertexProgram);
    const auto sampled = Program(kSampledProgram);
    const auto flat = Program(kFlatProgram);
    ASSERT_TRUE(vs && sampled && flat);
    // The quads against the target's edges, then against a scissor rectangle inside it.
    constexpr raster::Rect kScissor = {4, 3, static_cast<std::int32_t>(kW) - 5,
                                       static_cast<std::int32_t>(kH) - 4};
    const std::vector<Quad> onTarget = Quads(kW, kH);
    const std::vector<Quad> inScissor =
        Quads(float(kScissor.right - kScissor.left), float(kScissor.bottom - kScissor.top));
    // Triangle lists (six indices), strips, line strips round the quad, wireframe lists.
    struct Shape
    {
        std::uint32_t topology, fill;
        std::vector<std::uint32_t> indices;
    };
    const Shape shapes[] = {
        {4, 3, {0, 1, 2, 2, 1, 3}},
        {5, 3, {0, 1, 2, 3}},
        {3, 3, {0, 1, 3, 2, 0}},
        {4, 2, {0, 1, 2, 2, 1, 3}},
    };
    std::vector<std::uint8_t> texels(8 * 8 * 4);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const float colour[4] = {0.3f, 0.6f, 0.9f, 0.7f};

    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElements[1] = {"TEXCOORD", 0, raster::format::R32G32_FLOAT, 0, 16, false};
    s.inputElements[2] = {"COLOR", 0, raster::format::R32G32B32A32_FLOAT, 0, 24, false};
    s.inputElementCount = 3;
    s.inputElementsKey = 1;
    s.ps.textures[0] = {texels.data(), 8, 8, 8 * 4, raster::format::R8G8B8A8_UNORM};
    s.ps.samplers[0].filter = 0x15;
    s.ps.constantBuffers[0] = {reinterpret_cast<const std::uint8_t*>(colour), 16};
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    s.blend = {true, 5, 6, 1, 5, 6, 1, 0xF};

    struct Path
    {
        const char* name;
        bool rejection, smallSpans, kernels, deferred;
        bool bounds = true; // the test before shading (else only the one after it decides)
    };
    // The reference first: every primitive set up, spans by division, no kernel. Deferred:
    // recorded and executed over tiles on all threads.
    const Path paths[] = {{"general", false, false, false, false},
                          {"small spans", false, true, false, false},
                          {"rejection", true, true, false, false},
                          {"rejection after shading", true, true, false, false, false},
                          {"rejection and kernels", true, true, true, false},
                          {"deferred", true, true, true, true}};
    long visible = 0;
    for (const auto* ps : {sampled.get(), flat.get()})
        for (const Shape& shape : shapes)
            for (const bool scissor : {false, true})
                for (const Quad& q : scissor ? inScissor : onTarget)
                {
                    s.pixelProgram = ps;
                    s.topology = shape.topology;
                    s.raster.fillMode = shape.fill;
                    s.raster.scissorEnable = scissor;
                    s.scissor = kScissor;
                    const std::vector<float> vertices =
                        scissor ? Corners(q, float(kScissor.left), float(kScissor.top))
                                : Corners(q, 0.0f, 0.0f);
                    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(vertices.data()),
                                    vertices.size() * 4, 40, 0};
                    s.indexData = reinterpret_cast<const std::uint8_t*>(shape.indices.data());
                    s.indexSize = shape.indices.size() * 4;
                    const auto count = static_cast<std::uint32_t>(shape.indices.size());
                    std::vector<std::uint8_t> expected;
                    for (const Path& path : paths)
                    {
                        raster::SetDrawRejection(path.rejection);
                        raster::SetPositionBounds(path.bounds);
                        raster::SetSmallTriangleSpans(path.smallSpans);
                        kernels::SetKernelTarget(path.kernels ? kernels::BestKernelTarget()
                                                              : kernels::KernelTarget::Off);
                        std::vector<std::uint8_t> target(kW * kH * 4);
                        for (std::size_t i = 0; i < target.size(); ++i)
                            target[i] = static_cast<std::uint8_t>(i * 5 + i / 7);
                        s.target = {target.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
                        const raster::DrawCall call{true, count, 0, 0};
                        if (path.deferred)
                        {
                            raster::DrawList list;
                            list.SetState(s);
                            list.Add(s.vs.constantBuffers, s.ps.constantBuffers, call);
                            list.Execute();
                        }
                        else
                        {
                            raster::Rasterizer r;
                            const std::uint64_t before = raster::RejectedDrawCount();
                            r.Draw(s, call);
                            EXPECT_EQ(raster::RejectedDrawCount() - before,
                                      path.rejection && q.rejected ? 1u : 0u)
                                << q.name << ", " << path.name << ", topology " << shape.topology;
                        }
                        if (&path == &paths[0])
                        {
                            expected = target;
                            for (std::size_t i = 0; i < target.size(); ++i)
                                visible += target[i] != static_cast<std::uint8_t>(i * 5 + i / 7);
                            continue;
                        }
                        EXPECT_TRUE(target == expected)
                            << q.name << ", " << path.name << ", topology " << shape.topology
                            << " fill " << shape.fill << (scissor ? ", scissor" : "");
                    }
                }
    raster::SetDrawRejection(true);
    raster::SetPositionBounds(true);
    raster::SetSmallTriangleSpans(true);
    kernels::SetKernelTarget(kernels::BestKernelTarget());
    EXPECT_GT(visible, 1000); // the table draws something
}

TEST(SmallDraws, RandomTinyTrianglesFindTheSpansTheDividingPathFinds)
{
    // Triangles of 0 to 10 pixels each way (so some span more than the 8 columns the
    // division-free spans take) with corners on pixel centres, pixel edges and 1/256 steps
    // between, both windings, drawn with and without the division-free spans.
    const auto vs = Program(kVertexProgram);
    const auto sampled = Program(kSampledProgram);
    ASSERT_TRUE(vs && sampled);
    std::mt19937 rng(4242);
    const auto coordinate = [&](float base)
    {
        switch (rng() % 3)
        {
        case 0:
            return std::floor(base) + 0.5f; // a pixel centre
        case 1:
            return std::floor(base); // a pixel edge
        default:
            return std::floor(base * 256.0f) / 256.0f;
        }
    };
    std::uniform_real_distribution<float> across(-3.0f, float(kW) + 3.0f),
        down(-3.0f, float(kH) + 3.0f), extent(0.0f, 10.0f);
    std::vector<float> vertices;
    constexpr int kTriangles = 400;
    for (int t = 0; t < kTriangles; ++t)
    {
        const float cx = across(rng), cy = down(rng), size = extent(rng);
        for (int k = 0; k < 3; ++k)
        {
            const float px = coordinate(cx + extent(rng) * size / 10.0f);
            const float py = coordinate(cy + extent(rng) * size / 10.0f);
            const float v[10] = {px / kW * 2.0f - 1.0f,
                                 1.0f - py / kH * 2.0f,
                                 0.5f,
                                 1.0f,
                                 float(k & 1),
                                 float(k >> 1),
                                 0.3f * k,
                                 0.9f,
                                 0.5f,
                                 1.0f};
            vertices.insert(vertices.end(), v, v + 10);
        }
    }
    std::vector<std::uint8_t> texels(8 * 8 * 4);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint8_t>(i * 29 + 3);
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.pixelProgram = sampled.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElements[1] = {"TEXCOORD", 0, raster::format::R32G32_FLOAT, 0, 16, false};
    s.inputElements[2] = {"COLOR", 0, raster::format::R32G32B32A32_FLOAT, 0, 24, false};
    s.inputElementCount = 3;
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * 4, 40,
                    0};
    s.ps.textures[0] = {texels.data(), 8, 8, 8 * 4, raster::format::R8G8B8A8_UNORM};
    s.ps.samplers[0].filter = 0x15;
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    s.blend = {true, 5, 6, 1, 5, 6, 1, 0xF}; // overlaps show every pixel drawn twice
    for (const bool kernelsOn : {false, true})
    {
        kernels::SetKernelTarget(kernelsOn ? kernels::BestKernelTarget()
                                           : kernels::KernelTarget::Off);
        std::vector<std::uint8_t> result[2];
        for (int run = 0; run < 2; ++run)
        {
            raster::SetSmallTriangleSpans(run == 1);
            result[run].assign(kW * kH * 4, 40);
            s.target = {result[run].data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
            raster::Rasterizer r;
            // One triangle a draw, as sprites are drawn, and all of them in one draw.
            for (std::uint32_t t = 0; t < kTriangles; ++t)
                r.Draw(s, raster::DrawCall{false, 3, 3 * t, 0});
            r.Draw(s, raster::DrawCall{false, 3 * kTriangles, 0, 0});
        }
        std::size_t drawn = 0;
        for (const std::uint8_t b : result[0])
            drawn += b != 40;
        EXPECT_GT(drawn, 1000u);
        EXPECT_TRUE(result[0] == result[1]) << (kernelsOn ? "kernels" : "general path");
    }
    raster::SetSmallTriangleSpans(true);
    kernels::SetKernelTarget(kernels::BestKernelTarget());
}

namespace
{

// A triangle in pixels, with clip-space w and colour per corner.
struct PixelTriangle
{
    float p[3][2];
    float w[3] = {1.0f, 1.0f, 1.0f};
    bool sameColour = false; // the colour is the same at the three corners
};

// A draw of triangles: their corners' vertices (x y z w u v r g b a).
struct TriangleDraw
{
    const char* name;
    std::vector<PixelTriangle> triangles;
};

std::vector<float> TriangleVertices(const std::vector<PixelTriangle>& tris, float width,
                                    float height)
{
    std::vector<float> out;
    for (std::size_t t = 0; t < tris.size(); ++t)
        for (int k = 0; k < 3; ++k)
        {
            const PixelTriangle& tri = tris[t];
            const float w = tri.w[k];
            const float shade = tri.sameColour ? 0.5f : 0.2f + 0.3f * k;
            const float v[10] = {(tri.p[k][0] / width * 2.0f - 1.0f) * w,
                                 (1.0f - tri.p[k][1] / height * 2.0f) * w,
                                 0.5f * w,
                                 w,
                                 tri.p[k][0] / 7.0f,
                                 tri.p[k][1] / 5.0f,
                                 shade,
                                 1.0f - shade,
                                 0.1f * static_cast<float>(t % 9),
                                 tri.sameColour ? 0.75f : 0.4f + 0.2f * k};
            out.insert(out.end(), v, v + 10);
        }
    return out;
}

// A quad's two triangles (0 1 2, 2 1 3), `size` pixels turned by `angle` about (cx, cy).
std::vector<PixelTriangle> QuadTriangles(float cx, float cy, float size, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    const float corner[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    float p[4][2];
    for (int i = 0; i < 4; ++i)
    {
        const float dx = corner[i][0] * size, dy = corner[i][1] * size;
        p[i][0] = cx + c * dx - s * dy;
        p[i][1] = cy + s * dx + c * dy;
    }
    PixelTriangle a{{{p[0][0], p[0][1]}, {p[1][0], p[1][1]}, {p[2][0], p[2][1]}}};
    PixelTriangle b{{{p[2][0], p[2][1]}, {p[1][0], p[1][1]}, {p[3][0], p[3][1]}}};
    return {a, b};
}

std::vector<TriangleDraw> SharedChunkDraws()
{
    std::vector<TriangleDraw> draws;
    // Quads of 1 to 7 pixels each way, as the engine's tiny sprites are drawn.
    TriangleDraw quads{"quads of 1 to 7 pixels", {}};
    for (int k = 0; k < 28; ++k)
    {
        const auto q = QuadTriangles(10.3f + 9.0f * (k % 7), 8.6f + 9.0f * (k / 7),
                                     1.0f + 0.25f * k, 0.37f * k);
        quads.triangles.insert(quads.triangles.end(), q.begin(), q.end());
    }
    draws.push_back(quads);
    const PixelTriangle tiny{{{20.2f, 20.1f}, {23.9f, 20.7f}, {21.0f, 23.6f}}};
    const PixelTriangle tinyAcross{{{22.5f, 19.5f}, {24.5f, 22.5f}, {20.5f, 22.5f}}};
    PixelTriangle tinyFlat = tiny;
    tinyFlat.sameColour = true;
    PixelTriangle tinyPerspective = tinyAcross;
    tinyPerspective.w[1] = 2.5f;
    tinyPerspective.w[2] = 0.7f;
    const PixelTriangle large{{{18.0f, 18.0f}, {58.0f, 21.0f}, {25.0f, 49.0f}}};
    PixelTriangle largeFlat = large;
    largeFlat.sameColour = true;
    PixelTriangle behindEye{{{21.0f, 21.0f}, {30.0f, 24.0f}, {22.0f, 30.0f}}};
    behindEye.w[2] = -0.5f;
    // Pixels a draw covers twice are blended twice, in order.
    draws.push_back({"the same triangle twice", {tiny, tiny}});
    draws.push_back({"overlapping triangles", {tiny, tinyAcross, tiny}});
    draws.push_back({"perspective over affine", {tiny, tinyPerspective, tinyFlat}});
    // Colours the same at every corner beside varying ones (the colour program then has a
    // colour the same at every pixel of the triangle).
    draws.push_back({"one colour after varying ones", {tiny, tinyFlat, tinyAcross}});
    draws.push_back({"varying colours after one", {tinyFlat, tinyAcross, largeFlat}});
    // A tiny triangle and then one of more chunks than a group holds, over it and beside.
    draws.push_back({"tiny then large", {tiny, large, tinyAcross}});
    draws.push_back({"tiny then large, one colour", {tinyAcross, largeFlat, tiny}});
    draws.push_back({"tiny then clipped", {tiny, behindEye, tinyPerspective}});
    // Across the edges of a 128-pixel tile.
    TriangleDraw tile{"across a tile's edges", {}};
    for (int k = 0; k < 8; ++k)
    {
        const auto q =
            QuadTriangles(126.0f + 0.6f * k, 126.5f + 0.45f * k, 2.0f + 0.5f * k, 0.9f * k);
        tile.triangles.insert(tile.triangles.end(), q.begin(), q.end());
    }
    draws.push_back(tile);
    // Random specks and slivers, some overlapping, in one draw.
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> at(2.0f, 60.0f), step(-3.5f, 3.5f), unit(0.0f, 1.0f);
    TriangleDraw random{"random specks and slivers", {}};
    for (int t = 0; t < 300; ++t)
    {
        PixelTriangle tri;
        const float x = at(rng), y = at(rng);
        for (int k = 0; k < 3; ++k)
        {
            tri.p[k][0] = x + step(rng);
            tri.p[k][1] = y + step(rng);
            tri.w[k] = unit(rng) < 0.3f ? 0.5f + 2.0f * unit(rng) : 1.0f;
        }
        tri.sameColour = unit(rng) < 0.4f;
        random.triangles.push_back(tri);
    }
    draws.push_back(random);
    return draws;
}

} // namespace

TEST(SmallDraws, TrianglesSharingAChunkMatchTheGeneralPath)
{
    // The kernels shade a triangle's last pixels together with the draw's next triangle's:
    // every draw gives the general path's bits, whatever the kernel's lane count, drawn
    // directly and over tiles, with pixels drawn twice blended in order.
    constexpr std::uint32_t kTW = 200, kTH = 150;
    const auto vs = Program(kVertexProgram);
    const auto tinted = Program(kSampledProgram);
    const auto sampled = Program(R"(ps_4_0
texture tex t0 float4 2d
sampler smp s0
input SV_Position 0 v0 xyzw float position used=none
input TEXCOORD 0 v1 xy float
output SV_Target 0 o0 xyzw float target
sample o0, v1.xyxx, t0, s0
)");
    const auto coloured = Program(R"(ps_4_0
input SV_Position 0 v0 xyzw float position used=none
input COLOR 0 v2 xyzw float
output SV_Target 0 o0 xyzw float target
mov o0, v2
)");
    ASSERT_TRUE(vs && tinted && sampled && coloured);
    std::vector<std::uint8_t> texels(8 * 8 * 4);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint8_t>(i * 53 + 7);
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElements[1] = {"TEXCOORD", 0, raster::format::R32G32_FLOAT, 0, 16, false};
    s.inputElements[2] = {"COLOR", 0, raster::format::R32G32B32A32_FLOAT, 0, 24, false};
    s.inputElementCount = 3;
    s.inputElementsKey = 1;
    s.ps.textures[0] = {texels.data(), 8, 8, 8 * 4, raster::format::R8G8B8A8_UNORM};
    s.ps.samplers[0].filter = 0x15;
    s.ps.samplers[0].addressU = s.ps.samplers[0].addressV = 1; // wrap
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kTW), float(kTH), 0, 1};
    s.blend = {true, 5, 6, 1, 5, 6, 1, 0xF};
    std::vector<kernels::KernelTarget> targets;
    for (auto t :
         {kernels::KernelTarget::Sse2, kernels::KernelTarget::Avx2, kernels::KernelTarget::Avx512})
        if (kernels::KernelsFor(t))
            targets.push_back(t);
    ASSERT_FALSE(targets.empty());
    const auto pattern = [](std::size_t i) { return static_cast<std::uint8_t>(i * 3 + i / 11); };
    const std::pair<const char*, const raster::Program*> programs[] = {
        {"tinted", tinted.get()}, {"sampled", sampled.get()}, {"coloured", coloured.get()}};
    for (const auto& [programName, program] : programs)
        for (const TriangleDraw& draw : SharedChunkDraws())
        {
            s.pixelProgram = program;
            const std::vector<float> vertices = TriangleVertices(draw.triangles, kTW, kTH);
            s.streams[0] = {reinterpret_cast<const std::uint8_t*>(vertices.data()),
                            vertices.size() * 4, 40, 0};
            const raster::DrawCall call{
                false, static_cast<std::uint32_t>(3 * draw.triangles.size()), 0, 0};
            const auto run = [&](bool deferred)
            {
                std::vector<std::uint8_t> target(kTW * kTH * 4);
                for (std::size_t i = 0; i < target.size(); ++i)
                    target[i] = pattern(i);
                s.target = {target.data(), kTW, kTH, kTW * 4, raster::format::R8G8B8A8_UNORM};
                if (deferred)
                {
                    raster::DrawList list;
                    list.SetState(s);
                    list.Add(s.vs.constantBuffers, s.ps.constantBuffers, call);
                    list.Execute();
                }
                else
                {
                    raster::Rasterizer r;
                    r.Draw(s, call);
                }
                return target;
            };
            kernels::SetKernelTarget(kernels::KernelTarget::Off);
            const auto expected = run(false);
            std::size_t drawn = 0;
            for (std::size_t i = 0; i < expected.size(); ++i)
                drawn += expected[i] != pattern(i);
            EXPECT_GT(drawn, 4 * draw.triangles.size()) << draw.name;
            for (const auto t : targets)
                for (const bool deferred : {false, true})
                {
                    kernels::SetKernelTarget(t);
                    const std::uint64_t before = kernels::KernelDrawCount();
                    const auto got = run(deferred);
                    EXPECT_GT(kernels::KernelDrawCount(), before) << draw.name;
                    std::size_t differ = 0, first = 0;
                    for (std::size_t i = 0; i < got.size(); ++i)
                        if (got[i] != expected[i] && differ++ == 0)
                            first = i;
                    EXPECT_EQ(differ, 0u)
                        << draw.name << ", " << kernels::KernelsFor(t)->name
                        << (deferred ? " deferred" : "") << "; first at pixel " << first / 4 % kTW
                        << "," << first / 4 / kTW << ", " << programName;
                }
        }
    kernels::SetKernelTarget(kernels::BestKernelTarget());
}
