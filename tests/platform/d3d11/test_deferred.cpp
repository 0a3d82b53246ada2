// With more than one rasterizer thread the context records draws and executes them later over
// tiles of the target. These tests draw a frame of many overlapping blended sprites across
// tile borders on every thread count, with one of the calls that must see (or change) what
// the earlier draws did in the middle of it, and compare everything read back with the same
// calls on one thread, where every draw is executed as it is made.

#include "blend_desc.h"
#include "d3d_fixture.h"

#include "shader/bytecode.h"

#include <array>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

namespace d3dtest
{
namespace
{

constexpr UINT kW = 300, kH = 200; // several tiles, the last ones partial
constexpr int kSprites = 300;
constexpr int kMiddle = kSprites / 2;

// The unit quad scaled by cb0[0].xy and moved by cb0[0].zw.
const char* const kVs = R"(vs_4_0
cbuffer Place b0 16
input POSITION 0 v0 xy float
input TEXCOORD 0 v1 xy float
output SV_Position 0 o0 xyzw float position
output TEXCOORD 0 o1 xy float
mad o0.xy, v0.xyxx, cb0[0].xyxx, cb0[0].zwzz
mov o0.zw, l(0.0, 0.0, 0.5, 1.0)
mov o1.xy, v1.xyxx
)";

// The texture times the tint of b0.
const char* const kPs = R"(ps_4_0
cbuffer Tint b0 16
texture tex t0 float4 2d
sampler smp s0
input SV_Position 0 v0 xyzw float position used=none
input TEXCOORD 0 v1 xy float
output SV_Target 0 o0 xyzw float target
temps 1
sample r0, v1.xyxx, t0, s0
mul o0, r0, cb0[0]
)";

// The tint alone.
const char* const kFlatPs = R"(ps_4_0
cbuffer Tint b0 16
input SV_Position 0 v0 xyzw float position used=none
input TEXCOORD 0 v1 xy float used=none
output SV_Target 0 o0 xyzw float target
mov o0, cb0[0]
)";

using Frame = std::vector<std::uint8_t>;

// The GL executor's frames against the software device's: each blended layer may round by 1 on
// either executor, and over the frames' dozens of overlapping layers the difference measured
// reaches 4 (in a few channels). What a draw missing its state or its data would give is far
// larger.
constexpr int kGlTolerance = 4;

const float kQuad[] = {-1, -1, 1, -1, 1, 1, -1, 1};
const float kUv[] = {0, 1, 1, 1, 1, 0, 0, 0};

class Deferred : public D3D
{
protected:
    void SetUp() override
    {
        D3D::SetUp();
        Build();
    }

    // The objects the frames draw with, on `device`.
    void Build()
    {
        const auto vsCode = Bytecode(kVs), psCode = Bytecode(kPs), flatCode = Bytecode(kFlatPs);
        ASSERT_EQ(device->CreateVertexShader(vsCode.data(), vsCode.size(), nullptr, &vs), S_OK);
        ASSERT_EQ(device->CreatePixelShader(psCode.data(), psCode.size(), nullptr, &ps), S_OK);
        flatCode_ = flatCode;
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 1, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        };
        ASSERT_EQ(device->CreateInputLayout(elements, 2, vsCode.data(), vsCode.size(), &layout),
                  S_OK);
        positions.p = MakeBuffer(sizeof kQuad, D3D11_BIND_VERTEX_BUFFER, kQuad);
        uvs.p = MakeBuffer(sizeof kUv, D3D11_BIND_VERTEX_BUFFER, kUv, D3D11_USAGE_DYNAMIC,
                           D3D11_CPU_ACCESS_WRITE);
        const std::uint32_t indices[] = {0, 1, 2, 0, 2, 3};
        indexBuffer.p = MakeBuffer(sizeof indices, D3D11_BIND_INDEX_BUFFER, indices);
        const float zero[4] = {};
        place.p = MakeBuffer(16, D3D11_BIND_CONSTANT_BUFFER, zero);
        tint.p = MakeBuffer(16, D3D11_BIND_CONSTANT_BUFFER, zero, D3D11_USAGE_DYNAMIC,
                            D3D11_CPU_ACCESS_WRITE);
        MakeSpriteTexture(11, texture, view);
        D3D11_SAMPLER_DESC sd{};
        sd.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
        sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        sd.MaxLOD = D3D11_FLOAT32_MAX;
        ASSERT_EQ(device->CreateSamplerState(&sd, &sampler), S_OK);
        const D3D11_BLEND_DESC bd = testsupport::AlphaBlendDesc();
        ASSERT_EQ(device->CreateBlendState(&bd, &blend), S_OK);
        D3D11_RASTERIZER_DESC rs{};
        rs.FillMode = D3D11_FILL_SOLID;
        rs.CullMode = D3D11_CULL_NONE;
        rs.DepthClipEnable = TRUE;
        ASSERT_EQ(device->CreateRasterizerState(&rs, &solid), S_OK);
        for (int i = 0; i < 2; ++i)
        {
            targets[i].p = MakeTexture(
                TextureDesc(kW, kH, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET));
            ASSERT_EQ(device->CreateRenderTargetView(targets[i], nullptr, &rtvs[i]), S_OK);
        }
    }

    void TearDown() override
    {
        t::SetRasterThreads(~0u);
        Release();
        D3D::TearDown();
    }

    void Release()
    {
        vs.Reset(), ps.Reset(), layout.Reset(), positions.Reset(), uvs.Reset();
        indexBuffer.Reset(), place.Reset(), tint.Reset(), texture.Reset(), view.Reset();
        sampler.Reset(), blend.Reset(), solid.Reset();
        for (int i = 0; i < 2; ++i)
            targets[i].Reset(), rtvs[i].Reset();
    }

    // Everything made again on a new device of `executor` (the software device, to compare
    // the GL executor's frames with).
    void Rebuild(const char* executor)
    {
        Release();
        context.Reset();
        device.Reset();
        ASSERT_EQ(CreateDeviceOn(executor, &device, &context), S_OK);
        ASSERT_STREQ(t::DeviceExecutor(device), executor);
        Build();
    }

    // The largest difference of two frames' bytes.
    static int MaxDifference(const Frame& a, const Frame& b)
    {
        if (a.size() != b.size())
            return 256;
        int most = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            most = std::max(most, std::abs(int(a[i]) - int(b[i])));
        return most;
    }

    ID3D11Buffer* MakeBuffer(UINT bytes, UINT bind, const void* data,
                             D3D11_USAGE usage = D3D11_USAGE_DEFAULT, UINT cpu = 0)
    {
        const D3D11_BUFFER_DESC d = BufferDesc(bytes, bind, usage, cpu);
        const D3D11_SUBRESOURCE_DATA init{data, 0, 0};
        ID3D11Buffer* b = nullptr;
        EXPECT_EQ(device->CreateBuffer(&d, data ? &init : nullptr, &b), S_OK);
        return b;
    }

    // 8 x 8 texels with alpha, from a seed.
    static std::vector<std::uint32_t> SpriteTexels(unsigned seed)
    {
        std::mt19937 rng(seed);
        std::vector<std::uint32_t> texels(64);
        for (auto& x : texels)
            x = rng();
        return texels;
    }

    void MakeSpriteTexture(unsigned seed, Ptr<ID3D11Texture2D>& t, Ptr<ID3D11ShaderResourceView>& v)
    {
        const std::vector<std::uint32_t> texels = SpriteTexels(seed);
        const D3D11_SUBRESOURCE_DATA init{texels.data(), 32, 0};
        t.p = D3D::MakeTexture(
            TextureDesc(8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE), &init);
        ASSERT_EQ(device->CreateShaderResourceView(t, nullptr, &v), S_OK);
    }

    void BindAll(int target)
    {
        context->VSSetShader(vs, nullptr, 0);
        context->PSSetShader(ps, nullptr, 0);
        context->IASetInputLayout(layout);
        ID3D11Buffer* const streams[] = {positions, uvs};
        const UINT strides[] = {8, 8}, offsets[] = {0, 0};
        context->IASetVertexBuffers(0, 2, streams, strides, offsets);
        context->IASetIndexBuffer(indexBuffer, DXGI_FORMAT_R32_UINT, 0);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetConstantBuffers(0, 1, &place.p);
        context->PSSetConstantBuffers(0, 1, &tint.p);
        context->PSSetShaderResources(0, 1, &view.p);
        context->PSSetSamplers(0, 1, &sampler.p);
        context->RSSetState(solid);
        const D3D11_VIEWPORT vp{0, 0, float(kW), float(kH), 0, 1};
        context->RSSetViewports(1, &vp);
        context->OMSetRenderTargets(1, &rtvs[target].p, nullptr);
        context->OMSetBlendState(blend, nullptr, 0xFFFFFFFFu);
    }

    // Sprite `i`: its place (UpdateSubresource) and tint (Map with WRITE_DISCARD, unless
    // `ownTint` is false: then the tint stays), then its draw.
    void DrawSprite(int i, bool ownTint = true)
    {
        std::mt19937 rng(1000 + i);
        std::uniform_real_distribution<float> size(1.0f, 40.0f), at(-1.1f, 1.1f), c(0.0f, 1.0f);
        const float s = size(rng);
        float placeRow[4] = {s / kW, s * 1.3f / kH, at(rng), at(rng)};
        if (quarterPixels)
        {
            // Whole sizes about centres a quarter pixel off the grid: every edge lies on a
            // quarter pixel, never through a pixel centre.
            const auto snap = [](float centre) { return std::floor(centre * 2) / 2 + 0.25f; };
            placeRow[0] = std::round(s) / kW;
            placeRow[1] = std::round(s * 1.3f) / kH;
            placeRow[2] = snap((placeRow[2] + 1) * kW / 2) * 2 / kW - 1;
            placeRow[3] = 1 - snap((1 - placeRow[3]) * kH / 2) * 2 / kH;
        }
        context->UpdateSubresource(place, 0, nullptr, placeRow, 0, 0);
        if (!ownTint)
        {
            context->DrawIndexed(6, 0, 0);
            return;
        }
        D3D11_MAPPED_SUBRESOURCE m{};
        ASSERT_EQ(context->Map(tint, 0, D3D11_MAP_WRITE_DISCARD, 0, &m), S_OK);
        const float tintRow[4] = {c(rng) + 0.2f, c(rng) + 0.2f, c(rng) + 0.2f, c(rng)};
        std::memcpy(m.pData, tintRow, 16);
        context->Unmap(tint, 0);
        context->DrawIndexed(6, 0, 0);
    }

    // The frame on `threads` threads with `between` after the middle sprite: everything read
    // back, in order (what `between` captured, then the two targets).
    std::vector<Frame> Run(std::uint32_t wanted, const std::function<void()>& between)
    {
        const std::uint32_t threads = t::SetRasterThreads(wanted);
        captures.clear();
        // What an earlier run's `between` changed is put back.
        context->UpdateSubresource(positions, 0, nullptr, kQuad, 0, 0);
        D3D11_MAPPED_SUBRESOURCE m{};
        EXPECT_EQ(context->Map(uvs, 0, D3D11_MAP_WRITE_DISCARD, 0, &m), S_OK);
        std::memcpy(m.pData, kUv, sizeof kUv);
        context->Unmap(uvs, 0);
        context->UpdateSubresource(texture, 0, nullptr, SpriteTexels(11).data(), 32, 0);
        BindAll(0);
        const float grey[4] = {0.3f, 0.35f, 0.4f, 1.0f};
        context->ClearRenderTargetView(rtvs[0], grey);
        context->ClearRenderTargetView(rtvs[1], grey);
        for (int i = 0; i < kSprites; ++i)
        {
            DrawSprite(i);
            if (i == kMiddle)
            {
                // The draws so far wait (several threads) or are done (one).
                EXPECT_EQ(t::PendingDraws() > 0, threads > 1);
                between();
            }
        }
        captures.push_back(ReadBack(targets[0]));
        captures.push_back(ReadBack(targets[1]));
        return captures;
    }

    Ptr<ID3D11VertexShader> vs;
    Ptr<ID3D11PixelShader> ps;
    std::vector<std::uint8_t> flatCode_;
    Ptr<ID3D11InputLayout> layout;
    Ptr<ID3D11Buffer> positions, uvs, indexBuffer, place, tint;
    Ptr<ID3D11Texture2D> texture;
    Ptr<ID3D11ShaderResourceView> view;
    Ptr<ID3D11SamplerState> sampler;
    Ptr<ID3D11BlendState> blend;
    Ptr<ID3D11RasterizerState> solid;
    Ptr<ID3D11Texture2D> targets[2];
    Ptr<ID3D11RenderTargetView> rtvs[2];
    std::vector<Frame> captures;
    // Sprites placed on quarter pixels (to compare executors, whose coverage agrees only for
    // edges that avoid pixel centres).
    bool quarterPixels = false;
};

TEST_F(Deferred, EveryFlushPointSeesTheEarlierDrawsOnEveryThreadCount)
{
    struct Case
    {
        const char* name;
        std::function<void()> between;
        std::uint64_t glReadbacks = 0; // what `between` reads back from GL
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"the test interface reads the target",
         [&]
         {
             captures.push_back(t::ResourceBytes(targets[0]));
             EXPECT_EQ(t::PendingDraws(), 0u);
         },
         1},
        {"CopyResource of the target to a staging texture and Map",
         [&] { captures.push_back(ReadBack(targets[0])); }, 1},
        {"UpdateSubresource of the texture the draws sample",
         [&]
         {
             std::vector<std::uint32_t> texels(64, 0x80FF4020u);
             context->UpdateSubresource(texture, 0, nullptr, texels.data(), 32, 0);
         }},
        {"UpdateSubresource of the vertex buffer",
         [&]
         {
             // Compared with the software device: a lower half instead, without edges that
             // could pass through pixel centres.
             const float skewed[] = {-1, -1, 1, -0.5f, 0.5f, 1, -1, 0.5f};
             const float lower[] = {-1, -1, 1, -1, 1, 0, -1, 0};
             context->UpdateSubresource(positions, 0, nullptr, quarterPixels ? lower : skewed, 0,
                                        0);
         }},
        {"Map with WRITE_DISCARD of a vertex buffer",
         [&]
         {
             D3D11_MAPPED_SUBRESOURCE m{};
             ASSERT_EQ(context->Map(uvs, 0, D3D11_MAP_WRITE_DISCARD, 0, &m), S_OK);
             const float flipped[] = {1, 0, 0, 0, 0, 1, 1, 1};
             std::memcpy(m.pData, flipped, sizeof flipped);
             context->Unmap(uvs, 0);
         }},
        {"a clear of the target",
         [&]
         {
             const float blue[4] = {0, 0, 1, 0.5f};
             context->ClearRenderTargetView(rtvs[0], blue);
         }},
        {"draws into another target and a clear of it",
         [&]
         {
             context->OMSetRenderTargets(1, &rtvs[1].p, nullptr);
             for (int i = 0; i < 20; ++i)
                 DrawSprite(5000 + i);
             const float red[4] = {1, 0, 0, 1};
             context->ClearRenderTargetView(rtvs[0], red);
             context->OMSetRenderTargets(1, &rtvs[0].p, nullptr);
         }},
        {"objects released while draws use them",
         [&]
         {
             // A texture, its view, a vertex buffer and a pixel shader made, drawn with and let
             // go: each is destroyed at its release, after the draws that use it.
             Ptr<ID3D11Texture2D> t2;
             Ptr<ID3D11ShaderResourceView> v2;
             MakeSpriteTexture(99, t2, v2);
             const float half[] = {-1, -1, 0, -1, 0, 0, -1, 0};
             Ptr<ID3D11Buffer> p2(MakeBuffer(sizeof half, D3D11_BIND_VERTEX_BUFFER, half));
             Ptr<ID3D11PixelShader> flat;
             ASSERT_EQ(
                 device->CreatePixelShader(flatCode_.data(), flatCode_.size(), nullptr, &flat),
                 S_OK);
             context->PSSetShaderResources(0, 1, &v2.p);
             const UINT stride = 8, offset = 0;
             context->IASetVertexBuffers(0, 1, &p2.p, &stride, &offset);
             for (int i = 0; i < 10; ++i)
                 DrawSprite(7000 + i);
             context->PSSetShader(flat, nullptr, 0);
             for (int i = 0; i < 10; ++i)
                 DrawSprite(8000 + i);
             const std::uint64_t ids[] = {t::ObjectId(t2), t::ObjectId(v2), t::ObjectId(p2),
                                          t::ObjectId(flat)};
             BindAll(0);
             t2.Reset(), v2.Reset(), p2.Reset(), flat.Reset();
             for (std::uint64_t id : ids)
                 EXPECT_FALSE(t::IsAlive(id));
         }},
        {"ClearState and the state bound again",
         [&]
         {
             context->ClearState();
             BindAll(0);
         }},
        {"Flush", [&] { context->Flush(); }},
        {"the rasterizer's threads set to one (the next draws execute at once)",
         [&] { t::SetRasterThreads(1); }},
    };
    if (OnGl())
    {
        // The GL executor keeps no list: what each flush point lets the program see (the
        // frames, what `between` read) must be the software device's, and only the calls that
        // read the target's bytes read it back from GL. Sprites on quarter pixels, within
        // kGlTolerance.
        std::vector<std::vector<Frame>> gl;
        quarterPixels = true;
        for (const Case& c : cases)
        {
            std::uint64_t during = 0;
            gl.push_back(Run(1,
                             [&]
                             {
                                 const std::uint64_t before = t::GlReadbackCount();
                                 c.between();
                                 during = t::GlReadbackCount() - before;
                             }));
            EXPECT_EQ(during, c.glReadbacks) << c.name << ": readbacks from GL";
        }
        Rebuild("software");
        for (std::size_t k = 0; k < std::size(cases); ++k)
        {
            const std::vector<Frame> expected = Run(1, cases[k].between);
            ASSERT_EQ(expected.size(), gl[k].size()) << cases[k].name;
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_LE(MaxDifference(expected[i], gl[k][i]), kGlTolerance)
                    << cases[k].name << ", capture " << i;
        }
        return;
    }
    const std::uint32_t most = t::SetRasterThreads(~0u);
    for (const Case& c : cases)
    {
        const std::vector<Frame> expected = Run(1, c.between);
        ASSERT_GE(expected.size(), 2u);
        std::size_t drawn = 0;
        for (std::size_t i = 0; i + 3 < expected.back().size(); i += 4)
            drawn += expected[expected.size() - 2][i] != expected.back()[i];
        EXPECT_GT(drawn, 1000u) << c.name;
        for (std::uint32_t threads = 2; threads <= most; ++threads)
            EXPECT_TRUE(Run(threads, c.between) == expected)
                << c.name << ", " << threads << " threads";
    }
}

TEST_F(Deferred, EveryStateChangeBetweenRecordedDrawsReachesItsDraws)
{
    // Draws recorded in one list, a different part of the state changed before each: the
    // same pixels as on one thread, where each draw is executed with the state of its call.
    // On the GL executor, which keeps no list, the frame must be the software device's
    // (sprites on quarter pixels, within kGlTolerance).
    // The frames on each thread count, with the objects the changes bind made on `device`.
    const auto draw =
        [&](std::initializer_list<std::uint32_t> threadCounts, std::vector<Frame>& frames)
    {
        Ptr<ID3D11PixelShader> flat;
        ASSERT_EQ(device->CreatePixelShader(flatCode_.data(), flatCode_.size(), nullptr, &flat),
                  S_OK);
        Ptr<ID3D11Texture2D> texture2;
        Ptr<ID3D11ShaderResourceView> view2;
        MakeSpriteTexture(5, texture2, view2);
        D3D11_SAMPLER_DESC sd{};
        sd.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
        sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
        sd.MaxLOD = D3D11_FLOAT32_MAX;
        Ptr<ID3D11SamplerState> point;
        ASSERT_EQ(device->CreateSamplerState(&sd, &point), S_OK);
        D3D11_RASTERIZER_DESC rs{};
        rs.FillMode = D3D11_FILL_WIREFRAME;
        rs.CullMode = D3D11_CULL_NONE;
        rs.DepthClipEnable = TRUE;
        Ptr<ID3D11RasterizerState> wire;
        ASSERT_EQ(device->CreateRasterizerState(&rs, &wire), S_OK);
        // Compared with the software device (quarterPixels), where the executors' rules
        // differ only in ties, the changes are to other settings that leave no ties: point
        // sampling magnified sprites puts texel borders on pixel centres, wireframe lines
        // and skewed edges pass through them.
        sd.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
        Ptr<ID3D11SamplerState> linearWrap;
        ASSERT_EQ(device->CreateSamplerState(&sd, &linearWrap), S_OK);
        rs.FillMode = D3D11_FILL_SOLID;
        rs.CullMode = D3D11_CULL_FRONT; // the sprites are front faces: their draws vanish
        Ptr<ID3D11RasterizerState> cullFront;
        ASSERT_EQ(device->CreateRasterizerState(&rs, &cullFront), S_OK);
        const float skewed[] = {-1, -1, 1, -0.4f, 0.6f, 1, -1, 0.3f};
        const float lower[] = {-1, -1, 1, -1, 1, 0, -1, 0};
        Ptr<ID3D11Buffer> skewedPositions(
            MakeBuffer(sizeof skewed, D3D11_BIND_VERTEX_BUFFER, quarterPixels ? lower : skewed));
        Ptr<ID3D11InputLayout> layout2; // the same elements, another object
        {
            const auto vsCode = Bytecode(kVs);
            const D3D11_INPUT_ELEMENT_DESC elements[] = {
                {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 1, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
                {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            };
            ASSERT_EQ(
                device->CreateInputLayout(elements, 2, vsCode.data(), vsCode.size(), &layout2),
                S_OK);
        }
        using Change = std::function<void(bool)>; // on: the other setting; off: back
        const Change changes[] = {
            [&](bool on)
            { context->OMSetBlendState(on ? nullptr : blend.p, nullptr, 0xFFFFFFFFu); },
            [&](bool on)
            {
                const float factor[4] = {0.5f, 0.25f, 1, 1};
                context->OMSetBlendState(blend, on ? factor : nullptr, on ? 0xFFFFFFFEu : ~0u);
            },
            [&](bool on)
            { context->RSSetState(on ? (quarterPixels ? cullFront.p : wire.p) : solid.p); },
            [&](bool on)
            {
                const D3D11_VIEWPORT vp{on ? 20.0f : 0.0f,          0, on ? kW / 2.0f : float(kW),
                                        on ? kH / 2.0f : float(kH), 0, 1};
                context->RSSetViewports(1, &vp);
            },
            [&](bool on) { context->PSSetShader(on ? flat.p : ps.p, nullptr, 0); },
            [&](bool on) { context->PSSetShaderResources(0, 1, on ? &view2.p : &view.p); },
            [&](bool on) {
                context->PSSetSamplers(
                    0, 1, on ? (quarterPixels ? &linearWrap.p : &point.p) : &sampler.p);
            },
            [&](bool on)
            {
                const UINT stride = 8, offset = 0;
                context->IASetVertexBuffers(0, 1, on ? &skewedPositions.p : &positions.p, &stride,
                                            &offset);
            },
            [&](bool on)
            {
                // The positions in slot 1, the texture coordinates in slot 0.
                ID3D11Buffer* const streams[] = {on ? uvs.p : positions.p,
                                                 on ? positions.p : uvs.p};
                const UINT strides[] = {8, 8}, offsets[] = {0, 0};
                context->IASetVertexBuffers(0, 2, streams, strides, offsets);
                context->IASetInputLayout(on ? layout2.p : layout.p);
            },
            [&](bool on)
            {
                context->IASetPrimitiveTopology(on ? D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP
                                                   : D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
            },
            [&](bool on)
            { context->IASetIndexBuffer(indexBuffer, DXGI_FORMAT_R32_UINT, on ? 4 : 0); },
        };
        const auto frame = [&](std::uint32_t wanted)
        {
            const std::uint32_t threads = t::SetRasterThreads(wanted);
            BindAll(0);
            const float grey[4] = {0.3f, 0.35f, 0.4f, 1.0f};
            context->ClearRenderTargetView(rtvs[0], grey);
            // Odd rounds keep one tint: then nothing but the state tells the draws apart.
            int k = 0;
            for (int round = 0; round < 6; ++round)
                for (const Change& change : changes)
                {
                    change(true);
                    for (int i = 0; i < 4; ++i)
                        DrawSprite(k++, round % 2 == 0);
                    change(false);
                    DrawSprite(k++, round % 2 == 0);
                }
            EXPECT_EQ(t::PendingDraws() > 0, threads > 1);
            return ReadBack(targets[0]);
        };
        for (std::uint32_t threads : threadCounts)
            frames.push_back(frame(threads));
    };
    std::vector<Frame> frames;
    if (OnGl())
    {
        quarterPixels = true;
        draw({1}, frames);
        Rebuild("software");
        draw({1}, frames);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_LE(MaxDifference(frames[0], frames[1]), kGlTolerance);
        return;
    }
    const std::uint32_t most = t::SetRasterThreads(~0u);
    draw({1, 2, most}, frames);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(frames[1] == frames[0]) << "2 threads";
    EXPECT_TRUE(frames[2] == frames[0]) << most << " threads";
}

TEST_F(Deferred, DrawsAfterEmptyDrawsAndRebindsSeeTheConstantsBoundAtTheirCall)
{
    // The recording shares a stage's constant views with the draw before when nothing about
    // them changed. A draw of nothing in between, or a slot unbound for it and bound again
    // to the same buffer, must not leave later draws with the views of an earlier one. On the
    // GL executor the sprites lie on quarter pixels and the frame is compared with the
    // software device's.
    const bool gl = OnGl();
    quarterPixels = gl;
    const float otherTint[4] = {0.9f, 0.2f, 0.6f, 0.8f};
    Ptr<ID3D11Buffer> tint2(MakeBuffer(sizeof otherTint, D3D11_BIND_CONSTANT_BUFFER, otherTint));
    ID3D11Buffer* const none = nullptr;
    using Gap = std::function<void()>;
    const Gap gaps[] = {
        [&] { context->DrawIndexed(0, 0, 0); },
        [&]
        {
            context->PSSetConstantBuffers(0, 1, &tint2.p);
            context->DrawIndexed(0, 0, 0);
        },
        [&]
        {
            context->PSSetConstantBuffers(0, 1, &none);
            context->DrawIndexed(0, 0, 0);
            context->PSSetConstantBuffers(0, 1, &tint.p);
        },
        [&]
        {
            context->PSSetConstantBuffers(0, 1, &none);
            DrawSprite(99, false);
            context->PSSetConstantBuffers(0, 1, &tint.p);
        },
    };
    const auto frame = [&](std::uint32_t wanted)
    {
        t::SetRasterThreads(wanted);
        BindAll(0);
        const float grey[4] = {0.3f, 0.35f, 0.4f, 1.0f};
        context->ClearRenderTargetView(rtvs[0], grey);
        int k = 0;
        for (const Gap& gap : gaps)
            for (bool ownTint : {true, false}) // the frame's first draw sets the tint
            {
                DrawSprite(k++, ownTint);
                gap();
                for (int i = 0; i < 3; ++i)
                    DrawSprite(k++, false);
                context->PSSetConstantBuffers(0, 1, &tint.p);
            }
        return ReadBack(targets[0]);
    };
    const Frame expected = frame(1);
    if (gl)
    {
        // The GL executor keeps no list: its frame must be the software device's.
        tint2.Reset();
        Rebuild("software");
        tint2.p = MakeBuffer(sizeof otherTint, D3D11_BIND_CONSTANT_BUFFER, otherTint);
        const Frame soft = frame(1);
        EXPECT_LE(MaxDifference(expected, soft), kGlTolerance);
        return;
    }
    const std::uint32_t most = t::SetRasterThreads(~0u);
    for (std::uint32_t threads : {2u, most})
        EXPECT_TRUE(frame(threads) == expected) << threads << " threads";
}

TEST_F(Deferred, AnUpdateWithTheBytesABufferHoldsLeavesItsDrawsPending)
{
    // The draws read the vertex buffer where it is: an update that leaves its bytes as they are
    // needs no execution, one that changes them executes the draws first.
    if (OnGl())
        GTEST_SKIP() << "the draw list is the software rasterizer's (the GL executor's frames "
                        "at each flush point are compared in EveryFlushPoint...)";
    if (t::SetRasterThreads(~0u) < 2)
        GTEST_SKIP() << "one rasterizer thread: draws are executed as they are made";
    BindAll(0);
    for (int i = 0; i < 20; ++i)
        DrawSprite(i);
    ASSERT_EQ(t::PendingDraws(), 20u);
    context->UpdateSubresource(positions, 0, nullptr, kQuad, 0, 0);
    EXPECT_EQ(t::PendingDraws(), 20u);
    float smaller[8];
    for (int i = 0; i < 8; ++i)
        smaller[i] = kQuad[i] * 0.5f;
    context->UpdateSubresource(positions, 0, nullptr, smaller, 0, 0);
    EXPECT_EQ(t::PendingDraws(), 0u);
    const auto bytes = t::ResourceBytes(positions);
    ASSERT_EQ(bytes.size(), sizeof smaller);
    EXPECT_EQ(std::memcmp(bytes.data(), smaller, sizeof smaller), 0);
}

TEST_F(Deferred, AWholeMatrixUpdateThatDiffersInAnyByteIsTaken)
{
    // A 64-byte update (a matrix, compared without a library call) is taken whichever byte
    // differs, and the same bytes again change nothing.
    std::uint8_t bytes[64];
    for (int i = 0; i < 64; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    ID3D11Buffer* matrix = MakeBuffer(64, D3D11_BIND_CONSTANT_BUFFER, bytes);
    ASSERT_NE(matrix, nullptr);
    for (int k = 0; k < 64; ++k)
    {
        SCOPED_TRACE("byte " + std::to_string(k));
        context->UpdateSubresource(matrix, 0, nullptr, bytes, 0, 0);
        bytes[k] ^= static_cast<std::uint8_t>(1u << (k % 8));
        context->UpdateSubresource(matrix, 0, nullptr, bytes, 0, 0);
        const auto now = t::ResourceBytes(matrix);
        ASSERT_EQ(now.size(), sizeof bytes);
        EXPECT_EQ(std::memcmp(now.data(), bytes, sizeof bytes), 0);
    }
    matrix->Release();
}

TEST_F(Deferred, ConstantBufferUpdatesBetweenDrawsNeedNoExecution)
{
    // Each draw keeps the constants it saw: updating them, by UpdateSubresource or by Map,
    // leaves the earlier draws waiting.
    if (OnGl())
        GTEST_SKIP() << "the draw list is the software rasterizer's (the GL executor's frames "
                        "at each flush point are compared in EveryFlushPoint...)";
    if (t::SetRasterThreads(~0u) < 2)
        GTEST_SKIP() << "one rasterizer thread: draws are executed as they are made";
    BindAll(0);
    for (int i = 0; i < 50; ++i)
        DrawSprite(i);
    EXPECT_EQ(t::PendingDraws(), 50u);
    ReadBack(targets[0]);
    EXPECT_EQ(t::PendingDraws(), 0u);
}

// Releases, on a thread of its own, the objects handed to it, in the order they come.
class Releaser
{
public:
    Releaser() : thread_([this] { Loop(); }) {}
    ~Releaser() { Finish(); }
    void Hand(IUnknown* object)
    {
        {
            std::lock_guard<std::mutex> lock(lock_);
            queue_.push_back(object);
        }
        wake_.notify_one();
    }
    // Returns once everything handed over is released.
    void Finish()
    {
        {
            std::lock_guard<std::mutex> lock(lock_);
            done_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(lock_);
        for (;;)
        {
            wake_.wait(lock, [&] { return done_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            IUnknown* object = queue_.front();
            queue_.pop_front();
            lock.unlock();
            object->Release();
            lock.lock();
        }
    }
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<IUnknown*> queue_;
    bool done_ = false;
    std::thread thread_;
};

TEST_F(Deferred, AnObjectReleasedOnAnotherThreadGoesOnceItsDrawsAreExecutedOnTheirOwn)
{
    // A program may let go of an object on any thread. When draws still recorded read it,
    // executing them on the releasing thread would race with the recording thread, which goes
    // on adding draws to the same list: they stay with the recording thread, and the object
    // goes once that thread has executed them. The frame is the one the same calls give on one
    // thread (the sanitizers see any use of freed storage).
    if (OnGl())
        GTEST_SKIP() << "the draw list is the software rasterizer's";
    const std::uint32_t most = t::SetRasterThreads(~0u);
    if (most < 2)
        GTEST_SKIP() << "one rasterizer thread: draws are executed as they are made";

    constexpr int kTextures = 12, kPerTexture = 25;
    const auto frame = [&](std::uint32_t threads)
    {
        t::SetRasterThreads(threads);
        BindAll(0);
        const float grey[4] = {0.3f, 0.35f, 0.4f, 1.0f};
        context->ClearRenderTargetView(rtvs[0], grey);
        Releaser releaser;
        for (int k = 0; k < kTextures; ++k)
        {
            Ptr<ID3D11Texture2D> own;
            Ptr<ID3D11ShaderResourceView> ownView;
            MakeSpriteTexture(100 + k, own, ownView);
            const std::uint64_t id = t::ObjectId(own);
            context->PSSetShaderResources(0, 1, &ownView.p);
            for (int i = 0; i < kPerTexture; ++i)
                DrawSprite(k * kPerTexture + i);
            // Unbound, the texture is held by the program alone, and by the recorded draws.
            context->PSSetShaderResources(0, 1, &view.p);
            if (k == 0 && threads > 1)
            {
                // Let go of on the other thread while this one waits: the draws stay recorded
                // and the texture stays until they are executed.
                const std::size_t pending = t::PendingDraws();
                EXPECT_GE(pending, std::size_t{kPerTexture});
                std::thread([&] { ownView.Reset(), own.Reset(); }).join();
                EXPECT_EQ(t::PendingDraws(), pending);
                EXPECT_TRUE(t::IsAlive(id));
                context->Flush();
                EXPECT_FALSE(t::IsAlive(id));
                continue;
            }
            // Let go of on the other thread while this one goes on recording.
            releaser.Hand(ownView.p);
            releaser.Hand(own.p);
            ownView.p = nullptr;
            own.p = nullptr;
        }
        for (int i = 0; i < kPerTexture; ++i)
            DrawSprite(kTextures * kPerTexture + i);
        releaser.Finish();
        return ReadBack(targets[0]);
    };
    const Frame once = frame(1);
    const std::size_t textures = t::LiveObjectCount("ID3D11Texture2D");
    for (int round = 0; round < 4; ++round)
    {
        EXPECT_TRUE(frame(most) == once) << "round " << round;
        // Every texture let go of is gone now that the draws are executed.
        EXPECT_EQ(t::LiveObjectCount("ID3D11Texture2D"), textures) << "round " << round;
    }
}

} // namespace
} // namespace d3dtest

namespace d3dtest
{
namespace
{

TEST_F(Deferred, DrawsPendingWhenTheDeviceGoesAreExecutedFirst)
{
    // The program lets go of everything with draws still recorded: the device executes them
    // before its context drops the bindings (the sanitizers see any use of freed storage). On
    // the GL executor the draws are GL's, perhaps still running: letting go reads nothing back
    // and leaves no object (the fixture checks the report and the GL errors).
    const bool gl = OnGl();
    if (!gl && t::SetRasterThreads(~0u) < 2)
        GTEST_SKIP() << "one rasterizer thread: draws are executed as they are made";
    const std::size_t recorded = gl ? 0 : 40;
    const std::uint64_t readbacks = t::GlReadbackCount();
    BindAll(0);
    for (int i = 0; i < 40; ++i)
        DrawSprite(i);
    EXPECT_EQ(t::PendingDraws(), recorded);
    vs.Reset(), ps.Reset(), layout.Reset(), positions.Reset(), uvs.Reset();
    indexBuffer.Reset(), place.Reset(), tint.Reset(), texture.Reset(), view.Reset();
    EXPECT_EQ(t::PendingDraws(), recorded); // all still bound
    for (int i = 0; i < 2; ++i)
        targets[i].Reset(), rtvs[i].Reset();
    context.Reset();
    device.Reset();
    EXPECT_EQ(t::PendingDraws(), 0u);
    EXPECT_EQ(t::GlReadbackCount(), readbacks);
}

} // namespace
} // namespace d3dtest

namespace d3dtest
{
namespace
{

// Clears its own target with colours of whole channels round after round and reads it back
// through the test interface each time; returns the rounds that read back another colour.
int ClearAndReadBack(ID3D11Device* device, ID3D11DeviceContext* context, int seed, int rounds)
{
    Ptr<ID3D11Texture2D> target;
    Ptr<ID3D11RenderTargetView> rtv;
    const D3D11_TEXTURE2D_DESC desc =
        TextureDesc(32, 32, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    if (device->CreateTexture2D(&desc, nullptr, &target) != S_OK ||
        device->CreateRenderTargetView(target, nullptr, &rtv) != S_OK)
        return rounds;
    int wrong = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const int bits = round + seed;
        const float colour[4] = {float(bits & 1), float(bits >> 1 & 1), float(bits >> 2 & 1), 1};
        context->ClearRenderTargetView(rtv, colour);
        const std::vector<std::uint8_t> bytes = t::ResourceBytes(target);
        const std::uint8_t expected[4] = {std::uint8_t(bits & 1 ? 255 : 0),
                                          std::uint8_t(bits >> 1 & 1 ? 255 : 0),
                                          std::uint8_t(bits >> 2 & 1 ? 255 : 0), 255};
        wrong += bytes.size() != desc.Width * desc.Height * 4u ||
                 std::memcmp(bytes.data(), expected, 4) != 0 ||
                 std::memcmp(bytes.data() + bytes.size() - 4, expected, 4) != 0;
    }
    return wrong;
}

TEST_F(Deferred, ThreadsReadingBackTheirOwnDevicesTargetsLeaveEachOthersDrawsAlone)
{
    // Two threads, each with a device of its own, record clears and read their targets back
    // through the test interface at the same time. A read back executes the draws recorded
    // for that resource, on the calling thread; executing the other thread's as well would
    // race with its recording (the sanitizers see the list executed and added to at once).
    if (OnGl())
        GTEST_SKIP() << "the draw list is the software rasterizer's";
    if (t::SetRasterThreads(~0u) < 2)
        GTEST_SKIP() << "one rasterizer thread: draws are executed as they are made";
    Ptr<ID3D11Device> other;
    Ptr<ID3D11DeviceContext> otherContext;
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0};
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 1,
                                D3D11_SDK_VERSION, &other, nullptr, &otherContext),
              S_OK);
    constexpr int kRounds = 1000;
    int otherWrong = 0;
    std::thread thread([&] { otherWrong = ClearAndReadBack(other, otherContext, 3, kRounds); });
    const int wrong = ClearAndReadBack(device, context, 0, kRounds);
    thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(otherWrong, 0);
}

} // namespace
} // namespace d3dtest
