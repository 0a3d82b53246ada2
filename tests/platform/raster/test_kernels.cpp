// The fused pixel kernels of every instruction set this machine runs against the general path,
// bit for bit: their sampler and output merger over tables and random inputs (NaN,
// infinities and -0 included), and whole draws of the engine's programs and others under
// every state the kernels cover, beside the same draws with the kernels off.
#include "exec.h"
#include "kernels/kernel.h"
#include "kernels/kernel_program.h"
#include "program_support.h"
#include "shader/bytecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace raster = platform::raster;
namespace kernels = platform::raster::kernels;
using raster::vf;
using rastertest::Bits;
using rastertest::Coordinate;
using rastertest::Program;

namespace
{

// Reaches the code under test as a texture coordinate, a shader constant and a merger colour.
const float kInf = std::numeric_limits<float>::infinity();

// The kernel targets this machine runs.
std::vector<kernels::KernelTarget> Targets()
{
    // KernelsFor gives null for a set this machine can't run, so a target listed here can be
    // dereferenced by the tests without another check. The order is fixed with SSE2 first, and the
    // last test picks targets by index from this list.
    std::vector<kernels::KernelTarget> out;
    for (auto t :
         {kernels::KernelTarget::Sse2, kernels::KernelTarget::Avx2, kernels::KernelTarget::Avx512})
        if (kernels::KernelsFor(t))
            out.push_back(t);
    return out;
}

// Restores the kernels draws use when a test ends.
struct KernelTargetGuard
{
    // The kernel target is global to the process. Restoring it in a destructor also covers a
    // failed ASSERT, which returns from the test body early, so one failing test can't leave the
    // kernels switched off for the next.
    ~KernelTargetGuard() { kernels::SetKernelTarget(kernels::BestKernelTarget()); }
};

} // namespace

// Runs the kernels' sample function directly, without a draw. For each texture, filter and pair of
// address modes the same coordinates go to each target and to SampleGeneral, and the float results
// are compared by their bits.
TEST(Kernels, SamplingMatchesTheGeneralSamplerBitForBit)
{
    const auto targets = Targets();
    ASSERT_FALSE(targets.empty()); // SSE2 is the baseline
    std::mt19937 rng(31337);
    // Single texels, single rows and columns, and widths that are no power of two are here because
    // wrapping and neighbour lookup have their edge cases there.
    const std::uint32_t sizes[][2] = {{1, 1}, {2, 2}, {3, 1},   {1, 5},
                                      {4, 4}, {5, 7}, {32, 32}, {13, 64}};
    const std::uint32_t filters[] = {0x00, 0x15, 0x55, 0x11, 0x04};
    long compared = 0;
    for (const auto& size : sizes)
        for (std::uint32_t fmt : {raster::format::R8G8B8A8_UNORM, raster::format::B8G8R8A8_UNORM})
        {
            // Each row ends in 8 bytes beyond its texels, filled with random values like the rest.
            // A sampler that stepped rows by width x 4, or read past the last texel of a row,
            // would return other colours than the general path.
            const std::uint32_t pitch = size[0] * 4 + 8;
            std::vector<std::uint8_t> texels(static_cast<std::size_t>(pitch) * size[1]);
            for (auto& b : texels)
                b = static_cast<std::uint8_t>(rng());
            raster::StageBindings bindings;
            bindings.textures[0] = {texels.data(), size[0], size[1], pitch, fmt};
            for (std::uint32_t filter : filters)
                for (std::uint32_t mu : {1u, 2u, 3u, 5u, 0u})
                    for (std::uint32_t mv : {1u, 2u, 3u, 5u, 7u})
                    {
                        // The reference points into the bindings that env also sees, so the kernel
                        // sampler and the general path are set up from the same description.
                        raster::SamplerDesc& s = bindings.samplers[0];
                        s.filter = filter;
                        s.addressU = mu;
                        s.addressV = mv;
                        kernels::KernelSampler ks{};
                        bool linear = false;
                        // Fills ks and reports through linear whether to interpolate. Both are
                        // passed on to sample unchanged, so they are valid only when the call
                        // returned true.
                        const bool usable = kernels::MakeKernelSampler(bindings, 0, 0, ks, linear);
                        // Filters that pick by the footprint are left to the general path.
                        const bool mixed = filter == 0x11 || filter == 0x04;
                        // Here only the filter decides: each address mode in the two loops has to
                        // be accepted. Mode 4 isn't among them; the draw test below expects it to
                        // go to the general path.
                        ASSERT_EQ(usable, !mixed) << "filter " << filter;
                        if (!usable)
                            continue;
                        const raster::ExecEnv env{&bindings, true};
                        constexpr int kN = 37; // not a multiple of any lane count
                        for (int round = 0; round < 6; ++round)
                        {
                            // The output is planar: component c of sample i is at c * kN + i, so
                            // all 37 reds come first, then the greens. The kernel gets kN as both
                            // the count and the distance between the planes.
                            float u[kN], v[kN], out[4 * kN];
                            for (int i = 0; i < kN; ++i)
                            {
                                u[i] = Coordinate(rng, size[0]);
                                v[i] = Coordinate(rng, size[1]);
                            }
                            for (auto t : targets)
                            {
                                // All 37 samples go in one call, so the kernel has to handle its
                                // own incomplete last group.
                                kernels::KernelsFor(t)->sample(ks, linear, u, v, kN, out);
                                for (int at = 0; at < kN; at += raster::kLanes)
                                {
                                    // The last group of lanes is only partly filled. The rest stay
                                    // at coordinate 0, which is harmless to sample, and the
                                    // comparison below stops at kN before reaching them.
                                    vf uu = raster::Splat(0.0f), vv = raster::Splat(0.0f);
                                    for (int l = 0; l < raster::kLanes && at + l < kN; ++l)
                                    {
                                        uu[l] = u[at + l];
                                        vv[l] = v[at + l];
                                    }
                                    vf general[4];
                                    raster::SampleGeneral(env, 0, 0, uu, vv, general);
                                    for (int c = 0; c < 4; ++c)
                                        for (int l = 0; l < raster::kLanes && at + l < kN; ++l)
                                            ASSERT_EQ(Bits(out[c * kN + at + l]),
                                                      Bits(general[c][l]))
                                                << kernels::KernelsFor(t)->name << " size "
                                                << size[0] << "x" << size[1] << " filter " << filter
                                                << " modes " << mu << "," << mv << " u " << uu[l]
                                                << " v " << vv[l];
                                    // Counts groups of kLanes samples, not single samples.
                                    ++compared;
                                }
                            }
                        }
                    }
        }
    // Makes sure the loops did compare something. 8 sizes, 2 formats, 3 usable filters, 25 mode
    // pairs and 6 rounds make 7200 kernel calls per target, and each adds one per group of lanes.
    EXPECT_GT(compared, 10000);
}

// The kernels divide by 255 (the bytes they unpack) and by 255 x 65536 (the sampler's sums,
// integers up to 65280 x 256) with a multiplication and a correction where the machine has
// fused multiply-adds: every input they can divide gives the division's bits.
TEST(Kernels, QuotientsMatchTheDivisionForEveryInputTheKernelsDivide)
{
    // The largest input is 65280 x 256 = 16711680, which equals 255 x 65536, so the quotients run
    // from 0 to exactly 1. It is below 2^24 = 16777216, so each integer up to it is exact in a
    // float and the conversion below loses nothing.
    constexpr int kSums = 65280 * 256 + 1, kBytes = 256;
    std::vector<float> in(kSums), out(kSums);
    for (int i = 0; i < kSums; ++i)
        in[i] = static_cast<float>(i);
    for (auto t : Targets())
    {
        const kernels::KernelSet& k = *kernels::KernelsFor(t);
        // The flag picks the divisor: false divides by 255, true by 16711680. One input array
        // serves both because its first 256 entries are the byte values.
        k.quotient(in.data(), kBytes, false, out.data());
        for (int i = 0; i < kBytes; ++i)
            ASSERT_EQ(Bits(out[i]), Bits(in[i] / 255.0f)) << k.name << " byte " << i;
        k.quotient(in.data(), kSums, true, out.data());
        // Mismatches are counted rather than asserted one by one, so a failure tells how many of
        // the 16.7 million sums are off and which is the smallest.
        int wrong = 0, first = -1;
        for (int i = 0; i < kSums; ++i)
            if (Bits(out[i]) != Bits(in[i] / 16711680.0f) && wrong++ == 0)
                first = i;
        EXPECT_EQ(wrong, 0) << k.name << ", first at the sum " << first;
    }
}

// A sampled colour is blended without clamping the sum at 1: src a + dst (1 - a) is at most
// a + (1 - a) in float (rounding is monotonic and both colours are at most 1), which must stay
// at most 1 for every alpha a sampler can give, bilinear (sums up to 65280 x 256, divided by
// 255 x 65536) or point (bytes over 255).
TEST(Kernels, BlendOfUnitColoursStaysAtMostOneForEveryAlphaASamplerGives)
{
    constexpr int kSums = 65280 * 256 + 1;
    int above = 0;
    float first = 0.0f;
    const auto check = [&](float a)
    {
        // volatile makes the compiler store each result as a float, so the subtraction and the
        // addition can't be fused, folded or kept in higher precision, any of which could hide a
        // sum just above 1.
        volatile float inv = 1.0f - a; // each operation rounded on its own
        volatile float sum = a + inv;
        // The post-increment makes this true only at the first offending alpha, which is the one
        // kept for the message.
        if (sum > 1.0f && above++ == 0)
            first = a;
    };
    // Runs from 0 to exactly 1, since the last sum equals the divisor. These are the same
    // quotients the test above compares with the kernels' own division.
    for (int i = 0; i < kSums; ++i)
        check(static_cast<float>(i) / 16711680.0f);
    // The byte quotients are checked with the same division a point-sampled texel goes through.
    for (int b = 0; b < 256; ++b)
        check(static_cast<float>(b) / 255.0f);
    EXPECT_EQ(above, 0) << "first at alpha " << first;
}

// The kernels convert a value r in [0, 1] to its byte as r x 255 + 0.5 in one rounding (a fused
// multiply-add), truncated; the general path rounds the product and the sum apart. Both give
// the same byte for every float in [0, 1]. (In double the product and the sum are exact, so
// rounding their sum to float once is the fused multiply-add.)
TEST(Kernels, ByteConversionInOneRoundingMatchesTheProductAndSumForEveryUnitFloat)
{
    // For floats that aren't negative, the order of the bit patterns is the order of the values.
    // Counting from 0 up to the bits of 1.0 therefore visits each float in [0, 1] once, denormals
    // included: about 1.07 billion steps.
    const std::uint32_t one = Bits(1.0f);
    std::uint32_t wrong = 0, first = 0;
    for (std::uint32_t u = 0; u <= one; ++u)
    {
        float r;
        std::memcpy(&r, &u, 4);
        // For r = 0.5 the product is 127.5 and the sum 128, so both ways give byte 128. The two
        // can only part where a rounding carries the sum across an integer.
        volatile float product = r * 255.0f; // each operation rounded on its own
        volatile float sum = product + 0.5f;
        const auto apart = static_cast<std::int32_t>(sum);
        const auto fused =
            static_cast<std::int32_t>(static_cast<float>(static_cast<double>(r) * 255.0 + 0.5));
        if (apart != fused && wrong++ == 0)
            first = u;
    }
    EXPECT_EQ(wrong, 0u) << "first at the float with bits " << std::hex << first;
}

// Runs the kernels' shade function directly on colours and old pixels, with blending on and off
// and in both channel orders, and compares the packed 32-bit results with ShadeGeneral's.
TEST(Kernels, OutputMergerMatchesTheGeneralBlendBitForBit)
{
    const auto targets = Targets();
    std::mt19937 rng(5150);
    // Besides NaN, infinities and -0, these hold the nearest floats above and below 1, a denormal,
    // and values halfway between two bytes: 127.5 / 255 gives 127.5 after scaling, right where
    // adding 0.5 decides between bytes 127 and 128.
    const float specials[] = {0.0f, -0.0f,         1.0f,           -1.0f,       std::nanf(""),
                              kInf, -kInf,         1.0000001f,     0.99999994f, 1e-40f,
                              2.0f, 0.5f / 255.0f, 127.5f / 255.0f};
    // The general path takes this blend as a description, while the kernels know it only as the
    // flag passed to shade. The two must stand for the same equation and write all four channels,
    // or the comparison means nothing.
    const raster::BlendDesc over{true, 5, 6, 1, 5, 6, 1, 0xF};
    const raster::BlendDesc off;
    const float factor[4] = {0, 0, 0, 0};
    // Eight blocks of 256 source values, plus 3 pixels that leave an incomplete last group for any
    // lane count that is a power of two from 4 up.
    constexpr int kN = 256 * 8 + 3;
    std::vector<float> colour(4 * kN);
    std::vector<std::uint32_t> old(kN), out(kN);
    // Returns an AssertionResult instead of asserting inside, because gtest's ASSERT macros need a
    // function returning void. The ASSERT_TRUE around each call then ends the test at the first
    // mismatch.
    const auto check = [&](int n)
    {
        for (auto t : targets)
            for (int bgra = 0; bgra < 2; ++bgra)
                for (int blend = 0; blend < 2; ++blend)
                {
                    // With blend off the old pixels are still passed in, to the kernel as to the
                    // general path.
                    kernels::KernelsFor(t)->shade(colour.data(), old.data(), n, blend == 1,
                                                  bgra == 1, out.data());
                    for (int at = 0; at < n; at += raster::kLanes)
                    {
                        vf col[4];
                        raster::vu o = {};
                        for (int l = 0; l < raster::kLanes; ++l)
                        {
                            // Lanes past the last pixel repeat pixel n - 1, so the general path
                            // gets defined input. The comparison below skips them.
                            const int i = std::min(at + l, n - 1);
                            // The planes are n apart, not kN. A shorter n therefore reads the
                            // planes from other places in the buffer, which is fine for random
                            // colours but would mix up the channels of the stepped ones, so those
                            // are checked with n = kN.
                            for (int c = 0; c < 4; ++c)
                                col[c][l] = colour[c * n + i];
                            o[l] = old[i];
                        }
                        const raster::vu general =
                            raster::ShadeGeneral(col, o, blend ? over : off, factor, bgra == 1);
                        for (int l = 0; l < raster::kLanes && at + l < n; ++l)
                            if (out[at + l] != general[l])
                                return ::testing::AssertionFailure()
                                       << kernels::KernelsFor(t)->name << " colour " << col[0][l]
                                       << " " << col[1][l] << " " << col[2][l] << " " << col[3][l]
                                       << " old " << std::hex << o[l] << " blend " << blend
                                       << " bgra " << bgra;
                    }
                }
        return ::testing::AssertionSuccess();
    };
    // Every source value k / 255 against every target byte, for source alphas in steps.
    for (int alpha = 0; alpha < 256; alpha += 5)
    {
        for (int i = 0; i < kN; ++i)
        {
            // Within a block of 256 pixels the source and target bytes rise together, and each
            // block shifts the target by 37: source 10 meets target 10 in the first block and 47
            // in the second. The mask wraps the target into a byte.
            const int s = i % 256, d = (i / 256 * 37 + i) & 0xFF;
            colour[0 * kN + i] = static_cast<float>(s) / 255.0f;
            colour[1 * kN + i] = 1.0f - static_cast<float>(s) / 255.0f;
            // Half of red, so odd s lands halfway between two bytes: s = 1 gives 1 / 510, which is
            // 0.5 after scaling by 255. That puts the rounding to the test as well as the blend.
            colour[2 * kN + i] = static_cast<float>(s) / 510.0f;
            colour[3 * kN + i] = static_cast<float>(alpha) / 255.0f;
            const auto b = static_cast<std::uint32_t>(d);
            // The lower three channels hold different functions of b, so a mixed-up channel shows:
            // b = 10 packs 10, 245, 70 and 10, from the lowest byte up.
            old[i] = b | (255 - b) << 8 | ((b * 7) & 0xFF) << 16 | b << 24;
        }
        ASSERT_TRUE(check(kN));
    }
    for (int round = 0; round < 20; ++round)
    {
        // About a quarter of the components are special values. The rest reach a little outside
        // [0, 1], so the clamping at both ends is exercised too.
        for (float& c : colour)
            c = rng() % 4 == 0 ? specials[rng() % (sizeof specials / sizeof *specials)]
                               : std::uniform_real_distribution<float>(-0.2f, 1.2f)(rng);
        for (auto& o : old)
            o = static_cast<std::uint32_t>(rng());
        // The 20 lengths from 2051 down to 2032 are consecutive, so each remainder for up to 16
        // lanes occurs, and with it each size of incomplete last group.
        ASSERT_TRUE(check(kN - round));
    }
}

namespace
{

// Programs the kernels take, beside ones they leave to the general path.
const char* kVertexProgram = R"(vs_4_0
input POSITION 0 v0 xyzw float
input TEXCOORD 0 v1 xyzw float
input COLOR 0 v2 xyzw float
output SV_Position 0 o0 xyzw float position
output TEXCOORD 0 o1 xy float
output MONKEY 0 o2 xyzw float
output MONKEY 1 o3 xyzw float
output MONKEY 2 o4 xyzw float
output MONKEY 3 o5 xyzw float
output COLOR 0 o6 xyzw float
mov o0, v0
mov o1.xy, v1.xyxx
mov o2, v1.zwxy
mov o3, v2.wzyx
mov o4, v2
mov o5, v1.wwzz
mov o6, v2
)";

// The engine's textured sprite: sample at (u v 0 1) x uvMatrix, times a colour.
const char* kSpriteProgram = R"(ps_4_0
cbuffer AA4 b4 16
    var InColorX 0 float4
texture mainTexture t0 float4 2d
sampler aSampler s0
input TEXCOORD 0 v0 xy float
input SV_POSITION 0 v1 xyzw float position used=none
input MONKEY 0 v2 xyzw float used=xy
input MONKEY 1 v3 xyzw float used=xy
input MONKEY 2 v4 xyzw float used=none
input MONKEY 3 v5 xyzw float used=xy
output SV_TARGET 0 o0 xyzw float target
temps 1
mul r0.xy, v0.xxxx, v2.xyxx
mad r0.xy, v0.yyyy, v3.xyxx, r0.xyxx
add r0.xy, r0.xyxx, v5.xyxx
sample r0, r0.xyxx, t0, s0
mul o0, r0, cb4[0]
ret
)";

// The engine's flat colour.
const char* kFlatProgram = R"(ps_4_0
cbuffer AA4 b4 16
    var InColorX 0 float4
input SV_POSITION 0 v0 xyzw float position used=none
output SV_TARGET 0 o0 xyzw float target
temps 0
mov o0, cb4[0]
ret
)";

// Every operation the kernels run: swizzles, partial masks, saturation, dot products, min and
// max (NaN operands), two textures, uniform arithmetic folded per draw, an output component
// never written, a temp read before it is written, an interpolated colour (noperspective).
const char* kMixedProgram = R"(ps_4_0
cbuffer AA4 b4 32
    var a 0 float4
    var b 16 float4
texture one t0 float4 2d
texture two t1 float4 2d
sampler s s0
sampler p s1
input TEXCOORD 0 v0 xy float
input MONKEY 0 v1 xyzw float
input MONKEY 1 v2 xyzw float noperspective
input COLOR 0 v3 xyzw float
output SV_TARGET 0 o0 xyzw float target
temps 4
mul r3, cb4[0], cb4[1].yxwz
add r3.xz, r3.xxzz, l(0.25, 0, -0.5, 0)
mad r0.xy, v0.xyxx, r3.xyxx, v1.zwzz
sample r1, r0.xyxx, t0, s0
sample r2, v2.yxyy, t1, s1
dp3_sat r0.z, r1.xyzx, r2.xyzx
min r1.yw, r1.yyww, v3.xxzz
max r2.xy, r2.yxyy, cb4[1].zzzz
add r0.w, r0.w, r3.w
mad_sat o0.xyw, r1.xyxw, r2.xyxx, r0.zzzw
ret
)";

// Reads the pixel position: left to the general path.
const char* kPositionProgram = R"(ps_4_0
input SV_POSITION 0 v0 xyzw float position
input COLOR 0 v1 xyzw float
output SV_TARGET 0 o0 xyzw float target
mul o0, v1, v0.xyxy
ret
)";

// One pipeline setup for the draw test below, along with whether the kernels are expected to take
// it. A case that expects the general path still has its pixels compared.
struct DrawCase
{
    const char* program;
    // address0 is U of sampler 0 and V of sampler 1, address1 the other way round, so a program
    // with two textures tries the pair of modes in both orders.
    std::uint32_t filter, address0, address1;
    std::uint32_t textureFormat, targetFormat;
    // 64 selects the 64 x 64 texture; any other value selects the 7 x 5 one, so 7 is the only
    // other width that fits its data.
    std::uint32_t textureSize;
    // generalBlend replaces the whole blend by one with other factors and operations that the
    // kernels don't cover, and blend is then ignored.
    bool blend, generalBlend;
    std::uint8_t writeMask;
    std::uint32_t topology, fill;
    // Checked against the kernel draw counter: true needs at least one kernel draw among the
    // batches, false needs none.
    bool kernel; // the kernels take it
};

} // namespace

// Draws each case first with the kernels off, which gives the expected image, then with each
// kernel target, both draw by draw and through a DrawList. Each run starts from the same target
// contents, so any differing byte comes from the path taken.
TEST(Kernels, DrawsMatchTheGeneralPathBitForBit)
{
    KernelTargetGuard guard;
    const auto targets = Targets();
    const auto vs = Program(kVertexProgram);
    constexpr std::uint32_t kW = 91, kH = 67; // odd: chunks end past the target's edge
    std::mt19937 rng(2718);
    // Triangles of every size and slope, most of them with w varying (perspective), a few
    // vertices carrying NaN, infinite or huge texture coordinates.
    std::uniform_real_distribution<float> pos(-1.3f, 1.3f), w(0.5f, 2.0f), uv(-1.5f, 2.5f),
        col(-0.1f, 1.1f);
    // Then slivers and specks: rows of one or two pixels, so that a chunk gathers pixels from
    // many rows.
    constexpr int kRandom = 3 * 60, kVertices = kRandom + 3 * 10;
    // A vertex is 12 floats, or 48 bytes: position, four texture values, four colours. The stream
    // stride and the element offsets 0, 16 and 32 further down rely on this layout.
    std::vector<float> vertices;
    for (int i = 0; i < kRandom; ++i)
    {
        // The first 18 vertices, six triangles, have w = 1 and the full position range, which
        // covers triangles that need no perspective correction.
        const float ww = i < 18 ? 1.0f : w(rng);
        // The choice is the same for the three vertices of a triangle, because 9 is a multiple of
        // 3: vertices 18 to 20 get 0.15, 21 to 26 get 0.6.
        const float scale = i < 18 ? 1.0f : i % 9 < 3 ? 0.15f : 0.6f; // big, then small ones
        // x, y and z are multiplied by w, so after the perspective divide the vertex lies where
        // pos and scale put it, at depth 0.5. A braced list is evaluated left to right, so the
        // random numbers are taken in a fixed order.
        float v[12] = {pos(rng) * ww * scale,
                       pos(rng) * ww * scale,
                       0.5f * ww,
                       ww,
                       uv(rng),
                       uv(rng),
                       uv(rng),
                       uv(rng),
                       col(rng),
                       col(rng),
                       col(rng),
                       col(rng)};
        // The periods 41, 53 and 47 share no factor with 3, so the bad values fall on different
        // corners of the triangles: vertices 40, 81, 122 and 163 carry the NaN.
        if (i % 41 == 40)
            v[4] = std::nanf("");
        if (i % 53 == 52)
            v[5] = kInf;
        // Far below the smallest 32-bit integer, about -2.1e9, so a plain conversion to an integer
        // can't represent it.
        if (i % 47 == 46)
            v[6] = -3e9f;
        vertices.insert(vertices.end(), v, v + 12);
    }
    // Each row is one triangle as three x, y pairs. They are drawn with w = 1 and get random
    // texture values and colours.
    const float slivers[10][6] = {
        {-0.9f, -0.95f, 0.9f, 0.9f, 0.87f, 0.95f},  {-0.95f, 0.9f, -0.9f, -0.9f, -0.93f, 0.9f},
        {-1.0f, 0.1f, 1.0f, 0.12f, -1.0f, 0.13f},   {0.2f, -1.0f, 0.25f, 1.0f, 0.22f, -1.0f},
        {0.5f, 0.5f, 0.52f, 0.51f, 0.5f, 0.53f},    {-0.3f, -0.3f, 0.6f, 0.1f, -0.29f, -0.28f},
        {-0.7f, 0.7f, -0.69f, -0.8f, -0.68f, 0.7f}, {0.01f, 0.01f, 0.03f, 0.01f, 0.01f, 0.04f},
        {-1.2f, -1.2f, 1.2f, 1.1f, 1.1f, 1.2f},     {0.9f, -0.9f, -0.9f, 0.85f, -0.88f, 0.9f},
    };
    for (const auto& t : slivers)
        for (int k = 0; k < 3; ++k)
        {
            const float v[12] = {t[2 * k], t[2 * k + 1], 0.5f,     1.0f,     uv(rng),  uv(rng),
                                 uv(rng),  uv(rng),      col(rng), col(rng), col(rng), col(rng)};
            vertices.insert(vertices.end(), v, v + 12);
        }
    std::vector<std::uint8_t> texels(64 * 64 * 4), texels2(7 * 5 * 4);
    for (auto& b : texels)
        b = static_cast<std::uint8_t>(rng());
    for (auto& b : texels2)
        b = static_cast<std::uint8_t>(rng());
    const float nan = std::nanf("");
    // Eight floats fill both rows of constant buffer 4. The sprite and flat programs read only the
    // first four, the mixed program all eight, so NaN and infinities also reach the arithmetic
    // done on constants.
    const float colours[][8] = {
        {1, 1, 1, 1, 0.5f, 2, 0.75f, -0.25f},
        {0.8f, 0.6f, 0.4f, 0.7f, 1, 0, 0.5f, 1},
        {nan, -0.0f, kInf, 0.5f, nan, 1, -kInf, 0},
        {1.5f, -0.25f, 0.3f, 1e-40f, 0, 0, 0, nan},
    };
    const std::uint32_t rgba = raster::format::R8G8B8A8_UNORM,
                        bgra = raster::format::B8G8R8A8_UNORM;
    const DrawCase cases[] = {
        {kSpriteProgram, 0x15, 1, 1, rgba, rgba, 64, true, false, 0xF, 4, 3, true},
        {kSpriteProgram, 0x15, 1, 1, rgba, rgba, 64, false, false, 0xF, 4, 3, true},
        {kSpriteProgram, 0x00, 1, 3, bgra, rgba, 64, true, false, 0xF, 4, 3, true},
        {kSpriteProgram, 0x15, 3, 2, bgra, bgra, 64, true, false, 0x5, 5, 3, true},
        {kSpriteProgram, 0x55, 5, 1, rgba, bgra, 7, true, false, 0xB, 4, 3, true},
        {kSpriteProgram, 0x00, 2, 5, rgba, rgba, 7, false, false, 0x8, 4, 3, true},
        {kSpriteProgram, 0x10, 1, 1, rgba, rgba, 64, true, false, 0xF, 4, 3, false},
        {kSpriteProgram, 0x15, 4, 1, rgba, rgba, 64, true, false, 0xF, 4, 3, false},
        {kSpriteProgram, 0x15, 1, 1, rgba, rgba, 64, true, true, 0xF, 4, 3, false},
        {kFlatProgram, 0x15, 1, 1, rgba, rgba, 64, true, false, 0xF, 4, 3, true},
        {kFlatProgram, 0x15, 1, 1, rgba, bgra, 64, false, false, 0x7, 4, 3, true},
        {kFlatProgram, 0x15, 1, 1, rgba, rgba, 64, true, false, 0xF, 3, 3, false}, // lines
        {kFlatProgram, 0x15, 1, 1, rgba, bgra, 64, true, false, 0xF, 4, 2, false}, // wire
        {kMixedProgram, 0x15, 1, 2, rgba, rgba, 64, true, false, 0xF, 4, 3, true},
        {kMixedProgram, 0x00, 3, 1, bgra, bgra, 7, false, false, 0xD, 4, 3, true},
        {kPositionProgram, 0x15, 1, 1, rgba, rgba, 64, true, false, 0xF, 4, 3, false},
    };
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElements[1] = {"TEXCOORD", 0, raster::format::R32G32B32A32_FLOAT, 0, 16, false};
    s.inputElements[2] = {"COLOR", 0, raster::format::R32G32B32A32_FLOAT, 0, 32, false};
    s.inputElementCount = 3;
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * 4, 48,
                    0};
    // The random triangles wind either way, and with this mode neither winding is dropped.
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    for (const DrawCase& c : cases)
    {
        const auto ps = Program(c.program);
        ASSERT_TRUE(ps);
        s.pixelProgram = ps.get();
        s.topology = c.topology;
        s.raster.fillMode = c.fill;
        const std::uint32_t size = c.textureSize;
        // The height follows the texture chosen, 64 or 5, and rows are packed without padding, so
        // size * 4 is the pitch.
        s.ps.textures[0] = {size == 64 ? texels.data() : texels2.data(), size,
                            size == 64 ? 64u : 5u, size * 4, c.textureFormat};
        s.ps.textures[1] = {texels2.data(), 7, 5, 7 * 4, c.textureFormat};
        s.ps.samplers[0].filter = s.ps.samplers[1].filter = c.filter;
        s.ps.samplers[0].addressU = s.ps.samplers[1].addressV = c.address0;
        s.ps.samplers[0].addressV = s.ps.samplers[1].addressU = c.address1;
        s.blend = c.generalBlend ? raster::BlendDesc{true, 5, 2, 1, 2, 6, 2, c.writeMask}
                                 : raster::BlendDesc{c.blend, 5, 6, 1, 5, 6, 1, c.writeMask};
        for (const auto& colour : colours)
        {
            // Recognises the first colour row by its address. Its tint is all ones, so this is the
            // row for which the image must visibly change.
            const bool opaque = &colour == &colours[0];
            s.ps.constantBuffers[4] = {reinterpret_cast<const std::uint8_t*>(colour), 32};
            // Draw by draw, or (deferred) recorded and executed over tiles on all threads.
            const auto draw = [&](bool deferred)
            {
                std::vector<std::uint8_t> target(kW * kH * 4);
                // The starting contents vary from byte to byte, so a blend that read the wrong old
                // pixel or a write that ignored the mask shows up. The count of changed bytes
                // below repeats this formula and must stay the same as it.
                for (std::size_t i = 0; i < target.size(); ++i)
                    target[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
                // The state points into a vector local to this lambda, so it is valid only while
                // the call runs. Each call sets it anew before drawing.
                s.target = {target.data(), kW, kH, kW * 4, c.targetFormat};
                if (deferred)
                {
                    // The recorded draws run only in Execute, which therefore has to come before
                    // the target is returned.
                    raster::DrawList list;
                    list.SetState(s);
                    // 210 vertices make 7 draws of 30, the last holding the ten slivers. Both
                    // branches split the vertices alike, so they draw the same triangles in the
                    // same order.
                    for (std::uint32_t first = 0; first + 3 <= kVertices; first += 30)
                        list.Add(s.vs.constantBuffers, s.ps.constantBuffers,
                                 raster::DrawCall{false, 30, first, 0});
                    list.Execute();
                }
                else
                {
                    raster::Rasterizer r;
                    for (std::uint32_t first = 0; first + 3 <= kVertices; first += 30)
                        r.Draw(s, raster::DrawCall{false, 30, first, 0});
                }
                return target;
            };
            kernels::SetKernelTarget(kernels::KernelTarget::Off);
            const std::uint64_t before = kernels::KernelDrawCount();
            const auto expected = draw(false);
            // With the kernels off the counter must stand still, otherwise the expected image
            // would itself come from a kernel.
            ASSERT_EQ(kernels::KernelDrawCount(), before);
            std::size_t changed = 0;
            for (std::size_t i = 0; i < expected.size(); ++i)
                changed += expected[i] != static_cast<std::uint8_t>(i * 7 + i / 13);
            if (opaque)
            {
                // Guards against comparing two untouched images. The unit is bytes, not pixels: a
                // case that writes a single channel can change a quarter of them at most, so an
                // eighth is within its reach.
                EXPECT_GT(changed, expected.size() / 8) << c.program;
            }
            for (auto t : targets)
                for (const bool deferred : {false, true})
                {
                    kernels::SetKernelTarget(t);
                    const std::uint64_t at = kernels::KernelDrawCount();
                    const auto got = draw(deferred);
                    // Without this check a case would pass quietly if the kernels turned it down,
                    // since the general path would then be compared with itself.
                    EXPECT_EQ(kernels::KernelDrawCount() > at, c.kernel)
                        << kernels::KernelsFor(t)->name << " " << c.program;
                    std::size_t differ = 0, first = 0;
                    // Keeps only the first differing byte. The message turns it into a pixel and
                    // channel: with 91 pixels per row, byte 370 is pixel 92, which is column 1 of
                    // row 1, channel 2.
                    for (std::size_t i = 0; i < got.size(); ++i)
                        if (got[i] != expected[i] && differ++ == 0)
                            first = i;
                    EXPECT_EQ(differ, 0u)
                        << kernels::KernelsFor(t)->name << (deferred ? " deferred" : "")
                        << " filter " << c.filter << " modes " << c.address0 << "," << c.address1
                        << " colour " << colour[0] << "; first at pixel " << first / 4 % kW << ","
                        << first / 4 / kW << " channel " << first % 4 << " got " << int(got[first])
                        << " expected " << int(expected[first]) << "\n"
                        << c.program;
                }
        }
    }
}

TEST(Interpolation, PerspectiveInputProportionalToWVariesAsWDoes)
{
    // red = w / 4 at each vertex, so red / w is the same at all three: a perspective-correct
    // red still runs from 0.25 to 1 with w, on the general path and in the kernels alike.
    KernelTargetGuard guard;
    const auto vs = Program(R"(vs_4_0
input POSITION 0 v0 xyzw float
output SV_Position 0 o0 xyzw float position
output COLOR 0 o1 xyzw float
mov o0, v0
mul o1, v0.wwww, l(0.25, 0, 0, 0.25)
)");
    const auto ps = Program(R"(ps_4_0
input COLOR 0 v0 xyzw float
output SV_Target 0 o0 xyzw float target
mov o0, v0
)");
    ASSERT_TRUE(vs && ps);
    constexpr std::uint32_t kW = 32, kH = 32;
    // Positions already multiplied by w = 1, 2 and 4. After the divide they are (-1, -1), (1, -1)
    // and (-1, 1), covering the lower left half of the target.
    const float tri[] = {-1, -1, 0, 1, 2 * 1, 2 * -1, 0, 2, 4 * -1, 4 * 1, 0, 4};
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.pixelProgram = ps.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElementCount = 1;
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(tri), sizeof tri, 16, 0};
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    // The general path is held to the same bounds as each kernel target.
    std::vector<kernels::KernelTarget> all = Targets();
    all.push_back(kernels::KernelTarget::Off);
    for (auto t : all)
    {
        kernels::SetKernelTarget(t);
        std::vector<std::uint8_t> target(kW * kH * 4, 0);
        s.target = {target.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
        raster::Rasterizer r;
        r.Draw(s, raster::DrawCall{false, 3, 0, 0});
        // Near the vertex with w = 4 (top left) and near the one with w = 1 (bottom left).
        EXPECT_GT(target[(3 * kW + 1) * 4], 200) << static_cast<int>(t);
        // At column 1, row 30 the interpolated 1 / w is about 0.94, so red is about 0.27, or 68.
        EXPECT_LT(target[(30 * kW + 1) * 4], 90) << static_cast<int>(t);
    }
}

TEST(Interpolation, BothWindingsOfATriangleDrawTheSamePixels)
{
    // Counter-clockwise triangles are drawn with their vertices reordered; their inputs must
    // still vary as over the clockwise triangle (screen-linear and perspective alike).
    KernelTargetGuard guard;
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
    const auto ps = Program(R"(ps_4_0
input COLOR 0 v0 xyzw float
input TEXCOORD 0 v1 xyzw float noperspective
output SV_Target 0 o0 xyzw float target
add o0, v0.xyzw, v1.xxyy
)");
    ASSERT_TRUE(vs && ps);
    constexpr std::uint32_t kW = 40, kH = 36;
    // Position, then colour. After dividing by w = 1, 2 and 3 the corners are (-0.9, -0.8), (0.8,
    // -0.2) and (-0.1, 0.8), and the different w make the perspective input and the noperspective
    // one vary differently.
    const float a[8] = {-0.9f, -0.8f, 0, 1, 0.1f, 0.2f, 0.05f, 1};
    const float b[8] = {1.6f, -0.4f, 0, 2, 0.6f, 0.1f, 0.4f, 0.5f};
    const float c[8] = {-0.3f, 2.4f, 0, 3, 0.2f, 0.5f, 0.1f, 0.25f};
    std::vector<float> clockwise, counter;
    // The two orders differ only in the last two vertices, so the triangles share their first
    // vertex and cover the same area.
    for (const float* v : {a, c, b})
        clockwise.insert(clockwise.end(), v, v + 8);
    for (const float* v : {a, b, c})
        counter.insert(counter.end(), v, v + 8);
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.pixelProgram = ps.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElements[1] = {"COLOR", 0, raster::format::R32G32B32A32_FLOAT, 0, 16, false};
    s.inputElementCount = 2;
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    std::vector<kernels::KernelTarget> all = Targets();
    all.push_back(kernels::KernelTarget::Off);
    for (auto t : all)
    {
        kernels::SetKernelTarget(t);
        std::vector<std::uint8_t> result[2];
        for (int way = 0; way < 2; ++way)
        {
            const auto& v = way == 0 ? clockwise : counter;
            s.streams[0] = {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * 4, 32, 0};
            result[way].assign(kW * kH * 4, 0);
            s.target = {result[way].data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
            raster::Rasterizer r;
            r.Draw(s, raster::DrawCall{false, 3, 0, 0});
        }
        std::size_t drawn = 0;
        // The target starts at zero and the triangle's alpha is positive, so a non-zero alpha byte
        // marks a drawn pixel.
        for (std::size_t i = 0; i < result[0].size(); i += 4)
            drawn += result[0][i + 3] != 0;
        // The triangle covers about 28% of the 1440 pixels, a little above the quarter asked for,
        // so two empty images can't pass as equal.
        EXPECT_GT(drawn, kW * kH / 4);
        EXPECT_TRUE(result[0] == result[1]) << static_cast<int>(t);
    }
}

TEST(Kernels, ProgramsWithMoreInputsThanAKernelTakesAreDrawnByTheGeneralPath)
{
    // 9 inputs of 4 components, all read: more than kMaxKernelInputs.
    KernelTargetGuard guard;
    constexpr int kInputs = 9;
    // Keeps the test meaningful if the limit is raised: 36 components would then no longer exceed
    // it, and the build stops here.
    static_assert(kInputs * 4 > static_cast<int>(kernels::kMaxKernelInputs));
    std::string vsText = "vs_4_0\ninput POSITION 0 v0 xyzw float\ninput COLOR 0 v1 xyzw float\n"
                         "output SV_Position 0 o0 xyzw float position\n";
    std::string psText = "ps_4_0\n";
    for (int i = 0; i < kInputs; ++i)
    {
        vsText +=
            "output TEXCOORD " + std::to_string(i) + " o" + std::to_string(i + 1) + " xyzw float\n";
        psText +=
            "input TEXCOORD " + std::to_string(i) + " v" + std::to_string(i) + " xyzw float\n";
    }
    vsText += "mov o0, v0\n";
    // Each output scales the colour's first component by its own factor, 0.1 up to 0.9, so two
    // inputs swapped with each other would change the sum the pixel program builds.
    for (int i = 0; i < kInputs; ++i)
        vsText += "mul o" + std::to_string(i + 1) + ", v1, l(" + std::to_string(0.1 * (i + 1)) +
                  ", 0.5, 0.25, 1)\n";
    psText += "output SV_Target 0 o0 xyzw float target\ntemps 1\nmul r0, v0, l(0.1, 0.1, 0.1, "
              "0.1)\n";
    // Adds up the remaining eight inputs, so all 36 components are read and none can be dropped as
    // unused.
    for (int i = 1; i < kInputs; ++i)
        psText += "mad r0, v" + std::to_string(i) + ".wzyx, l(0.05, 0.05, 0.05, 0.05), r0\n";
    psText += "mov o0, r0\n";
    const auto vs = Program(vsText);
    const auto ps = Program(psText);
    ASSERT_TRUE(vs && ps);
    // Whether a kernel can run a program is already recorded in the program itself, before any
    // draw.
    EXPECT_FALSE(ps->impl().kernel.usable);
    constexpr std::uint32_t kW = 24, kH = 20;
    const float tri[] = {-1,   -1,   0,    1, 0.2f,  0.4f, 0.6f, 0.8f, 1,    -1,   0,    1,
                         0.9f, 0.1f, 0.3f, 1, -0.5f, 1,    0,    1,    0.5f, 0.7f, 0.2f, 0.4f};
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.pixelProgram = ps.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElements[1] = {"COLOR", 0, raster::format::R32G32B32A32_FLOAT, 0, 16, false};
    s.inputElementCount = 2;
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(tri), sizeof tri, 32, 0};
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    std::vector<std::uint8_t> results[2];
    for (int way = 0; way < 2; ++way)
    {
        kernels::SetKernelTarget(way == 0 ? kernels::KernelTarget::Off
                                          : kernels::BestKernelTarget());
        const std::uint64_t before = kernels::KernelDrawCount();
        results[way].assign(kW * kH * 4, 0);
        s.target = {results[way].data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
        raster::Rasterizer r;
        r.Draw(s, raster::DrawCall{false, 3, 0, 0});
        // The counter must not move in either pass: in the first the kernels are off, in the
        // second the program is turned down.
        EXPECT_EQ(kernels::KernelDrawCount(), before);
    }
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < results[0].size(); i += 4)
        drawn += results[0][i + 3] != 0;
    EXPECT_GT(drawn, kW * kH / 4);
    EXPECT_TRUE(results[0] == results[1]);
}

TEST(Kernels, OneRasterizerAcrossTargetsConstantsAndTrianglesDrawsAsAFreshOne)
{
    // A rasterizer keeps the kernel's constants, and the inputs a triangle holds constant, in
    // its slots from one triangle and draw to the next: a changed constant row, another
    // program, another kernel width (its slots laid out anew), the general path in between, or
    // a triangle whose constant inputs differ from the last one's must all still be seen.
    KernelTargetGuard guard;
    const auto targets = Targets();
    ASSERT_FALSE(targets.empty());
    const auto vs = Program(kVertexProgram);
    const auto sprite = Program(kSpriteProgram), flat = Program(kFlatProgram),
               mixed = Program(kMixedProgram);
    ASSERT_TRUE(vs && sprite && flat && mixed);
    // The index into this array is the program number in the steps below: 0 sprite, 1 flat, 2
    // mixed.
    const raster::Program* programs[] = {sprite.get(), flat.get(), mixed.get()};
    constexpr std::uint32_t kW = 64, kH = 48;
    std::mt19937 rng(1414);
    std::uniform_real_distribution<float> pos(-0.9f, 0.9f), val(-0.2f, 1.2f);
    // Big, small and tiny triangles (the row walk, spans pair by pair, chunks shared between
    // triangles); the inputs other than the position are the same at the three vertices,
    // mostly equal to the last triangle's, sometimes new, sometimes varying.
    constexpr int kTriangles = 90;
    std::vector<float> vertices;
    // The eight inputs besides the position, carried from one triangle to the next so that most
    // triangles repeat the constants of the one before.
    float held[8] = {0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 0.25f, 1.0f, 0.75f};
    for (int i = 0; i < kTriangles; ++i)
    {
        const float size = i % 3 == 0 ? 0.7f : i % 3 == 1 ? 0.15f : 0.04f;
        const float cx = pos(rng), cy = pos(rng);
        const int kind = i % 5; // 0, 1: as the last one; 2, 3: new; 4: varying
        // Kind 2 changes two randomly picked inputs, which may be the same one; kind 3 always
        // changes the first input, plus a random one.
        if (kind == 2 || kind == 3)
            held[kind == 2 ? rng() % 8 : 0] = val(rng), held[rng() % 8] = val(rng);
        const float corners[3][2] = {{0, 0}, {1, 0.2f}, {0.3f, 1}};
        for (const auto& c : corners)
        {
            const float v[4] = {cx + c[0] * size, cy + c[1] * size, 0.5f, 1.0f};
            vertices.insert(vertices.end(), v, v + 4);
            // Kind 4 adds its variation to the pushed copy only. held keeps its values, so the
            // next triangle returns to the constants from before the varying one.
            for (float h : held)
                vertices.push_back(kind == 4 ? h + val(rng) * 0.5f : h);
        }
    }
    std::vector<std::uint8_t> texels(16 * 16 * 4), texels2(7 * 5 * 4);
    for (auto& b : texels)
        b = static_cast<std::uint8_t>(rng());
    for (auto& b : texels2)
        b = static_cast<std::uint8_t>(rng());
    const float tints[2][8] = {{1, 1, 1, 1, 0.5f, 2, 0.75f, -0.25f},
                               {0.8f, 0.6f, 0.4f, 0.7f, 1, 0, 0.5f, 1}};
    raster::PipelineState s;
    s.vertexProgram = vs.get();
    s.inputElements[0] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT, 0, 0, false};
    s.inputElements[1] = {"TEXCOORD", 0, raster::format::R32G32B32A32_FLOAT, 0, 16, false};
    s.inputElements[2] = {"COLOR", 0, raster::format::R32G32B32A32_FLOAT, 0, 32, false};
    s.inputElementCount = 3;
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * 4, 48,
                    0};
    s.raster.cullMode = 1;
    s.viewport = {0, 0, float(kW), float(kH), 0, 1};
    s.ps.textures[0] = {texels.data(), 16, 16, 16 * 4, raster::format::R8G8B8A8_UNORM};
    s.ps.textures[1] = {texels2.data(), 7, 5, 7 * 4, raster::format::R8G8B8A8_UNORM};
    s.ps.samplers[0].filter = s.ps.samplers[1].filter = 0x15;
    s.ps.samplers[0].addressU = s.ps.samplers[0].addressV = 1;
    s.ps.samplers[1].addressU = s.ps.samplers[1].addressV = 3;
    s.blend = raster::BlendDesc{true, 5, 6, 1, 5, 6, 1, 0xF};
    // The rasterizer is passed in so that the same nine draws can go through either the one kept
    // across steps or a fresh one.
    const auto draw = [&](raster::Rasterizer& r)
    {
        std::vector<std::uint8_t> target(kW * kH * 4);
        for (std::size_t i = 0; i < target.size(); ++i)
            target[i] = static_cast<std::uint8_t>(i * 5 + i / 11);
        s.target = {target.data(), kW, kH, kW * 4, raster::format::R8G8B8A8_UNORM};
        for (std::uint32_t first = 0; first < 3 * kTriangles; first += 30)
            r.Draw(s, raster::DrawCall{false, 30, first, 0});
        return target;
    };
    // Program, tint, kernel target (an index into `targets`, -1: kernels off), in order.
    struct Step
    {
        int program, tint, target;
    };
    // Neighbouring steps mostly change one thing: step 1 the target, step 2 the tint, step 4 the
    // program. Steps 10 to 12 go from a kernel to the general path and back with program and tint
    // unchanged.
    const Step steps[] = {
        {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 2}, {1, 1, 2},  {1, 0, 2}, {1, 0, 0},
        {2, 0, 0}, {2, 1, 0}, {2, 1, 2}, {0, 1, 2}, {0, 1, -1}, {0, 1, 2}, {0, 0, 1},
    };
    // Lives through all the steps. Creating it inside the loop would take away the state carried
    // over, which is what this test is about.
    raster::Rasterizer kept;
    std::vector<std::vector<std::uint8_t>> results;
    for (const Step& step : steps)
    {
        s.pixelProgram = programs[step.program];
        s.ps.constantBuffers[4] = {reinterpret_cast<const std::uint8_t*>(tints[step.tint]), 32};
        // The expected image comes from the general path on a rasterizer with no past, so nothing
        // left over from earlier steps can affect it.
        kernels::SetKernelTarget(kernels::KernelTarget::Off);
        raster::Rasterizer fresh;
        const auto expected = draw(fresh);
        // The index wraps round, so the steps run on any machine: with only SSE2 each index gives
        // SSE2, and with two targets index 2 gives the first again.
        const kernels::KernelTarget t =
            step.target < 0 ? kernels::KernelTarget::Off
                            : targets[static_cast<std::size_t>(step.target) % targets.size()];
        kernels::SetKernelTarget(t);
        const std::uint64_t before = kernels::KernelDrawCount();
        const auto got = draw(kept);
        EXPECT_EQ(kernels::KernelDrawCount() > before, step.target >= 0);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            differ += got[i] != expected[i];
        EXPECT_EQ(differ, 0u) << "step " << (&step - steps) << " program " << step.program
                              << " tint " << step.tint << " target "
                              << (step.target < 0 ? "off" : kernels::KernelsFor(t)->name);
        // Only the expected images are collected, for the checks after the loop that the steps
        // differ at all.
        results.push_back(expected);
    }
    // The steps draw something, and the tints and programs tell apart.
    EXPECT_FALSE(results[0] == results[2]);
    // Sprite against flat with the same tint; the checks after it compare the two tints of the
    // flat program, flat against mixed, and the two tints of the mixed program.
    EXPECT_FALSE(results[3] == results[4]);
    EXPECT_FALSE(results[4] == results[5]);
    EXPECT_FALSE(results[6] == results[7]);
    EXPECT_FALSE(results[7] == results[8]);
}
