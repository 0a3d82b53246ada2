// What pixels receive: sampling and address modes, blending and UNORM rounding, clipping,
// perspective-correct interpolation, depth, target byte order, and the engine's programs
// (vertex id with a dynamically indexed constant row; the textured sprite).
#include "raster_fixture.h"

#include "raster/raster.h"

#include "shaders/corner_vs.h"
#include "shaders/flat_ps.h"
#include "shaders/sprite_ps.h"
#include "shaders/sprite_vs.h"

#include <cmath>
#include <limits>

using namespace rastertest;

namespace
{

// Draws quads and triangles through the Direct3D 11 device and context, reads the target back and
// compares its bytes with values worked out by hand. A test binds programs or fixed-function
// state, sets constants or vertex colours, clears, draws, and then reads pixels or coverage rows.
// The helpers store what they create in the fixture's members and leave it bound, so state set
// early in a test still governs its later draws. Expected values assume a 16 x 16 target and
// rounding to the nearest 255th.
class Shading : public RasterTest
{
protected:
    // Two triangles over the whole target.
    void FullScreen(float z = 0.5f, float r = 1, float g = 1, float b = 1, float a = 1)
    {
        // Corners run top-left, top-right, bottom-right, bottom-left, so the two triangles drawn
        // below share the diagonal 0-2 and wind the same way. Each pixel is covered once, which
        // the blending tests depend on: a second hit would blend twice.
        Vertex v[4] = {At(0, 0, r, g, b, a), At(W, 0, r, g, b, a), At(W, H, r, g, b, a),
                       At(0, H, r, g, b, a)};
        // At takes a position and a colour but no depth, so the depth is written into the finished
        // vertices.
        for (auto& x : v)
            x.z = z;
        DrawVertices({v[0], v[1], v[2], v[0], v[2], v[3]}, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    }

    // Creates a one-level RGBA texture and binds it to pixel slot 0. The vector must hold w * h
    // texels, row by row with no padding. On a little-endian machine the lowest byte is red, so
    // 0xFF00000A is red 10 with alpha 255. A failed ASSERT_EQ here leaves only this helper; the
    // calling test goes on.
    void MakeTexture(UINT w, UINT h, const std::vector<std::uint32_t>& texels)
    {
        D3D11_TEXTURE2D_DESC d{};
        d.Width = w;
        d.Height = h;
        d.MipLevels = 1;
        d.ArraySize = 1;
        d.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        d.SampleDesc = {1, 0};
        d.Usage = D3D11_USAGE_DEFAULT;
        d.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        // The row pitch is w * 4 because a texel takes four bytes. The slice pitch matters only
        // for 3D textures, so it stays 0.
        D3D11_SUBRESOURCE_DATA init{texels.data(), w * 4, 0};
        ASSERT_EQ(device->CreateTexture2D(&d, &init, &texture), S_OK);
        ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &srv), S_OK);
        ID3D11ShaderResourceView* views[] = {srv};
        context->PSSetShaderResources(0, 1, views);
    }

    // Binds a sampler to pixel slot 0 with the same address mode on all three axes. Only the red
    // of the border colour can be chosen; its other channels stay 0.
    void MakeSampler(D3D11_FILTER filter, D3D11_TEXTURE_ADDRESS_MODE mode, float borderRed = 0)
    {
        D3D11_SAMPLER_DESC s{};
        s.Filter = filter;
        s.AddressU = s.AddressV = s.AddressW = mode;
        s.MaxAnisotropy = 1;
        s.ComparisonFunc = D3D11_COMPARISON_NEVER;
        s.BorderColor[0] = borderRed;
        // The largest float leaves the mip level without an upper limit. The zeroed descriptor
        // would otherwise hold the sampler at level 0.
        s.MaxLOD = 3.402823466e+38f;
        ASSERT_EQ(device->CreateSamplerState(&s, &sampler), S_OK);
        ID3D11SamplerState* samplers[] = {sampler};
        context->PSSetSamplers(0, 1, samplers);
    }

    // Reads the whole target back for one byte. Pixel points into the buffer that Pixels returns,
    // and that temporary lasts only to the end of this expression, so the byte must be taken here;
    // tests that need more keep the buffer in a local. Byte 0 is red only while the target is in
    // RGBA order.
    std::uint8_t Red(UINT x = 0, UINT y = 0) { return Pixel(Pixels(), x, y)[0]; }
};

// Pixel-to-clip projection for row vectors: x' = x / 8 - 1, y' = 1 - y / 8.
const float kPixelProjection[16] = {2.0f / 16, 0, 0, 0, 0,  -2.0f / 16, 0, 0,
                                    0,         0, 1, 0, -1, 1,          0, 1};
// Fills the matrix slots that a test wants to have no effect.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

// Every pixel samples the same coordinate, taken from a constant instead of being interpolated.
// The coordinate therefore has no screen-space gradient, nothing is minified, and any two pixels
// must agree.
TEST_F(Shading, PointAndLinearSamplingWithEveryAddressMode)
{
    // Four texels in a row, red 10, 50, 90, 250; the sample coordinate comes from cb0.
    UsePrograms(kPassVs, R"(ps_4_0
cbuffer coords b0 16
    var uv 0 float2
texture tex t0 float4 2d
sampler smp s0
input SV_Position 0 v0 xyzw float position used=none
output SV_Target 0 o0 xyzw float target
sample o0, cb0[0].xyxx, t0, s0
)");
    // The low bytes 0x0A, 0x32, 0x5A and 0xFA are the reds 10, 50, 90 and 250. They are unevenly
    // spaced, so a wrong neighbour or weight changes the result.
    MakeTexture(4, 1, {0xFF00000Au, 0xFF000032u, 0xFF00005Au, 0xFF0000FAu});
    struct Case
    {
        float u;
        D3D11_FILTER filter;
        D3D11_TEXTURE_ADDRESS_MODE mode;
        std::uint8_t red;
    };
    const auto P = D3D11_FILTER_MIN_MAG_MIP_POINT, L = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    const auto WRAP = D3D11_TEXTURE_ADDRESS_WRAP, MIRROR = D3D11_TEXTURE_ADDRESS_MIRROR,
               CLAMP = D3D11_TEXTURE_ADDRESS_CLAMP, BORDER = D3D11_TEXTURE_ADDRESS_BORDER,
               ONCE = D3D11_TEXTURE_ADDRESS_MIRROR_ONCE;
    // Linear filtering works from u * 4 - 0.5: the whole part picks the left texel and the
    // fraction is the weight of the right one. For u = 0.3125 that is 0.75, giving 10 * 0.25 + 50
    // * 0.75 = 40. For u = 0 it is -0.5, an even mix of texels -1 and 0: wrapping gives (250 + 10)
    // / 2 = 130. Mirroring reflects about the edge, so index 4 becomes 3, index 5 becomes 2 and
    // index -1 becomes 0.
    const Case cases[] = {
        // Point: texel floor(u * 4).
        {0.375f, P, CLAMP, 50},
        {0.26f, P, CLAMP, 50},
        {0.24f, P, CLAMP, 10},
        // u = -0.5 / width: index -1.
        {-0.125f, P, WRAP, 250},
        {-0.125f, P, MIRROR, 10},
        {-0.125f, P, CLAMP, 10},
        {-0.125f, P, BORDER, 255},
        {-0.125f, P, ONCE, 10},
        // u = 1: index 4.
        {1.0f, P, WRAP, 10},
        {1.0f, P, MIRROR, 250},
        {1.0f, P, CLAMP, 250},
        {1.0f, P, BORDER, 255},
        {1.0f, P, ONCE, 250},
        // Index 5 and index -2.
        {1.25f, P, WRAP, 50},
        {1.25f, P, MIRROR, 90},
        {-0.5f, P, ONCE, 50},
        // Linear: at a texel centre exactly that texel; halfway between texels 1 and 2 their
        // mean; a quarter of the way from texel 0 to texel 1.
        {0.375f, L, CLAMP, 50},
        {0.5f, L, CLAMP, 70},
        {0.3125f, L, CLAMP, 40},
        // At u = 0 the neighbours are texels -1 and 0.
        {0.0f, L, WRAP, 130},
        {0.0f, L, CLAMP, 10},
        {0.0f, L, BORDER, 5},
        {0.0f, L, MIRROR, 10},
        // With one level and no minification, the magnification filter decides.
        {0.5f, D3D11_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT, CLAMP, 70},
        {0.5f, D3D11_FILTER_MIN_LINEAR_MAG_MIP_POINT, CLAMP, 90},
        {0.5f, D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR, CLAMP, 90},
    };
    for (const Case& c : cases)
    {
        // With a texture one row high, v = 0.5 is the centre of that row. Linear filtering then
        // gives the rows above and below no weight, so the address mode acts on u alone. Two
        // padding floats fill the 16-byte constant row.
        const float uv[4] = {c.u, 0.5f, 0, 0};
        SetConstants(0, uv, 16, true);
        // Point cases get a border red of 1, because 255 is a value no texel has. Linear cases get
        // 0, so the border row at u = 0 expects half of texel 0: 10 / 2 = 5.
        MakeSampler(c.filter, c.mode, c.mode == BORDER && c.filter == P ? 1.0f : 0.0f);
        // Neighbouring cases often expect the same red, so without clearing, a draw that wrote
        // nothing could pass on the pixels of the case before it.
        Clear();
        FullScreen();
        EXPECT_EQ(Red(), c.red) << "u " << c.u << " filter " << c.filter << " mode " << c.mode;
        // The opposite corner lies in the other half of the target from the first pixel, which
        // catches a result that varies across the quad.
        EXPECT_EQ(Red(15, 15), c.red);
    }
}

TEST_F(Shading, AlphaBlendRoundsToNearest)
{
    // Destination (200, 100, 0, 255); source (1, 0, 0.5, 0.25) blended as
    // src * srcAlpha + dst * (1 - srcAlpha) for colour and alpha:
    //   r = 0.25 + 200/255 * 0.75 = 213.75/255 -> 214 (truncation would give 213)
    //   g = 100/255 * 0.75        = 75/255     -> 75
    //   b = 0.125                 = 31.875/255 -> 32
    //   a = 0.0625 + 0.75         = 207.19/255 -> 207
    SetBlend(D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_SRC_ALPHA,
             D3D11_BLEND_INV_SRC_ALPHA);
    // The clear colours are whole 255ths, so the target holds exactly 200 and 100 and the only
    // rounding under test is that of the blend.
    Clear(200 / 255.0f, 100 / 255.0f, 0, 1);
    FullScreen(0.5f, 1, 0, 0.5f, 0.25f);
    const auto p = Pixels();
    EXPECT_EQ(std::vector<int>(Pixel(p, 3, 4), Pixel(p, 3, 4) + 4),
              (std::vector<int>{214, 75, 32, 207}));

    // Other factors and operations: (dst - src) with ONE, ONE; source over zero; min.
    SetBlend(D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_ONE,
             D3D11_BLEND_OP_REV_SUBTRACT);
    // The first half left its blended colours in the target, so the destination has to be set
    // again.
    Clear(200 / 255.0f, 100 / 255.0f, 0, 1);
    FullScreen(0.5f, 0.5f, 0.5f, 0.5f, 0.25f);
    const auto q = Pixels();
    // r = 200/255 - 0.5 = 72.5/255 -> 73 (rounded); g = max(0, 100/255 - 0.5) -> 0;
    // b = 0 - 0.5 clamped -> 0; a = 1 - 0 -> 255.
    EXPECT_EQ(std::vector<int>(Pixel(q, 0, 0), Pixel(q, 0, 0) + 4),
              (std::vector<int>{73, 0, 0, 255}));
}

// Runs each factor or operation through a fresh blend state and checks one pixel. Source and
// destination values are all whole 255ths (0.2 is 51, 0.4 is 102, 0.6 is 153, 0.8 is 204), so
// storing the destination loses nothing and the expected red has a single rounding.
TEST_F(Shading, BlendFactorsAndOperationsOnColour)
{
    // Source (0.2, 0.4, 0.6, 0.8), destination (1, 0, 0.2, 0.4), blend factor 0.25; the red
    // channel of src * F + dst * 0 (or of the operation with ONE, ONE); alpha keeps the source.
    struct Case
    {
        D3D11_BLEND src, dst;
        D3D11_BLEND_OP op;
        int red;
    };
    const auto ADD = D3D11_BLEND_OP_ADD;
    // SRC_ALPHA_SAT uses min(source alpha, 1 - destination alpha) = min(0.8, 0.6), giving 0.12 *
    // 255 = 30.6, stored as 31. Minimum and maximum ignore the factors and compare the raw values
    // 0.2 and 1.
    const Case cases[] = {
        {D3D11_BLEND_ZERO, D3D11_BLEND_ZERO, ADD, 0},
        {D3D11_BLEND_ONE, D3D11_BLEND_ZERO, ADD, 51},                   // 0.2
        {D3D11_BLEND_SRC_COLOR, D3D11_BLEND_ZERO, ADD, 10},             // 0.2 * 0.2 = 10.2 / 255
        {D3D11_BLEND_INV_SRC_COLOR, D3D11_BLEND_ZERO, ADD, 41},         // 0.2 * 0.8 = 40.8 / 255
        {D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_ZERO, ADD, 41},             // 0.2 * 0.8
        {D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_ZERO, ADD, 10},         // 0.2 * 0.2
        {D3D11_BLEND_DEST_ALPHA, D3D11_BLEND_ZERO, ADD, 20},            // 0.2 * 0.4 = 20.4 / 255
        {D3D11_BLEND_INV_DEST_ALPHA, D3D11_BLEND_ZERO, ADD, 31},        // 0.2 * 0.6 = 30.6 / 255
        {D3D11_BLEND_DEST_COLOR, D3D11_BLEND_ZERO, ADD, 51},            // 0.2 * 1
        {D3D11_BLEND_INV_DEST_COLOR, D3D11_BLEND_ZERO, ADD, 0},         // 0.2 * 0
        {D3D11_BLEND_SRC_ALPHA_SAT, D3D11_BLEND_ZERO, ADD, 31},         // 0.2 * min(0.8, 0.6)
        {D3D11_BLEND_BLEND_FACTOR, D3D11_BLEND_ZERO, ADD, 13},          // 0.2 * 0.25 = 12.75 / 255
        {D3D11_BLEND_INV_BLEND_FACTOR, D3D11_BLEND_ZERO, ADD, 38},      // 0.2 * 0.75 = 38.25 / 255
        {D3D11_BLEND_ZERO, D3D11_BLEND_SRC_ALPHA, ADD, 204},            // 1 * 0.8
        {D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_OP_SUBTRACT, 0}, // 0.2 - 1, clamped
        {D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_OP_REV_SUBTRACT, 204}, // 1 - 0.2
        {D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_OP_MIN, 51},
        {D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_OP_MAX, 255},
        {D3D11_BLEND_ONE, D3D11_BLEND_ONE, ADD, 255}, // 1.2, clamped
    };
    for (const Case& c : cases)
    {
        D3D11_BLEND_DESC d{};
        // Alpha has its own equation, source * 1 + destination * 0, whatever the colour case is.
        // It must therefore come out as 0.8 * 255 = 204 each time, which shows whether a colour
        // factor leaks into alpha.
        d.RenderTarget[0] = {TRUE,
                             c.src,
                             c.dst,
                             c.op,
                             D3D11_BLEND_ONE,
                             D3D11_BLEND_ZERO,
                             D3D11_BLEND_OP_ADD,
                             D3D11_COLOR_WRITE_ENABLE_ALL};
        ASSERT_EQ(device->CreateBlendState(&d, &blendState), S_OK);
        const float factor[4] = {0.25f, 0.25f, 0.25f, 0.25f};
        // The factor matters only to the two BLEND_FACTOR cases. The sample mask must have its
        // bits set, since a cleared bit would stop the write for that sample.
        context->OMSetBlendState(blendState, factor, 0xFFFFFFFF);
        Clear(1, 0, 0.2f, 0.4f);
        FullScreen(0.5f, 0.2f, 0.4f, 0.6f, 0.8f);
        const auto p = Pixels();
        EXPECT_EQ(Pixel(p, 5, 5)[0], c.red)
            << "src " << c.src << " dst " << c.dst << " op " << c.op;
        EXPECT_EQ(Pixel(p, 5, 5)[3], 204);
    }

    // The write mask keeps the channels it leaves out.
    D3D11_BLEND_DESC d{};
    // Blending is off, so the source would simply replace the destination; the mask lets only
    // green through. Green goes from 0 to 0.4 * 255 = 102, while red 255, blue 51 and alpha 102
    // stay as cleared.
    d.RenderTarget[0] = {FALSE,
                         D3D11_BLEND_ONE,
                         D3D11_BLEND_ZERO,
                         ADD,
                         D3D11_BLEND_ONE,
                         D3D11_BLEND_ZERO,
                         ADD,
                         D3D11_COLOR_WRITE_ENABLE_GREEN};
    ASSERT_EQ(device->CreateBlendState(&d, &blendState), S_OK);
    // A null factor stands for all ones; it has no influence here because blending is disabled.
    context->OMSetBlendState(blendState, nullptr, 0xFFFFFFFF);
    Clear(1, 0, 0.2f, 0.4f);
    FullScreen(0.5f, 0.2f, 0.4f, 0.6f, 0.8f);
    const auto p = Pixels();
    EXPECT_EQ(std::vector<int>(Pixel(p, 1, 1), Pixel(p, 1, 1) + 4),
              (std::vector<int>{255, 102, 51, 102}));
}

// Checks the conversion twice for each input, once through a full draw and once by calling
// FloatToUnorm8, so the path that writes pixels and the plain function cannot drift apart.
TEST_F(Shading, FloatToUnorm8OnWrite)
{
    // The value comes from a constant and is only moved to the output, so no interpolation or
    // arithmetic can alter a NaN, an infinity or a value close to a rounding boundary.
    UsePrograms(kPassVs, R"(ps_4_0
cbuffer colour b0 16
    var value 0 float4
input SV_Position 0 v0 xyzw float position used=none
output SV_Target 0 o0 xyzw float target
mov o0, cb0[0]
)");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float value;
        int unorm;
    };
    // An offset of 1e-4 is about 0.026 of a step, so the pairs lie just either side of a half:
    // 100.4745 rounds down to 100 and 100.5255 rounds up to 101. NaN maps to 0, and anything
    // outside 0 to 1, infinities included, goes to the nearer end.
    const Case cases[] = {
        {nan, 0},
        {-0.0f, 0},
        {-1.0f, 0},
        {0.0f, 0},
        {1.0f / 255, 1},
        {0.5f, 128}, // 127.5 + 0.5
        {100.5f / 255 - 1e-4f, 100},
        {100.5f / 255 + 1e-4f, 101},
        {254.5f / 255 - 1e-4f, 254},
        {254.5f / 255 + 1e-4f, 255},
        {1.0f, 255},
        {1.0000001f, 255},
        {2.0f, 255},
        {inf, 255},
        {-inf, 0},
    };
    for (const Case& c : cases)
    {
        const float colour[4] = {c.value, 0, 0, 0};
        SetConstants(0, colour, 16, true);
        // Red is cleared to the middle of the range, so the cases expecting 0 or 255 pass only if
        // the draw really wrote the pixel.
        Clear(0.5f, 0, 0, 0);
        FullScreen();
        EXPECT_EQ(Red(), c.unorm) << c.value;
        EXPECT_EQ(platform::raster::FloatToUnorm8(c.value), c.unorm) << c.value;
    }
}

TEST_F(Shading, TrianglesAreClippedToTheDepthRangeAndTheGuardBand)
{
    // A quad over the target whose depth runs from -1 at the left to +1 at the right: with
    // depth clipping only the half with z >= 0 remains (columns 8..15); without, all of it.
    const std::vector<Vertex> quad = {{-1, 1, -1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1},
                                      {1, -1, 1, 1, 1, 1, 1, 1},  {-1, 1, -1, 1, 1, 1, 1, 1},
                                      {1, -1, 1, 1, 1, 1, 1, 1},  {-1, -1, -1, 1, 1, 1, 1, 1}};
    // Depth crosses 0 at x = 8, between two pixel centres: column 7, at 7.5, has depth -0.0625 and
    // is cut, while column 8, at 8.5, has +0.0625 and stays.
    DrawVertices(quad, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    for (const std::string& row : RasterTest::Coverage())
        EXPECT_EQ(row, "........########");

    D3D11_RASTERIZER_DESC rs{};
    rs.FillMode = D3D11_FILL_SOLID;
    rs.CullMode = D3D11_CULL_NONE;
    // This state remains set for the rest of the test, so the later draws also run without depth
    // clipping.
    rs.DepthClipEnable = FALSE;
    SetRaster(rs);
    // Columns 8 to 15 are still covered from the first draw and would hide a failure to redraw
    // them.
    Clear();
    DrawVertices(quad, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    for (const std::string& row : RasterTest::Coverage())
        EXPECT_EQ(row, "################");

    // A huge triangle (corners thousands of viewports away) is cut by the guard band into a
    // fan that still covers every pixel exactly once.
    SetBlend(D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE);
    // The additive blend needs a zero start, so that the red of a pixel counts how often it was
    // drawn.
    Clear();
    // A pixel missed by the clipped pieces reads 0 and one covered by two of them reads 80; only
    // single coverage gives 40.
    const float c = 40.0f / 255;
    DrawVertices({{-3000, 3000, 0.5f, 1, c, c, c, c},
                  {5000, 3000, 0.5f, 1, c, c, c, c},
                  {-3000, -5000, 0.5f, 1, c, c, c, c}},
                 D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const auto p = Pixels();
    for (UINT y = 0; y < H; ++y)
        for (UINT x = 0; x < W; ++x)
            ASSERT_EQ(Pixel(p, x, y)[0], 40) << x << ", " << y;

    // Behind the eye (w < 0 everywhere): nothing.
    Clear();
    // Dividing by w = -1 would put the corners at (0, 0), (-1, 0) and (0, -1), well inside the
    // view. The triangle must therefore be dropped in clip space, before the division.
    DrawVertices(
        {{0, 0, 0.5f, -1, 1, 1, 1, 1}, {1, 0, 0.5f, -1, 1, 1, 1, 1}, {0, 1, 0.5f, -1, 1, 1, 1, 1}},
        D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    for (const std::string& row : RasterTest::Coverage())
        EXPECT_EQ(row, "................");
}

TEST_F(Shading, InterpolationIsPerspectiveCorrect)
{
    // Left edge w = 1 with red 0, right edge w = 3 with red 1, both edges at the target's
    // sides. At screen fraction s the red value is (s/3) / ((1 - s) + s/3):
    //   pixel 0 (s = 1/32): 0.0106 -> 3;  pixel 7 (s = 15/32): 0.2273 -> 58;
    //   pixel 8 (s = 17/32): 0.2742 -> 70  (linear in screen space would give 8, 120, 135).
    const std::vector<Vertex> v = {{-1, 1, 0.5f, 1, 0, 0, 0, 1}, {3, 3, 1.5f, 3, 1, 0, 0, 1},
                                   {3, -3, 1.5f, 3, 1, 0, 0, 1}, {-1, 1, 0.5f, 1, 0, 0, 0, 1},
                                   {3, -3, 1.5f, 3, 1, 0, 0, 1}, {-1, -1, 0.5f, 1, 0, 0, 0, 1}};
    DrawVertices(v, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // Row 0 is sampled almost wholly in the upper triangle and row 15 in the lower one, while row
    // 5 crosses the diagonal between its samples. Equal results show that both triangles
    // interpolate alike.
    for (UINT y : {0u, 5u, 15u})
    {
        EXPECT_EQ(Red(0, y), 3);
        EXPECT_EQ(Red(7, y), 58);
        EXPECT_EQ(Red(8, y), 70);
    }
}

// Draws a red layer at 0.5, then a farther and a nearer triangle in opposite corners, and checks
// both the colour and the stored depth. The order matters: the red layer has to be there first for
// the others to be tested against it.
TEST_F(Shading, DepthTestKeepsTheNearest)
{
    MakeDepth();
    D3D11_DEPTH_STENCIL_DESC ds{};
    ds.DepthEnable = TRUE;
    ds.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    // With LESS, a pixel is kept only if its depth is smaller than the stored one: 0.75 fails
    // against 0.5, and 0.25 passes.
    ds.DepthFunc = D3D11_COMPARISON_LESS;
    ASSERT_EQ(device->CreateDepthStencilState(&ds, &depthState), S_OK);
    context->OMSetDepthStencilState(depthState, 0);
    FullScreen(0.5f, 1, 0, 0, 1); // red at 0.5
    std::vector<Vertex> farTri = {At(0, 0, 0, 1, 0), At(8, 0, 0, 1, 0), At(0, 8, 0, 1, 0)};
    for (auto& x : farTri)
        x.z = 0.75f;
    DrawVertices(farTri, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST); // green, far
    // This is the far triangle turned by half a circle, so it has the same winding and culling
    // treats both alike.
    std::vector<Vertex> nearTri = {At(16, 16, 0, 0, 1), At(8, 16, 0, 0, 1), At(16, 8, 0, 0, 1)};
    for (auto& x : nearTri)
        x.z = 0.25f;
    DrawVertices(nearTri, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST); // blue, near
    const auto p = Pixels();
    EXPECT_EQ(Pixel(p, 1, 1)[0], 255); // the far triangle lost
    EXPECT_EQ(Pixel(p, 1, 1)[1], 0);
    EXPECT_EQ(Pixel(p, 15, 15)[2], 255); // the near one won
    EXPECT_EQ(Pixel(p, 15, 15)[0], 0);
    // The depth buffer is read as tightly packed rows of 32-bit floats, so pixel (15, 15) starts
    // at byte (15 * 16 + 15) * 4 = 1020. Copying with memcpy avoids reading a float through a byte
    // pointer.
    const auto d = t::ResourceBytes(depth);
    float z;
    std::memcpy(&z, d.data() + (15 * W + 15) * 4, 4);
    EXPECT_EQ(z, 0.25f);
    // The rejected green triangle must leave the depth alone too, so the 0.5 of the first layer is
    // still there. Both depths are exact in binary, which allows a comparison for equality.
    std::memcpy(&z, d.data() + (1 * W + 1) * 4, 4);
    EXPECT_EQ(z, 0.5f);
}

TEST_F(Shading, Bgra8TargetsStoreBlueFirst)
{
    // The members are released first so that MakeTarget can fill them with a target of the other
    // format.
    target.Reset();
    rtv.Reset();
    MakeTarget(DXGI_FORMAT_B8G8R8A8_UNORM);
    // Red and blue are opposite extremes, so swapped channels cannot go unnoticed; green is 127.5,
    // rounded to 128. The bytes in memory are blue 0, green 128, red 255, alpha 255.
    FullScreen(0.5f, 1.0f, 0.5f, 0.0f, 1.0f);
    const auto p = Pixels();
    EXPECT_EQ(std::vector<int>(Pixel(p, 2, 2), Pixel(p, 2, 2) + 4),
              (std::vector<int>{0, 128, 255, 255}));
}

TEST_F(Shading, CornerProgramPicksRowsByVertexIdThroughADynamicIndex)
{
    // The engine's corner transform: corner i < 4 is (Q[i].x, Q[i].y), corner i >= 4 is
    // (Q[i-4].z, Q[i-4].w). Quad A in the x, y columns, quad B in z, w.
    ASSERT_EQ(device->CreateVertexShader(test_shaders::corner_vs, test_shaders::corner_vs_size,
                                         nullptr, &vs),
              S_OK);
    ASSERT_EQ(
        device->CreatePixelShader(test_shaders::flat_ps, test_shaders::flat_ps_size, nullptr, &ps),
        S_OK);
    const D3D11_INPUT_ELEMENT_DESC position = {
        "POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
    ASSERT_EQ(device->CreateInputLayout(&position, 1, test_shaders::corner_vs,
                                        test_shaders::corner_vs_size, &layout),
              S_OK);
    context->VSSetShader(vs, nullptr, 0);
    context->PSSetShader(ps, nullptr, 0);
    context->IASetInputLayout(layout);
    SetConstants(0, kPixelProjection, 64, false);
    SetConstants(1, kIdentity, 64, false);
    SetConstants(2, kIdentity, 64, false);
    // Each group of four is one row, holding a corner of quad A and then the same corner of quad
    // B. Vertex 5, for example, takes the z and w of row 1, which is (15, 9), the top-right corner
    // of quad B.
    const float quad[16] = {1, 1, 9, 9, 5, 1, 15, 9, 5, 4, 15, 14, 1, 4, 9, 14};
    SetConstants(6, quad, 64, false);
    const float white[4] = {1, 1, 1, 1};
    SetConstants(4, white, 16, true);
    const float zeros[8 * 3] = {};
    // The layout declares a position, so a buffer is bound for all eight vertices. Its zeros would
    // collapse both quads to a point if the program took its corners from there.
    SetVertices(zeros, sizeof zeros, 12); // declared, never read
    // In an indexed draw the vertex id is the index value, so 0 to 3 select quad A and 4 to 7 quad
    // B.
    SetIndices({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    context->DrawIndexed(12, 0, 0);
    const auto picture = RasterTest::Coverage();
    for (UINT y = 0; y < H; ++y)
        for (UINT x = 0; x < W; ++x)
        {
            // A pixel counts as covered when its centre is inside: for x from 1 to 5 the centres
            // 1.5 to 4.5 qualify, which are columns 1 to 4.
            const bool a = x >= 1 && x < 5 && y >= 1 && y < 4;
            const bool b = x >= 9 && x < 15 && y >= 9 && y < 14;
            EXPECT_EQ(picture[y][x], a || b ? '#' : '.') << x << ", " << y;
        }

    // Without indices the ids count from the first vertex: Draw(3, 4) gives corners 4, 5, 6,
    // the upper-right half of quad B.
    Clear();
    context->Draw(3, 4);
    const auto tri = RasterTest::Coverage();
    // The centre (10.5, 9.5) lies above the diagonal from (9, 9) to (15, 14), so it belongs to
    // this half. Ids starting at 0 would draw in quad A and leave it empty.
    EXPECT_EQ(tri[9][10], '#');
    EXPECT_EQ(tri[2][2], '.');
}

TEST_F(Shading, TexturedSpriteProgramsSampleThroughTheUvMatrix)
{
    ASSERT_EQ(device->CreateVertexShader(test_shaders::sprite_vs, test_shaders::sprite_vs_size,
                                         nullptr, &vs),
              S_OK);
    ASSERT_EQ(device->CreatePixelShader(test_shaders::sprite_ps, test_shaders::sprite_ps_size,
                                        nullptr, &ps),
              S_OK);
    // Texture coordinates come from input slot 3 while positions use slot 0, so the slots in
    // between stay unused and the draw must cope with the gap.
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 3, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    ASSERT_EQ(device->CreateInputLayout(elements, 2, test_shaders::sprite_vs,
                                        test_shaders::sprite_vs_size, &layout),
              S_OK);
    context->VSSetShader(vs, nullptr, 0);
    context->PSSetShader(ps, nullptr, 0);
    context->IASetInputLayout(layout);
    // A unit square scaled to the target; texture coordinates (0,0) top-left to (1,1).
    const float positions[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    Ptr<ID3D11Buffer> uvBuffer;
    {
        SetVertices(positions, sizeof positions, 12, 0);
        D3D11_BUFFER_DESC d{sizeof uvs, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
        D3D11_SUBRESOURCE_DATA init{uvs, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&d, &init, &uvBuffer), S_OK);
        ID3D11Buffer* b[] = {uvBuffer};
        // The stride is two floats for a coordinate pair; the buffer has to outlive both draws,
        // which is why it is declared outside this block.
        UINT stride = 8, offset = 0;
        context->IASetVertexBuffers(3, 1, b, &stride, &offset);
    }
    SetIndices({0, 1, 2, 0, 2, 3});
    // Scales the unit square by 16, so corner (1, 1) becomes pixel position (16, 16), which the
    // projection maps to (1, -1), the bottom-right of the view.
    const float world[16] = {16, 0, 0, 0, 0, 16, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SetConstants(0, kPixelProjection, 64, false);
    SetConstants(1, kIdentity, 64, false);
    SetConstants(2, world, 64, false);
    SetConstants(3, kIdentity, 64, false);
    // Only alpha is changed by the tint: each texel has alpha 1, so the target receives 127.5,
    // rounded to 128, and the colours come through as they are.
    const float tint[4] = {1, 1, 1, 0.5f};
    SetConstants(4, tint, 16, true);
    // 2 x 2 texels: red, green / blue, white (alpha 255).
    MakeTexture(2, 2, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu});
    // Point sampling keeps the four texels apart: pixel 3 has u = 3.5 / 16, or 0.44 texels, which
    // is texel 0, and pixel 12 has 1.56, which is texel 1.
    MakeSampler(D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP);
    context->DrawIndexed(6, 0, 0);
    auto p = Pixels();
    // The lambda refers to p itself, so after p is assigned again below it reads the new picture.
    auto rgba = [&](UINT x, UINT y)
    { return std::vector<int>(Pixel(p, x, y), Pixel(p, x, y) + 4); };
    EXPECT_EQ(rgba(3, 3), (std::vector<int>{255, 0, 0, 128}));
    EXPECT_EQ(rgba(12, 3), (std::vector<int>{0, 255, 0, 128}));
    EXPECT_EQ(rgba(3, 12), (std::vector<int>{0, 0, 255, 128}));
    EXPECT_EQ(rgba(12, 12), (std::vector<int>{255, 255, 255, 128}));

    // Rows (0.5, 0), (0, 0.5), -, (0.5, 0): (u, v) samples at (0.5 + u/2, v/2), the top-right
    // texel only.
    const float uv[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    // Only this matrix changes; the programs, buffers, texture and other constants carry over from
    // the first draw.
    SetConstants(3, uv, 64, false);
    Clear();
    context->DrawIndexed(6, 0, 0);
    p = Pixels();
    // The corners are the extremes of the mapping. Pixel (0, 15) has (u, v) = (0.031, 0.969),
    // which becomes (0.516, 0.484): just right of the middle and just above it, hence still the
    // green texel.
    for (UINT y : {0u, 15u})
        for (UINT x : {0u, 15u})
            EXPECT_EQ(rgba(x, y), (std::vector<int>{0, 255, 0, 128})) << x << ", " << y;
}
