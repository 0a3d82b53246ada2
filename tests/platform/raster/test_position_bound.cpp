// Draws found outside from the box of their vertices' inputs before the vertex program runs:
// which programs have a position affine in their inputs, and that the early test ends only
// draws the test after shading ends, with the same pixels, also when constants, buffers or
// programs change between draws.
#include "exec.h"
#include "program_support.h"
#include "tiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace raster = platform::raster;
using rastertest::Program;

namespace
{

constexpr std::uint32_t kW = 48, kH = 40;

// [x y z 1] x ((world x view) x projection), the three matrices combined in the uniform part
// as the engine's sprite programs do; the texture coordinate passed through.
const char* kTransformVs = R"(vs_4_0
cbuffer AA0 b0 64
cbuffer AA1 b1 64
cbuffer AA2 b2 64
input POSITION 0 v0 xyz float
output SV_Position 0 o0 xyzw float position
output COLOR 0 o1 xyzw float
temps 3
mul r0, cb2[0].xxxx, cb1[0]
mad r0, cb2[0].yyyy, cb1[1], r0
mad r0, cb2[0].zzzz, cb1[2], r0
mad r0, cb2[0].wwww, cb1[3], r0
mul r1, r0.xxxx, cb0[0]
mad r1, r0.yyyy, cb0[1], r1
mad r1, r0.zzzz, cb0[2], r1
mad r1, r0.wwww, cb0[3], r1
mul r2, v0.xxxx, r1
mul r0, cb2[1].xxxx, cb1[0]
mad r0, cb2[1].yyyy, cb1[1], r0
mad r0, cb2[1].zzzz, cb1[2], r0
mad r0, cb2[1].wwww, cb1[3], r0
mul r1, r0.xxxx, cb0[0]
mad r1, r0.yyyy, cb0[1], r1
mad r1, r0.zzzz, cb0[2], r1
mad r1, r0.wwww, cb0[3], r1
mad r2, v0.yyyy, r1, r2
mul r0, cb2[2].xxxx, cb1[0]
mad r0, cb2[2].yyyy, cb1[1], r0
mad r0, cb2[2].zzzz, cb1[2], r0
mad r0, cb2[2].wwww, cb1[3], r0
mul r1, r0.xxxx, cb0[0]
mad r1, r0.yyyy, cb0[1], r1
mad r1, r0.zzzz, cb0[2], r1
mad r1, r0.wwww, cb0[3], r1
mad r2, v0.zzzz, r1, r2
mul r0, cb2[3].xxxx, cb1[0]
mad r0, cb2[3].yyyy, cb1[1], r0
mad r0, cb2[3].zzzz, cb1[2], r0
mad r0, cb2[3].wwww, cb1[3], r0
mul r1, r0.xxxx, cb0[0]
mad r1, r0.yyyy, cb0[1], r1
mad r1, r0.zzzz, cb0[2], r1
mad r1, r0.wwww, cb0[3], r1
add o0, r2, r1
mov o1, cb1[3]
)";

// The quad's corner transform: corner i is (Q[i].x, Q[i].y) for i < 4, else (Q[i-4].z,
// Q[i-4].w), rows picked by the vertex id from the quad matrix Q at b6; then [cx cy 0 1] x
// ((world x view) x projection) as above.
const char* kCornerVs = R"(vs_4_0
cbuffer AA0 b0 64
cbuffer AA1 b1 64
cbuffer AA2 b2 64
cbuffer AA5 b6 64
input POSITION 0 v0 xyz float used=none
input SV_VertexID 0 v1 x uint vertex_id
output SV_Position 0 o0 xyzw float position
output COLOR 0 o1 xyzw float
temps 4
ult r0.x, v1.x, l(4, 4, 4, 4)
iadd r0.y, v1.x, l(-4, -4, -4, -4)
movc r0.z, r0.x, v1.x, r0.y
mov r1, cb6[r0.z]
movc r3.xy, r0.xxxx, r1.xyxx, r1.zwzz
mul r0, cb2[0].xxxx, cb1[0]
mad r0, cb2[0].yyyy, cb1[1], r0
mad r0, cb2[0].zzzz, cb1[2], r0
mad r0, cb2[0].wwww, cb1[3], r0
mul r1, r0.xxxx, cb0[0]
mad r1, r0.yyyy, cb0[1], r1
mad r1, r0.zzzz, cb0[2], r1
mad r1, r0.wwww, cb0[3], r1
mul r2, r3.xxxx, r1
mul r0, cb2[1].xxxx, cb1[0]
mad r0, cb2[1].yyyy, cb1[1], r0
mad r0, cb2[1].zzzz, cb1[2], r0
mad r0, cb2[1].wwww, cb1[3], r0
mul r1, r0.xxxx, cb0[0]
mad r1, r0.yyyy, cb0[1], r1
mad r1, r0.zzzz, cb0[2], r1
mad r1, r0.wwww, cb0[3], r1
mad r2, r3.yyyy, r1, r2
mul r0, cb2[3].xxxx, cb1[0]
mad r0, cb2[3].yyyy, cb1[1], r0
mad r0, cb2[3].zzzz, cb1[2], r0
mad r0, cb2[3].wwww, cb1[3], r0
mul r1, r0.xxxx, cb0[0]
mad r1, r0.yyyy, cb0[1], r1
mad r1, r0.zzzz, cb0[2], r1
mad r1, r0.wwww, cb0[3], r1
add o0, r2, r1
mov o1, cb1[3]
)";

const char* kFlatPs = R"(ps_4_0
input SV_Position 0 v0 xyzw float position used=none
input COLOR 0 v1 xyzw float
output SV_Target 0 o0 xyzw float target
mov o0, l(0.8, 0.3, 0.5, 1.0)
)";

std::string VertexProgram(const char* body, const char* inputs = "input POSITION 0 v0 xyzw float\n")
{
    return std::string("vs_4_0\ncbuffer AA0 b0 128\n") + inputs +
           "input SV_VertexID 0 v1 x uint vertex_id\n"
           "output SV_Position 0 o0 xyzw float position\ntemps 2\n" +
           body;
}

// A row-major 4 x 4 matrix.
struct Mat
{
    float m[16];
};

Mat Identity()
{
    Mat r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

// Scale (sx, sy), turn by `angle`, move to (tx, ty, tz): row vectors on the left.
Mat World(float sx, float sy, float angle, float tx, float ty, float tz)
{
    Mat r = Identity();
    const float c = std::cos(angle), s = std::sin(angle);
    r.m[0] = sx * c;
    r.m[1] = sx * s;
    r.m[4] = -sy * s;
    r.m[5] = sy * c;
    r.m[12] = tx;
    r.m[13] = ty;
    r.m[14] = tz;
    return r;
}

// Pixels (x right, y down, depth z) to clip space, w as the world matrix leaves it.
Mat Projection()
{
    Mat r{};
    r.m[0] = 2.0f / kW;
    r.m[5] = -2.0f / kH;
    r.m[10] = 1.0f;
    r.m[12] = -1.0f;
    r.m[13] = 1.0f;
    r.m[15] = 1.0f;
    return r;
}

// The quad's world matrix at (cx, cy) pixels and depth z, at clip-space w (x, y and the
// place scaled by it, so that the quad shows at the same pixels).
Mat Placed(float size, float angle, float cx, float cy, float z, float w)
{
    Mat r = World(size, size, angle, cx, cy, z);
    for (int k : {0, 1, 4, 5, 12, 13})
        r.m[k] *= w;
    r.m[15] = w;
    return r;
}

// A draw of one quad (two triangles from six indices) through kTransformVs.
struct Scene
{
    std::vector<float> corners = {-0.5f, -0.5f, 0.0f, 0.5f, -0.5f, 0.0f,
                                  -0.5f, 0.5f,  0.0f, 0.5f, 0.5f,  0.0f};
    std::vector<std::uint32_t> indices = {0, 1, 2, 2, 1, 3};
    Mat projection = Projection(), view = Identity(), world = Identity();
    // The corner program's rows: corners 0..3 in x, y, corners 4, 5 in z, w of rows 0, 1.
    Mat quad = {{-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.0f, 0.0f, -0.5f,
                 0.5f, 0.0f, 0.0f}};
    raster::PipelineState s;
    std::vector<std::uint8_t> target;
    const raster::Program* corners4 = nullptr; // the corner program, for steps that switch to it

    explicit Scene(const raster::Program* vs, const raster::Program* ps)
    {
        s.vertexProgram = vs;
        s.pixelProgram = ps;
        s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32_FLOAT, 0, 0, false};
        s.inputElementCount = 1;
        s.inputElementsKey = 1;
        s.topology = 4;
        s.raster.cullMode = 1;
        s.viewport = {0, 0, float(kW), float(kH), 0, 1};
        target.assign(kW * kH * 4, 0);
        s.target = {target.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
        Bind();
    }

    void Bind()
    {
        s.streams[0] = {reinterpret_cast<const std::uint8_t*>(corners.data()), corners.size() * 4,
                        12, 0};
        s.indexData = reinterpret_cast<const std::uint8_t*>(indices.data());
        s.indexSize = indices.size() * 4;
        s.vs.constantBuffers[0] = {reinterpret_cast<const std::uint8_t*>(projection.m), 64};
        s.vs.constantBuffers[1] = {reinterpret_cast<const std::uint8_t*>(view.m), 64};
        s.vs.constantBuffers[2] = {reinterpret_cast<const std::uint8_t*>(world.m), 64};
        s.vs.constantBuffers[6] = {reinterpret_cast<const std::uint8_t*>(quad.m), 64};
    }

    // The transform's four corners by index, or the corner program's six vertices.
    void Use(const raster::Program* vs, bool cornerProgram)
    {
        s.vertexProgram = vs;
        indices = cornerProgram ? std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}
                                : std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3};
        Bind();
    }

    raster::DrawCall Call() const
    {
        return raster::DrawCall{true, static_cast<std::uint32_t>(indices.size()), 0, 0};
    }

    std::size_t Lit() const
    {
        std::size_t n = 0;
        for (std::size_t i = 0; i < target.size(); i += 4)
            n += target[i + 3] != 0;
        return n;
    }
};

struct Outcome
{
    std::vector<std::uint8_t> target;
    std::uint64_t rejected = 0, early = 0;
};

// The scene drawn on a fresh rasterizer (or recorded and executed over tiles) with the early
// test on or off.
Outcome DrawScene(Scene& scene, bool early, bool deferred)
{
    raster::SetPositionBounds(early);
    std::fill(scene.target.begin(), scene.target.end(), 0);
    const std::uint64_t rejected = raster::RejectedDrawCount(),
                        found = raster::BoundRejectedDrawCount();
    if (deferred)
    {
        raster::DrawList list;
        list.SetState(scene.s);
        list.Add(scene.s.vs.constantBuffers, scene.s.ps.constantBuffers, scene.Call());
        list.Execute();
    }
    else
    {
        raster::Rasterizer r;
        r.Draw(scene.s, scene.Call());
    }
    raster::SetPositionBounds(true);
    Outcome o{scene.target, 0, 0};
    if (!deferred) // the tiles' threads count their own
    {
        o.rejected = raster::RejectedDrawCount() - rejected;
        o.early = raster::BoundRejectedDrawCount() - found;
    }
    return o;
}

} // namespace

TEST(PositionBound, FindsPositionsAffineInTheInputs)
{
    struct Case
    {
        const char* name;
        std::string source;
        bool affine, byRegister;
    };
    const Case cases[] = {
        {"the engine's transform", kTransformVs, true, true},
        {"the engine's corners picked by the vertex id", kCornerVs, true, true},
        {"the input as it is", VertexProgram("mov o0, v0\n"), true, false},
        {"negated", VertexProgram("mov o0, -v0.yxzw\n"), true, false},
        {"rows of constants",
         VertexProgram("mul r0, v0.xxxx, cb0[0]\nmad r0, v0.yyyy, cb0[1], r0\n"
                       "add o0, r0, cb0[3]\n"),
         true, true},
        {"component by component",
         VertexProgram("mul r0.xy, v0.xyxx, cb0[0].xyxx\nadd r0.zw, v0.zzzw, cb0[1].xxxy\n"
                       "mov o0, r0\n"),
         true, false},
        {"a reciprocal square root", VertexProgram("rsq o0, v0\n"), false, false},
        {"an absolute value", VertexProgram("mov o0, |v0|\n"), false, false},
        {"saturated", VertexProgram("mov_sat o0, v0\n"), false, false},
        {"an input times an input", VertexProgram("mul o0, v0, v0.wzyx\n"), false, false},
        {"a row picked by the vertex id",
         VertexProgram("and r0.x, v1.x, l(3, 3, 3, 3)\nmov o0, cb0[r0.x + 0]\n"), true, false},
        {"a row's component negated", VertexProgram("mov r0.x, v1.x\nmov o0, -cb0[r0.x + 0]\n"),
         true, false},
        {"a row or an input",
         VertexProgram("mov r0.x, v1.x\nmov r1, cb0[r0.x + 0]\n"
                       "movc o0, v1.xxxx, r1, v0\n"),
         false, false},
        {"a row's absolute value", VertexProgram("mov r0.x, v1.x\nmov o0, |cb0[r0.x + 0]|\n"),
         false, false},
        {"one component not affine", VertexProgram("mov o0, v0\nrsq o0.w, v0.w\n"), false, false},
        {"a temp read before it is written", VertexProgram("add o0, r1, v0\n"), false, false},
        {"an integer input",
         VertexProgram("mul o0, v0, cb0[0]\n", "input POSITION 0 v0 xyzw uint\n"), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto p = Program(c.source);
        ASSERT_TRUE(p);
        const auto& form = p->impl().position;
        EXPECT_EQ(form.affine, c.affine);
        if (c.affine)
        {
            EXPECT_EQ(form.byRegister, c.byRegister);
        }
    }
}

TEST(PositionBound, EndsOnlyWhatTheTestAfterShadingEndsWithTheSamePixels)
{
    const auto vs = Program(kTransformVs);
    const auto cornerVs = Program(kCornerVs);
    const auto ps = Program(kFlatPs);
    ASSERT_TRUE(vs && cornerVs && ps);
    ASSERT_TRUE(vs->impl().position.affine && cornerVs->impl().position.affine);
    // The quad's point nearest a side of the clip rectangle (which lies half a pixel beyond
    // the outermost pixel centres) is `beyond` pixels outside it; negative: inside.
    struct Placement
    {
        float beyond;
        bool clearlyOut; // the early test must find it
    };
    const Placement placements[] = {{-3.0f, false}, {-0.6f, false},  {-0.01f, false},
                                    {0.0f, false},  {0.001f, false}, {0.05f, false},
                                    {0.3f, false},  {1.0f, true},    {2.5f, true},
                                    {100.0f, true}, {4000.0f, true}, {40000.0f, true}};
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Scene scene(vs.get(), ps.get());
    std::uint64_t drawn = 0;
    int cases = 0;
    const auto check = [&](const std::string& name, bool clearlyOut)
    {
        SCOPED_TRACE(name);
        scene.Bind();
        const Outcome late = DrawScene(scene, false, false);
        const Outcome early = DrawScene(scene, true, false);
        const Outcome tiles = DrawScene(scene, true, true);
        EXPECT_TRUE(early.target == late.target);
        EXPECT_TRUE(tiles.target == late.target);
        EXPECT_EQ(early.rejected, late.rejected);
        EXPECT_EQ(late.early, 0u);
        EXPECT_LE(early.early, late.rejected) << "found outside, yet shading draws it";
        if (clearlyOut)
        {
            EXPECT_EQ(early.early, 1u) << "clearly outside, yet not found";
        }
        for (std::size_t i = 3; i < late.target.size(); i += 4)
            drawn += late.target[i] != 0;
        ++cases;
    };
    // The transform reads its corners from the vertices, the corner program from rows it
    // picks by the vertex id.
    for (const bool cornerProgram : {false, true})
    {
        SCOPED_TRACE(cornerProgram ? "corner program" : "transform");
        scene.Use(cornerProgram ? cornerVs.get() : vs.get(), cornerProgram);
        for (int side = 0; side < 4; ++side)
            for (const Placement& pl : placements)
                for (int variant = 0; variant < 6; ++variant)
                {
                    const float size = 4.0f + 12.0f * unit(rng);
                    const float angle = variant % 3 == 0 ? 0.0f : (unit(rng) - 0.5f) * 0.4f;
                    const float half =
                        0.5f * size * (std::fabs(std::cos(angle)) + std::fabs(std::sin(angle)));
                    const float along = 8.0f + unit(rng) * float((side < 2 ? kH : kW) - 16);
                    const float out = pl.beyond + half + 0.5f;
                    const float cx = side == 0 ? -out : side == 1 ? float(kW) + out : along;
                    const float cy = side == 2 ? -out : side == 3 ? float(kH) + out : along;
                    const float w = variant >= 4 ? 0.3f + 3.0f * unit(rng) : 1.0f;
                    scene.world = Placed(size, angle, cx, cy, 0.5f * w, w);
                    check("side " + std::to_string(side) + ", " + std::to_string(pl.beyond) +
                              " beyond, variant " + std::to_string(variant),
                          pl.clearlyOut);
                }
        // Clip planes, and values the early test cannot bound.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        struct Special
        {
            const char* name;
            float cx, cy, z, w;
            bool clearlyOut;
            int poke = -1; // a world matrix entry set to `value`
            float value = 0.0f;
            int corner = -1; // a corner's x set to `value`
        };
        const Special specials[] = {
            {"on screen", 20.0f, 20.0f, 0.5f, 1.0f, false},
            {"behind the eye", 20.0f, 20.0f, 0.5f, -1.0f, true},
            {"at w = 1e-8", 20.0f, 20.0f, 0.0f, 1e-8f, true},
            {"at w = 1e-6", 20.0f, 20.0f, 0.0f, 1e-6f, false},
            {"beyond the far plane", 20.0f, 20.0f, 1.5f, 1.0f, true},
            {"in front of the near plane", 20.0f, 20.0f, -0.5f, 1.0f, true},
            {"at the far plane", 20.0f, 20.0f, 1.0f, 1.0f, false},
            {"past the guard band", -90000.0f, 20.0f, 0.5f, 1.0f, true},
            {"a NaN in the world matrix", -500.0f, 20.0f, 0.5f, 1.0f, false, 3, nan},
            {"an infinity in the world matrix", -500.0f, 20.0f, 0.5f, 1.0f, false, 12, -inf},
            {"a huge world matrix", -500.0f, 20.0f, 0.5f, 1.0f, false, 12, -1e36f},
            {"a NaN corner", -500.0f, 20.0f, 0.5f, 1.0f, false, -1, nan, 2},
            {"an infinite corner", -500.0f, 20.0f, 0.5f, 1.0f, false, -1, -inf, 1},
            {"a huge corner", 20.0f, 20.0f, 0.5f, 1.0f, false, -1, 1e35f, 0},
        };
        for (const Special& sp : specials)
        {
            scene.world = Placed(10.0f, 0.3f, sp.cx, sp.cy, sp.z * sp.w, sp.w);
            if (sp.poke >= 0)
                scene.world.m[sp.poke] = sp.value;
            const std::vector<float> saved = scene.corners;
            const Mat savedQuad = scene.quad;
            if (sp.corner >= 0)
            {
                scene.corners[std::size_t(sp.corner) * 3] = sp.value;
                scene.quad.m[sp.corner * 4] = sp.value;
            }
            for (const bool depthClip : {true, false})
            {
                scene.s.raster.depthClip = depthClip;
                const bool planeOfDepth = std::string(sp.name).find("plane") != std::string::npos;
                check(std::string(sp.name) + (depthClip ? "" : ", no depth clipping"),
                      sp.clearlyOut && (depthClip || !planeOfDepth));
            }
            scene.s.raster.depthClip = true;
            scene.corners = saved;
            scene.quad = savedQuad;
        }
    }
    EXPECT_GT(drawn, 1000u) << "the placements inside the rectangle draw something";
    EXPECT_GT(cases, 600);
}

// One rasterizer, draw after draw, against a fresh one for each: a draw found outside leaves
// nothing behind that the next draw would take for its own when a constant, a buffer's bytes,
// the index buffer or the program changed in place.
TEST(PositionBound, KeepsNothingStaleFromADrawFoundOutside)
{
    const auto vs = Program(kTransformVs);
    const auto other = Program(
        std::string(kTransformVs)
            .replace(std::string(kTransformVs).find("add o0, r2, r1"), 14, "add o0, r1, r2"));
    const auto corners = Program(kCornerVs);
    const auto ps = Program(kFlatPs);
    ASSERT_TRUE(vs && other && corners && ps);
    Scene scene(vs.get(), ps.get());
    scene.corners4 = corners.get();
    const Mat off = Placed(8.0f, 0.0f, -300.0f, 20.0f, 0.5f, 1.0f);
    const Mat on = Placed(8.0f, 0.0f, 20.0f, 20.0f, 0.5f, 1.0f);
    struct Step
    {
        const char* name;
        void (*change)(Scene& scene, const Mat& off, const Mat& on, const raster::Program* other);
        bool lit;
    };
    const Step steps[] = {
        {"off screen",
         [](Scene& s, const Mat& o, const Mat&, const raster::Program*) { s.world = o; }, false},
        {"the world matrix rewritten in place",
         [](Scene& s, const Mat&, const Mat& n, const raster::Program*) { s.world = n; }, true},
        {"off screen again",
         [](Scene& s, const Mat& o, const Mat&, const raster::Program*) { s.world = o; }, false},
        {"the corners rewritten in place",
         [](Scene& s, const Mat&, const Mat&, const raster::Program*)
         {
             for (std::size_t i = 0; i < s.corners.size(); i += 3)
                 s.corners[i] += 40.0f;
         },
         true},
        {"the corners put back",
         [](Scene& s, const Mat&, const Mat&, const raster::Program*)
         {
             for (std::size_t i = 0; i < s.corners.size(); i += 3)
                 s.corners[i] -= 40.0f;
         },
         false},
        {"the view moved in place",
         [](Scene& s, const Mat&, const Mat&, const raster::Program*) { s.view.m[12] = 320.0f; },
         true},
        {"the view put back",
         [](Scene& s, const Mat&, const Mat&, const raster::Program*) { s.view.m[12] = 0.0f; },
         false},
        {"indices of a vertex the corners do not have",
         [](Scene& s, const Mat&, const Mat&, const raster::Program*)
         {
             // Vertex 9 lies outside the buffer and reads as zeros: the quad's centre,
             // off screen as well.
             s.indices = {0, 1, 9, 9, 1, 3};
         },
         false},
        {"the indices put back",
         [](Scene& s, const Mat&, const Mat&, const raster::Program*)
         { s.indices = {0, 1, 2, 2, 1, 3}; },
         false},
        {"another program",
         [](Scene& s, const Mat&, const Mat& n, const raster::Program* p)
         {
             s.s.vertexProgram = p;
             s.world = n;
         },
         true},
        {"the corner program, off screen",
         [](Scene& s, const Mat& o, const Mat&, const raster::Program*)
         {
             s.Use(s.corners4, true);
             s.world = o;
         },
         false},
        {"the quad's rows rewritten in place",
         [](Scene& s, const Mat&, const Mat&, const raster::Program*)
         {
             for (int i = 0; i < 16; i += 2)
                 s.quad.m[i] += 40.0f;
         },
         true},
        {"the quad's rows put back",
         [](Scene& s, const Mat&, const Mat&, const raster::Program*)
         {
             for (int i = 0; i < 16; i += 2)
                 s.quad.m[i] -= 40.0f;
         },
         false},
        {"only corners 4 and 5 (rows' z, w) on screen",
         [](Scene& s, const Mat&, const Mat&, const raster::Program*)
         {
             s.quad.m[2] += 40.0f;
             s.quad.m[6] += 40.0f;
         },
         true},
    };
    raster::Rasterizer kept;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.change(scene, off, on, other.get());
        scene.Bind();
        std::fill(scene.target.begin(), scene.target.end(), 0);
        kept.Draw(scene.s, scene.Call());
        const std::vector<std::uint8_t> got = scene.target;
        const Outcome fresh = DrawScene(scene, false, false);
        EXPECT_TRUE(got == fresh.target);
        EXPECT_EQ(scene.Lit() != 0, step.lit);
    }
}
