// The rasterizer's fast paths against its general paths, bit for bit, over tables and random
// inputs: they must never give a different result.
#include "exec.h"
#include "program_support.h"
#include "shader/bytecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace raster = platform::raster;
using raster::vf;
using rastertest::Bits;
using rastertest::Coordinate;
using rastertest::kColourPs;
using rastertest::kPassVs;
using rastertest::Program;

// Gives the same texture, sampler and coordinates to Sample and SampleGeneral and compares each
// channel of each lane. Bits are compared rather than values, because a float comparison takes -0
// for 0 and finds a NaN unequal to itself. The fixed seed makes a failure repeat.
TEST(FastPaths, SamplingMatchesTheGeneralSamplerBitForBit)
{
    std::mt19937 rng(12345);
    // One-texel sides, sides that are no power of two, and powers of two, alone and mixed.
    const std::uint32_t sizes[][2] = {{1, 1}, {2, 2},  {3, 1},   {1, 5},  {4, 4},
                                      {5, 7}, {16, 8}, {13, 64}, {64, 64}};
    const std::uint32_t filters[] = {0x00, 0x15, 0x14, 0x01, 0x04, 0x10, 0x11, 0x05, 0x55, 0x94};
    const std::uint32_t formats[] = {raster::format::R8G8B8A8_UNORM,
                                     raster::format::B8G8R8A8_UNORM};
    long compared = 0;
    for (const auto& size : sizes)
        for (std::uint32_t fmt : formats)
        {
            // Rows padded beyond the texels, so that a read past a row would show.
            const std::uint32_t pitch = size[0] * 4 + 8;
            // For the 3 x 1 texture a row takes 3 * 4 + 8 = 20 bytes, of which the last 8 are
            // padding. The padding gets random bytes as well, so a sampler that strays into it
            // returns something else than its partner.
            std::vector<std::uint8_t> texels(static_cast<std::size_t>(pitch) * size[1]);
            for (auto& b : texels)
                b = static_cast<std::uint8_t>(rng());
            // The bindings hold a plain pointer to `texels`, so both live in the same loop body.
            raster::StageBindings bindings;
            bindings.textures[0] = {texels.data(), size[0], size[1], pitch, fmt};
            for (std::uint32_t filter : filters)
                for (std::uint32_t mu = 1; mu <= 5; ++mu)
                    for (std::uint32_t mv = 1; mv <= 5; ++mv)
                    {
                        // A reference into the bindings: the `env` built below points at them and
                        // sees these settings. The two axes get their address modes independently,
                        // 25 pairs in all.
                        raster::SamplerDesc& s = bindings.samplers[0];
                        s.filter = filter;
                        s.addressU = mu;
                        s.addressV = mv;
                        s.borderColor[0] = 0.25f;
                        s.borderColor[3] = 1.0f;
                        for (int quads = 0; quads < 2; ++quads)
                        {
                            const raster::ExecEnv env{&bindings, quads == 1};
                            for (int round = 0; round < 8; ++round)
                            {
                                vf u, v;
                                for (int l = 0; l < raster::kLanes; ++l)
                                {
                                    // Each lane draws its own coordinate, so edge cases and
                                    // ordinary values meet within one call. A fast path that
                                    // decides for the whole group of lanes has to cope with that
                                    // mixture.
                                    u[l] = Coordinate(rng, size[0]);
                                    v[l] = Coordinate(rng, size[1]);
                                }
                                vf fast[4], general[4];
                                raster::Sample(env, 0, 0, u, v, fast);
                                raster::SampleGeneral(env, 0, 0, u, v, general);
                                for (int c = 0; c < 4; ++c)
                                    for (int l = 0; l < raster::kLanes; ++l)
                                        ASSERT_EQ(Bits(fast[c][l]), Bits(general[c][l]))
                                            << "size " << size[0] << "x" << size[1] << " format "
                                            << fmt << " filter " << filter << " modes " << mu << ","
                                            << mv << " u " << u[l] << " v " << v[l] << " channel "
                                            << c;
                                ++compared;
                            }
                        }
                    }
        }
    // Guards against loops that compare nothing. A full run makes 9 sizes * 2 formats * 10 filters
    // * 25 mode pairs * 2 * 8 rounds = 72000 comparisons.
    EXPECT_GT(compared, 10000);
}

// Builds random decoded instructions and runs each through the handler that ChooseHandler picks
// and through the general one, on two equal copies of the registers. The whole register file is
// compared afterwards, so a write outside the mask or to a wrong register shows as well as a wrong
// result.
TEST(FastPaths, SpecialisedInstructionsMatchTheGeneralInterpreterBitForBit)
{
    using platform::shader::Opcode;
    std::mt19937 rng(777);
    const Opcode ops[] = {Opcode::Mov, Opcode::Add, Opcode::Mul, Opcode::Mad, Opcode::Min,
                          Opcode::Max, Opcode::Dp2, Opcode::Dp3, Opcode::Dp4};
    const float inf = std::numeric_limits<float>::infinity();
    // Values at which shortcuts tend to part from the general way: 1e38f times itself overflows to
    // infinity, 1e-40f is below the smallest normal float, and NaN and the signed zeros expose a
    // changed operand order in Min and Max.
    const float specials[] = {0.0f,  -0.0f, 1.0f, -1.0f, 0.5f, 2.0f,          1e-40f,
                              1e38f, inf,   -inf, 1e-3f, 3.0f, std::nanf(""), -1e38f};
    // Few registers make the destination coincide with a source often. In mov r1, r1.yxzw the new
    // x must not be what y reads, so a handler that writes one component before it has read them
    // all is found out.
    constexpr int kRegs = 4;
    int fast = 0;
    for (int round = 0; round < 20000; ++round)
    {
        raster::DecodedIns ins;
        ins.op = ops[rng() % (sizeof ops / sizeof *ops)];
        ins.sat = rng() % 2;
        // 1 to 15, so at least one component is written.
        ins.mask = static_cast<std::uint8_t>(1 + rng() % 15);
        ins.dst = rng() % kRegs; // often one of the sources
        ins.nsrc = ins.op == Opcode::Mov ? 1 : ins.op == Opcode::Mad ? 3 : 2;
        // No decoder runs here, so the fields must agree with each other by hand. A dot product
        // reads its fixed 2, 3 or 4 components whatever its mask, while the other operations read
        // the components they write: a mask of 0x5 on Add needs 0x5, on Dp3 it needs 0x7.
        ins.need = ins.op == Opcode::Dp2   ? 0x3
                   : ins.op == Opcode::Dp3 ? 0x7
                   : ins.op == Opcode::Dp4 ? 0xF
                                           : ins.mask;
        for (int k = 0; k < ins.nsrc; ++k)
        {
            ins.src[k].reg = rng() % kRegs;
            for (auto& c : ins.src[k].swz)
                c = static_cast<std::uint8_t>(rng() % 4);
        }
        raster::Reg frameA[kRegs], frameB[kRegs];
        for (auto& r : frameA)
            for (auto& c : r.c)
                for (int l = 0; l < raster::kLanes; ++l)
                    c[l] = rng() % 3 == 0 ? specials[rng() % (sizeof specials / sizeof *specials)]
                                          : std::uniform_real_distribution<float>(-4, 4)(rng);
        // Copied as bytes, so that both handlers start from the same bits, those of NaNs included.
        std::memcpy(frameB, frameA, sizeof frameA);
        const raster::InsHandler chosen = raster::ChooseHandler(ins);
        // Counts the rounds that got a handler of their own. Without the count the test would
        // still pass if ChooseHandler returned the general handler each time, by comparing it with
        // itself.
        fast += chosen != raster::GeneralHandler();
        const raster::StageBindings bindings;
        const raster::ExecEnv env{&bindings, true};
        // All bits set in each lane, so no lane is masked out.
        raster::vi live = raster::SplatI(-1);
        chosen(ins, env, frameA, live);
        raster::GeneralHandler()(ins, env, frameB, live);
        // Equal bits; where both are NaN, any NaN (which of two NaN operands an SSE operation
        // passes on depends on the compiler's operand order, in either path).
        for (int r = 0; r < kRegs; ++r)
            for (int c = 0; c < 4; ++c)
                for (int l = 0; l < raster::kLanes; ++l)
                {
                    const float a = frameA[r].c[c][l], b = frameB[r].c[c][l];
                    if (std::isnan(a) && std::isnan(b))
                        continue;
                    ASSERT_EQ(Bits(a), Bits(b))
                        << "opcode " << int(ins.op) << " sat " << ins.sat << " mask "
                        << int(ins.mask) << " register " << r << " component " << c;
                }
    }
    EXPECT_EQ(fast, 20000); // every case above took a specialised handler
}

// Compares ShadeFast with ShadeGeneral on packed target pixels, first over a regular grid of byte
// values and then over random floats and target bits.
TEST(FastPaths, OutputMergerMatchesTheGeneralBlendBitForBit)
{
    std::mt19937 rng(4242);
    const float inf = std::numeric_limits<float>::infinity();
    // 1.0000001f and 0.99999994f are the floats next to 1 on either side, where clamping starts.
    // 0.5 / 255 and 127.5 / 255 lie halfway between two byte values, where the rounding rule
    // decides.
    const float specials[] = {0.0f, -0.0f,         1.0f,           -1.0f,       std::nanf(""),
                              inf,  -inf,          1.0000001f,     0.99999994f, 1e-40f,
                              2.0f, 0.5f / 255.0f, 127.5f / 255.0f};
    // The one blend that ShadeFast's blend flag is compared against; `off` keeps the defaults of
    // the description.
    raster::BlendDesc over{true, 5, 6, 1, 5, 6, 1, 0xF};
    raster::BlendDesc off;
    const float factor[4] = {0, 0, 0, 0};
    // Every source value k / 255 and every byte of the target, for every source alpha byte
    // (in steps), then random and special floats.
    const auto check = [&](const vf colour[4], raster::vu old)
    {
        for (int bgra = 0; bgra < 2; ++bgra)
            for (int blend = 0; blend < 2; ++blend)
            {
                // Four combinations for each input: both byte orders, with and without blending.
                // Returning an AssertionResult lets the callers stop at the first differing lane
                // and still print its colour and old pixel.
                const raster::vu fast = raster::ShadeFast(colour, old, blend == 1, bgra == 1);
                const raster::vu general =
                    raster::ShadeGeneral(colour, old, blend ? over : off, factor, bgra == 1);
                for (int l = 0; l < raster::kLanes; ++l)
                    if (fast[l] != general[l])
                        return ::testing::AssertionFailure()
                               << "lane " << l << " colour " << colour[0][l] << " " << colour[1][l]
                               << " " << colour[2][l] << " " << colour[3][l] << " old " << std::hex
                               << old[l] << " blend " << blend << " bgra " << bgra;
            }
        return ::testing::AssertionSuccess();
    };
    // Lanes carry neighbouring source values, so stepping `s` by the lane count leaves none out.
    // Alpha takes 86 values (0, 3, ... 255), and the target starts at 52 (0, 5, ... 255) with the
    // lanes filling in the bytes after each start.
    for (int alpha = 0; alpha < 256; alpha += 3)
        for (int s = 0; s < 256; s += raster::kLanes)
            for (int d = 0; d < 256; d += 5)
            {
                vf colour[4];
                raster::vu old;
                for (int l = 0; l < raster::kLanes; ++l)
                {
                    const float v = static_cast<float>(s + l) / 255.0f;
                    colour[0][l] = v;
                    colour[1][l] = 1.0f - v;
                    colour[2][l] = v * 0.5f;
                    colour[3][l] = static_cast<float>(alpha) / 255.0f;
                    const std::uint32_t b = static_cast<std::uint32_t>(d + l) & 0xFF;
                    // Gives the channels different bytes, so that a mixed-up channel shows. For b
                    // = 10 the pixel holds 10, 255 - 10 = 245, 70 and 10, from the lowest byte up;
                    // the mask keeps b * 7 from spilling into the next channel.
                    old[l] = b | (255 - b) << 8 | ((b * 7) & 0xFF) << 16 | b << 24;
                }
                ASSERT_TRUE(check(colour, old));
            }
    for (int round = 0; round < 50000; ++round)
    {
        vf colour[4];
        raster::vu old;
        // The random range reaches past 0 and 1, so that clamping is compared on ordinary values
        // too, not just on the special ones.
        for (auto& c : colour)
            for (int l = 0; l < raster::kLanes; ++l)
                c[l] = rng() % 4 == 0 ? specials[rng() % (sizeof specials / sizeof *specials)]
                                      : std::uniform_real_distribution<float>(-0.2f, 1.2f)(rng);
        for (int l = 0; l < raster::kLanes; ++l)
            old[l] = static_cast<std::uint32_t>(rng());
        ASSERT_TRUE(check(colour, old));
    }
}

// Draws one random scene with a single thread and again with up to eight, and requires the same
// colour and depth bytes from both. Overlapping blended triangles depend on drawing order, so
// bands that mixed up the order of triangles would change the picture.
TEST(FastPaths, DrawsSplitIntoBandsOfRowsMatchOneThread)
{
    // Asks for eight and reads back what is granted; with fewer than two there is nothing to
    // compare.
    raster::SetMaxThreads(8);
    if (raster::MaxThreads() < 2)
        GTEST_SKIP() << "the rasterizer has no threads here";
    const auto vs = Program(R"(vs_4_0
input POSITION 0 v0 xyzw float
input TEXCOORD 0 v1 xy float
input COLOR 0 v2 xyzw float
output SV_Position 0 o0 xyzw float position
output TEXCOORD 0 o1 xy float
output COLOR 0 o2 xyzw float
mov o0, v0
mov o1.xy, v1.xyxx
mov o2, v2
)");
    const auto ps = Program(R"(ps_4_0
texture tex t0 float4 2d
sampler smp s0
input SV_Position 0 v0 xyzw float position used=none
input TEXCOORD 0 v1 xy float
input COLOR 0 v2 xyzw float
output SV_Target 0 o0 xyzw float target
temps 1
sample r0, v1.xyxx, t0, s0
mul o0, r0, v2
)");
    // A listing that does not assemble is only recorded as a failure by Program, so the test has
    // to stop itself before it binds a null program.
    ASSERT_TRUE(vs && ps);
    constexpr std::uint32_t kW = 203, kH = 157; // odd sizes: bands end inside blocks' reach
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> pos(-1.4f, 1.4f), w(0.6f, 1.8f), uv(-1.5f, 2.5f),
        col(0.0f, 1.0f);
    // Position (x y z w), texture coordinate, colour; large triangles and lines.
    std::vector<float> vertices;
    for (int i = 0; i < 240; ++i)
    {
        // Multiples of 3 get w = 1 and, of the rest, multiples of 7 get -0.5: i = 7 lies behind
        // the eye, i = 21 does not. x and y are multiplied by w so that they fall within 1.4 of
        // the centre after the division, and z / w runs up to 1.1, which puts some vertices past
        // the far plane.
        const float ww = i % 3 == 0 ? 1.0f : i % 7 == 0 ? -0.5f : w(rng); // some behind the eye
        const float v[10] = {pos(rng) * ww,
                             pos(rng) * ww,
                             col(rng) * ww * 1.1f,
                             ww,
                             uv(rng),
                             uv(rng),
                             col(rng),
                             col(rng),
                             col(rng),
                             col(rng)};
        vertices.insert(vertices.end(), v, v + 10);
    }
    std::vector<std::uint8_t> texels(13 * 9 * 4);
    for (auto& b : texels)
        b = static_cast<std::uint8_t>(rng());

    // The state holds plain pointers to the programs, vertices and texels, so these locals have to
    // live until the last draw.
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.pixelProgram = ps.get();
    // Offsets 0, 16 and 24 follow the ten floats of a vertex: four of position, two of texture
    // coordinate, four of colour, 40 bytes in all.
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElements[1] = {"TEXCOORD", 0, raster::format::R32G32_FLOAT, 0, 16, false};
    s.inputElements[2] = {"COLOR", 0, raster::format::R32G32B32A32_FLOAT, 0, 24, false};
    s.inputElementCount = 3;
    // Data, size in bytes, stride, then the offset into the buffer.
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * 4, 40,
                    0};
    s.ps.textures[0] = {texels.data(), 13, 9, 13 * 4, raster::format::B8G8R8A8_UNORM};
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};

    struct Case
    {
        std::uint32_t topology, fill, filter, address;
        bool blend, depth;
    };
    const Case cases[] = {
        {4, 3, 0x15, 1, true, false}, {4, 3, 0x14, 2, true, true},   {4, 3, 0x10, 3, false, true},
        {4, 3, 0x00, 4, true, false}, {5, 3, 0x15, 5, false, false}, {4, 2, 0x15, 1, true, false},
        {2, 3, 0x15, 1, true, false}, {3, 3, 0x00, 3, false, true},
    };
    for (const Case& c : cases)
    {
        s.topology = c.topology;
        s.raster.fillMode = c.fill;
        s.ps.samplers[0].filter = c.filter;
        s.ps.samplers[0].addressU = s.ps.samplers[0].addressV = c.address;
        s.blend = {c.blend, 5, 6, 1, 5, 6, 1, 0xF};
        s.depth = {c.depth, true, 2};
        std::vector<std::uint8_t> result[2];
        for (int run = 0; run < 2; ++run)
        {
            // The single-threaded run comes first and is the reference.
            raster::SetMaxThreads(run == 0 ? 1 : 8);
            // Each run starts from the same colour bytes and the same depth, and the state is
            // pointed at the new vectors before it draws. A depth of 0.7 lies inside the scene's
            // range, so the depth test lets some pixels through and rejects others.
            std::vector<std::uint8_t> target(kW * kH * 4, 90);
            std::vector<float> depth(kW * kH, 0.7f);
            s.target = {target.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
            s.depthTarget = {reinterpret_cast<std::uint8_t*>(depth.data()), kW, kH, kW * 4};
            raster::Rasterizer r;
            // Draws of one big triangle each, then of many.
            for (std::uint32_t first = 0; first + 3 <= 30; first += 3)
                r.Draw(s, raster::DrawCall{false, 3, first, 0});
            // Takes the 210 vertices from 30 on; the ten draws above used the first 30 of the 240.
            r.Draw(s, raster::DrawCall{false, 210, 30, 0});
            result[run] = target;
            // Depth is appended to colour, so that a single comparison covers both buffers.
            result[run].insert(result[run].end(), reinterpret_cast<std::uint8_t*>(depth.data()),
                               reinterpret_cast<std::uint8_t*>(depth.data() + depth.size()));
        }
        // Two blank pictures would be equal too, so colour bytes that differ from the fill of 90
        // are counted. The depth bytes behind them are left out.
        std::size_t drawn = 0;
        for (std::size_t i = 0; i < kW * kH * 4; ++i)
            drawn += result[0][i] != 90;
        EXPECT_GT(drawn, 1000u) << "topology " << c.topology;
        EXPECT_TRUE(result[0] == result[1])
            << "topology " << c.topology << " fill " << c.fill << " filter " << c.filter;
    }
    // The limit belongs to the raster namespace, not to a Rasterizer, so it outlasts the test and
    // is set back to the value used at its start.
    raster::SetMaxThreads(8);
}

TEST(FastPaths, RegistersReadBeforeWrittenStartFromZeroInEveryBlock)
{
    // r0.x is read before it is written: were it kept from block to block, the red of a
    // pixel would count the blocks before it (and differ between threads).
    const auto vs = Program(R"(vs_4_0
input POSITION 0 v0 xyzw float
output SV_Position 0 o0 xyzw float position
mov o0, v0
)");
    const auto ps = Program(R"(ps_4_0
input SV_Position 0 v0 xyzw float position used=none
output SV_Target 0 o0 xyzw float target
temps 1
add r0.x, r0.x, l(0.25, 0, 0, 0)
mov o0, r0.xxxx
)");
    ASSERT_TRUE(vs && ps);
    // Two triangles over the whole of clip space, so each pixel of the target has to show the
    // expected red.
    const float quad[] = {-1, -1, 0, 1, -1, 1, 0, 1, 1, 1,  0, 1,
                          -1, -1, 0, 1, 1,  1, 0, 1, 1, -1, 0, 1};
    constexpr std::uint32_t kW = 96, kH = 64; // large enough to be split over threads
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.pixelProgram = ps.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElementCount = 1;
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(quad), sizeof quad, 16, 0};
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    // One thread tests that nothing is carried from block to block, eight that nothing is carried
    // over within a worker either.
    for (std::uint32_t threads : {1u, 8u})
    {
        raster::SetMaxThreads(threads);
        std::vector<std::uint8_t> target(kW * kH * 4, 0);
        s.target = {target.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
        raster::Rasterizer r;
        r.Draw(s, raster::DrawCall{false, 6, 0, 0});
        // 0.25 * 255 = 63.75 rounds to 64. A block that started from the 0.25 of the one before it
        // would reach 0.5 and read about 128.
        for (std::uint32_t i = 0; i < kW * kH; ++i)
            ASSERT_EQ(target[i * 4], 64) << "pixel " << i % kW << "," << i / kW;
    }
    raster::SetMaxThreads(8);
}

// Checks BandCount alone, without drawing. It takes a pixel estimate, the number of rows and the
// thread limit, and returns the number of bands; 1 means that the draw is not split.
TEST(FastPaths, SplitPolicyKeepsSmallDrawsOnOneThread)
{
    const double at = raster::kSplitPixels;
    // The split size counts as large enough: one pixel less stays on one thread, the exact size is
    // split.
    EXPECT_EQ(raster::BandCount(at - 1.0, 1000, 8), 1u);
    EXPECT_GE(raster::BandCount(at, 1000, 8), 2u);
    EXPECT_EQ(raster::BandCount(1e9, 1000, 1), 1u);  // no threads to share with
    EXPECT_EQ(raster::BandCount(1e9, 1000, 8), 16u); // at most two bands per thread
    // 23 rows hold two bands of 8; a third would need 24.
    EXPECT_EQ(raster::BandCount(1e9, 23, 8), 2u);    // at least 8 rows per band
    // A NaN estimate is neither below nor above the split size in a comparison, and still has to
    // end as one band.
    EXPECT_EQ(raster::BandCount(std::nan(""), 1000, 8), 1u);
}

// Draws a turned, textured and blended square at five sizes around the split size, with one thread
// and with up to eight. The pictures must agree, and SplitDrawCount must show a split from the
// limit upwards and none below it.
TEST(FastPaths, DrawsJustBelowAndAboveTheSplitSizeMatchOneThread)
{
    raster::SetMaxThreads(8);
    // Without a second thread the pictures are still compared, but a split cannot be expected.
    const bool threads = raster::MaxThreads() >= 2;
    const auto vs = Program(R"(vs_4_0
input POSITION 0 v0 xyzw float
input TEXCOORD 0 v1 xy float
output SV_Position 0 o0 xyzw float position
output TEXCOORD 0 o1 xy float
mov o0, v0
mov o1.xy, v1.xyxx
)");
    const auto ps = Program(R"(ps_4_0
texture tex t0 float4 2d
sampler smp s0
input SV_Position 0 v0 xyzw float position used=none
input TEXCOORD 0 v1 xy float
output SV_Target 0 o0 xyzw float target
sample o0, v1.xyxx, t0, s0
)");
    ASSERT_TRUE(vs && ps);
    constexpr std::uint32_t kW = 160, kH = 130;
    std::vector<std::uint8_t> texels(7 * 5 * 4);
    std::mt19937 rng(7);
    for (auto& b : texels)
        b = static_cast<std::uint8_t>(rng());
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.pixelProgram = ps.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElements[1] = {"TEXCOORD", 0, raster::format::R32G32_FLOAT, 0, 16, false};
    s.inputElementCount = 2;
    s.ps.textures[0] = {texels.data(), 7, 5, 7 * 4, raster::format::R8G8B8A8_UNORM};
    s.ps.samplers[0].addressU = s.ps.samplers[0].addressV = 1;
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    s.blend = {true, 5, 6, 1, 5, 6, 1, 0xF};
    // Turned squares whose area lies just below and just above the split size.
    // The program samples: its pixels count kSampleWeight times.
    const double splitPixels = raster::kSplitPixels / raster::kSampleWeight;
    // A square of this side has exactly the limit as its area. A quarter pixel more or less on the
    // side moves the area by about half the side, in pixels.
    const double side0 = std::sqrt(splitPixels);
    for (const double side : {side0 - 1.5, side0 - 0.25, side0 + 0.25, side0 + 1.5, side0 * 1.5})
    {
        const float angle = 0.3f;
        const float c = static_cast<float>(std::cos(angle) * side * 0.5);
        const float sn = static_cast<float>(std::sin(angle) * side * 0.5);
        const float cx = 79.3f, cy = 64.6f;
        // The corners of a square centred on the origin, turned by `angle`; half the side is
        // already multiplied into `c` and `sn`. The first is (-h, -h) turned: x = -c + sn, y = -sn
        // - c.
        const float corner[4][2] = {
            {-c + sn, -sn - c}, {c + sn, sn - c}, {c - sn, sn + c}, {-c - sn, -sn + c}};
        const float uvs[4][2] = {{-0.2f, 0.1f}, {1.3f, 0.0f}, {1.1f, 1.4f}, {0.0f, 1.2f}};
        std::vector<float> v;
        // Two triangles that share the diagonal from corner 0 to corner 2.
        for (int k : {0, 1, 2, 0, 2, 3})
        {
            // Pixel position to clip space: 0 becomes -1 and 160 becomes 1. y on the next line is
            // flipped, because rows count downwards.
            const float x = (cx + corner[k][0]) / (kW * 0.5f) - 1.0f;
            const float y = 1.0f - (cy + corner[k][1]) / (kH * 0.5f);
            const float q[6] = {x, y, 0.5f, 1.0f, uvs[k][0], uvs[k][1]};
            v.insert(v.end(), q, q + 6);
        }
        s.streams[0] = {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * 4, 24, 0};
        std::vector<std::uint8_t> result[2];
        std::uint64_t splits = 0;
        for (int run = 0; run < 2; ++run)
        {
            raster::SetMaxThreads(run == 0 ? 1 : 8);
            std::vector<std::uint8_t> target(kW * kH * 4, 77);
            s.target = {target.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
            raster::Rasterizer r;
            // The counter runs on across draws, so the difference belongs to this draw. After the
            // loop `splits` holds the value of the second run, the one with several threads.
            const std::uint64_t before = raster::SplitDrawCount();
            r.Draw(s, raster::DrawCall{false, 6, 0, 0});
            splits = raster::SplitDrawCount() - before;
            result[run] = target;
        }
        std::size_t drawn = 0;
        // The target was filled with 77, the character code of 'M', so four of them are a pixel
        // that was not drawn.
        for (std::size_t i = 0; i < kW * kH; ++i)
            drawn += std::memcmp(&result[0][i * 4], "MMMM", 4) != 0;
        // The tolerance is the square's perimeter, since pixels cut by an edge are where count and
        // area can part. A side of 40 allows 1600 plus or minus 160.
        EXPECT_NEAR(static_cast<double>(drawn), side * side, 4.0 * side) << "side " << side;
        EXPECT_TRUE(result[0] == result[1]) << "side " << side;
        if (threads)
        {
            // The second run makes one draw, so the count is 1 or 0; the area is compared with the
            // same inclusive limit that BandCount uses.
            EXPECT_EQ(splits, side * side >= splitPixels ? 1u : 0u) << "side " << side;
        }
    }
    raster::SetMaxThreads(8);
}

TEST(FastPaths, OneRasterizerSwitchingProgramsDrawsAsAFreshOne)
{
    // What a rasterizer derives from its programs is kept between draws: switching pairs of
    // programs, and programs made anew (perhaps at a freed one's address), must draw as a
    // rasterizer that sees each draw first.
    const char* vsSources[] = {R"(vs_4_0
input POSITION 0 v0 xyzw float
input COLOR 0 v1 xyzw float
output SV_Position 0 o0 xyzw float position
output COLOR 0 o1 xyzw float
mov o0, v0
mov o1, v1
)",
                               R"(vs_4_0
input POSITION 0 v0 xyzw float
input COLOR 0 v1 xyzw float
output COLOR 0 o0 xyzw float
output TEXCOORD 0 o1 xy float
output SV_Position 0 o2 xyzw float position
mov o2, v0
mul o0, v1, l(0.5, 1, 0.25, 1)
mov o1.xy, v1.yxyy
)"};
    // The second vertex program writes its outputs in another order, and the second pixel program
    // reads a TEXCOORD that the first vertex program does not write. What connects the stages
    // therefore differs from pair to pair and cannot be carried over.
    const char* psSources[] = {R"(ps_4_0
input SV_Position 0 v0 xyzw float position used=none
input COLOR 0 v1 xyzw float
output SV_Target 0 o0 xyzw float target
mov o0, v1
)",
                               R"(ps_4_0
input SV_Position 0 v0 xyzw float position used=none
input TEXCOORD 0 v1 xy float
input COLOR 0 v2 xyzw float
output SV_Target 0 o0 xyzw float target
temps 1
add r0, v2, l(0.125, 0, 0.5, 0)
mad o0, v1.xyxy, l(0.5, 0.25, 0.75, 0), r0
)"};
    constexpr std::uint32_t kW = 40, kH = 30;
    // Eight floats a vertex, 32 bytes: position, then a colour that differs at each corner, so
    // that a wrongly connected input changes the picture.
    const float tri[] = {-0.9f, -0.8f, 0, 1, 1.0f, 0.2f, 0.3f, 1.0f, //
                         0.8f,  -0.6f, 0, 1, 0.1f, 0.9f, 0.5f, 0.6f, //
                         -0.2f, 0.9f,  0, 1, 0.4f, 0.3f, 1.0f, 0.2f};
    raster::PipelineState s;
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElements[1] = {"COLOR", 0, raster::format::R32G32B32A32_FLOAT, 0, 16, false};
    s.inputElementCount = 2;
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(tri), sizeof tri, 32, 0};
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    // Draws with whatever programs `s` holds at the time. Each call points s.target at its own new
    // vector, so no draw writes to one that an earlier call returned.
    const auto draw = [&](raster::Rasterizer& r)
    {
        std::vector<std::uint8_t> target(kW * kH * 4, 10);
        s.target = {target.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
        r.Draw(s, raster::DrawCall{false, 3, 0, 0});
        return target;
    };
    // Outlives the programs of the first round, so what it keeps about them must not be taken for
    // valid on the strength of an equal address.
    raster::Rasterizer kept;
    // The steps change the pixel program alone, the vertex program alone, the pixel program, the
    // vertex program, and finally both at once.
    const int order[][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {1, 1}};
    std::vector<std::vector<std::uint8_t>> seen;
    for (int round = 0; round < 2; ++round)
    {
        // Made anew for the second round: freed programs' addresses may come back.
        std::shared_ptr<const raster::Program> vs[2], ps[2];
        for (int k = 0; k < 2; ++k)
        {
            vs[k] = Program(vsSources[k]);
            ps[k] = Program(psSources[k]);
            ASSERT_TRUE(vs[k] && ps[k]);
        }
        for (const auto& o : order)
        {
            // Plain pointers: the shared pointers above keep the programs alive for the rest of
            // the round.
            s.vertexProgram = vs[o[0]].get();
            s.pixelProgram = ps[o[1]].get();
            raster::Rasterizer fresh;
            const auto expected = draw(fresh);
            EXPECT_TRUE(draw(kept) == expected) << "programs " << o[0] << ", " << o[1];
            seen.push_back(expected);
        }
    }
    // The pairs draw differently, so a result kept from another pair would show.
    EXPECT_FALSE(seen[0] == seen[1]);
    EXPECT_FALSE(seen[1] == seen[2]);
    EXPECT_FALSE(seen[2] == seen[3]);
}

TEST(FastPaths, LinePixelsOfManySegmentsDrawnTogetherMatchSegmentBySegment)
{
    // The lit pixels of a draw's segments share the pixel program's lanes; a pixel lit again
    // (strips that turn back and cross themselves) must still blend over, and be depth
    // tested against, what the earlier segment left, as when every segment is its own draw.
    const auto vs = Program(R"(vs_4_0
input POSITION 0 v0 xyzw float
input COLOR 0 v1 xyzw float
output SV_Position 0 o0 xyzw float position
output COLOR 0 o1 xyzw float
output TEXCOORD 0 o2 xyzw float
mov o0, v0
mov o1, v1
mov o2, v1.wzyx
)");
    // Reads the position's z and w, a colour and a noperspective coordinate, so depth, w and both
    // kinds of interpolation have to be right for each lane, whichever segment its pixel came
    // from.
    const auto ps = Program(R"(ps_4_0
input SV_Position 0 v0 xyzw float position
input COLOR 0 v1 xyzw float
input TEXCOORD 0 v2 xyzw float noperspective
output SV_Target 0 o0 xyzw float target
temps 1
mul r0, v0.zwzw, l(1, 0.5, 1, 0.5)
mad o0, v1, v2.xxyy, r0
)");
    ASSERT_TRUE(vs && ps);
    constexpr std::uint32_t kW = 24, kH = 19; // small, so that segments cross often
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> pos(-1.3f, 1.3f), w(0.5f, 2.0f), col(0.0f, 1.0f);
    std::vector<float> vertices;
    constexpr int kVertices = 400;
    for (int i = 0; i < kVertices; ++i)
    {
        const float ww = i % 5 == 0 ? 1.0f : w(rng);
        // Position is multiplied by w, so it lies within 1.3 of the centre after the division. The
        // random w still makes perspective interpolation differ from the noperspective kind.
        const float v[8] = {pos(rng) * ww, pos(rng) * ww, col(rng) * ww, ww,
                            col(rng),      col(rng),      col(rng),      col(rng)};
        vertices.insert(vertices.end(), v, v + 8);
    }
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.pixelProgram = ps.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElements[1] = {"COLOR", 0, raster::format::R32G32B32A32_FLOAT, 0, 16, false};
    s.inputElementCount = 2;
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * 4, 32,
                    0};
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    s.blend = {true, 5, 6, 1, 5, 6, 1, 0xF};
    for (const bool depth : {false, true})
        for (const std::uint32_t topology : {3u, 2u})
        {
            s.topology = topology;
            s.depth = {depth, true, 4}; // less or equal: a pixel lit twice at one depth passes
            std::vector<std::uint8_t> result[2];
            // Way 0 draws the whole vertex range at once, way 1 each segment by itself; both start
            // from the same fill.
            for (int way = 0; way < 2; ++way)
            {
                std::vector<std::uint8_t> target(kW * kH * 4, 60);
                std::vector<float> depthValues(kW * kH, 0.8f);
                s.target = {target.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
                s.depthTarget = {reinterpret_cast<std::uint8_t*>(depthValues.data()), kW, kH,
                                 kW * 4};
                raster::Rasterizer r;
                if (way == 0)
                    r.Draw(s, raster::DrawCall{false, kVertices, 0, 0});
                else
                {
                    // Each segment a draw of its own.
                    const std::uint32_t saved = s.topology;
                    // Two vertices make one segment here. A strip is taken apart as 0-1, 1-2, 2-3
                    // and so on, so `i` steps by 1 and 400 vertices give 399 draws; a list is 0-1,
                    // 2-3, so it steps by 2 and gives 200.
                    s.topology = 2;
                    for (std::uint32_t i = 0; i + 1 < kVertices; i += topology == 2 ? 2 : 1)
                        r.Draw(s, raster::DrawCall{false, 2, i, 0});
                    // s.topology is set once for both ways, outside their loop, so it is put back.
                    s.topology = saved;
                }
                // Colour alone is compared; depth has its effect through the pixels that the test
                // lets through.
                result[way] = target;
            }
            std::size_t drawn = 0;
            for (std::size_t i = 0; i < kW * kH * 4; ++i)
                drawn += result[0][i] != 60;
            // The target has 24 * 19 * 4 = 1824 bytes, and more than 912 of them must have
            // changed. That many lit pixels make it likely that segments cross, which is the case
            // at stake.
            EXPECT_GT(drawn, kW * kH * 2) << "topology " << topology;
            EXPECT_TRUE(result[0] == result[1]) << "topology " << topology << " depth " << depth;
        }
}

// Compares LineSegment::Lights with LineLightsExact for each pixel around 20000 random segments.
// Coordinates are whole numbers of 1/256 pixel, so the expected answer does not depend on float
// rounding.
TEST(FastPaths, LineQuickDecisionsMatchTheExactDiamondRule)
{
    // Segments with their ends on pixel centres, corners and edges of diamonds, on the
    // 1/256 grid at random, of every direction and length (points excluded): every pixel
    // around them decided by the quick tests as by the exact rule.
    std::mt19937 rng(2024);
    // Offsets within a pixel, in 1/256: 0 and 256 are its edges, 128 its centre and 384 the centre
    // of the next pixel. Their neighbours one step away test both sides of each tie.
    const std::int64_t specials[] = {0, 1, 127, 128, 129, 255, 256, 383, 384, 385};
    const auto coordinate = [&]
    {
        // -4 to 4, so negative coordinates occur too. The cast comes before the subtraction
        // because rng() is unsigned and would wrap around. Pixel -4 with offset 128 gives -896.
        const std::int64_t pixel = static_cast<std::int64_t>(rng() % 9) - 4;
        const std::int64_t sub = rng() % 2 ? specials[rng() % 10] : std::int64_t(rng() % 256);
        return pixel * 256 + sub;
    };
    std::size_t lit = 0, checked = 0;
    for (int round = 0; round < 20000; ++round)
    {
        const std::int64_t x0 = coordinate(), y0 = coordinate();
        std::int64_t x1 = coordinate(), y1 = coordinate();
        if (round % 4 == 0) // along an axis or a diagonal
        {
            const std::int64_t len = static_cast<std::int64_t>(rng() % 1500) + 1;
            const int dir = static_cast<int>(rng() % 8);
            // The eight directions in steps of 45 degrees; direction 3 is (-1, 1), so a length of
            // 100 ends at (x0 - 100, y0 + 100). Diagonal segments run parallel to the sides of the
            // diamonds and can lie exactly on them.
            const int ux[] = {1, 1, 0, -1, -1, -1, 0, 1}, uy[] = {0, 1, 1, 1, 0, -1, -1, -1};
            x1 = x0 + ux[dir] * len;
            y1 = y0 + uy[dir] * len;
        }
        if (x0 == x1 && y0 == y1)
            continue;
        // One segment object answers for all the pixels around it, while the exact rule gets the
        // end points anew for each pixel.
        const raster::LineSegment segment(x0, y0, x1, y1);
        // Integer division cuts towards zero, so -300 / 256 is -1 although the coordinate lies in
        // pixel -2. The margin of 3 makes up for that and adds pixels beyond the ends, which have
        // to stay dark.
        for (std::int64_t j = std::min(y0, y1) / 256 - 3; j <= std::max(y0, y1) / 256 + 3; ++j)
            for (std::int64_t i = std::min(x0, x1) / 256 - 3; i <= std::max(x0, x1) / 256 + 3; ++i)
            {
                // The centre of pixel i lies half a pixel in: pixel 2 has it at 2 * 256 + 128 =
                // 640.
                const std::int64_t cx = i * 256 + 128, cy = j * 256 + 128;
                const bool exact = raster::LineLightsExact(x0, y0, x1, y1, cx, cy);
                ASSERT_EQ(segment.Lights(cx, cy), exact)
                    << "(" << x0 << ", " << y0 << ") -> (" << x1 << ", " << y1 << ") pixel " << i
                    << ", " << j;
                lit += exact;
                ++checked;
            }
    }
    // More than one checked pixel in 40 has to be lit, so that agreement does not rest on dark
    // pixels alone.
    EXPECT_GT(lit, checked / 40);
}

TEST(FastPaths, ConstantsChangedInPlaceBetweenDrawsAreSeen)
{
    // A rasterizer keeps the constant rows it splatted for the last draw: rows changed in
    // place, buffers swapped or cut short must still reach the programs.
    const auto vs = Program(R"(vs_4_0
cbuffer A b0 32
    var offset 0 float4
    var tint 16 float4
input POSITION 0 v0 xyzw float
output SV_Position 0 o0 xyzw float position
output COLOR 0 o1 xyzw float
add o0, v0, cb0[0]
mov o1, cb0[1]
)");
    const auto ps = Program(R"(ps_4_0
cbuffer B b2 16
    var scale 0 float4
input SV_Position 0 v0 xyzw float position used=none
input COLOR 0 v1 xyzw float
output SV_Target 0 o0 xyzw float target
mul o0, v1, cb2[0]
)");
    ASSERT_TRUE(vs && ps);
    constexpr std::uint32_t kW = 16, kH = 12;
    const float quad[] = {-0.5f, -0.5f, 0, 1, 0.5f, -0.5f, 0, 1, -0.5f, 0.5f, 0, 1};
    // Two rows each, offset then tint. `other` differs in both, so swapping the buffers moves and
    // recolours the triangle.
    float vsRows[8] = {0, 0, 0, 0, 1, 0.5f, 0.25f, 1}, other[8] = {0.2f, 0.1f, 0, 0, 0, 1, 1, 1};
    float psRow[4] = {1, 1, 1, 1};
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.pixelProgram = ps.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElementCount = 1;
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(quad), sizeof quad, 16, 0};
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    // `n` counts bytes, not floats: 32 is both rows, 16 the first alone.
    const auto bytes = [](const float* f, std::size_t n) {
        return raster::ConstantBufferView{reinterpret_cast<const std::uint8_t*>(f), n};
    };
    const auto draw = [&](raster::Rasterizer& r)
    {
        std::vector<std::uint8_t> target(kW * kH * 4, 0);
        s.target = {target.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
        r.Draw(s, raster::DrawCall{false, 3, 0, 0});
        return target;
    };
    raster::Rasterizer kept;
    std::vector<std::vector<std::uint8_t>> results;
    // The changes add up: step 5 returns to vsRows with the edits of steps 1 and 2 still in it.
    for (int step = 0; step < 6; ++step)
    {
        switch (step)
        {
        case 1:
            // The buffer's address and size stay as they were, so a rasterizer that looked at
            // those alone would go on using the old tint.
            vsRows[5] = 0.75f; // the tint, in place
            break;
        case 2:
            vsRows[0] = 0.25f; // the offset, in place
            psRow[2] = 0.5f;
            break;
        case 3:
            s.vs.constantBuffers[0] = bytes(other, 32); // another buffer
            break;
        case 4:
            s.vs.constantBuffers[0] = bytes(other, 16); // cut short: the tint reads as zero
            break;
        case 5:
            s.vs.constantBuffers[0] = bytes(vsRows, 32);
            break;
        default:
            s.vs.constantBuffers[0] = bytes(vsRows, 32);
            // Slot 2 because the pixel program declares its buffer as b2; the vertex program uses
            // b0.
            s.ps.constantBuffers[2] = bytes(psRow, 16);
            break;
        }
        // Has no rows from an earlier draw, so its picture is the reference for this step.
        raster::Rasterizer fresh;
        const auto expected = draw(fresh);
        EXPECT_TRUE(draw(kept) == expected) << "step " << step;
        results.push_back(expected);
    }
    // Each of the steps 1 to 4 has to change the picture; otherwise a row kept by mistake would go
    // unnoticed.
    for (int step = 1; step < 5; ++step)
        EXPECT_FALSE(results[step] == results[step - 1]) << "step " << step;
}

TEST(FastPaths, ConstantRowsFarApartAndCutShortAreEachSeen)
{
    // Rows of one buffer are compared in runs of nearby rows: rows 0, 3 and 20 of a buffer
    // (two runs), changed one at a time in place, and the buffer cut inside a run and inside a
    // row, must each reach the program.
    const auto vs = Program(R"(vs_4_0
cbuffer A b0 336
    var first 0 float4
    var near 48 float4
    var far 320 float4
input POSITION 0 v0 xyzw float
output SV_Position 0 o0 xyzw float position
output COLOR 0 o1 xyzw float
temps 1
add o0, v0, cb0[0]
add r0, cb0[3], cb0[20]
mov o1, r0
)");
    const auto ps = Program(kColourPs);
    ASSERT_TRUE(vs && ps);
    constexpr std::uint32_t kW = 16, kH = 12;
    const float quad[] = {-0.5f, -0.5f, 0, 1, 0.5f, -0.5f, 0, 1, -0.5f, 0.5f, 0, 1};
    // 21 rows of 16 bytes make the 336 bytes that the program declares. Row 3 starts at byte 48,
    // row 20 at byte 320.
    std::vector<float> rows(21 * 4, 0.0f);
    for (int c = 0; c < 4; ++c)
    {
        // The program adds rows 3 and 20, so the colour starts as 0.25 + 0.5 = 0.75 in each
        // channel.
        rows[3 * 4 + c] = 0.25f;
        rows[20 * 4 + c] = 0.5f;
    }
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.pixelProgram = ps.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElementCount = 1;
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(quad), sizeof quad, 16, 0};
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    // The lambda below captures it by reference, so steps 4 and 5 shorten the view without
    // touching the data.
    std::size_t size = rows.size() * 4;
    const auto draw = [&](raster::Rasterizer& r)
    {
        // The same address at each draw: in steps 1 to 3 nothing but the contents tells the
        // rasterizer that something changed.
        s.vs.constantBuffers[0] = {reinterpret_cast<const std::uint8_t*>(rows.data()), size};
        std::vector<std::uint8_t> target(kW * kH * 4, 0);
        s.target = {target.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
        r.Draw(s, raster::DrawCall{false, 3, 0, 0});
        return target;
    };
    raster::Rasterizer kept;
    std::vector<std::uint8_t> previous;
    for (int step = 0; step < 6; ++step)
    {
        switch (step)
        {
        case 1:
            // Green falls from 0.25 + 0.5 = 0.75 to 0.25 + 0.125 = 0.375.
            rows[20 * 4 + 1] = 0.125f; // the far run
            break;
        case 2:
            rows[3 * 4 + 2] = 0.75f; // the near run, beside an unchanged row 0
            break;
        case 3:
            rows[0] = 0.25f; // row 0 moves the triangle
            break;
        case 4:
            // 328 bytes, while row 20 takes bytes 320 to 335. Half of it is still there, but a row
            // that is not wholly inside gives zeros, so the colour is that of row 3 alone.
            size = 20 * 16 + 8; // row 20 cut inside: reads as zeros
            break;
        case 5:
            // 32 bytes leave rows 0 and 1. The triangle stays where row 0 moved it, and its colour
            // drops to zero.
            size = 2 * 16; // rows 3 and 20 beyond the end
            break;
        default:
            break;
        }
        raster::Rasterizer fresh;
        const auto expected = draw(fresh);
        EXPECT_TRUE(draw(kept) == expected) << "step " << step;
        if (step > 0)
        {
            // Step 0 has no picture before it. From then on a change that left the picture alone
            // would prove nothing.
            EXPECT_FALSE(expected == previous) << "step " << step;
        }
        previous = expected;
    }
}

TEST(FastPaths, VertexElementsOfWordFormatsReadTheirWordsAndDefaults)
{
    // A per-instance element (every vertex reads element 0 of its stream) placed anywhere in its
    // buffer, up to its very end or partly beyond it: the words it holds, 0, 0, 0, 1 for the
    // components it lacks (never the words after it), zeros when it does not lie wholly inside.
    const auto vs = Program(R"(vs_4_0
input POSITION 0 v0 xyzw float
input TEXCOORD 0 v1 xyzw float
output SV_Position 0 o0 xyzw float position
output COLOR 0 o1 xyzw float
mov o0, v0
mov o1, v1
)");
    const auto ps = Program(kColourPs);
    ASSERT_TRUE(vs && ps);
    constexpr std::uint32_t kW = 4, kH = 4;
    // One triangle whose corners reach to 3, so it covers the whole of clip space and each pixel
    // gets the same colour.
    const float triangle[] = {-1, -1, 0, 1, -1, 3, 0, 1, 3, -1, 0, 1};
    // 0.25, 0.5, 0.75, 0.375 read as 64, 128, 191, 96; the words around them as 32 (0.125).
    const float words[] = {0.125f, 0.125f, 0.25f, 0.5f, 0.75f, 0.375f, 0.125f, 0.125f};
    struct Case
    {
        const char* name;
        std::uint32_t format, offset, size; // the element at `offset` of a `size`-byte buffer
        std::uint8_t expected[4];
    };
    const std::uint32_t all = sizeof words;
    // Byte 8 is where 0.25 starts. From there four words end at byte 24, three at 20, two at 16
    // and one at 12, which are the sizes of the cases at the end. Three words in a 16-byte buffer
    // miss the last one, so the whole element reads as zero, and alpha is 0 rather than the
    // default 1.
    const Case cases[] = {
        {"four words, amid others", raster::format::R32G32B32A32_FLOAT, 8, all, {64, 128, 191, 96}},
        {"four words at the end", raster::format::R32G32B32A32_FLOAT, 8, 24, {64, 128, 191, 96}},
        {"three words, amid others", raster::format::R32G32B32_FLOAT, 8, all, {64, 128, 191, 255}},
        {"three words at the end", raster::format::R32G32B32_FLOAT, 8, 20, {64, 128, 191, 255}},
        {"two words, amid others", raster::format::R32G32_FLOAT, 8, all, {64, 128, 0, 255}},
        {"two words at the end", raster::format::R32G32_FLOAT, 8, 16, {64, 128, 0, 255}},
        {"one word, amid others", raster::format::R32_FLOAT, 8, all, {64, 0, 0, 255}},
        {"one word at the end", raster::format::R32_FLOAT, 8, 12, {64, 0, 0, 255}},
        {"partly beyond the end", raster::format::R32G32B32_FLOAT, 8, 16, {0, 0, 0, 0}},
        {"beyond the end", raster::format::R32G32_FLOAT, 32, all, {0, 0, 0, 0}},
    };
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.pixelProgram = ps.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElementCount = 2;
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(triangle), sizeof triangle, 16, 0};
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    for (const Case& c : cases)
    {
        // The last field makes the element per-instance. Its own offset stays 0: its place in the
        // buffer comes from the stream's offset, and the stride is 0 because one element serves
        // all vertices.
        s.inputElements[1] = {"TEXCOORD", 0, c.format, 1, 0, true};
        s.streams[1] = {reinterpret_cast<const std::uint8_t*>(words), c.size, 0, c.offset};
        // 7 is none of the expected bytes, so a pixel that was not drawn fails.
        std::vector<std::uint8_t> target(kW * kH * 4, 7);
        s.target = {target.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
        raster::Rasterizer r;
        r.Draw(s, raster::DrawCall{false, 3, 0, 0});
        // Looks at pixel (1, 1), whose bytes start at (4 + 1) * 4 = 20.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(int(target[(kW + 1) * 4 + k]), int(c.expected[k])) << c.name << ", " << k;
    }
}

TEST(FastPaths, IndicesReadTheirBufferAndZerosPastItsEnd)
{
    // An indexed draw gives what a plain draw of the vertices its indices pick gives: index
    // i + start of the buffer (from its offset), or 0 where that index does not lie wholly
    // inside the buffer, plus the base vertex; 16- and 32-bit indices, groups of lanes wholly
    // inside the buffer, cut by its end and wholly past it.
    const auto vs = Program(kPassVs);
    const auto ps = Program(kColourPs);
    ASSERT_TRUE(vs && ps);
    constexpr std::uint32_t kW = 24, kH = 24, kVertices = 12;
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> place(-1.0f, 1.0f), shade(0.0f, 1.0f);
    std::vector<float> vertices; // x y z w r g b a
    for (std::uint32_t i = 0; i < kVertices; ++i)
    {
        const float v[8] = {place(rng), place(rng), 0.5f,       1.0f,
                            shade(rng), shade(rng), shade(rng), 1.0f};
        vertices.insert(vertices.end(), v, v + 8);
    }
    std::vector<std::uint8_t> index16, index32;
    for (std::uint32_t i = 0; i < 40; ++i)
    {
        // Indices run from 0 to 8, so with the largest base vertex of 3 they stay within the 12
        // vertices. The i / 3 breaks up the regular pattern: i = 5 gives (35 + 1) % 9 = 0.
        const std::uint32_t k = (i * 7 + i / 3) % 9;
        const std::uint16_t k16 = static_cast<std::uint16_t>(k);
        index16.insert(index16.end(), reinterpret_cast<const std::uint8_t*>(&k16),
                       reinterpret_cast<const std::uint8_t*>(&k16) + 2);
        index32.insert(index32.end(), reinterpret_cast<const std::uint8_t*>(&k),
                       reinterpret_cast<const std::uint8_t*>(&k) + 4);
    }
    struct Case
    {
        const char* name;
        bool wide; // 32-bit indices
        std::uint32_t offset, size, start, count;
        std::int32_t baseVertex;
    };
    // 50 bytes hold 12 whole 32-bit indices, so the other 12 of that case read as 0. With 39 bytes
    // and start 2, indices 2 to 8 fit and index 9 is cut, which leaves 7 real ones and 14 zeros.
    const Case cases[] = {
        {"32-bit, inside", true, 0, 160, 0, 24, 0},
        {"32-bit, offset and start", true, 8, 152, 5, 18, 0},
        {"32-bit, base vertex", true, 4, 156, 3, 21, 3},
        {"32-bit, cut by the end", true, 0, 50, 0, 24, 0},
        {"32-bit, cut inside an index", true, 4, 39, 2, 21, 1},
        {"32-bit, groups cut by and past the end", true, 0, 40, 0, 24, 2},
        {"16-bit, inside", false, 0, 80, 0, 24, 0},
        {"16-bit, offset and start", false, 6, 74, 7, 18, 0},
        {"16-bit, cut by the end", false, 2, 27, 1, 21, 2},
        {"16-bit, groups cut by and past the end", false, 0, 20, 0, 24, 0},
    };
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.pixelProgram = ps.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElements[1] = {"COLOR", 0, raster::format::R32G32B32A32_FLOAT, 0, 16, false};
    s.inputElementCount = 2;
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    for (const Case& c : cases)
    {
        const std::vector<std::uint8_t>& indices = c.wide ? index32 : index16;
        const std::uint32_t bytes = c.wide ? 4 : 2;
        // Keeps the memcpy below inside the vector. Where a case's size is smaller than that, real
        // indices follow its end, so a rasterizer that read on would pick other vertices than 0
        // and show it.
        ASSERT_LE(c.offset + c.size, indices.size()) << c.name;
        // The vertices the rule picks, drawn in order without indices.
        std::vector<float> picked;
        std::size_t zeros = 0;
        for (std::uint32_t i = 0; i < c.count; ++i)
        {
            // Byte position from the start of the data, widened to 64 bits before the offset is
            // added.
            const std::uint64_t at = std::uint64_t{c.offset} + (c.start + i) * bytes;
            // Starts at zero because a 16-bit index fills just the lower two bytes.
            std::uint32_t index = 0;
            if (at + bytes <= std::uint64_t{c.offset} + c.size)
                std::memcpy(&index, indices.data() + at, bytes); // little-endian
            else
                ++zeros;
            // The base vertex is added to an index that read as 0 too: with a base of 2, indices
            // past the end pick vertex 2.
            const std::uint32_t v = index + static_cast<std::uint32_t>(c.baseVertex);
            ASSERT_LT(v, kVertices) << c.name;
            picked.insert(picked.end(), vertices.begin() + 8 * v, vertices.begin() + 8 * v + 8);
        }
        // Indexed, it sends the original vertices through the index buffer; otherwise it draws the
        // picked ones in order. Both go through the same state and differ in nothing else that
        // matters to the picture.
        const auto draw = [&](bool indexed)
        {
            std::vector<std::uint8_t> target(kW * kH * 4, 3);
            s.target = {target.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
            const std::vector<float>& from = indexed ? vertices : picked;
            s.streams[0] = {reinterpret_cast<const std::uint8_t*>(from.data()), from.size() * 4, 32,
                            0};
            s.indexData = indices.data();
            s.indexOffset = c.offset;
            // Counted from the start of the data, not from the offset: offset 4 with 39 bytes ends
            // at 43.
            s.indexSize = c.offset + c.size;
            s.indexFormat = c.wide ? raster::format::R32_UINT : raster::format::R16_UINT;
            raster::Rasterizer r;
            if (indexed)
                r.Draw(s, raster::DrawCall{true, c.count, c.start, c.baseVertex});
            else
                r.Draw(s, raster::DrawCall{false, c.count, 0, 0});
            return target;
        };
        const auto expected = draw(false);
        std::size_t drawn = 0;
        for (const std::uint8_t b : expected)
            drawn += b != 3;
        // The reference must have changed more than 100 bytes, so that two blank pictures do not
        // pass as equal.
        EXPECT_GT(drawn, 100u) << c.name;
        EXPECT_TRUE(draw(true) == expected) << c.name << " (" << zeros << " indices read as 0)";
    }
}
