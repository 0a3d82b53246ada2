// Copies, updates and mapping on the GL executor: each case of the table runs on a device of
// each kind, and what it reads (Map of a staging texture during the case, the test interface
// after it) must agree with the software device's bytes. On GL the case also counts the
// readbacks from GL it caused: copies and updates between resources GL holds are done in GL
// and read nothing back; only Map of a staging texture (and the test interface) reads, and
// only the resource it reads.

#include "d3d_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace d3dtest
{
namespace
{

// Each case is a function that draws, copies, updates or maps through a Bench, which owns one
// device and its common pipeline objects. A case leaves its evidence in two places: bytes read
// while it runs go into `results`, and textures to be read afterwards go into `kept`. The test
// runs the case on a fresh Bench per executor, checks the GL readback count right after the run,
// and only then reads the kept textures, because that reading would add to the count. Finally it
// compares both lists of byte arrays in order, so a case must produce its results in the same
// order on both executors.
constexpr UINT kW = 32, kH = 16;

// The order of the first two moves matters: the literal sets z to 0 and w to 1, then the position
// overwrites x, y and z. The other way round every vertex would end at depth 0.
const char* const kVs = R"(vs_4_0
input POSITION 0 v0 xyz float
input TEXCOORD 0 v1 xy float
output SV_Position 0 o0 xyzw float position
output TEXCOORD 0 o1 xy float
mov o0.zw, l(0.0, 0.0, 0.0, 1.0)
mov o0.xyz, v0.xyzx
mov o1.xy, v1.xyxx
)";

const char* const kTexturedPs = R"(ps_4_0
texture tex t0 float4 2d
sampler smp s0
input SV_Position 0 v0 xyzw float position used=none
input TEXCOORD 0 v1 xy float
output SV_Target 0 o0 xyzw float target
temps 1
sample r0, v1.xyxx, t0, s0
mov o0, r0
)";

// Takes the same inputs as the textured program, though it uses neither, so one vertex program and
// one input layout serve both. The colour is the single 16-byte row of b0.
const char* const kFlatPs = R"(ps_4_0
cbuffer Tint b0 16
input SV_Position 0 v0 xyzw float position used=none
input TEXCOORD 0 v1 xy float used=none
output SV_Target 0 o0 xyzw float target
mov o0, cb0[0]
)";

// Twenty bytes without padding: the input layout in Bench expects the position at offset 0 and the
// texture coordinates at offset 12.
struct Vertex
{
    float x, y, z, u, v;
};

// A vertex at pixel (px, py) of the target (quarter pixels: no edge through a pixel centre).
Vertex At(float px, float py, float z = 0.25f)
{
    // Converts from pixels with y pointing down to clip space with y pointing up: (8, 4) on the 32
    // x 16 target becomes (-0.5, 0.5). The texture coordinates stay 0, as only the flat program
    // draws these vertices.
    return {px / kW * 2 - 1, 1 - py / kH * 2, z, 0, 0};
}

// Texels of a pattern from a seed, opaque.
std::vector<std::uint32_t> Pattern(std::uint32_t seed, std::size_t n)
{
    std::vector<std::uint32_t> texels(n);
    // The unsigned products wrap by definition. Because 40503 is odd, the low 24 bits differ
    // between all texels of a pattern of these sizes, so a shifted, swapped or repeated texel
    // shows up in the comparison. The OR sets alpha to 255.
    for (std::size_t i = 0; i < n; ++i)
        texels[i] = (seed * 2654435761u + std::uint32_t(i) * 40503u) | 0xFF000000u;
    return texels;
}

// A device of one executor with the programs and the few objects the cases draw with.
class Bench
{
public:
    explicit Bench(const char* executor)
    {
        EXPECT_EQ(CreateDeviceOn(executor, &device, &context), S_OK);
        // Leaves the other members null, so a user of the Bench has to check `device` first, as
        // the test does.
        if (!device)
            return;
        kind = t::DeviceExecutor(device);
        const auto vsCode = Bytecode(kVs), texCode = Bytecode(kTexturedPs),
                   flatCode = Bytecode(kFlatPs);
        EXPECT_EQ(device->CreateVertexShader(vsCode.data(), vsCode.size(), nullptr, &vs), S_OK);
        EXPECT_EQ(device->CreatePixelShader(texCode.data(), texCode.size(), nullptr, &textured),
                  S_OK);
        EXPECT_EQ(device->CreatePixelShader(flatCode.data(), flatCode.size(), nullptr, &flat),
                  S_OK);
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0}};
        EXPECT_EQ(device->CreateInputLayout(elements, 2, vsCode.data(), vsCode.size(), &layout),
                  S_OK);
        // Triangle strip order: top left, top right, bottom left, bottom right. Texture
        // coordinates from 0 to 1 over a target of the same size as the source put each pixel
        // centre on a texel centre.
        const Vertex quad[4] = {
            {-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
        quadBuffer.p = Buffer(quad, sizeof quad, D3D11_BIND_VERTEX_BUFFER);
        const float white[4] = {1, 1, 1, 1};
        tint.p = Buffer(white, 16, D3D11_BIND_CONSTANT_BUFFER);
        D3D11_SAMPLER_DESC sd{};
        // Point filtering returns stored texels without blending, so differences in filtering
        // arithmetic between the executors stay out of the comparison.
        sd.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
        sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        sd.MaxLOD = D3D11_FLOAT32_MAX;
        EXPECT_EQ(device->CreateSamplerState(&sd, &point), S_OK);
        D3D11_RASTERIZER_DESC rd{};
        rd.FillMode = D3D11_FILL_SOLID;
        rd.CullMode = D3D11_CULL_NONE;
        rd.DepthClipEnable = TRUE;
        EXPECT_EQ(device->CreateRasterizerState(&rd, &solid), S_OK);
        // Stencil stays off through the zero initialisation. With LESS, the triangle at depth 0.25
        // passes against a buffer cleared to 1.
        D3D11_DEPTH_STENCIL_DESC dd{};
        dd.DepthEnable = TRUE;
        dd.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
        dd.DepthFunc = D3D11_COMPARISON_LESS;
        EXPECT_EQ(device->CreateDepthStencilState(&dd, &depthTest), S_OK);
    }

    // Returns the one reference that creation gives, and the caller takes it over, normally into a
    // Ptr. The result is null if creation fails.
    ID3D11Buffer* Buffer(const void* bytes, UINT size, UINT bind)
    {
        ID3D11Buffer* b = nullptr;
        const D3D11_BUFFER_DESC d = BufferDesc(size, bind);
        const D3D11_SUBRESOURCE_DATA init{bytes, 0, 0};
        EXPECT_EQ(device->CreateBuffer(&d, &init, &b), S_OK);
        return b;
    }

    // A kW x kH texture; `texels` fills it.
    ID3D11Texture2D* Texture(UINT bind, D3D11_USAGE usage = D3D11_USAGE_DEFAULT, UINT cpu = 0,
                             DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM,
                             const std::vector<std::uint32_t>* texels = nullptr)
    {
        ID3D11Texture2D* tex = nullptr;
        const D3D11_TEXTURE2D_DESC d = TextureDesc(kW, kH, format, bind, usage, cpu);
        // The pitch assumes four bytes per texel, which holds for both formats used here, RGBA8
        // and D32_FLOAT. `texels` must hold kW * kH entries.
        const D3D11_SUBRESOURCE_DATA init{texels ? texels->data() : nullptr, kW * 4, 0};
        EXPECT_EQ(device->CreateTexture2D(&d, texels ? &init : nullptr, &tex), S_OK);
        return tex;
    }
    ID3D11Texture2D* Target()
    {
        // Both bind flags, so that a case can draw into the texture and then sample it.
        return Texture(D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    }
    ID3D11Texture2D* Staging()
    {
        // Staging textures take no bind flags. Both CPU access flags are set because some cases
        // read through Map and one writes through it.
        return Texture(0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE);
    }

    // The ASSERT leaves only this helper; a case that called it carries on after the failure has
    // been recorded.
    void Clear(ID3D11Texture2D* target, float r, float g, float b)
    {
        Ptr<ID3D11RenderTargetView> rtv;
        ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, &rtv), S_OK);
        const float colour[4] = {r, g, b, 1};
        context->ClearRenderTargetView(rtv, colour);
    }

    // Binds the target (and depth target) and the common state.
    void Bind(ID3D11Texture2D* target, ID3D11Texture2D* depth, ID3D11Buffer* vertices)
    {
        Ptr<ID3D11RenderTargetView> rtv;
        if (target)
        {
            ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, &rtv), S_OK);
        }
        Ptr<ID3D11DepthStencilView> dsv;
        if (depth)
        {
            ASSERT_EQ(device->CreateDepthStencilView(depth, nullptr, &dsv), S_OK);
        }
        // The views are released when this function returns; the context holds its own references
        // while they are bound. Without a target the count is 0.
        context->OMSetRenderTargets(target ? 1 : 0, &rtv.p, dsv);
        // Null selects the default depth state, which has no effect here because no depth view is
        // bound in that case.
        context->OMSetDepthStencilState(depth ? depthTest.p : nullptr, 0);
        const D3D11_VIEWPORT vp{0, 0, float(kW), float(kH), 0, 1};
        context->RSSetViewports(1, &vp);
        context->RSSetState(solid);
        const UINT stride = sizeof(Vertex), offset = 0;
        context->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
        context->IASetInputLayout(layout);
        // The pixel shader, its resources, the topology and the draw itself are left to Triangle
        // and Textured.
        context->VSSetShader(vs, nullptr, 0);
    }

    // A triangle of flat colour (and depth 0.25 into `depth`).
    void Triangle(ID3D11Texture2D* target, const float colour[4], ID3D11Texture2D* depth = nullptr)
    {
        // `At` supplies depth 0.25 by default.
        const Vertex corners[3] = {At(3.25f, 2.25f), At(27.75f, 4.25f), At(9.25f, 13.75f)};
        Ptr<ID3D11Buffer> vb(Buffer(corners, sizeof corners, D3D11_BIND_VERTEX_BUFFER));
        Bind(target, depth, vb);
        // Replaces all 16 bytes of the shared tint buffer, so `colour` must have four elements.
        // Cases draw several triangles in different colours, and each draw has to keep the colour
        // that was set before it.
        context->UpdateSubresource(tint, 0, nullptr, colour, 0, 0);
        context->PSSetConstantBuffers(0, 1, &tint.p);
        context->PSSetShader(flat, nullptr, 0);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->Draw(3, 0);
    }

    // `source` point-sampled over the whole of `target`, texel for texel.
    void Textured(ID3D11Texture2D* target, ID3D11Texture2D* source,
                  ID3D11Buffer* vertices = nullptr)
    {
        Ptr<ID3D11ShaderResourceView> srv;
        ASSERT_EQ(device->CreateShaderResourceView(source, nullptr, &srv), S_OK);
        // Substitute vertices must be four in strip order, like the quad.
        Bind(target, nullptr, vertices ? vertices : quadBuffer.p);
        context->PSSetShader(textured, nullptr, 0);
        context->PSSetShaderResources(0, 1, &srv.p);
        context->PSSetSamplers(0, 1, &point.p);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        context->Draw(4, 0);
        // Unbinds the source so that it does not stay bound as a shader input when a later step
        // uses the same texture as a target or a copy destination.
        ID3D11ShaderResourceView* none = nullptr;
        context->PSSetShaderResources(0, 1, &none);
    }

    // Destination first, as in CopyResource, which requires both resources to have the same type
    // and dimensions and compatible formats.
    void Copy(ID3D11Resource* dst, ID3D11Resource* src) { context->CopyResource(dst, src); }

    // Map with READ (rows without padding), kept as a result of the case.
    void MapRead(ID3D11Texture2D* staging)
    {
        D3D11_MAPPED_SUBRESOURCE m{};
        ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &m), S_OK);
        // The rows are copied one by one because RowPitch may be larger than 128 bytes and may
        // differ between executors. The packed result has 32 * 4 * 16 = 2048 bytes on both.
        std::vector<std::uint8_t> bytes(std::size_t(kW) * 4 * kH);
        for (UINT y = 0; y < kH; ++y)
            std::memcpy(bytes.data() + std::size_t(y) * kW * 4,
                        static_cast<const std::uint8_t*>(m.pData) + std::size_t(y) * m.RowPitch,
                        std::size_t(kW) * 4);
        context->Unmap(staging, 0);
        results.push_back(std::move(bytes));
    }

    // Declared first and therefore destroyed last, after the objects created from it.
    Ptr<ID3D11Device> device;
    Ptr<ID3D11DeviceContext> context;
    std::string kind;
    Ptr<ID3D11VertexShader> vs;
    Ptr<ID3D11PixelShader> textured, flat;
    Ptr<ID3D11InputLayout> layout;
    Ptr<ID3D11Buffer> quadBuffer, tint;
    Ptr<ID3D11SamplerState> point;
    Ptr<ID3D11RasterizerState> solid;
    Ptr<ID3D11DepthStencilState> depthTest;
    // What the case read during its run, then the bytes of `kept` after it.
    std::vector<std::vector<std::uint8_t>> results;
    std::vector<ID3D11Texture2D*> kept; // a reference each

    void Keep(std::initializer_list<ID3D11Texture2D*> textures)
    {
        for (ID3D11Texture2D* texture : textures)
        {
            // The textures belong to Ptrs local to the case and would be gone when it returns. The
            // extra reference carries them over to the test, which reads each one and releases it;
            // Bench itself does not release them.
            texture->AddRef();
            kept.push_back(texture);
        }
    }
};

// These components are whole bytes: 0.2, 0.8 and 0.4 times 255 are 51, 204 and 102.
const float kGreen[4] = {0.2f, 0.8f, 0.4f, 1.0f};
// These components fall halfway between bytes: 0.1, 0.3 and 0.9 times 255 are 25.5, 76.5 and
// 229.5. The two executors may round them differently, hence the tolerance of 1 in the comparison.
const float kBlue[4] = {0.1f, 0.3f, 0.9f, 1.0f};

struct Case
{
    const char* name;
    std::function<void(Bench&)> run;
    // Compared only when the Bench really runs on GL. Reading the kept textures comes after the
    // count and is not included.
    std::uint64_t readbacks; // from GL during the run
};

// Every case must call Keep or add to `results`, because the test rejects a case without results.
const Case kCases[] = {
    {"a drawn target copied to a texture, which a draw samples",
     [](Bench& b)
     {
         Ptr<ID3D11Texture2D> drawn(b.Target()), copy(b.Target()), out(b.Target());
         b.Clear(drawn, 1, 0, 0);
         b.Triangle(drawn, kGreen);
         b.Copy(copy, drawn);
         b.Textured(out, copy);
         b.Keep({out.p, copy.p});
     },
     0},
    {"a region of a drawn target updated, then sampled",
     [](Bench& b)
     {
         Ptr<ID3D11Texture2D> drawn(b.Target()), out(b.Target());
         b.Clear(drawn, 0, 0, 1);
         b.Triangle(drawn, kGreen);
         const std::vector<std::uint32_t> patch = Pattern(7, 5 * 20);
         // Right and bottom are exclusive: columns 6 to 25 and rows 3 to 7, which is 20 x 5 texels
         // and matches the patch with its pitch of 80 bytes.
         const D3D11_BOX box{6, 3, 0, 26, 8, 1};
         b.context->UpdateSubresource(drawn, 0, &box, patch.data(), 20 * 4, 0);
         // A pitch that is not a whole number of texels, one row.
         const D3D11_BOX row{1, 14, 0, 31, 15, 1};
         // With a single row the pitch is never used to step to another, so 0 will do. Columns 1
         // to 30 take the first 30 texels of the patch.
         b.context->UpdateSubresource(drawn, 0, &row, patch.data(), 0, 0);
         b.Textured(out, drawn);
         b.Keep({out.p, drawn.p});
     },
     0},
    {"a sampled texture updated between draws",
     [](Bench& b)
     {
         const std::vector<std::uint32_t> texels = Pattern(3, kW * kH);
         Ptr<ID3D11Texture2D> source(b.Texture(D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DEFAULT, 0,
                                               DXGI_FORMAT_R8G8B8A8_UNORM, &texels)),
             first(b.Target()), second(b.Target());
         // Drawn before the update, so this target must keep the old texels even if the executor
         // delays its work.
         b.Textured(first, source);
         const std::vector<std::uint32_t> patch = Pattern(9, 4 * 4);
         const D3D11_BOX box{10, 2, 0, 14, 6, 1};
         // 4 texels a row from rows of 18 bytes: a pitch GL takes row by row.
         std::vector<std::uint8_t> rows(18 * 4);
         // Each row has 16 bytes of texels and 2 bytes of padding, so row 3 starts at byte 54. A
         // pitch of 18 is no multiple of the texel size and cannot be expressed as a row length in
         // texels.
         for (int y = 0; y < 4; ++y)
             std::memcpy(rows.data() + y * 18, patch.data() + y * 4, 16);
         b.context->UpdateSubresource(source, 0, &box, rows.data(), 18, 0);
         b.Textured(second, source);
         b.Keep({first.p, second.p, source.p});
     },
     0},
    {"a drawn target copied to a staging texture and mapped",
     [](Bench& b)
     {
         Ptr<ID3D11Texture2D> drawn(b.Target()), staging(b.Staging());
         b.Clear(drawn, 0.5f, 0.5f, 0.5f);
         b.Triangle(drawn, kBlue);
         b.Copy(staging, drawn);
         b.Triangle(drawn, kGreen); // after the copy: the staging texture keeps the first
         b.MapRead(staging);
         // Read by the test after the run, so the one expected readback is the Map alone.
         b.Keep({drawn.p});
     },
     1},
    {"a staging copy copied on to a second staging texture and to a texture, and sampled",
     [](Bench& b)
     {
         Ptr<ID3D11Texture2D> drawn(b.Target()), s1(b.Staging()), s2(b.Staging()),
             copy(b.Texture(D3D11_BIND_SHADER_RESOURCE)), out(b.Target());
         b.Clear(drawn, 0, 1, 0);
         b.Triangle(drawn, kBlue);
         // The contents pass through two staging textures without a Map, so nothing has to leave
         // GL until the test reads the results.
         b.Copy(s1, drawn);
         b.Copy(s2, s1);
         b.Copy(copy, s2);
         b.Textured(out, copy);
         b.Keep({out.p, copy.p});
     },
     0},
    {"a region of a staging copy updated, then mapped",
     [](Bench& b)
     {
         Ptr<ID3D11Texture2D> drawn(b.Target()), staging(b.Staging());
         b.Clear(drawn, 1, 1, 0);
         b.Triangle(drawn, kBlue);
         b.Copy(staging, drawn);
         const std::vector<std::uint32_t> patch = Pattern(11, 3 * 9);
         const D3D11_BOX box{20, 10, 0, 29, 13, 1};
         // The patch lands on top of a copy that has not been read yet. The single readback at Map
         // has to deliver both, the drawn picture and the 9 x 3 texels over it.
         b.context->UpdateSubresource(staging, 0, &box, patch.data(), 9 * 4, 0);
         b.MapRead(staging);
     },
     1},
    {"a staging texture written through Map, copied to a texture and sampled",
     [](Bench& b)
     {
         Ptr<ID3D11Texture2D> staging(b.Staging()), copy(b.Texture(D3D11_BIND_SHADER_RESOURCE)),
             out(b.Target());
         D3D11_MAPPED_SUBRESOURCE m{};
         ASSERT_EQ(b.context->Map(staging, 0, D3D11_MAP_WRITE, 0, &m), S_OK);
         const std::vector<std::uint32_t> texels = Pattern(5, kW * kH);
         // Steps by RowPitch on the mapped side and by kW texels in the pattern. Each texel of the
         // mapping is written, so the old contents do not matter.
         for (UINT y = 0; y < kH; ++y)
             std::memcpy(static_cast<std::uint8_t*>(m.pData) + y * m.RowPitch,
                         texels.data() + y * kW, kW * 4);
         b.context->Unmap(staging, 0);
         b.Copy(copy, staging);
         b.Textured(out, copy);
         b.Keep({out.p});
     },
     0},
    {"a copy over a drawn texture replaces what was drawn",
     [](Bench& b)
     {
         const std::vector<std::uint32_t> texels = Pattern(13, kW * kH);
         Ptr<ID3D11Texture2D> source(b.Texture(D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DEFAULT, 0,
                                               DXGI_FORMAT_R8G8B8A8_UNORM, &texels)),
             drawn(b.Target()), out(b.Target());
         b.Clear(drawn, 1, 0, 1);
         b.Triangle(drawn, kGreen);
         // The drawn texture is the destination here: neither the clear nor the triangle may show
         // through in `out`.
         b.Copy(drawn, source);
         b.Textured(out, drawn);
         b.Keep({out.p, drawn.p});
     },
     0},
    {"vertex buffers copied and partly updated between draws",
     [](Bench& b)
     {
         Ptr<ID3D11Texture2D> source(b.Target()), first(b.Target()), second(b.Target());
         b.Clear(source, 0.3f, 0.6f, 0.9f);
         b.Triangle(source, kGreen);
         // Covers clip x from -1 to 0.5 and y from 1 to -0.5, which is the first 24 columns and 12
         // rows. Coordinates up to 0.75 keep it texel for texel.
         const Vertex half[4] = {{-1, 1, 0.5f, 0, 0},
                                 {0.5f, 1, 0.5f, 0.75f, 0},
                                 {-1, -0.5f, 0.5f, 0, 0.75f},
                                 {0.5f, -0.5f, 0.5f, 0.75f, 0.75f}};
         Ptr<ID3D11Buffer> vertices(b.Buffer(half, sizeof half, D3D11_BIND_VERTEX_BUFFER));
         // The smaller quad leaves pixels untouched, and their contents would be undefined without
         // this clear.
         b.Clear(first, 0, 0, 0);
         b.Textured(first, source, vertices);
         // Both buffers hold four vertices, 80 bytes, as CopyResource needs equal sizes. The first
         // draw must already have used the old vertices.
         b.Copy(vertices, b.quadBuffer);
         const Vertex corner{0.25f, -0.25f, 0.5f, 0.5f, 0.5f}; // the last vertex only
         // For a buffer the box counts bytes: 60 to 80 is the fourth vertex. The first three must
         // still be those of the copied quad.
         const D3D11_BOX box{3 * sizeof(Vertex), 0, 0, 4 * sizeof(Vertex), 1, 1};
         b.context->UpdateSubresource(vertices, 0, &box, &corner, 0, 0);
         b.Clear(second, 0, 0, 0);
         b.Textured(second, source, vertices);
         b.Keep({first.p, second.p});
     },
     0},
    {"a drawn depth target copied to another and to a staging texture, and mapped",
     [](Bench& b)
     {
         const auto depthTexture = [&](D3D11_USAGE usage, UINT bind, UINT cpu)
         { return b.Texture(bind, usage, cpu, DXGI_FORMAT_D32_FLOAT); };
         Ptr<ID3D11Texture2D> depth(depthTexture(D3D11_USAGE_DEFAULT, D3D11_BIND_DEPTH_STENCIL, 0)),
             copy(depthTexture(D3D11_USAGE_DEFAULT, D3D11_BIND_DEPTH_STENCIL, 0)),
             staging(depthTexture(D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ)),
             target(b.Target());
         Ptr<ID3D11DepthStencilView> dsv;
         ASSERT_EQ(b.device->CreateDepthStencilView(depth, nullptr, &dsv), S_OK);
         // Clearing to 1 lets the triangle at 0.25 pass the LESS test, so the result holds two
         // known depths.
         b.context->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH, 1.0f, 0);
         b.Triangle(target, kGreen, depth);
         b.Copy(copy, depth);
         // Taken from the copy rather than from the original, so the mapped bytes are right only
         // if both depth copies work. The colour target serves the draw and is not compared.
         b.Copy(staging, copy);
         b.MapRead(staging);
     },
     1},
    {"the test interface reads one of two drawn targets",
     [](Bench& b)
     {
         Ptr<ID3D11Texture2D> one(b.Target()), two(b.Target());
         b.Clear(one, 0, 0, 0);
         b.Triangle(one, kGreen);
         b.Clear(two, 1, 1, 1);
         b.Triangle(two, kBlue);
         // Read during the run rather than through Keep, so that it counts. Two targets have been
         // drawn, but the expected count of 1 allows only the requested one to be read back.
         b.results.push_back(t::ResourceBytes(one));
     },
     1},
};

class GlTransfers : public D3D
{
protected:
    // Each case gets its own devices from Bench.
    bool WantsDevice() const override { return false; }
};

TEST_F(GlTransfers, CopiesAndUpdatesStayInGlAndAgreeWithTheSoftwareDevice)
{
    for (const Case& c : kCases)
    {
        std::vector<std::vector<std::uint8_t>> seen[2];
        std::string kinds[2];
        const char* const executors[2] = {"software", "opengl"};
        for (int e = 0; e < 2; ++e)
        {
            std::string output; // a call the device refused would be named here
            // Registered before the Bench is built, so errors while it creates its objects are
            // caught too. The listener writes into `output` and has to be removed before that
            // string goes out of scope.
            const int listener = platform::AddDebugListener(
                [](const char* text, void* user) { *static_cast<std::string*>(user) += text; },
                &output);
            Bench b(executors[e]);
            ASSERT_TRUE(b.device);
            kinds[e] = b.kind;
            // The counter runs on from case to case, so only the difference belongs to this one.
            const std::uint64_t before = t::GlReadbackCount();
            c.run(b);
            if (b.kind == "opengl")
            {
                EXPECT_EQ(t::GlReadbackCount() - before, c.readbacks)
                    << c.name << ": readbacks from GL";
            }
            for (ID3D11Texture2D* texture : b.kept)
            {
                b.results.push_back(t::ResourceBytes(texture));
                // Gives back the reference that Keep took.
                texture->Release();
            }
            // Only plain bytes are moved out, so they outlive the Bench and its device, which end
            // with this iteration.
            seen[e] = std::move(b.results);
            platform::RemoveDebugListener(listener);
            EXPECT_EQ(output.find("D3D11 ERROR"), std::string::npos) << c.name << "\n" << output;
        }
        // Comes after both runs of the first case, so the software device has been exercised at
        // least once even where GL is absent.
        if (kinds[1] != "opengl")
            GTEST_SKIP() << "no OpenGL 3.3 core context here (needs EGL and Mesa)";
        // Guards the indexing below, which uses one index for both lists.
        ASSERT_EQ(seen[0].size(), seen[1].size()) << c.name;
        ASSERT_FALSE(seen[0].empty()) << c.name;
        for (std::size_t i = 0; i < seen[0].size(); ++i)
        {
            ASSERT_EQ(seen[0][i].size(), seen[1][i].size()) << c.name;
            // Flat colour within 1 (GL converts 0.3 x 255 its own way), clears, point sampling
            // and copies of those: nothing else differs.
            std::size_t differ = 0, first = 0;
            // Goes backwards so that `first` ends up as the lowest differing byte. Testing k
            // before the decrement stops at 0 without wrapping the unsigned index.
            for (std::size_t k = seen[0][i].size(); k-- > 0;)
                if (std::abs(int(seen[0][i][k]) - int(seen[1][i][k])) > 1)
                    ++differ, first = k;
            // Translates the byte offset into a pixel: byte 136 is texel 34, which is column 34 %
            // 32 = 2 of row 34 / 32 = 1.
            EXPECT_EQ(differ, 0u) << c.name << ", result " << i << ": from byte " << first
                                  << " (pixel " << first / 4 % kW << ", " << first / 4 / kW
                                  << "), software " << int(seen[0][i][first]) << ", GL "
                                  << int(seen[1][i][first]);
        }
    }
}

} // namespace
} // namespace d3dtest
