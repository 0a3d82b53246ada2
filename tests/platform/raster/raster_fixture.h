// A device with a small render target for drawing tests, programs assembled from source, and
// the target read back as text ('#' where red is non-zero) or bytes.
#pragma once

#include "../com_ptr.h"
#include "colour_programs.h"
#include "platform/d3d11_testing.h"
#include "shader/bytecode.h"
#include "winapi/d3d11.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace rastertest
{

namespace t = platform::d3d11_testing;

using platformtest::Ptr;

// Assembles a listing into the bytes that the device's create calls take. A listing that does not
// assemble is recorded as a failure with the assembler's errors, but EXPECT does not stop the
// function, so the caller still gets a vector and goes on to its create call with it.
inline std::vector<std::uint8_t> Bytecode(const char* source)
{
    std::vector<std::uint8_t> code;
    std::string errors;
    EXPECT_TRUE(platform::shader::Assemble(source, code, errors)) << errors;
    return code;
}

// Clip-space position and a colour, as the pass-through vertex program reads them.
struct Vertex
{
    // UsePrograms' default layout relies on this order: position at byte 0, colour at byte 16, 32
    // bytes a vertex.
    float x, y, z, w;
    float r, g, b, a;
};

// SetUp leaves a device that is ready to draw, and the helpers create an object, keep it in a
// member and bind it at once. An ASSERT inside a helper leaves that helper, not the test that
// called it.
class RasterTest : public ::testing::Test
{
protected:
    // Powers of two, so that At's division by 8 loses nothing.
    static constexpr UINT W = 16, H = 16;

    void SetUp() override
    {
        // Set before the device is created; the last argument replaces a value that the
        // environment already holds.
        setenv("VEKO_PLATFORM_HEADLESS", "1", 1);
        t::Reset();
        // A fatal failure during SetUp makes GoogleTest skip the test body but still run TearDown,
        // which therefore has to cope with a null context.
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                    D3D11_SDK_VERSION, &device, nullptr, &context),
                  S_OK);
        MakeTarget(DXGI_FORMAT_R8G8B8A8_UNORM);
        UsePrograms(kPassVs, kColourPs);
        D3D11_RASTERIZER_DESC rs{};
        rs.FillMode = D3D11_FILL_SOLID;
        rs.CullMode = D3D11_CULL_NONE;
        // The zeroed description would switch depth clipping off; TRUE is also the Direct3D
        // default.
        rs.DepthClipEnable = TRUE;
        SetRaster(rs);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    }

    void TearDown() override
    {
        // The fixture's own references go first, then ClearState drops those the context holds for
        // its bindings, then context and device go. The count below can reach zero only after
        // that.
        vertexBuffer.Reset();
        indexBuffer.Reset();
        vs.Reset();
        ps.Reset();
        layout.Reset();
        rtv.Reset();
        target.Reset();
        depthView.Reset();
        depth.Reset();
        rasterState.Reset();
        blendState.Reset();
        depthState.Reset();
        srv.Reset();
        texture.Reset();
        sampler.Reset();
        for (auto& cb : constants)
            cb.Reset();
        if (context)
            context->ClearState();
        context.Reset();
        device.Reset();
        // An object that a test created and did not release fails that test here.
        EXPECT_EQ(t::LiveObjectCount(), 0u);
    }

    // Binds the new target together with the current depth view, which is null until MakeDepth has
    // run. Pixel steps four bytes a pixel, so reading back through Pixel or Coverage needs a
    // four-byte format.
    void MakeTarget(DXGI_FORMAT format)
    {
        D3D11_TEXTURE2D_DESC d{};
        d.Width = W;
        d.Height = H;
        d.MipLevels = 1;
        d.ArraySize = 1;
        d.Format = format;
        d.SampleDesc = {1, 0};
        d.Usage = D3D11_USAGE_DEFAULT;
        d.BindFlags = D3D11_BIND_RENDER_TARGET;
        ASSERT_EQ(device->CreateTexture2D(&d, nullptr, &target), S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, &rtv), S_OK);
        ID3D11RenderTargetView* views[] = {rtv};
        context->OMSetRenderTargets(1, views, depthView);
        D3D11_VIEWPORT vp{0, 0, float(W), float(H), 0, 1};
        context->RSSetViewports(1, &vp);
        Clear();
    }

    // Needs the target to exist, because OMSetRenderTargets replaces colour and depth bindings
    // together and rtv has to be passed again. Depth is cleared to 1, the far end, so that nearer
    // drawing passes a less test.
    void MakeDepth()
    {
        D3D11_TEXTURE2D_DESC d{};
        d.Width = W;
        d.Height = H;
        d.MipLevels = 1;
        d.ArraySize = 1;
        d.Format = DXGI_FORMAT_D32_FLOAT;
        d.SampleDesc = {1, 0};
        d.Usage = D3D11_USAGE_DEFAULT;
        d.BindFlags = D3D11_BIND_DEPTH_STENCIL;
        ASSERT_EQ(device->CreateTexture2D(&d, nullptr, &depth), S_OK);
        ASSERT_EQ(device->CreateDepthStencilView(depth, nullptr, &depthView), S_OK);
        ID3D11RenderTargetView* views[] = {rtv};
        context->OMSetRenderTargets(1, views, depthView);
        context->ClearDepthStencilView(depthView, D3D11_CLEAR_DEPTH, 1.0f, 0);
    }

    // Clears colour alone; a depth buffer keeps what earlier draws left in it.
    void Clear(float r = 0, float g = 0, float b = 0, float a = 0)
    {
        const float c[4] = {r, g, b, a};
        context->ClearRenderTargetView(rtv, c);
    }

    // Assembles and binds a vertex and a pixel program; the layout is the pass-through one
    // (POSITION and COLOR interleaved in slot 0) when the vertex program reads them.
    void UsePrograms(const char* vsSource, const char* psSource,
                     const std::vector<D3D11_INPUT_ELEMENT_DESC>* elements = nullptr)
    {
        const auto vcode = Bytecode(vsSource);
        const auto pcode = Bytecode(psSource);
        ASSERT_EQ(device->CreateVertexShader(vcode.data(), vcode.size(), nullptr, &vs), S_OK);
        ASSERT_EQ(device->CreatePixelShader(pcode.data(), pcode.size(), nullptr, &ps), S_OK);
        static const std::vector<D3D11_INPUT_ELEMENT_DESC> pass = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0}};
        const auto& e = elements ? *elements : pass;
        // The layout is checked against the input signature in the vertex bytecode, so a vertex
        // program with other inputs needs its own `elements`.
        ASSERT_EQ(device->CreateInputLayout(e.data(), UINT(e.size()), vcode.data(), vcode.size(),
                                            &layout),
                  S_OK);
        context->VSSetShader(vs, nullptr, 0);
        context->PSSetShader(ps, nullptr, 0);
        context->IASetInputLayout(layout);
    }

    void SetRaster(const D3D11_RASTERIZER_DESC& rs)
    {
        ASSERT_EQ(device->CreateRasterizerState(&rs, &rasterState), S_OK);
        context->RSSetState(rasterState);
    }

    // One operation serves colour and alpha. With ONE and ONE, a pixel drawn twice with 40 reads
    // 80, which is how tests find double coverage.
    void SetBlend(D3D11_BLEND src, D3D11_BLEND dst, D3D11_BLEND srcA, D3D11_BLEND dstA,
                  D3D11_BLEND_OP op = D3D11_BLEND_OP_ADD)
    {
        D3D11_BLEND_DESC d{};
        d.RenderTarget[0] = {TRUE, src, dst, op, srcA, dstA, op, D3D11_COLOR_WRITE_ENABLE_ALL};
        ASSERT_EQ(device->CreateBlendState(&d, &blendState), S_OK);
        const float factor[4] = {0, 0, 0, 0};
        context->OMSetBlendState(blendState, factor, 0xFFFFFFFF);
    }

    // `slot` indexes `constants` and must be below 8; Direct3D wants `bytes` to be a multiple of
    // 16.
    void SetConstants(UINT slot, const void* data, UINT bytes, bool pixelStage)
    {
        D3D11_BUFFER_DESC d{};
        d.ByteWidth = bytes;
        d.Usage = D3D11_USAGE_DEFAULT;
        d.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
        D3D11_SUBRESOURCE_DATA init{data, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&d, &init, &constants[slot]), S_OK);
        ID3D11Buffer* b[] = {constants[slot]};
        if (pixelStage)
            context->PSSetConstantBuffers(slot, 1, b);
        else
            context->VSSetConstantBuffers(slot, 1, b);
    }

    void SetVertices(const void* data, UINT bytes, UINT stride, UINT slot = 0)
    {
        D3D11_BUFFER_DESC d{};
        d.ByteWidth = bytes;
        d.Usage = D3D11_USAGE_DEFAULT;
        d.BindFlags = D3D11_BIND_VERTEX_BUFFER;
        D3D11_SUBRESOURCE_DATA init{data, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&d, &init, &vertexBuffer), S_OK);
        ID3D11Buffer* b[] = {vertexBuffer};
        UINT offset = 0;
        context->IASetVertexBuffers(slot, 1, b, &stride, &offset);
    }

    // Indices are bound as 32-bit, so five of them make a 20-byte buffer.
    void SetIndices(const std::vector<std::uint32_t>& indices)
    {
        D3D11_BUFFER_DESC d{};
        d.ByteWidth = UINT(indices.size() * 4);
        d.Usage = D3D11_USAGE_DEFAULT;
        d.BindFlags = D3D11_BIND_INDEX_BUFFER;
        D3D11_SUBRESOURCE_DATA init{indices.data(), 0, 0};
        ASSERT_EQ(device->CreateBuffer(&d, &init, &indexBuffer), S_OK);
        context->IASetIndexBuffer(indexBuffer, DXGI_FORMAT_R32_UINT, 0);
    }

    // A vertex at pixel position (px, py) of the 16 x 16 target (exact in clip space).
    static Vertex At(float px, float py, float r = 1, float g = 1, float b = 1, float a = 1)
    {
        // Pixel position (4, 12) gives x = 4 / 8 - 1 = -0.5 and y = 1 - 12 / 8 = -0.5; y is
        // flipped because clip space points up. With w = 1 there is no perspective.
        return Vertex{px / (W / 2.0f) - 1.0f, 1.0f - py / (H / 2.0f), 0.5f, 1.0f, r, g, b, a};
    }

    // The topology stays set for later draws.
    void DrawVertices(const std::vector<Vertex>& v, D3D11_PRIMITIVE_TOPOLOGY topology)
    {
        SetVertices(v.data(), UINT(v.size() * sizeof(Vertex)), sizeof(Vertex));
        context->IASetPrimitiveTopology(topology);
        context->Draw(UINT(v.size()), 0);
    }

    std::vector<std::uint8_t> Pixels() { return t::ResourceBytes(target); }

    // Points into `p`, which must outlive the result. Pixel (3, 2) starts at byte (2 * 16 + 3) * 4
    // = 140.
    const std::uint8_t* Pixel(const std::vector<std::uint8_t>& p, UINT x, UINT y)
    {
        return p.data() + (y * W + x) * 4;
    }

    // The target as rows of '#' (red non-zero) and '.', cut to the first `rows` x `cols`.
    std::vector<std::string> Coverage(UINT cols = W, UINT rows = H)
    {
        const auto p = Pixels();
        std::vector<std::string> out;
        for (UINT y = 0; y < rows; ++y)
        {
            std::string line;
            // Byte 0 is red in the R8G8B8A8 target that SetUp makes.
            for (UINT x = 0; x < cols; ++x)
                line.push_back(Pixel(p, x, y)[0] ? '#' : '.');
            out.push_back(line);
        }
        return out;
    }

    Ptr<ID3D11Device> device;
    Ptr<ID3D11DeviceContext> context;
    // No helper fills texture, srv, sampler or depthState: tests may, and TearDown releases them
    // before it counts.
    Ptr<ID3D11Texture2D> target, depth, texture;
    Ptr<ID3D11RenderTargetView> rtv;
    Ptr<ID3D11DepthStencilView> depthView;
    Ptr<ID3D11ShaderResourceView> srv;
    Ptr<ID3D11SamplerState> sampler;
    Ptr<ID3D11VertexShader> vs;
    Ptr<ID3D11PixelShader> ps;
    Ptr<ID3D11InputLayout> layout;
    Ptr<ID3D11Buffer> vertexBuffer, indexBuffer;
    // Indexed by slot for both stages together, so setting one slot for the pixel stage takes over
    // the entry of the vertex stage.
    Ptr<ID3D11Buffer> constants[8];
    Ptr<ID3D11RasterizerState> rasterState;
    Ptr<ID3D11BlendState> blendState;
    Ptr<ID3D11DepthStencilState> depthState;
};

} // namespace rastertest
