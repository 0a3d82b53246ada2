// Vertex programs split into a uniform part run once per draw and a part run per group of
// lanes give the bits of the whole program run per group.
#include "exec.h"
#include "program_support.h"
#include "shader/bytecode.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace raster = platform::raster;
using rastertest::kColourPs;
using rastertest::Program;

namespace
{

// Uniform instructions (r0, r1, r2 first, r3 later) around per-vertex ones: a row picked by
// the vertex id, a partial per-vertex write of a temp holding a uniform value (r2.xy), temps
// that become per-vertex (r0, r1) and one that becomes uniform again (r3).
const char* kMixedVs = R"(vs_4_0
cbuffer AA0 b0 128
input POSITION 0 v0 xyzw float
input SV_VertexID 0 v1 x uint vertex_id
output SV_Position 0 o0 xyzw float position
output COLOR 0 o1 xyzw float
temps 5
mul r0, cb0[0], cb0[1].yxwz
mad_sat r1, r0.wzyx, cb0[2], l(0.5, -0.25, 2.0, -0.0)
rsq r2, |r0|
and r3.x, v1.x, l(3, 3, 3, 3)
mov r4, cb0[r3.x + 4]
mad r2.xy, v0.xyxx, r2.xyxx, r4.xyxx
add r1, r1, v0
mul r0, r0, r1
dp4 o0.x, r0, cb0[3]
mov o0.yzw, v0.yyzw
mul r4, r2, cb0[7]
mul r3, cb0[3], cb0[2].wzyx
mad r3, r3, r3.yxwz, -cb0[5]
add o1, r4, r3
)";

struct Frame
{
    std::vector<raster::Reg> regs;
    std::vector<std::uint32_t> seen;
};

// Shades `ids` (position = f(id)) as a draw does: constants prepared once per draw, the
// uniform part run when they changed (hoisted), groups of kLanes. Returns the outputs.
std::vector<std::uint32_t> Shade(const raster::Program::Impl& p, const raster::StageBindings& b,
                                 Frame& f, bool hoisted, int vertices)
{
    if (f.regs.empty())
    {
        f.regs.assign(p.frameSize, raster::Reg{});
        raster::PrepareImmediates(p, f.regs.data());
        f.seen.clear();
    }
    if (raster::PrepareFrame(p, b, f.regs.data(), &f.seen) && hoisted)
        raster::ExecuteUniform(p, raster::ExecEnv{&b, false}, f.regs.data());
    std::vector<std::uint32_t> out;
    for (int base = 0; base < vertices; base += raster::kLanes)
    {
        raster::Reg* frame = f.regs.data();
        for (int l = 0; l < raster::kLanes; ++l)
        {
            const int id = base + l;
            for (int c = 0; c < 4; ++c)
                frame[0].c[c][l] = std::sin(float(id * 4 + c)) * 3.0f;
            frame[1].c[0][l] = std::bit_cast<float>(static_cast<std::uint32_t>(id));
        }
        raster::vi live = raster::SplatI(-1);
        if (hoisted)
            raster::ExecuteGroup(p, raster::ExecEnv{&b, false}, frame, live);
        else
            raster::Execute(p, raster::ExecEnv{&b, false}, frame, live);
        for (std::uint32_t o = 0; o < p.outputCount; ++o)
            for (int c = 0; c < 4; ++c)
                for (int l = 0; l < raster::kLanes; ++l)
                    out.push_back(std::bit_cast<std::uint32_t>(frame[p.outputBase + o].c[c][l]));
    }
    return out;
}

// Draws with new constants, the same constants again, and special values in them: the
// hoisted program (uniform part once per draw) against the program run whole per group.
void ExpectHoistedDrawsGiveTheWholeProgramsBits(const raster::Program::Impl& p)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    const float specials[] = {-0.0f,
                              0.0f,
                              std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              1e-40f,
                              -1e30f};
    std::vector<float> rows(32);
    raster::StageBindings b{};
    b.constantBuffers[0] = {reinterpret_cast<const std::uint8_t*>(rows.data()), rows.size() * 4};
    Frame hoisted, whole;
    std::vector<std::uint32_t> previous;
    for (int draw = 0; draw < 8; ++draw)
    {
        if (draw != 3)
            for (std::size_t i = 0; i < rows.size(); ++i)
                rows[i] = value(rng);
        if (draw >= 5)
            for (int i = 0; i < 3; ++i)
                rows[rng() % 16] = specials[rng() % 6];
        const int vertices = 37 + draw * 5;
        const auto got = Shade(p, b, hoisted, true, vertices);
        const auto want = Shade(p, b, whole, false, vertices);
        ASSERT_TRUE(got == want) << "draw " << draw;
        if (draw != 3 && !previous.empty())
        {
            EXPECT_FALSE(std::equal(want.begin(), want.begin() + 64, previous.begin()))
                << "draw " << draw << " does not depend on its constants";
        }
        previous = want;
    }
}

} // namespace

TEST(UniformHoisting, SplitsOnlyWhatIsUniformAndGivesTheWholeProgramsBits)
{
    const auto program = Program(kMixedVs);
    ASSERT_TRUE(program);
    const raster::Program::Impl& p = program->impl();
    // mul r0, mad_sat r1, rsq r2 and the two r3 instructions; nothing indexed or per vertex.
    ASSERT_EQ(p.uniformCode.size(), 5u);
    for (const raster::DecodedIns& ins : p.uniformCode)
    {
        EXPECT_GE(ins.dst, p.uniformBase);
        for (int k = 0; k < ins.nsrc; ++k)
            EXPECT_EQ(ins.src[k].kind, raster::SrcKind::Frame);
    }

    ExpectHoistedDrawsGiveTheWholeProgramsBits(p);
}

TEST(UniformHoisting, LeavesProgramsWithoutUniformInstructionsWhole)
{
    // Writes of outputs, partial writes and indexed rows stay per group.
    const auto program = Program(R"(vs_4_0
cbuffer AA0 b0 64
input SV_VertexID 0 v0 x uint vertex_id
output SV_Position 0 o0 xyzw float position
temps 2
mov o0, cb0[0]
mov r0.xy, cb0[1].xyxx
mov r1.x, l(1, 1, 1, 1)
mov r1.yzw, cb0[r1.x + 0].yyzw
add o0, r1, r0.xyxy
)");
    ASSERT_TRUE(program);
    EXPECT_TRUE(program->impl().uniformCode.empty());
}

TEST(UniformHoisting, DrawsGiveTheSameBitsWithAndWithoutIt)
{
    // The rasterizer runs the uniform part once per draw and again only when constants change:
    // two draws with different constants, then the first constants again, each against the
    // program run whole per group.
    const auto vs = Program(R"(vs_4_0
cbuffer AA0 b0 64
cbuffer AA1 b1 64
input POSITION 0 v0 xyzw float
output SV_Position 0 o0 xyzw float position
output COLOR 0 o1 xyzw float
temps 3
mul r0, cb0[0], cb1[0]
mad r0, cb0[1], cb1[1], r0
mul r1, v0.xxxx, r0
mul r0, cb0[2], cb1[2]
mad r1, v0.yyyy, r0, r1
add o0, r1, cb0[3]
mul r2, cb1[3], cb1[3]
mul o1, r2, v0.wwww
)");
    const auto ps = Program(kColourPs);
    ASSERT_TRUE(vs && ps);
    ASSERT_FALSE(vs->impl().uniformCode.empty());
    constexpr std::uint32_t kW = 64, kH = 48;
    // A fan of 36 triangles around the centre: 108 vertices, many groups of lanes.
    std::vector<float> vertices;
    for (int i = 0; i < 36; ++i)
        for (int k : {0, i, i + 1})
        {
            const float a = float(k) * 0.1745f;
            const float r = k == 0 ? 0.0f : 0.9f;
            const float v[4] = {r * std::cos(a), r * std::sin(a), 0.5f, 1.0f};
            vertices.insert(vertices.end(), v, v + 4);
        }
    float cb[2][2][16];
    for (int set = 0; set < 2; ++set)
        for (int slot = 0; slot < 2; ++slot)
            for (int i = 0; i < 16; ++i)
                cb[set][slot][i] =
                    (0.5f + 0.25f * float((i * 7 + slot * 3) % 11)) * (set == 1 ? 0.7f : 1.0f);
    for (int set = 0; set < 2; ++set)
    {
        cb[set][0][12] = cb[set][0][13] = cb[set][0][14] = 0.0f; // offset, w = 1
        cb[set][0][15] = 1.0f;
        for (int i = 12; i < 16; ++i)
            cb[set][1][i] *= 0.25f; // colour in (0, 1)
    }
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.pixelProgram = ps.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElementCount = 1;
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * 4, 16,
                    0};
    s.topology = 4;
    s.raster.fillMode = 2; // wireframe: every edge of the fan
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    raster::SetMaxThreads(1);
    std::vector<std::uint8_t> result[2][3];
    for (int on = 0; on < 2; ++on)
    {
        raster::SetUniformHoisting(on == 1);
        raster::Rasterizer r;
        for (int draw = 0; draw < 3; ++draw)
        {
            const int set = draw == 1 ? 1 : 0;
            for (int slot = 0; slot < 2; ++slot)
                s.vs.constantBuffers[slot] = {reinterpret_cast<const std::uint8_t*>(cb[set][slot]),
                                              sizeof cb[set][slot]};
            std::vector<std::uint8_t> target(kW * kH * 4, 0);
            s.target = {target.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
            r.Draw(s,
                   raster::DrawCall{false, static_cast<std::uint32_t>(vertices.size() / 4), 0, 0});
            result[on][draw] = target;
        }
    }
    raster::SetUniformHoisting(true);
    raster::SetMaxThreads(8);
    for (int draw = 0; draw < 3; ++draw)
    {
        std::size_t drawn = 0;
        for (std::uint8_t v : result[0][draw])
            drawn += v != 0;
        EXPECT_GT(drawn, 200u) << "draw " << draw;
        EXPECT_TRUE(result[0][draw] == result[1][draw]) << "draw " << draw;
    }
    EXPECT_FALSE(result[0][0] == result[0][1]) << "the constants do not show in the picture";
}

// The arithmetic a transform builds (moves, sums, products, dot products, minima and maxima,
// with negated and absolute sources, saturation and immediates) hoisted into the uniform part,
// which then runs with a register in one 4-lane vector, gives the whole program's bits also
// for NaN, infinities, -0 and denormals.
TEST(UniformHoisting, HoistedArithmeticGivesTheWholeProgramsBits)
{
    struct Case
    {
        const char* name;
        const char* body;    // after the declarations; r0..r4, v0 (position), cb0[0..7]
        bool fourLanes;      // whether the uniform part runs with a register in one 4-lane vector
        int rowProducts = 0; // row-times-matrix groups run as one
    };
    const Case cases[] = {
        {"products and sums",
         "mul r0, cb0[0], cb0[1].yxwz\nmad r1, r0.wzyx, cb0[2], cb0[3]\n"
         "add r2, r1, -r0\nmul r3, r2, v0\nadd o0, r3, r1\nmov o1, r2\n",
         true},
        {"modifiers and saturation",
         "mad_sat r0, -|cb0[0]|, cb0[1], l(0.5, -0.25, 2.0, -0.0)\n"
         "add_sat r1, |cb0[2].zzxy|, -cb0[3]\nmul r2, r0, r1\nmul o0, r2, v0\nmov o1, r1\n",
         true},
        // The special values go into rows 0..3: o1 shows them, o0 the other rows.
        {"dot products",
         "dp4 r0, cb0[4], cb0[5]\ndp3 r1, cb0[6], -cb0[7]\n"
         "dp2 r2, cb0[7].wzyx, |cb0[5]|\nmad r3, r0, r1, r2\nmul o0, r3, v0\n"
         "dp4_sat r4, r3, cb0[0]\nadd o1, r4, -cb0[1]\n",
         true},
        {"minima and maxima",
         "min r0, cb0[0], cb0[1]\nmax r1, cb0[2], r0.yxwz\n"
         "min r2, -r1, |cb0[3]|\nmax_sat r3, r2, l(-1, 0.5, 0, 2)\n"
         "mul o0, r3, v0\nmov o1, r2\n",
         true},
        // The per-vertex part indexes rows with a uniform register: it must be on the lanes.
        {"an index held by a uniform register",
         "mov r0, cb0[4]\nmul r1, cb0[5], cb0[6]\nmul o0, r1, v0\nmov o1, cb0[r0.x + 0]\n", true},
        // A row times a matrix, as the transforms build theirs: the row's components one
        // by one times the matrix's rows, summed in order; twice, the second reading the
        // first's result, then one whose row is the result it builds (not run as one).
        {"rows times matrices",
         "mul r0, cb0[0].xxxx, cb0[4]\nmad r0, cb0[0].yyyy, cb0[5], r0\n"
         "mad r0, cb0[0].zzzz, cb0[6], r0\nmad r0, cb0[0].wwww, cb0[7], r0\n"
         "mul r1, r0.xxxx, cb0[1]\nmad r1, r0.yyyy, cb0[2], r1\n"
         "mad r1, r0.zzzz, cb0[3], r1\nmad r1, r0.wwww, cb0[4], r1\n"
         "mul r2, cb0[1].wwww, cb0[2]\nmad r2, r2.xxxx, cb0[3], r2\n"
         "mad r2, cb0[1].zzzz, cb0[5], r2\nmad r2, cb0[1].yyyy, cb0[6], r2\n"
         "mul r3, v0.xxxx, r1\nadd o0, r3, r2\nmov o1, r0\n",
         true, 2},
        {"a reciprocal square root",
         "mul r0, cb0[0], cb0[1]\nrsq r1, |r0|\n"
         "mul r2, r1, r0\nmul o0, r2, v0\nmov o1, r0\n",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string source = std::string(R"(vs_4_0
cbuffer AA0 b0 128
input POSITION 0 v0 xyzw float
input SV_VertexID 0 v1 x uint vertex_id
output SV_Position 0 o0 xyzw float position
output COLOR 0 o1 xyzw float
temps 5
)") + c.body;
        const auto program = Program(source.c_str());
        ASSERT_TRUE(program);
        const raster::Program::Impl& p = program->impl();
        ASSERT_FALSE(p.uniformCode.empty());
        EXPECT_EQ(!p.uniform4Code.empty(), c.fourLanes);
        EXPECT_EQ(std::count_if(p.uniform4Code.begin(), p.uniform4Code.end(),
                                [](const auto& ins) { return ins.span == 4; }),
                  c.rowProducts);
        ExpectHoistedDrawsGiveTheWholeProgramsBits(p);
    }
}

// One rasterizer keeps the uniform part's constants and results from draw to draw: after a
// change of a row only the uniform part reads, of a row only the per-vertex code reads, of
// both, of the program and of the hoisting itself, each draw gives the bits of the whole
// program drawn on a fresh rasterizer.
TEST(UniformHoisting, KeptValuesFollowEveryChangeOfRowsProgramsAndHoisting)
{
    // cb0[0..1] only in the uniform part, cb0[2] only per vertex, cb0[3] in both.
    const char* kVs = R"(vs_4_0
cbuffer AA0 b0 64
input POSITION 0 v0 xyzw float
output SV_Position 0 o0 xyzw float position
output COLOR 0 o1 xyzw float
temps 3
mul r0, cb0[0], cb0[3]
mad r1, cb0[1].xxxx, cb0[3], r0
mul r2, v0.xxxx, r1
mad r2, v0.yyyy, cb0[2], r2
add o0, r2, l(0.0, 0.0, 0.5, 1.0)
mov o1, cb0[3]
)";
    const auto vs = Program(kVs);
    const auto swapped = Program(
        std::string(kVs).replace(std::string(kVs).find("cb0[2], r2"), 10, "cb0[2].yxzw, r2"));
    const auto ps = Program(kColourPs);
    ASSERT_TRUE(vs && swapped && ps);
    ASSERT_FALSE(vs->impl().uniform4Code.empty());
    constexpr std::uint32_t kW = 40, kH = 32;
    // A fan of 12 triangles round the centre.
    std::vector<float> vertices;
    for (int i = 0; i < 12; ++i)
        for (int k : {0, i, i + 1})
        {
            const float a = float(k) * 0.5236f, r = k == 0 ? 0.0f : 1.0f;
            const float v[4] = {r * std::cos(a), r * std::sin(a), 0.0f, 1.0f};
            vertices.insert(vertices.end(), v, v + 4);
        }
    float rows[16] = {0.6f, 0.1f, 0.0f, 0.0f,  // cb0[0]
                      0.5f, 0.0f, 0.0f, 0.0f,  // cb0[1]
                      0.1f, 0.7f, 0.0f, 0.0f,  // cb0[2]
                      0.9f, 0.8f, 0.3f, 1.0f}; // cb0[3]
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.pixelProgram = ps.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElementCount = 1;
    s.inputElementsKey = 1;
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * 4, 16,
                    0};
    s.vs.constantBuffers[0] = {reinterpret_cast<const std::uint8_t*>(rows), sizeof rows};
    s.topology = 4;
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    struct Step
    {
        const char* name;
        int row, comp; // a constant set to `value` (row -1: none)
        float value;
        bool hoisting;
        bool other; // the swapped program
    };
    const Step steps[] = {
        {"first draw", -1, 0, 0.0f, true, false},
        {"a row only the uniform part reads", 0, 0, 0.3f, true, false},
        {"a row only the vertices read", 2, 1, -0.4f, true, false},
        {"a row both read", 3, 0, 0.2f, true, false},
        {"nothing changed", -1, 0, 0.0f, true, false},
        {"hoisting off", -1, 0, 0.0f, false, false},
        {"a uniform row with hoisting off", 1, 0, 0.9f, false, false},
        {"hoisting on again", -1, 0, 0.0f, true, false},
        {"another program", -1, 0, 0.0f, true, true},
        {"a row while the other program draws", 0, 1, 0.45f, true, true},
        {"the first program again", -1, 0, 0.0f, true, false},
        {"a NaN in a uniform row", 1, 0, std::numeric_limits<float>::quiet_NaN(), true, false},
    };
    raster::SetMaxThreads(1);
    raster::Rasterizer kept;
    std::vector<std::uint8_t> previous;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        if (step.row >= 0)
            rows[step.row * 4 + step.comp] = step.value;
        s.vertexProgram = step.other ? swapped.get() : vs.get();
        std::vector<std::uint8_t> got(kW * kH * 4, 0), want(kW * kH * 4, 0);
        raster::SetUniformHoisting(step.hoisting);
        s.target = {got.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
        kept.Draw(s,
                  raster::DrawCall{false, static_cast<std::uint32_t>(vertices.size() / 4), 0, 0});
        raster::SetUniformHoisting(false);
        {
            raster::Rasterizer fresh;
            s.target = {want.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
            fresh.Draw(
                s, raster::DrawCall{false, static_cast<std::uint32_t>(vertices.size() / 4), 0, 0});
        }
        EXPECT_TRUE(got == want);
        std::size_t lit = 0;
        for (std::size_t i = 3; i < want.size(); i += 4)
            lit += want[i] != 0;
        if (step.value == step.value)
        {
            EXPECT_GT(lit, 20u) << "the fan shows";
        }
        if (step.row >= 0 && step.value == step.value)
        {
            EXPECT_FALSE(want == previous) << "the change shows in the picture";
        }
        previous = want;
    }
    raster::SetUniformHoisting(true);
    raster::SetMaxThreads(8);
}
