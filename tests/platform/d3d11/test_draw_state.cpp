// The context keeps what it hands to the rasterizer from draw to draw. These tests change the
// bound state, or the contents behind it, between two draws in every way the context offers,
// and check that the second draw sees exactly the change: the same pixels as a draw made from
// a freshly cleared context with the same bindings.

#include "d3d_fixture.h"

#include "shader/bytecode.h"

#include <array>
#include <functional>

namespace d3dtest
{
namespace
{

// Checks a Direct3D 11 context by comparing tiny frames pixel for pixel. DrawState creates its
// resources once per test, Base() picks a working set of them as a Bindings value, Bind() applies
// that value, and DrawAndRead() clears, draws six indices and returns the pixels. A test typically
// draws, changes a binding or a resource's contents, draws again on the same context, and compares
// with FreshDraw(), which starts from ClearState(). Comparisons against the frame before the
// change keep a case from passing when the change has no visible effect.
constexpr UINT kSize = 4; // the targets are kSize x kSize

// Position (slot 0) moved by an offset (b1), texture coordinate (slot 1 or 2) passed on.
const char* const kVs = R"(vs_4_0
cbuffer Move b1 16
    var offset 0 float4
input POSITION 0 v0 xyzw float
input TEXCOORD 0 v1 xy float
output SV_Position 0 o0 xyzw float position
output TEXCOORD 0 o1 xy float
add o0, v0, cb1[0]
mov o1.xy, v1.xyxx
)";

// The colour of b0.
const char* const kFlatPs = R"(ps_4_0
cbuffer Tint b0 16
    var tint 0 float4
input SV_Position 0 v0 xyzw float position used=none
input TEXCOORD 0 v1 xy float used=none
output SV_Target 0 o0 xyzw float target
mov o0, cb0[0]
)";

// t0 through s0, times the colour of b0.
const char* const kTexturedPs = R"(ps_4_0
cbuffer Tint b0 16
    var tint 0 float4
texture tex t0 float4 2d
sampler smp s0
input SV_Position 0 v0 xyzw float position used=none
input TEXCOORD 0 v1 xy float
output SV_Target 0 o0 xyzw float target
temps 1
sample r0, v1.xyxx, t0, s0
mul o0, r0, cb0[0]
)";

using Vec4 = std::array<float, 4>;
using Frame = std::vector<std::uint8_t>;

// Everything a draw of this fixture depends on; Bind sets all of it.
struct Bindings
{
    // These are plain pointers that hold no reference, so whoever fills a Bindings must keep the
    // objects alive for as long as it may still be passed to Bind.
    ID3D11VertexShader* vs = nullptr;
    ID3D11PixelShader* ps = nullptr;
    ID3D11InputLayout* layout = nullptr;
    ID3D11Buffer* positions = nullptr; // slot 0
    ID3D11Buffer* uvs = nullptr;       // slot 1
    ID3D11Buffer* uvs2 = nullptr;      // slot 2
    UINT uvStride = 8, uvOffset = 0;   // of slot 1
    ID3D11Buffer* indices = nullptr;
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
    ID3D11Buffer* vsConstants = nullptr; // b1
    ID3D11Buffer* psConstants = nullptr; // b0
    ID3D11ShaderResourceView* view = nullptr;
    ID3D11SamplerState* sampler = nullptr;
    ID3D11RasterizerState* raster = nullptr;
    D3D11_VIEWPORT viewport{0, 0, float(kSize), float(kSize), 0, 1};
    ID3D11RenderTargetView* rtv = nullptr;
    // Nothing derives this from rtv, so a case that changes one must change the other, or the read
    // back shows a texture the draw did not touch.
    ID3D11Texture2D* target = nullptr; // the texture of rtv, read back after the draw
    ID3D11DepthStencilView* dsv = nullptr;
    ID3D11BlendState* blend = nullptr;
    Vec4 blendFactor{1, 1, 1, 1};
    // One bit per sample. The targets here are single-sampled, so bit 0 alone decides whether a
    // pixel is written.
    UINT sampleMask = 0xFFFFFFFF;
    ID3D11DepthStencilState* depthState = nullptr;
};

// Owns the resources the tests choose from and the helpers that bind, draw and read back. Most
// resources come in pairs that give visibly different pictures, such as uvBuffer and flippedUv or
// cullBack and cullFront, so that swapping one for the other shows in a 4 x 4 frame. SetUp must
// succeed before Base() returns usable bindings.
class DrawState : public D3D
{
protected:
    void SetUp() override
    {
        D3D::SetUp();
        const auto vcode = Bytecode(kVs);
        ASSERT_EQ(device->CreateVertexShader(vcode.data(), vcode.size(), nullptr, &vs), S_OK);
        const auto flatCode = Bytecode(kFlatPs), texturedCode = Bytecode(kTexturedPs);
        ASSERT_EQ(device->CreatePixelShader(flatCode.data(), flatCode.size(), nullptr, &flat),
                  S_OK);
        ASSERT_EQ(
            device->CreatePixelShader(texturedCode.data(), texturedCode.size(), nullptr, &textured),
            S_OK);
        // The two layouts differ just in the slot that feeds TEXCOORD. Base() binds uvBuffer to
        // slot 1 and flippedUv to slot 2, so changing the layout alone turns the picture upside
        // down while the buffers stay put. Creation needs the vertex bytecode because the elements
        // are matched against its input signature.
        for (UINT uvSlot : {1u, 2u})
        {
            const D3D11_INPUT_ELEMENT_DESC elements[] = {
                {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA,
                 0},
                {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, uvSlot, 0, D3D11_INPUT_PER_VERTEX_DATA,
                 0}};
            ASSERT_EQ(device->CreateInputLayout(elements, 2, vcode.data(), vcode.size(),
                                                uvSlot == 1 ? &layout : &layout2),
                      S_OK);
        }
        // The whole viewport (z 0.5) as two clockwise triangles, and a quarter of it.
        const float whole[] = {-1, 1, 0.5f, 1, 1, 1, 0.5f, 1, -1, -1, 0.5f, 1, 1, -1, 0.5f, 1};
        // Clip space x from -1 to 0 and y from 0 to 1 is the top left of the viewport, 2 x 2 of
        // the 4 x 4 pixels; the rest keeps the clear colour.
        const float quarter[] = {-1, 1, 0.5f, 1, 0, 1, 0.5f, 1, -1, 0, 0.5f, 1, 0, 0, 0.5f, 1};
        const float uv[] = {0, 0, 1, 0, 0, 1, 1, 1};
        // The same corners with v swapped between top and bottom: the top left vertex reads (0, 1)
        // instead of (0, 0).
        const float flipped[] = {0, 1, 1, 1, 0, 0, 1, 0};
        // Vertices run top left, top right, bottom left, bottom right, so 0 1 2 and 2 1 3 both
        // turn clockwise on screen, which is front-facing by default. Another order would make
        // cullBack drop a triangle.
        const std::uint32_t two[] = {0, 1, 2, 2, 1, 3};
        // Still six indices, because DrawAndRead draws a fixed six. The last three name the same
        // vertex and form a triangle without area, so just the upper left half of the quad
        // appears.
        const std::uint32_t one[] = {0, 1, 2, 0, 0, 0};
        // The helper returns a reference the caller owns, and storing it straight into p takes
        // that reference over without adding another. The member must be empty at this point, or
        // its old object would leak.
        wholeQuad.p = MakeBuffer(sizeof whole, D3D11_BIND_VERTEX_BUFFER, whole);
        quarterQuad.p = MakeBuffer(sizeof quarter, D3D11_BIND_VERTEX_BUFFER, quarter);
        uvBuffer.p = MakeBuffer(sizeof uv, D3D11_BIND_VERTEX_BUFFER, uv);
        flippedUv.p = MakeBuffer(sizeof flipped, D3D11_BIND_VERTEX_BUFFER, flipped);
        bothTriangles.p = MakeBuffer(sizeof two, D3D11_BIND_INDEX_BUFFER, two);
        firstTriangle.p = MakeBuffer(sizeof one, D3D11_BIND_INDEX_BUFFER, one);
        stay.p = MakeConstants({0, 0, 0, 0});
        // With w at 1, adding 1 to x shifts the quad by half the viewport, which is two pixels.
        // Columns 0 and 1 then keep the clear colour.
        moveRight.p = MakeConstants({1, 0, 0, 0});
        red.p = MakeConstants({1, 0, 0, 1});
        green.p = MakeConstants({0, 1, 0, 1});
        white.p = MakeConstants({1, 1, 1, 1});
        // Red, green / blue, white, and its mirror image.
        MakeTexture2x2({0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu}, texture, view);
        // Texels are little-endian RGBA, so 0xFF00FF00 is the bytes 00 FF 00 FF, opaque green.
        // Left and right are swapped in each row: green, red above white, blue.
        MakeTexture2x2({0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFFFF0000u}, mirror, mirrorView);
        point.p = MakeSampler(D3D11_FILTER_MIN_MAG_MIP_POINT);
        linear.p = MakeSampler(D3D11_FILTER_MIN_MAG_MIP_LINEAR);
        const D3D11_TEXTURE2D_DESC td =
            TextureDesc(kSize, kSize, DXGI_FORMAT_R8G8B8A8_UNORM,
                        D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
        // Both bind flags are needed because targetB also serves as a shader input through
        // targetBView, in the case where one texture moves from input to output.
        targetA.p = D3D::MakeTexture(td);
        targetB.p = D3D::MakeTexture(td);
        ASSERT_EQ(device->CreateRenderTargetView(targetA, nullptr, &rtvA), S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(targetB, nullptr, &rtvB), S_OK);
        ASSERT_EQ(device->CreateShaderResourceView(targetB, nullptr, &targetBView), S_OK);
        depth.p = D3D::MakeTexture(
            TextureDesc(kSize, kSize, DXGI_FORMAT_D32_FLOAT, D3D11_BIND_DEPTH_STENCIL));
        ASSERT_EQ(device->CreateDepthStencilView(depth, nullptr, &dsv), S_OK);
        D3D11_RASTERIZER_DESC rs{};
        rs.FillMode = D3D11_FILL_SOLID;
        rs.CullMode = D3D11_CULL_BACK;
        rs.DepthClipEnable = TRUE;
        ASSERT_EQ(device->CreateRasterizerState(&rs, &cullBack), S_OK);
        // The descriptor is reused with one field altered, so the two states differ in culling
        // alone. With clockwise triangles cullFront removes the whole quad.
        rs.CullMode = D3D11_CULL_FRONT;
        ASSERT_EQ(device->CreateRasterizerState(&rs, &cullFront), S_OK);
        D3D11_BLEND_DESC bd{};
        // The zeroed descriptor has an empty write mask, which would let no channel through;
        // blending itself stays off.
        bd.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
        ASSERT_EQ(device->CreateBlendState(&bd, &opaque), S_OK);
        // Colour becomes source times blend factor plus destination, while alpha is taken from the
        // source. Over the 0.25 grey, a red component of 1 with factor 0.5 gives 0.5 + 0.25 =
        // 0.75, so a new factor is visible in the frame.
        bd.RenderTarget[0] = {TRUE,
                              D3D11_BLEND_BLEND_FACTOR,
                              D3D11_BLEND_ONE,
                              D3D11_BLEND_OP_ADD,
                              D3D11_BLEND_ONE,
                              D3D11_BLEND_ZERO,
                              D3D11_BLEND_OP_ADD,
                              D3D11_COLOR_WRITE_ENABLE_ALL};
        ASSERT_EQ(device->CreateBlendState(&bd, &addScaled), S_OK);
        D3D11_DEPTH_STENCIL_DESC ds{};
        ds.DepthEnable = TRUE;
        ds.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
        ds.DepthFunc = D3D11_COMPARISON_LESS;
        ASSERT_EQ(device->CreateDepthStencilState(&ds, &depthLess), S_OK);
        // The depth buffer is cleared to 1 and the quad lies at 0.5, so LESS passes and GREATER
        // rejects each pixel.
        ds.DepthFunc = D3D11_COMPARISON_GREATER;
        ASSERT_EQ(device->CreateDepthStencilState(&ds, &depthGreater), S_OK);
    }

    // Runs even when SetUp stopped at a failed assertion, hence the test for a null context. The
    // context is cleared first so that it drops its bindings, and the pointers are emptied by hand
    // because members are otherwise destroyed after D3D::TearDown has run.
    void TearDown() override
    {
        if (context)
            context->ClearState();
        wholeQuad.Reset(), quarterQuad.Reset(), uvBuffer.Reset(), flippedUv.Reset();
        bothTriangles.Reset(), firstTriangle.Reset();
        stay.Reset(), moveRight.Reset(), red.Reset(), green.Reset(), white.Reset();
        vs.Reset(), flat.Reset(), textured.Reset(), layout.Reset(), layout2.Reset();
        texture.Reset(), view.Reset(), mirror.Reset(), mirrorView.Reset();
        point.Reset(), linear.Reset();
        targetA.Reset(), rtvA.Reset(), targetB.Reset(), rtvB.Reset(), targetBView.Reset();
        depth.Reset(), dsv.Reset();
        cullBack.Reset(), cullFront.Reset(), opaque.Reset(), addScaled.Reset();
        depthLess.Reset(), depthGreater.Reset();
        D3D::TearDown();
    }

public:
    using D3D::context;
    using D3D::device;

    // Returns a reference that the caller must release or store in a Ptr. With null data the
    // buffer is created without initial contents. EXPECT is used because the ASSERT macros return
    // from the function without a value and so cannot appear in one that returns a pointer.
    ID3D11Buffer* MakeBuffer(UINT bytes, UINT bind, const void* data,
                             D3D11_USAGE usage = D3D11_USAGE_DEFAULT, UINT cpu = 0)
    {
        const D3D11_BUFFER_DESC d = BufferDesc(bytes, bind, usage, cpu);
        const D3D11_SUBRESOURCE_DATA init{data, 0, 0};
        ID3D11Buffer* b = nullptr;
        EXPECT_EQ(device->CreateBuffer(&d, data ? &init : nullptr, &b), S_OK);
        return b;
    }

    // 16 bytes is one float4, the size of both shader constant buffers and the smallest size a
    // constant buffer may have.
    ID3D11Buffer* MakeConstants(const Vec4& v, D3D11_USAGE usage = D3D11_USAGE_DEFAULT,
                                UINT cpu = 0)
    {
        return MakeBuffer(16, D3D11_BIND_CONSTANT_BUFFER, v.data(), usage, cpu);
    }

    // Texels are given row by row from the top left, two to a row, which makes the row pitch 8
    // bytes. Both out parameters should be empty on entry since t.p is overwritten directly. A
    // failed assertion leaves this helper but not its caller.
    void MakeTexture2x2(const std::array<std::uint32_t, 4>& texels, Ptr<ID3D11Texture2D>& t,
                        Ptr<ID3D11ShaderResourceView>& v)
    {
        const D3D11_SUBRESOURCE_DATA init{texels.data(), 8, 0};
        t.p = D3D::MakeTexture(
            TextureDesc(2, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE), &init);
        ASSERT_EQ(device->CreateShaderResourceView(t, nullptr, &v), S_OK);
    }

    // Clamping matters for the linear filter. The first pixel centre is at u = 0.125, a quarter of
    // a texel before the centre of texel 0, and clamping makes it blend that texel with itself
    // instead of with the opposite edge. Address modes and the comparison function are set because
    // zero is not a valid value for them.
    ID3D11SamplerState* MakeSampler(D3D11_FILTER filter)
    {
        D3D11_SAMPLER_DESC sd{};
        sd.Filter = filter;
        sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        sd.ComparisonFunc = D3D11_COMPARISON_NEVER;
        sd.MaxLOD = D3D11_FLOAT32_MAX;
        ID3D11SamplerState* s = nullptr;
        EXPECT_EQ(device->CreateSamplerState(&sd, &s), S_OK);
        return s;
    }

    // The textured quad over the whole of target A, opaque, depth tested against 1.
    Bindings Base() const
    {
        // Slot 2 is filled although the default layout does not read it, so that layout2 has
        // coordinates to read as soon as a case selects it.
        Bindings b;
        b.vs = vs, b.ps = textured, b.layout = layout;
        b.positions = wholeQuad, b.uvs = uvBuffer, b.uvs2 = flippedUv, b.indices = bothTriangles;
        b.vsConstants = stay, b.psConstants = white, b.view = view, b.sampler = point;
        b.raster = cullBack, b.rtv = rtvA, b.target = targetA, b.dsv = dsv;
        b.blend = opaque, b.depthState = depthLess;
        return b;
    }

    // Calls each setter even for null members, so nothing from an earlier Bindings survives in the
    // slots used here. Shader resources are set before render targets: if one texture is named as
    // both, binding it as a target removes it as an input.
    void Bind(const Bindings& b)
    {
        context->VSSetShader(b.vs, nullptr, 0);
        context->PSSetShader(b.ps, nullptr, 0);
        context->IASetInputLayout(b.layout);
        ID3D11Buffer* const streams[] = {b.positions, b.uvs, b.uvs2};
        // The position stride is one float4 and slot 2 is two floats. Slot 1 takes its stride and
        // offset from the Bindings so that cases can vary them without changing the buffer.
        const UINT strides[] = {16, b.uvStride, 8}, offsets[] = {0, b.uvOffset, 0};
        context->IASetVertexBuffers(0, 3, streams, strides, offsets);
        context->IASetIndexBuffer(b.indices, DXGI_FORMAT_R32_UINT, 0);
        context->IASetPrimitiveTopology(b.topology);
        context->VSSetConstantBuffers(1, 1, &b.vsConstants);
        context->PSSetConstantBuffers(0, 1, &b.psConstants);
        context->PSSetShaderResources(0, 1, &b.view);
        context->PSSetSamplers(0, 1, &b.sampler);
        context->RSSetState(b.raster);
        context->RSSetViewports(1, &b.viewport);
        context->OMSetRenderTargets(1, &b.rtv, b.dsv);
        context->OMSetBlendState(b.blend, b.blendFactor.data(), b.sampleMask);
        context->OMSetDepthStencilState(b.depthState, 0);
    }

    // Clears both targets (grey) and the depth buffer (1), draws, reads the bound target back.
    Frame DrawAndRead(ID3D11Texture2D* target)
    {
        const float grey[4] = {0.25f, 0.25f, 0.25f, 1};
        context->ClearRenderTargetView(rtvA, grey);
        context->ClearRenderTargetView(rtvB, grey);
        // Without this clear a second draw would compare 0.5 with the 0.5 left by the first, fail
        // the LESS test and draw nothing. The clears name their views directly, so they work
        // whichever target is bound and even when no depth buffer is.
        context->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH, 1.0f, 0);
        context->DrawIndexed(6, 0, 0);
        return ReadBack(target);
    }

    // What the bindings draw on a context that had nothing bound before.
    Frame FreshDraw(const Bindings& b)
    {
        // Drops whatever was bound before, so call this last in a sequence that depends on the
        // context's earlier state. On return the bindings of b remain set.
        context->ClearState();
        Bind(b);
        return DrawAndRead(b.target);
    }

    // Public, together with context and device, because the case lambdas reach them through a
    // DrawState reference. The class generated for a test derives from DrawState and could not use
    // protected members that way.
    Ptr<ID3D11VertexShader> vs;
    Ptr<ID3D11PixelShader> flat, textured;
    Ptr<ID3D11InputLayout> layout, layout2;
    Ptr<ID3D11Buffer> wholeQuad, quarterQuad, uvBuffer, flippedUv, bothTriangles, firstTriangle;
    Ptr<ID3D11Buffer> stay, moveRight, red, green, white;
    Ptr<ID3D11Texture2D> texture, mirror;
    Ptr<ID3D11ShaderResourceView> view, mirrorView;
    Ptr<ID3D11SamplerState> point, linear;
    Ptr<ID3D11Texture2D> targetA, targetB, depth;
    Ptr<ID3D11RenderTargetView> rtvA, rtvB;
    Ptr<ID3D11ShaderResourceView> targetBView;
    Ptr<ID3D11DepthStencilView> dsv;
    Ptr<ID3D11RasterizerState> cullBack, cullFront;
    Ptr<ID3D11BlendState> opaque, addScaled;
    Ptr<ID3D11DepthStencilState> depthLess, depthGreater;
};

// Expects tightly packed rows of four-byte pixels. Pixel (3, 0) starts at byte 12 and pixel (0, 3)
// at byte 48. The coordinates are not checked and must be below kSize.
std::array<int, 4> PixelOf(const Frame& frame, UINT x, UINT y)
{
    const std::uint8_t* p = frame.data() + (std::size_t(y) * kSize + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// What DrawAndRead leaves in a target it does not draw into.
Frame Cleared()
{
    // The clear colour 0.25 becomes 63.75 on the 0 to 255 scale and rounds to 64; alpha 1 becomes
    // 255. Changing the grey in DrawAndRead means changing this value too.
    Frame frame(std::size_t(kSize) * kSize * 4, 64);
    for (std::size_t i = 3; i < frame.size(); i += 4)
        frame[i] = 255;
    return frame;
}

// Each case edits a copy of the starting bindings. Both versions are first drawn on a cleared
// context to get reference frames, then drawn one after the other without a clear between them, so
// state wrongly kept from the first draw makes the second differ from its reference.
TEST_F(DrawState, EveryRebindingBetweenTwoDrawsReachesTheSecond)
{
    using Change = std::function<void(DrawState&, Bindings&)>;
    struct Case
    {
        const char* name;
        Change change;
        // Needed where the change would be invisible from Base(). Removing the rasterizer state,
        // for example, equals cullBack, so that case starts from cullFront, which draws nothing,
        // and the quad must then appear.
        Change start = nullptr; // from Base() when null
    };
    // The numbers are chosen to show. Stride 0 gives each vertex the first coordinate, so the quad
    // turns red. Offset 8 shifts the coordinates by one vertex, and vertex 3 then starts at byte
    // 32, the end of the buffer, where D3D11 reads zeros. Mask 0xFE lacks bit 0, so a
    // single-sampled target receives nothing.
    const Case cases[] = {
        {"another pixel constant buffer", [](DrawState& f, Bindings& b) { b.psConstants = f.red; }},
        {"another vertex constant buffer",
         [](DrawState& f, Bindings& b) { b.vsConstants = f.moveRight; }},
        {"another texture view", [](DrawState& f, Bindings& b) { b.view = f.mirrorView; }},
        {"no texture view", [](DrawState&, Bindings& b) { b.view = nullptr; }},
        {"another sampler", [](DrawState& f, Bindings& b) { b.sampler = f.linear; }},
        {"no sampler (the default, linear)", [](DrawState&, Bindings& b) { b.sampler = nullptr; }},
        {"another pixel program", [](DrawState& f, Bindings& b) { b.ps = f.flat; }},
        {"another input layout", [](DrawState& f, Bindings& b) { b.layout = f.layout2; }},
        {"another vertex buffer", [](DrawState& f, Bindings& b) { b.positions = f.quarterQuad; }},
        {"another vertex buffer in the slot the layout reads",
         [](DrawState& f, Bindings& b) { b.uvs = f.flippedUv; }},
        {"the same vertex buffer with another stride",
         [](DrawState&, Bindings& b) { b.uvStride = 0; }},
        {"the same vertex buffer at another offset",
         [](DrawState&, Bindings& b) { b.uvOffset = 8; }},
        {"another index buffer", [](DrawState& f, Bindings& b) { b.indices = f.firstTriangle; }},
        {"another topology",
         [](DrawState&, Bindings& b) { b.topology = D3D11_PRIMITIVE_TOPOLOGY_LINELIST; }},
        {"another rasterizer state", [](DrawState& f, Bindings& b) { b.raster = f.cullFront; }},
        {"no rasterizer state (the default culls back faces)",
         [](DrawState&, Bindings& b) { b.raster = nullptr; },
         [](DrawState& f, Bindings& b) { b.raster = f.cullFront; }},
        {"another viewport",
         [](DrawState&, Bindings& b) { b.viewport = {0, 0, 2, float(kSize), 0, 1}; }},
        {"another render target",
         [](DrawState& f, Bindings& b)
         {
             // A new target changes both fields, which sends the case to the branch below that
             // checks the old target instead of comparing the frames before and after.
             b.rtv = f.rtvB;
             b.target = f.targetB;
         }},
        {"the texture read becomes the render target (and is unbound as input)",
         [](DrawState& f, Bindings& b)
         {
             // The start samples targetB while drawing into targetA. Here the view stays in the
             // bindings, but binding rtvB evicts it from the shader input, and the shader then
             // samples an empty slot, which reads as zero.
             b.rtv = f.rtvB;
             b.target = f.targetB;
         },
         [](DrawState& f, Bindings& b) { b.view = f.targetBView; }},
        {"another depth-stencil state",
         [](DrawState& f, Bindings& b) { b.depthState = f.depthGreater; }},
        {"no depth buffer under a failing depth test",
         [](DrawState&, Bindings& b) { b.dsv = nullptr; },
         [](DrawState& f, Bindings& b) { b.depthState = f.depthGreater; }},
        {"another blend state", [](DrawState& f, Bindings& b) { b.blend = f.addScaled; }},
        {"another blend factor",
         [](DrawState&, Bindings& b) {
             // Starts from addScaled because an opaque state ignores the factor. With these values
             // red is added at half strength, green not at all and blue in full.
             b.blendFactor = {0.5f, 0, 1, 1};
         },
         [](DrawState& f, Bindings& b) { b.blend = f.addScaled; }},
        {"a sample mask without sample 0", [](DrawState&, Bindings& b) { b.sampleMask = 0xFE; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bindings base = Base();
        if (c.start)
            c.start(*this, base);
        Bindings changed = base;
        c.change(*this, changed);
        const Frame before = FreshDraw(base);
        // Both references are taken before the sequence under test, because FreshDraw clears the
        // context and would wipe the state that the second draw is meant to inherit.
        const Frame expected = FreshDraw(changed);
        // The two draws on one context, the second after only the calls of the change.
        context->ClearState();
        Bind(base);
        EXPECT_EQ(DrawAndRead(base.target), before);
        // No ClearState comes before this. Slots that the case leaves alone are set again to the
        // same objects, so the changed ones are the only difference from the first draw.
        Bind(changed);
        const Frame after = DrawAndRead(changed.target);
        EXPECT_EQ(after, expected);
        // With a shared target, equal frames would mean the case tests nothing. With separate
        // targets, DrawAndRead has cleared both before drawing, so the old one must hold plain
        // grey; any other pixel means the draw still went there.
        if (changed.target == base.target)
            EXPECT_NE(after, before) << "the change must show in the frame";
        else
            EXPECT_EQ(ReadBack(base.target), Cleared()) << "the old target is left alone";
    }
}

// The rebinding test compares draws with one another, so this one fixes the actual colours. Pixel
// centres lie at 0.125, 0.375, 0.625 and 0.875, which point sampling maps to texels 0, 0, 1 and 1.
// Each texel therefore covers 2 x 2 pixels, and the four corners show the four texels.
TEST_F(DrawState, TheBaseDrawShowsTheTextureTexelForTexel)
{
    const Frame frame = FreshDraw(Base());
    EXPECT_EQ(PixelOf(frame, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(PixelOf(frame, 3, 0), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(PixelOf(frame, 0, 3), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(PixelOf(frame, 3, 3), (std::array<int, 4>{255, 255, 255, 255}));
}

// Here the bindings stay the same and the contents behind them change, so no setter call tells the
// context that anything is new. The resources are made afresh for each case, since the changes
// overwrite them and would otherwise leak into the next case.
TEST_F(DrawState, NewContentsOfBoundResourcesReachTheNextDraw)
{
    // Resources of each case's own, bound in place of the fixture's.
    struct Own
    {
        Ptr<ID3D11Buffer> psConstants, dynamicConstants, vsConstants, positions, indices;
        Ptr<ID3D11Texture2D> texture;
        Ptr<ID3D11ShaderResourceView> view;
    };
    using Change = std::function<void(DrawState&, Own&)>;
    const Vec4 magenta{1, 0, 1, 1}, right{1, 0, 0, 0};
    // Yellow, yellow above magenta, black. Yellow has a green part, so tinting with magenta or
    // red, or zeroing green, turns it red. The black corner is there for the single-texel update
    // to turn white.
    const std::array<std::uint32_t, 4> texels{0xFF00FFFFu, 0xFF00FFFFu, 0xFFFF00FFu, 0xFF000000u};
    struct Case
    {
        const char* name;
        Change change;
        // Two constant buffers are kept because the update paths exclude each other: Map for
        // writing with discard needs a DYNAMIC buffer, and UpdateSubresource and CopyResource
        // cannot write to one.
        bool dynamic = false; // the pixel constants are the DYNAMIC buffer
    };
    const Case cases[] = {
        {"pixel constants, UpdateSubresource", [&](DrawState& f, Own& o)
         { f.context->UpdateSubresource(o.psConstants, 0, nullptr, magenta.data(), 0, 0); }},
        {"pixel constants, UpdateSubresource of the green component",
         [](DrawState& f, Own& o)
         {
             const float zero = 0;
             // For a buffer the box counts bytes along x, so 4 to 8 is the second float of the
             // tint. The white tint becomes (1, 0, 1, 1) and the other three components must
             // survive.
             const D3D11_BOX box{4, 0, 0, 8, 1, 1};
             f.context->UpdateSubresource(o.psConstants, 0, &box, &zero, 0, 0);
         }},
        {"pixel constants, CopyResource",
         [](DrawState& f, Own& o) { f.context->CopyResource(o.psConstants, f.red); }},
        {"pixel constants, Map with WRITE_DISCARD",
         [&](DrawState& f, Own& o)
         {
             D3D11_MAPPED_SUBRESOURCE m{};
             ASSERT_EQ(f.context->Map(o.dynamicConstants, 0, D3D11_MAP_WRITE_DISCARD, 0, &m), S_OK);
             // All 16 bytes are written, because after a discard the old contents are undefined.
             std::memcpy(m.pData, magenta.data(), 16);
             f.context->Unmap(o.dynamicConstants, 0);
         },
         true},
        {"vertex constants, UpdateSubresource", [&](DrawState& f, Own& o)
         { f.context->UpdateSubresource(o.vsConstants, 0, nullptr, right.data(), 0, 0); }},
        {"vertex buffer, UpdateSubresource of the first vertex",
         [](DrawState& f, Own& o)
         {
             // Moves the top left corner to the centre, which lies on the line between vertices 1
             // and 2. The first triangle loses its area and the upper left half goes grey, while
             // the second triangle does not use this vertex.
             const float moved[4] = {0, 0, 0.5f, 1};
             const D3D11_BOX box{0, 0, 0, 16, 1, 1};
             f.context->UpdateSubresource(o.positions, 0, &box, moved, 0, 0);
         }},
        {"index buffer, UpdateSubresource",
         [](DrawState& f, Own& o)
         {
             const std::uint32_t one[] = {0, 1, 2, 0, 0, 0};
             f.context->UpdateSubresource(o.indices, 0, nullptr, one, 0, 0);
         }},
        {"texture, UpdateSubresource of one texel",
         [](DrawState& f, Own& o)
         {
             const std::uint32_t opaqueWhite = 0xFFFFFFFFu;
             // For a texture the box counts texels: x 1 to 2 and y 1 to 2 is the bottom right one,
             // which shows in the bottom right 2 x 2 pixels.
             const D3D11_BOX box{1, 1, 0, 2, 2, 1};
             f.context->UpdateSubresource(o.texture, 0, &box, &opaqueWhite, 4, 0);
         }},
        {"texture, CopyResource",
         [](DrawState& f, Own& o) { f.context->CopyResource(o.texture, f.mirror); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float whole[] = {-1, 1, 0.5f, 1, 1, 1, 0.5f, 1, -1, -1, 0.5f, 1, 1, -1, 0.5f, 1};
        const std::uint32_t two[] = {0, 1, 2, 2, 1, 3};
        Own o;
        o.psConstants.p = MakeConstants({1, 1, 1, 1});
        o.dynamicConstants.p =
            MakeConstants({1, 1, 1, 1}, D3D11_USAGE_DYNAMIC, D3D11_CPU_ACCESS_WRITE);
        o.vsConstants.p = MakeConstants({0, 0, 0, 0});
        o.positions.p = MakeBuffer(sizeof whole, D3D11_BIND_VERTEX_BUFFER, whole);
        o.indices.p = MakeBuffer(sizeof two, D3D11_BIND_INDEX_BUFFER, two);
        MakeTexture2x2(texels, o.texture, o.view);
        Bindings b = Base();
        b.psConstants = c.dynamic ? o.dynamicConstants : o.psConstants;
        b.vsConstants = o.vsConstants, b.positions = o.positions, b.indices = o.indices;
        b.view = o.view;

        context->ClearState();
        Bind(b);
        const Frame before = DrawAndRead(b.target);
        // Nothing is bound again between the two draws, so the second sees the new contents only
        // if the context looks behind the unchanged binding.
        c.change(*this, o);
        const Frame after = DrawAndRead(b.target);
        EXPECT_NE(after, before) << "the change must show in the frame";
        // FreshDraw uses the resources as the change left them, which makes it the reference for
        // the new contents. It comes last because it clears the context.
        EXPECT_EQ(after, FreshDraw(b));
        // Unbinds the case's own resources before o goes out of scope at the end of the iteration.
        context->ClearState();
    }
}

// Binds `object` where the kind's slot is.
using BindOne = std::function<void(ID3D11DeviceContext*, IUnknown*)>;

// Guards against recognising a bound object by its address alone. Version A is drawn, unbound and
// destroyed, then version B is created, possibly at the same address, and bound. A context that
// compared addresses would take B for A and draw the old picture.
TEST_F(DrawState, AnObjectMadeWhereAReleasedOneLivedIsTakenForNew)
{
    // Each kind: how to make its two versions (A, then B in A's memory if the allocator
    // gives it back), how to bind one, and the bindings the draw otherwise uses.
    struct Kind
    {
        const char* name;
        // Returns a reference that the test owns and releases. The two versions must give
        // different frames, or a stale state would go unnoticed.
        std::function<IUnknown*(DrawState&, bool second)> make;
        BindOne bind;
        // Puts the object into the Bindings, so that the first draw and the later reference draw
        // set it through Bind, while bind above touches its single slot.
        std::function<void(DrawState&, Bindings&, IUnknown*)> use;
    };
    const Kind kinds[] = {
        {"constant buffer",
         [](DrawState& f, bool second) {
             return f.MakeConstants(second ? Vec4{0, 1, 0, 1} : Vec4{1, 0, 0, 1});
         },
         [](ID3D11DeviceContext* c, IUnknown* o)
         {
             auto* b = static_cast<ID3D11Buffer*>(o);
             c->PSSetConstantBuffers(0, 1, &b);
         },
         [](DrawState&, Bindings& b, IUnknown* o)
         { b.psConstants = static_cast<ID3D11Buffer*>(o); }},
        {"shader-resource view",
         [](DrawState& f, bool second) -> IUnknown*
         {
             // The view holds the only reference to its texture once the test lets go of it.
             Ptr<ID3D11Texture2D> t;
             Ptr<ID3D11ShaderResourceView> v;
             f.MakeTexture2x2(second ? std::array<std::uint32_t, 4>{0xFF00FF00u, 0xFF00FF00u,
                                                                    0xFF00FF00u, 0xFF00FF00u}
                                     : std::array<std::uint32_t, 4>{0xFF0000FFu, 0xFF0000FFu,
                                                                    0xFF0000FFu, 0xFF0000FFu},
                              t, v);
             ID3D11ShaderResourceView* made = v.p;
             // Takes the view out of the Ptr so that its destructor does not release what is being
             // returned. The texture's Ptr still releases its own reference on return.
             v.p = nullptr;
             return made;
         },
         [](ID3D11DeviceContext* c, IUnknown* o)
         {
             auto* v = static_cast<ID3D11ShaderResourceView*>(o);
             c->PSSetShaderResources(0, 1, &v);
         },
         [](DrawState&, Bindings& b, IUnknown* o)
         { b.view = static_cast<ID3D11ShaderResourceView*>(o); }},
        {"sampler",
         [](DrawState& f, bool second) -> IUnknown*
         {
             // The texture has one mip level, so the first version acts as plain point sampling.
             // Its description differs from the fixture's point sampler on purpose of identity:
             // D3D11 returns an existing state object for an equal description, and that object
             // would outlive the Release in the test.
             return f.MakeSampler(second ? D3D11_FILTER_MIN_MAG_MIP_LINEAR
                                         : D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR);
         },
         [](ID3D11DeviceContext* c, IUnknown* o)
         {
             auto* s = static_cast<ID3D11SamplerState*>(o);
             c->PSSetSamplers(0, 1, &s);
         },
         [](DrawState&, Bindings& b, IUnknown* o)
         { b.sampler = static_cast<ID3D11SamplerState*>(o); }},
        {"blend state",
         [](DrawState& f, bool second) -> IUnknown*
         {
             D3D11_BLEND_DESC d{};
             // One version writes just the red channel over the grey, the other just the green, so
             // the frames differ wherever the texture does not happen to match the clear colour.
             d.RenderTarget[0].RenderTargetWriteMask =
                 second ? D3D11_COLOR_WRITE_ENABLE_GREEN : D3D11_COLOR_WRITE_ENABLE_RED;
             ID3D11BlendState* s = nullptr;
             EXPECT_EQ(f.device->CreateBlendState(&d, &s), S_OK);
             return s;
         },
         [](ID3D11DeviceContext* c, IUnknown* o)
         { c->OMSetBlendState(static_cast<ID3D11BlendState*>(o), nullptr, 0xFFFFFFFF); },
         [](DrawState&, Bindings& b, IUnknown* o) { b.blend = static_cast<ID3D11BlendState*>(o); }},
        {"rasterizer state",
         [](DrawState& f, bool second) -> IUnknown*
         {
             D3D11_RASTERIZER_DESC d{};
             d.FillMode = D3D11_FILL_SOLID;
             // Without culling the clockwise quad is drawn; culling front faces removes it and
             // leaves the grey.
             d.CullMode = second ? D3D11_CULL_FRONT : D3D11_CULL_NONE;
             d.DepthClipEnable = TRUE;
             ID3D11RasterizerState* s = nullptr;
             EXPECT_EQ(f.device->CreateRasterizerState(&d, &s), S_OK);
             return s;
         },
         [](ID3D11DeviceContext* c, IUnknown* o)
         { c->RSSetState(static_cast<ID3D11RasterizerState*>(o)); },
         [](DrawState&, Bindings& b, IUnknown* o)
         { b.raster = static_cast<ID3D11RasterizerState*>(o); }},
    };
    // Counts the rounds in which B really landed at A's old address, since the rounds where it did
    // not say nothing about address reuse.
    int reused = 0;
    for (const Kind& k : kinds)
        for (bool drawWhileUnbound : {false, true})
        {
            SCOPED_TRACE(std::string(k.name) + (drawWhileUnbound ? ", a draw while unbound" : ""));
            context->ClearState();
            Bindings b = Base();
            IUnknown* a = k.make(*this, false);
            ASSERT_NE(a, nullptr);
            // The id is taken while A exists, because after the release its pointer may no longer
            // be followed and may even equal that of B.
            const std::uint64_t idA = t::ObjectId(a);
            k.use(*this, b, a);
            Bind(b);
            const Frame frameA = DrawAndRead(b.target);
            // Unbound, released and gone; the next object of the kind may take its memory.
            k.bind(context, nullptr);
            // Without this draw, whatever the context kept from the first draw has not yet met the
            // empty slot when B arrives. With it, the slot has been seen empty in between. Both
            // histories must lead to the same result.
            if (drawWhileUnbound)
                DrawAndRead(b.target);
            const void* addressA = a;
            a->Release();
            // The test has given up its one reference, so A still being alive would mean that the
            // context or something else holds on to it after unbinding.
            ASSERT_FALSE(t::IsAlive(idA));
            IUnknown* second = k.make(*this, true);
            ASSERT_NE(second, nullptr);
            EXPECT_NE(t::ObjectId(second), idA);
            reused += static_cast<const void*>(second) == addressA;
            // Sets this one slot and leaves the rest as Bind made them, so the draw depends on the
            // context noticing the new object.
            k.bind(context, second);
            const Frame frameB = DrawAndRead(b.target);
            // Until here b still names the destroyed A, so it must be updated before FreshDraw
            // binds it.
            k.use(*this, b, second);
            EXPECT_EQ(frameB, FreshDraw(b));
            EXPECT_NE(frameB, frameA) << "the two versions must draw differently";
            context->ClearState();
            second->Release();
        }
#if !defined(__SANITIZE_ADDRESS__)
    // With the plain allocator freed memory comes back at once, so the cases above did test
    // new objects at old addresses (the sanitizer's allocator holds freed memory back).
    EXPECT_GT(reused, 0);
#endif
}

// Keeps one render target view of buffer 0 and one set of bindings while Present moves through the
// swap chain. Each presented frame must carry its own colour, so a draw that went to an earlier
// buffer or used an earlier colour is caught.
TEST_F(DrawState, DrawsFollowTheBackBufferFromPresentToPresent)
{
    HWND window = OpenWindow(kSize, kSize);
    ASSERT_NE(window, nullptr);
    Ptr<IDXGIFactory> factory;
    ASSERT_EQ(CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void**>(&factory)), S_OK);
    DXGI_SWAP_CHAIN_DESC sd{};
    sd.BufferDesc.Width = kSize;
    sd.BufferDesc.Height = kSize;
    sd.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    sd.SampleDesc = {1, 0};
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sd.BufferCount = 3;
    sd.OutputWindow = window;
    sd.Windowed = TRUE;
    sd.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    Ptr<IDXGISwapChain> swapChain;
    ASSERT_EQ(factory->CreateSwapChain(device, &sd, &swapChain), S_OK);
    Ptr<ID3D11Texture2D> back;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back)), S_OK);
    Ptr<ID3D11RenderTargetView> backView;
    ASSERT_EQ(device->CreateRenderTargetView(back, nullptr, &backView), S_OK);
    Ptr<ID3D11Buffer> colour(MakeConstants({1, 0, 0, 1}));

    // Bound once; each frame only clears, sets the colour, draws and presents.
    Bindings b = Base();
    // The flat shader makes the frame one solid colour taken from the constant buffer. Without a
    // depth buffer the depth test passes, so nothing but the colour needs clearing between frames.
    b.ps = flat, b.psConstants = colour, b.rtv = backView, b.target = back, b.dsv = nullptr;
    Bind(b);
    // Five frames over three buffers, so the rotation goes past its end and buffers come round
    // again. Neighbouring colours differ, which exposes a frame that is one step behind.
    const Vec4 colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}};
    for (const Vec4& c : colours)
    {
        // None of the colours is black, so a missing draw cannot be mistaken for a correct frame.
        const float black[4] = {0, 0, 0, 1};
        context->ClearRenderTargetView(backView, black);
        context->UpdateSubresource(colour, 0, nullptr, c.data(), 0, 0);
        context->DrawIndexed(6, 0, 0);
        ASSERT_EQ(swapChain->Present(0, 0), S_OK);
        platform::testing::PresentedFrame frame;
        ASSERT_TRUE(platform::testing::GetLastPresentedFrame(window, &frame));
        // Checked before the loop, which reads four bytes at a time and relies on the size being a
        // multiple of four.
        ASSERT_EQ(frame.rgba.size(), std::size_t(kSize) * kSize * 4);
        for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
            ASSERT_EQ((std::array<int, 4>{frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2],
                                          frame.rgba[i + 3]}),
                      (std::array<int, 4>{int(c[0] * 255), int(c[1] * 255), int(c[2] * 255), 255}))
                << "pixel " << i / 4;
    }
    // Releases the context's hold on the back buffer view before the local view, texture and swap
    // chain are destroyed. If an assertion returns earlier, the ClearState in TearDown does this
    // instead.
    context->ClearState();
}

} // namespace
} // namespace d3dtest
