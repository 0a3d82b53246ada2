// What the programs of the shader objects compute, drawn through the software device into a
// small target and read back: the plain and corner transforms (which corner each vertex index
// takes, from which register), the flat colour, and the textured sprite's sampling through its
// texture-coordinate matrix.

#include "ShaderFixture.h"
#include "row_matrix.h"

#include <array>
#include <memory>
#include <vector>

namespace shader_test
{
namespace
{

constexpr int kSize = 16; // the target is kSize x kSize pixels

using namespace testsupport::rowmat;
using RGBA = std::array<int, 4>;

// Pixel units from the target's bottom-left corner to clip space.
Mat PixelsToClip()
{
    return Scale(2.0f / kSize, 2.0f / kSize, 1) * Translate(-1, -1, 0);
}
// A corner matrix: rows (x, y, z, w), corners i < 4 in x, y and i >= 4 in z, w.
Mat Rows(std::array<std::array<float, 4>, 4> rows)
{
    Mat m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r * 4 + c] = rows[r][c];
    return m;
}

// A pixel to look at, (x, y) from the bottom-left corner, and what it should hold.
struct Probe
{
    int x, y;
    RGBA expected;
};

constexpr RGBA kClear = {0, 0, 0, 0};

class ProgramTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        D3D11_TEXTURE2D_DESC td{};
        td.Width = td.Height = kSize;
        td.MipLevels = td.ArraySize = 1;
        td.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        td.SampleDesc.Count = 1;
        td.Usage = D3D11_USAGE_DEFAULT;
        td.BindFlags = D3D11_BIND_RENDER_TARGET;
        ASSERT_EQ(device->CreateTexture2D(&td, nullptr, &target), S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, &rtv), S_OK);
        D3D11_RASTERIZER_DESC rs{};
        rs.FillMode = D3D11_FILL_SOLID;
        rs.CullMode = D3D11_CULL_NONE;
        rs.DepthClipEnable = TRUE;
        ASSERT_EQ(device->CreateRasterizerState(&rs, &raster), S_OK);
        // The mesh's constant registers: vertex b0 b1 b2 b3 b5 b6, pixel b4.
        for (UINT reg = 0; reg < 7; ++reg)
        {
            D3D11_BUFFER_DESC bd{
                reg == 4 ? 16u : 64u, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
            ASSERT_EQ(device->CreateBuffer(&bd, nullptr, &constants[reg]), S_OK);
            if (reg == 4)
                context->PSSetConstantBuffers(reg, 1, &constants[reg]);
            else
                context->VSSetConstantBuffers(reg, 1, &constants[reg]);
        }
        const D3D11_VIEWPORT viewport{0, 0, float(kSize), float(kSize), 0, 1};
        context->RSSetViewports(1, &viewport);
        context->RSSetState(raster);
        context->OMSetRenderTargets(1, &rtv, nullptr);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    }

    void TearDown() override
    {
        for (ID3D11Buffer* b : constants)
            Release(b);
        for (IUnknown* o : std::initializer_list<IUnknown*>{
                 target, rtv, raster, positions, texCoords, indices, texture, view, sampler})
            Release(o);
        DeviceTest::TearDown();
    }

    static void Release(IUnknown* o)
    {
        if (o)
            o->Release();
    }

    void Upload(UINT reg, const void* data)
    {
        context->UpdateSubresource(constants[reg], 0, nullptr, data, 0, 0);
    }

    // The mesh: positions in slot 0 (stride 12), texture coordinates in slot 3 (stride 8),
    // 32-bit indices.
    void SetMesh(const std::vector<float>& xyz, const std::vector<float>& uv,
                 const std::vector<std::uint32_t>& index)
    {
        const UINT offset = 0, posStride = 12, uvStride = 8;
        positions = MakeBuffer(xyz.data(), UINT(xyz.size() * 4), D3D11_BIND_VERTEX_BUFFER);
        context->IASetVertexBuffers(0, 1, &positions, &posStride, &offset);
        if (!uv.empty())
        {
            texCoords = MakeBuffer(uv.data(), UINT(uv.size() * 4), D3D11_BIND_VERTEX_BUFFER);
            context->IASetVertexBuffers(3, 1, &texCoords, &uvStride, &offset);
        }
        indices = MakeBuffer(index.data(), UINT(index.size() * 4), D3D11_BIND_INDEX_BUFFER);
        context->IASetIndexBuffer(indices, DXGI_FORMAT_R32_UINT, 0);
        indexCount = UINT(index.size());
    }

    ID3D11Buffer* MakeBuffer(const void* data, UINT bytes, UINT bind)
    {
        const D3D11_BUFFER_DESC bd{bytes, D3D11_USAGE_DEFAULT, bind, 0, 0, 0};
        const D3D11_SUBRESOURCE_DATA init{data, 0, 0};
        ID3D11Buffer* b = nullptr;
        EXPECT_EQ(device->CreateBuffer(&bd, &init, &b), S_OK);
        return b;
    }

    // A 4 x 4 texture with texel (i, j) = (20 + 60 i, 20 + 60 j, 200, 255), i to the right and
    // j downwards, sampled at texel resolution with wrapping, bound at t0 and s0.
    void SetTexture()
    {
        std::uint32_t texels[16];
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                texels[j * 4 + i] = std::uint32_t(20 + 60 * i) | std::uint32_t(20 + 60 * j) << 8 |
                                    200u << 16 | 255u << 24;
        D3D11_TEXTURE2D_DESC td{};
        td.Width = td.Height = 4;
        td.MipLevels = td.ArraySize = 1;
        td.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        td.SampleDesc.Count = 1;
        td.Usage = D3D11_USAGE_DEFAULT;
        td.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        const D3D11_SUBRESOURCE_DATA init{texels, 16, 0};
        ASSERT_EQ(device->CreateTexture2D(&td, &init, &texture), S_OK);
        ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &view), S_OK);
        D3D11_SAMPLER_DESC sd{};
        sd.Filter = D3D11_FILTER(0); // point
        sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
        sd.ComparisonFunc = D3D11_COMPARISON_NEVER;
        sd.MaxLOD = D3D11_FLOAT32_MAX;
        ASSERT_EQ(device->CreateSamplerState(&sd, &sampler), S_OK);
        context->PSSetShaderResources(0, 1, &view);
        context->PSSetSamplers(0, 1, &sampler);
    }

    // Clears, draws the mesh with the shader object and returns the target's pixels.
    std::vector<std::uint8_t> Draw(igpShaderObject& so)
    {
        const float clear[4] = {0, 0, 0, 0};
        context->ClearRenderTargetView(rtv, clear);
        so.ActivateShader();
        context->DrawIndexed(indexCount, 0, 0);
        return t::ResourceBytes(target);
    }

    static RGBA PixelAt(const std::vector<std::uint8_t>& frame, int x, int y)
    {
        const std::uint8_t* p = frame.data() + (std::size_t(kSize - 1 - y) * kSize + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    static void ExpectProbes(const std::vector<std::uint8_t>& frame,
                             const std::vector<Probe>& probes)
    {
        ASSERT_EQ(frame.size(), std::size_t(kSize * kSize * 4));
        for (const Probe& p : probes)
        {
            const RGBA got = PixelAt(frame, p.x, p.y);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(got[c], p.expected[c], 1)
                    << "pixel (" << p.x << ", " << p.y << ") component " << c;
        }
    }

    ID3D11Texture2D* target = nullptr;
    ID3D11RenderTargetView* rtv = nullptr;
    ID3D11RasterizerState* raster = nullptr;
    ID3D11Buffer* constants[7] = {};
    ID3D11Buffer *positions = nullptr, *texCoords = nullptr, *indices = nullptr;
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    ID3D11SamplerState* sampler = nullptr;
    UINT indexCount = 0;
};

// The flat colour (0.2, 0.4, 0.6, 1) as the target stores it.
constexpr float kColour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
constexpr RGBA kFlat = {51, 102, 153, 255};

TEST_F(ProgramTest, CornerTransformsTakeCornersFromTheirRegisterByVertexIndex)
{
    // Corners in pixels, bottom-left origin, projected by PixelsToClip unless a case says
    // otherwise. Rows hold corners 0-3 in x, y and 4-7 in z, w.
    const Mat square = Rows({{{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}}});
    // Index 5 must take row 1's z, w (8, 0); its x, y and the other rows' z, w lie elsewhere.
    const Mat mixed = Rows({{{0, 0, 16, 16}, {16, 16, 8, 0}, {4, 4, 12, 12}, {0, 8, 16, 0}}});
    const Mat decoy =
        Rows({{{12, 12, 12, 12}, {16, 12, 16, 12}, {16, 16, 16, 16}, {12, 16, 0, 0}}});
    struct Case
    {
        const char* label;
        std::size_t kind; // row of kKinds
        UINT reg;         // the corner register the kind reads; the other gets the decoy
        Mat corners, projection;
        std::vector<std::uint32_t> index;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // Identity matrices: clip positions (0,0), (10,0), (10,10), (0,10) cover the upper
        // right quarter of the clip square, nothing else.
        {"quad, identity",
         1,
         6,
         square,
         Identity(),
         {0, 1, 2, 2, 3, 0},
         {{8, 8, kFlat},
          {15, 15, kFlat},
          {8, 15, kFlat},
          {15, 8, kFlat},
          {7, 8, kClear},
          {8, 7, kClear},
          {0, 0, kClear}}},
        {"quad, pixels",
         1,
         6,
         square,
         PixelsToClip(),
         {0, 1, 2, 2, 3, 0},
         {{0, 0, kFlat}, {9, 9, kFlat}, {10, 9, kClear}, {9, 10, kClear}, {12, 12, kClear}}},
        // Corners 0, 5, 3: (0,0), (8,0), (0,8).
        {"quad, index 5",
         1,
         6,
         mixed,
         PixelsToClip(),
         {0, 5, 3},
         {{0, 0, kFlat},
          {6, 0, kFlat},
          {0, 6, kFlat},
          {7, 7, kClear},
          {10, 10, kClear},
          {14, 1, kClear}}},
        {"wire triangle, index 5",
         3,
         5,
         mixed,
         PixelsToClip(),
         {0, 5, 3},
         {{0, 0, kFlat},
          {6, 0, kFlat},
          {0, 6, kFlat},
          {7, 7, kClear},
          {10, 10, kClear},
          {14, 1, kClear}}},
        {"wire triangle, square",
         3,
         5,
         square,
         PixelsToClip(),
         {0, 1, 2, 2, 3, 0},
         {{0, 0, kFlat}, {9, 9, kFlat}, {13, 13, kClear}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::unique_ptr<igpShaderObject> so(kKinds[c.kind].make(kKinds[c.kind].registered));
        // The corner programs read no position: the slot holds zeros.
        SetMesh(std::vector<float>(8 * 3, 0.0f), {}, c.index);
        const Mat id = Identity();
        Upload(0, c.projection.data());
        Upload(1, id.data());
        Upload(2, id.data());
        Upload(4, kColour);
        Upload(c.reg, c.corners.data());
        Upload(c.reg == 5 ? 6 : 5, decoy.data());
        ExpectProbes(Draw(*so), c.probes);
        Release(positions), Release(indices);
        positions = indices = nullptr;
    }
}

TEST_F(ProgramTest, PlainTransformAppliesWorldThenViewThenProjection)
{
    // The triangle (0,0), (1,0), (0,1), z 5: world scales by 8 (z by 0), view moves by (4, 2),
    // projection maps pixels to clip: (4,2), (12,2), (4,10). World and view the other way
    // round would give (32,16), ... off the target; a w of 0 would drop both moves.
    struct Case
    {
        const char* label;
        std::size_t kind;
    };
    const Case cases[] = {{"wire box", 2}, {"wire line", 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::unique_ptr<igpShaderObject> so(kKinds[c.kind].make(kKinds[c.kind].registered));
        SetMesh({0, 0, 5, 1, 0, 5, 0, 1, 5}, {}, {0, 1, 2});
        const Mat world = Scale(8, 8, 0), viewMatrix = Translate(4, 2, 0),
                  projection = PixelsToClip();
        Upload(0, projection.data());
        Upload(1, viewMatrix.data());
        Upload(2, world.data());
        Upload(4, kColour);
        ExpectProbes(Draw(*so), {{4, 2, kFlat},
                                 {10, 2, kFlat},
                                 {4, 8, kFlat},
                                 {3, 2, kClear},
                                 {4, 1, kClear},
                                 {9, 7, kClear},
                                 {0, 0, kClear}});
        Release(positions), Release(indices);
        positions = indices = nullptr;
    }
}

TEST_F(ProgramTest, TransformsCombineTheMatricesBeforeTheyMeetThePoint)
{
    // World moves by 2^27 and view moves back: world x view is exactly the identity, so
    // [x y z 1] x ((world x view) x projection) keeps the triangle (0,0), (8,0), (0,8). Taking
    // the point through world first rounds x + 2^27 to 2^27 (float steps of 16 there), and the
    // triangle collapses onto x = 0 and draws nothing.
    const float big = 134217728.0f;
    const Mat world = Translate(big, 0, 0), viewMatrix = Translate(-big, 0, 0),
              projection = PixelsToClip();
    const Mat corners = Rows({{{0, 0, 0, 0}, {8, 0, 0, 0}, {0, 8, 0, 0}, {0, 0, 0, 0}}});
    const float white[4] = {1, 1, 1, 1};
    const RGBA full = {255, 255, 255, 255};
    struct Case
    {
        std::size_t kind; // row of kKinds
        RGBA inside;
    };
    // The textured sprite samples texel (0, 0) at texture coordinate (0, 0).
    const Case cases[] = {{0, {20, 20, 200, 255}}, {1, full}, {2, full}, {3, full}, {4, full}};
    SetTexture();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(kKinds[c.kind].label);
        const std::unique_ptr<igpShaderObject> so(kKinds[c.kind].make(kKinds[c.kind].registered));
        SetMesh({0, 0, 0, 8, 0, 0, 0, 8, 0}, {0, 0, 0, 0, 0, 0}, {0, 1, 2});
        const Mat id = Identity();
        Upload(0, projection.data());
        Upload(1, viewMatrix.data());
        Upload(2, world.data());
        Upload(3, id.data());
        Upload(4, white);
        Upload(5, corners.data());
        Upload(6, corners.data());
        ExpectProbes(Draw(*so), {{1, 1, c.inside},
                                 {5, 1, c.inside},
                                 {1, 5, c.inside},
                                 {6, 6, kClear},
                                 {12, 3, kClear}});
        for (ID3D11Buffer** b : {&positions, &texCoords, &indices})
        {
            Release(*b);
            *b = nullptr;
        }
    }
}

TEST_F(ProgramTest, TexturedSpriteSamplesThroughTheTextureCoordinateMatrix)
{
    // The game mesh scaled to cover the target: pixel (x, y) from the bottom-left has texture
    // coordinate ((x + 0.5) / 16, 1 - (y + 0.5) / 16); texel (i, j) of the 4 x 4 texture holds
    // (20 + 60 i, 20 + 60 j, 200, 255), drawn times the colour (0.5, 1, 0, 1).
    const auto texel = [](int i, int j) { return RGBA{10 + 30 * i, 20 + 60 * j, 0, 255}; };
    struct Case
    {
        const char* label;
        Mat uv;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // The mesh's own coordinates. Corner (1, 1) is the bottom-right pixel.
        {"identity",
         Identity(),
         {{15, 0, texel(3, 3)}, {0, 15, texel(0, 0)}, {8, 11, texel(2, 1)}, {0, 0, texel(0, 3)}}},
        // Rows (0.5,0,0,0), (0,0.5,0,0), (0,0,1,0), (0.5,0,0,1): corner (1, 1) samples at
        // (1, 0.5), texel (3, 1); corner (0, 0) at (0.5, 0), texel (2, 0).
        {"half and offset",
         Rows({{{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 1, 0}, {0.5f, 0, 0, 1}}}),
         {{15, 0, texel(3, 1)}, {0, 15, texel(2, 0)}, {8, 11, texel(3, 0)}, {0, 0, texel(2, 1)}}},
        // u and v exchanged through rows 0 and 1.
        {"swap",
         Rows({{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}),
         {{15, 15, texel(0, 3)}, {0, 0, texel(3, 0)}, {8, 11, texel(1, 2)}}},
        // Row 2 meets the coordinate's z of 0: it moves nothing.
        {"row 2 ignored",
         Rows({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0.25f, 0.25f, 7, 7}, {0, 0, 0, 1}}}),
         {{15, 0, texel(3, 3)}, {0, 15, texel(0, 0)}, {8, 11, texel(2, 1)}}},
    };
    const std::unique_ptr<igpShaderObject> so(kKinds[0].make(igpShaderObject::SpriteGame));
    SetMesh({-0.5f, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f, -0.5f, 0, -0.5f, -0.5f, 0},
            {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 2, 3, 0});
    SetTexture();
    const Mat id = Identity(), world = Scale(2, 2, 1);
    const float colour[4] = {0.5f, 1, 0, 1};
    Upload(0, id.data());
    Upload(1, id.data());
    Upload(2, world.data());
    Upload(4, colour);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Upload(3, c.uv.data());
        ExpectProbes(Draw(*so), c.probes);
    }
}

TEST_F(ProgramTest, NullShaderDrawsNothing)
{
    const std::unique_ptr<igpShaderObject> so(kKinds[5].make(igpShaderObject::NullShader));
    SetMesh({-1, -1, 0, 3, -1, 0, -1, 3, 0}, {}, {0, 1, 2});
    const Mat id = Identity();
    for (UINT reg : {0u, 1u, 2u})
        Upload(reg, id.data());
    Upload(4, kColour);
    ExpectProbes(Draw(*so), {{0, 0, kClear}, {8, 8, kClear}, {15, 15, kClear}});
}

} // namespace
} // namespace shader_test
