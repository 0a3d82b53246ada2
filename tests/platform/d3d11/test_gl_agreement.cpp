// The GL executor against the software device: each scene of the table is drawn on a device of
// each kind with the engine's programs, read back through a STAGING copy and Map, and compared
// texel by texel. Vertices lie on quarter pixels, so no triangle edge passes through a pixel
// centre; then every covered pixel must be covered on both (a pixel covered on one device only
// differs from the background by far more than any tolerance), and the colours agree within 1
// per channel for flat colour, blending and point sampling and within 2 for bilinear sampling
// (GL's filter weights are its own). Runs on Mesa's software GL without a display.

#include "d3d_fixture.h"

#include "shaders/flat_ps.h"
#include "shaders/line_transform_vs.h"
#include "shaders/sprite_ps.h"
#include "shaders/sprite_vs.h"
#include "shaders/transform_vs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>

namespace d3dtest
{
namespace
{

// The size of the colour and depth targets of each rig. The projection, the viewport and the pixel
// named in a failure are worked out from it, so scene coordinates must be chosen to suit it.
constexpr UINT kW = 64, kH = 32;

// Three packed floats, 12 bytes, matching the R32G32B32_FLOAT POSITION element; sizeof(Vertex) is
// used as the stride. x and y are in target pixels, while z passes through the projection
// unchanged and becomes the depth.
struct Vertex
{
    float x, y, z;
};

// One device with a colour and a depth target, the engine's programs and their layouts.
class Rig
{
public:
    // Leaves the device ready to draw: target cleared and bound, viewport, rasterizer state and
    // constant buffers set, so a scene only adds what differs. If no device could be made, `kind`
    // stays empty and the other members null, so a caller checks `kind` before anything else.
    explicit Rig(const char* executor, DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM)
    {
        EXPECT_EQ(CreateDeviceOn(executor, &device, &context), S_OK);
        if (!device)
            return;
        // Asked of the device itself rather than copied from the argument, so a device that came
        // up on another executor is noticed.
        kind = t::DeviceExecutor(device);
        using namespace sprite_programs;
        EXPECT_EQ(device->CreateVertexShader(transform_vs, transform_vs_size, nullptr, &flatVs),
                  S_OK);
        EXPECT_EQ(
            device->CreateVertexShader(line_transform_vs, line_transform_vs_size, nullptr, &lineVs),
            S_OK);
        EXPECT_EQ(device->CreatePixelShader(flat_ps, flat_ps_size, nullptr, &flatPs), S_OK);
        EXPECT_EQ(device->CreateVertexShader(sprite_vs, sprite_vs_size, nullptr, &spriteVs), S_OK);
        EXPECT_EQ(device->CreatePixelShader(sprite_ps, sprite_ps_size, nullptr, &spritePs), S_OK);
        const D3D11_INPUT_ELEMENT_DESC position{
            "POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
        // The layout is checked against the inputs of transform_vs, but Flat also uses it with the
        // line program, so both programs must keep the same POSITION input.
        EXPECT_EQ(
            device->CreateInputLayout(&position, 1, transform_vs, transform_vs_size, &flatLayout),
            S_OK);
        // Texture coordinates come from slot 3, not slot 1; Sprite binds its second buffer there,
        // and the two must change together.
        const D3D11_INPUT_ELEMENT_DESC sprite[] = {
            position,
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 3, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
        EXPECT_EQ(device->CreateInputLayout(sprite, 2, sprite_vs, sprite_vs_size, &spriteLayout),
                  S_OK);
        // Pixels to clip space: [x y z 1] x P, P's last row holding the offsets; the view and
        // world matrices and the texture-coordinate matrix are the identity.
        const float projection[16] = {2.0f / kW, 0, 0, 0, 0,  -2.0f / kH, 0, 0,
                                      0,         0, 1, 0, -1, 1,          0, 1};
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // Assigning to `p` directly hands over the one reference the helper returns, without
        // adding another, so the pointer must be empty beforehand. As an example of the
        // projection, pixel (0, 0) goes to (-1, 1), the top-left corner, and (32, 16) goes to 32 x
        // 2/64 - 1 = 0 and 16 x -2/32 + 1 = 0, the centre.
        cbProjection.p = Constant(projection, 64);
        cbView.p = Constant(identity, 64);
        cbWorld.p = Constant(identity, 64);
        cbUv.p = Constant(identity, 64);
        const float white[4] = {1, 1, 1, 1};
        // Four floats, one shader constant. Colour overwrites the contents later while the buffer
        // itself stays bound.
        cbColour.p = Constant(white, 16);

        target.p = Texture(kW, kH, format, D3D11_BIND_RENDER_TARGET);
        EXPECT_EQ(device->CreateRenderTargetView(target, nullptr, &rtv), S_OK);
        depth.p = Texture(kW, kH, DXGI_FORMAT_D32_FLOAT, D3D11_BIND_DEPTH_STENCIL);
        EXPECT_EQ(device->CreateDepthStencilView(depth, nullptr, &dsv), S_OK);
        const float background[4] = {0.1f, 0.2f, 0.3f, 1.0f};
        context->ClearRenderTargetView(rtv, background);
        context->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH, 1.0f, 0);
        // No depth target is bound by default, so overlapping shapes simply cover each other in
        // drawing order. The depth scene binds `dsv` itself.
        context->OMSetRenderTargets(1, &rtv.p, nullptr);
        const D3D11_VIEWPORT vp{0, 0, float(kW), float(kH), 0, 1};
        context->RSSetViewports(1, &vp);
        // Direct3D culls back faces unless told otherwise; with culling off, triangles of both
        // windings show up in the scenes that do not test culling.
        Rasterizer(D3D11_CULL_NONE, false);
        // The order is the slot order the vertex programs read: projection, view, world and
        // texture-coordinate matrix in slots 0 to 3. The pixel programs take the colour from slot
        // 4.
        ID3D11Buffer* const vsConstants[] = {cbProjection, cbView, cbWorld, cbUv};
        context->VSSetConstantBuffers(0, 4, vsConstants);
        context->PSSetConstantBuffers(4, 1, &cbColour.p);
    }

    // New objects, one reference each (the caller's).
    ID3D11Buffer* Constant(const void* bytes, UINT size)
    {
        return MakeBuffer(bytes, size, D3D11_BIND_CONSTANT_BUFFER);
    }

    // CreateBuffer copies the initial bytes, so callers can pass local arrays. After a failed
    // creation the failure is recorded and null is returned.
    ID3D11Buffer* MakeBuffer(const void* bytes, UINT size, UINT bind)
    {
        ID3D11Buffer* b = nullptr;
        const D3D11_BUFFER_DESC d = BufferDesc(size, bind);
        const D3D11_SUBRESOURCE_DATA init{bytes, 0, 0};
        EXPECT_EQ(device->CreateBuffer(&d, &init, &b), S_OK);
        return b;
    }

    ID3D11Texture2D* Texture(UINT w, UINT h, DXGI_FORMAT format, UINT bind,
                             const void* texels = nullptr)
    {
        ID3D11Texture2D* tex = nullptr;
        const D3D11_TEXTURE2D_DESC d = TextureDesc(w, h, format, bind);
        // The row pitch assumes 4 bytes per texel, so initial texels can be given only for formats
        // of that size, with rows packed tightly. Without texels no initial data is passed at all.
        const D3D11_SUBRESOURCE_DATA init{texels, w * 4, 0};
        EXPECT_EQ(device->CreateTexture2D(&d, texels ? &init : nullptr, &tex), S_OK);
        return tex;
    }

    void Rasterizer(D3D11_CULL_MODE cull, bool frontCcw, D3D11_FILL_MODE fill = D3D11_FILL_SOLID,
                    bool depthClip = true)
    {
        // Zeroing the description turns depth clipping off, the opposite of Direct3D's default, so
        // it is set explicitly below. The context keeps its own reference to the bound state,
        // which lets the local pointer go at the end.
        D3D11_RASTERIZER_DESC d{};
        d.FillMode = fill;
        d.CullMode = cull;
        d.FrontCounterClockwise = frontCcw;
        d.DepthClipEnable = depthClip;
        Ptr<ID3D11RasterizerState> state;
        EXPECT_EQ(device->CreateRasterizerState(&d, &state), S_OK);
        context->RSSetState(state);
    }

    void Blend(bool enable, D3D11_BLEND src, D3D11_BLEND dst, D3D11_BLEND_OP op,
               UINT8 mask = D3D11_COLOR_WRITE_ENABLE_ALL, const float* factor = nullptr)
    {
        // Alpha takes the alpha form of a colour factor.
        const auto alpha = [](D3D11_BLEND f)
        {
            // Direct3D does not accept colour factors in the alpha half of a blend description.
            // DEST_COLOR with ZERO, for example, becomes DEST_ALPHA with ZERO for alpha, while
            // factors such as ONE, SRC_ALPHA or BLEND_FACTOR are valid there and pass through.
            switch (f)
            {
            case D3D11_BLEND_SRC_COLOR:
                return D3D11_BLEND_SRC_ALPHA;
            case D3D11_BLEND_INV_SRC_COLOR:
                return D3D11_BLEND_INV_SRC_ALPHA;
            case D3D11_BLEND_DEST_COLOR:
                return D3D11_BLEND_DEST_ALPHA;
            case D3D11_BLEND_INV_DEST_COLOR:
                return D3D11_BLEND_INV_DEST_ALPHA;
            default:
                return f;
            }
        };
        D3D11_BLEND_DESC d{};
        // Fields in order: enable, the colour factors and operation, the alpha factors and
        // operation, write mask. Colour and alpha share the operation. Only target 0 is filled in,
        // the only one the rig binds.
        d.RenderTarget[0] = {enable, src, dst, op, alpha(src), alpha(dst), op, mask};
        Ptr<ID3D11BlendState> state;
        EXPECT_EQ(device->CreateBlendState(&d, &state), S_OK);
        // A null factor stands for 1 in each channel, and the sample mask lets all samples
        // through.
        context->OMSetBlendState(state, factor, 0xFFFFFFFFu);
    }

    void Colour(float r, float g, float b, float a)
    {
        const float c[4] = {r, g, b, a};
        // Replaces the whole 16-byte buffer. Draws already issued keep the colour they were issued
        // with, so a scene can call this between draws. The colour then holds for later draws,
        // sprites included, until the next call.
        context->UpdateSubresource(cbColour, 0, nullptr, c, 0, 0);
    }

    // Flat-coloured primitives of `vertices` (pixel coordinates) in `topology`.
    void Flat(const std::vector<Vertex>& vertices,
              D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST,
              bool line = false)
    {
        // The buffer is sized from the vertices, so the list must not be empty; kTriangles takes 6
        // x 12 = 72 bytes. The context holds on to the bound buffer after this pointer is gone.
        Ptr<ID3D11Buffer> vb(MakeBuffer(vertices.data(), UINT(vertices.size() * sizeof(Vertex)),
                                        D3D11_BIND_VERTEX_BUFFER));
        const UINT stride = sizeof(Vertex), offset = 0;
        context->IASetVertexBuffers(0, 1, &vb.p, &stride, &offset);
        context->IASetInputLayout(flatLayout);
        context->IASetPrimitiveTopology(topology);
        // `line` selects only the vertex program. It has to be set by the caller along with a line
        // topology, as nothing here derives one from the other.
        context->VSSetShader(line ? lineVs : flatVs, nullptr, 0);
        context->PSSetShader(flatPs, nullptr, 0);
        context->Draw(UINT(vertices.size()), 0);
    }

    // A textured quad from (x0, y0) to (x1, y1) with texture coordinates u0..u1, v0..v1 (indexed).
    void Sprite(ID3D11ShaderResourceView* view, const D3D11_SAMPLER_DESC& sd, float x0, float y0,
                float x1, float y1, float u0, float v0, float u1, float v1)
    {
        // Corners run top left, top right, bottom left, bottom right. The triangles 0-1-2 and
        // 2-1-3 share the diagonal from corner 1 to corner 2 and are both clockwise on the screen,
        // so culling treats the two halves alike.
        const Vertex corners[4] = {{x0, y0, 0}, {x1, y0, 0}, {x0, y1, 0}, {x1, y1, 0}};
        const float uvs[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
        const UINT indices[6] = {0, 1, 2, 2, 1, 3};
        Ptr<ID3D11Buffer> positions(MakeBuffer(corners, sizeof corners, D3D11_BIND_VERTEX_BUFFER));
        Ptr<ID3D11Buffer> coords(MakeBuffer(uvs, sizeof uvs, D3D11_BIND_VERTEX_BUFFER));
        Ptr<ID3D11Buffer> ib(MakeBuffer(indices, sizeof indices, D3D11_BIND_INDEX_BUFFER));
        Ptr<ID3D11SamplerState> sampler;
        EXPECT_EQ(device->CreateSamplerState(&sd, &sampler), S_OK);
        // Strides of the two streams: 12 bytes for three position floats, 8 for two texture
        // coordinates. Slots 0 and 3 are those named in spriteLayout.
        const UINT s12 = 12, s8 = 8, zero = 0;
        context->IASetVertexBuffers(0, 1, &positions.p, &s12, &zero);
        context->IASetVertexBuffers(3, 1, &coords.p, &s8, &zero);
        context->IASetIndexBuffer(ib, DXGI_FORMAT_R32_UINT, 0);
        context->IASetInputLayout(spriteLayout);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(spriteVs, nullptr, 0);
        context->PSSetShader(spritePs, nullptr, 0);
        context->PSSetShaderResources(0, 1, &view);
        context->PSSetSamplers(0, 1, &sampler.p);
        context->DrawIndexed(6, 0, 0);
    }

    // The target through a STAGING copy and Map.
    std::vector<std::uint8_t> Read(ID3D11Texture2D* texture)
    {
        D3D11_TEXTURE2D_DESC d{};
        texture->GetDesc(&d);
        Ptr<ID3D11Texture2D> staging;
        // A staging texture has no bind flags and can be mapped for reading, which the drawn
        // target cannot. CopyResource needs the same size and format on both sides, so they are
        // taken from the source.
        const D3D11_TEXTURE2D_DESC sd =
            TextureDesc(d.Width, d.Height, d.Format, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
        EXPECT_EQ(device->CreateTexture2D(&sd, nullptr, &staging), S_OK);
        context->CopyResource(staging, texture);
        D3D11_MAPPED_SUBRESOURCE m{};
        EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &m), S_OK);
        // Mapped rows can be padded, so they are copied one by one, RowPitch apart in the source
        // and packed in the result: 64 x 4 = 256 bytes a row, 8192 for the whole target. If Map
        // gave no pointer, the loop is skipped and the bytes stay zero.
        std::vector<std::uint8_t> bytes(std::size_t(d.Width) * 4 * d.Height);
        for (UINT y = 0; m.pData && y < d.Height; ++y)
            std::memcpy(bytes.data() + std::size_t(y) * d.Width * 4,
                        static_cast<const std::uint8_t*>(m.pData) + std::size_t(y) * m.RowPitch,
                        std::size_t(d.Width) * 4);
        context->Unmap(staging, 0);
        return bytes;
    }

    std::string kind;
    // Members are destroyed in reverse order, so the objects declared below are released before
    // the context and the device.
    Ptr<ID3D11Device> device;
    Ptr<ID3D11DeviceContext> context;
    Ptr<ID3D11VertexShader> flatVs, lineVs, spriteVs;
    Ptr<ID3D11PixelShader> flatPs, spritePs;
    Ptr<ID3D11InputLayout> flatLayout, spriteLayout;
    Ptr<ID3D11Buffer> cbProjection, cbView, cbWorld, cbUv, cbColour;
    // `checker` stays empty until a scene calls Checker.
    Ptr<ID3D11Texture2D> target, depth, checker;
    Ptr<ID3D11RenderTargetView> rtv;
    Ptr<ID3D11DepthStencilView> dsv;
};

// A 4 x 4 texture of distinct colours and alphas (the rig keeps it), and a new view of it.
ID3D11ShaderResourceView* Checker(Rig& rig)
{
    std::uint32_t texels[16];
    // A fixed seed gives both devices the same texels and makes each run repeat the last.
    std::mt19937 rng(7);
    // Setting bit 30 puts at least 64 in the alpha byte, the highest of the four, so no texel
    // vanishes completely when blended by its alpha.
    for (auto& t : texels)
        t = rng() | 0x40000000u;
    // Stored without releasing an earlier texture, so this is called at most once per rig.
    rig.checker.p =
        rig.Texture(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE, texels);
    // The view is returned with one reference that belongs to the caller; the scenes wrap it in a
    // Ptr at once.
    ID3D11ShaderResourceView* view = nullptr;
    EXPECT_EQ(rig.device->CreateShaderResourceView(rig.checker, nullptr, &view), S_OK);
    return view;
}

D3D11_SAMPLER_DESC Sampler(D3D11_FILTER filter, D3D11_TEXTURE_ADDRESS_MODE address)
{
    // Zero is not a valid comparison function or anisotropy, so both get a legal value even where
    // the filter ignores them. The border colour matters only in BORDER mode and differs from the
    // background, so a border texel cannot pass for an uncovered pixel. The huge MaxLOD leaves the
    // mip level without an upper limit.
    D3D11_SAMPLER_DESC d{};
    d.Filter = filter;
    d.AddressU = d.AddressV = d.AddressW = address;
    d.MaxAnisotropy = 1;
    d.ComparisonFunc = D3D11_COMPARISON_NEVER;
    d.BorderColor[0] = 0.9f;
    d.BorderColor[1] = 0.1f;
    d.BorderColor[2] = 0.5f;
    d.BorderColor[3] = 1.0f;
    d.MaxLOD = 3.4e38f;
    return d;
}

// One row of the table. `format` is that of the colour target the rig is made with, and `draw`
// receives the rig already cleared.
struct Scene
{
    std::string name;
    int tolerance; // per channel
    DXGI_FORMAT format;
    // Called once per device, so it must issue the same commands each time and carry nothing over
    // from the first call.
    std::function<void(Rig&)> draw;
};

// Triangles of both windings, vertices on quarter pixels.
const std::vector<Vertex> kTriangles = {
    {2.25f, 1.75f, 0},  {30.75f, 3.25f, 0},  {9.5f, 27.25f, 0},  // clockwise on the screen
    {40.25f, 2.75f, 0}, {35.75f, 29.25f, 0}, {61.25f, 20.5f, 0}, // counter-clockwise
};

// Builds the table without touching a device. The scenes run after this function has returned, so
// the lambdas made in loops capture their loop values by copy.
std::vector<Scene> Scenes()
{
    std::vector<Scene> scenes;
    // Nothing is drawn, so this compares the rig's clear alone, and the tolerance of 0 demands
    // identical bytes. Read returns bytes in memory order, so the BGRA variant also checks that
    // both devices store blue first.
    scenes.push_back({"clear", 0, DXGI_FORMAT_R8G8B8A8_UNORM, [](Rig&) {}});
    scenes.push_back({"clear BGRA", 0, DXGI_FORMAT_B8G8R8A8_UNORM, [](Rig&) {}});
    scenes.push_back({"flat triangles", 1, DXGI_FORMAT_R8G8B8A8_UNORM,
                      [](Rig& r)
                      {
                          r.Colour(0.8f, 0.4f, 0.123f, 1.0f);
                          r.Flat(kTriangles);
                      }});
    scenes.push_back({"flat triangles BGRA", 1, DXGI_FORMAT_B8G8R8A8_UNORM,
                      [](Rig& r)
                      {
                          r.Colour(0.8f, 0.4f, 0.123f, 1.0f);
                          r.Flat(kTriangles);
                      }});
    scenes.push_back({"triangle strip", 1, DXGI_FORMAT_R8G8B8A8_UNORM,
                      [](Rig& r)
                      {
                          r.Colour(0.3f, 0.9f, 0.6f, 1.0f);
                          // Five strip vertices make three triangles: 0-1-2, 1-2-3 and 2-3-4.
                          // Strips alternate the vertex order of their triangles, which has no
                          // effect here because culling is off.
                          r.Flat({{3.25f, 3.25f, 0},
                                  {20.75f, 5.25f, 0},
                                  {5.25f, 25.75f, 0},
                                  {30.25f, 28.75f, 0},
                                  {50.75f, 4.25f, 0}},
                                 D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
                      }});
    // Three modes by two front faces make six scenes. With BACK and clockwise fronts only the
    // first triangle of kTriangles remains; making counter-clockwise the front leaves the second
    // instead. White converts to exactly 255, so no rounding allowance is needed.
    for (D3D11_CULL_MODE cull : {D3D11_CULL_NONE, D3D11_CULL_FRONT, D3D11_CULL_BACK})
        for (bool ccw : {false, true})
            scenes.push_back({std::string("culling mode ") + std::to_string(cull) +
                                  (ccw ? ", front counter-clockwise" : ", front clockwise"),
                              0, DXGI_FORMAT_R8G8B8A8_UNORM,
                              [cull, ccw](Rig& r)
                              {
                                  r.Rasterizer(cull, ccw);
                                  r.Colour(1, 1, 1, 1);
                                  r.Flat(kTriangles);
                              }});
    struct BlendCase
    {
        D3D11_BLEND src, dst;
        D3D11_BLEND_OP op;
    };
    for (const BlendCase& b :
         {BlendCase{D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD},
          BlendCase{D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_OP_ADD},
          BlendCase{D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_OP_SUBTRACT},
          BlendCase{D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_OP_REV_SUBTRACT},
          BlendCase{D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_OP_MIN},
          BlendCase{D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_OP_MAX},
          BlendCase{D3D11_BLEND_DEST_COLOR, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD},
          BlendCase{D3D11_BLEND_BLEND_FACTOR, D3D11_BLEND_INV_BLEND_FACTOR, D3D11_BLEND_OP_ADD}})
        scenes.push_back({"blending " + std::to_string(b.src) + ", " + std::to_string(b.dst) +
                              ", op " + std::to_string(b.op),
                          1, DXGI_FORMAT_R8G8B8A8_UNORM,
                          [b](Rig& r)
                          {
                              // Used only by the BLEND_FACTOR case, where red becomes 0.25 x
                              // source + 0.75 x target; the other cases ignore it.
                              const float factor[4] = {0.25f, 0.5f, 0.75f, 0.3f};
                              r.Blend(true, b.src, b.dst, b.op, D3D11_COLOR_WRITE_ENABLE_ALL,
                                      factor);
                              // The first draw blends with the background, the second partly with
                              // the result of the first. With SRC_ALPHA and INV_SRC_ALPHA, red
                              // goes from 0.1 to 0.9 x 0.55 + 0.1 x 0.45 = 0.54, then to 0.2 x
                              // 0.35 + 0.54 x 0.65 = 0.421. SUBTRACT takes blue to 0.2 - 0.3,
                              // below zero, so clamping is covered too.
                              r.Colour(0.9f, 0.6f, 0.2f, 0.55f);
                              r.Flat(kTriangles);
                              r.Colour(0.2f, 0.7f, 0.95f, 0.35f);
                              r.Flat({{5.25f, 10.25f, 0}, {60.75f, 12.25f, 0}, {30.5f, 30.75f, 0}});
                          }});
    scenes.push_back(
        {"line list and strip", 1, DXGI_FORMAT_R8G8B8A8_UNORM,
         [](Rig& r)
         {
             r.Colour(1, 1, 0.5f, 1);
             // Six list vertices make three separate lines; the four strip vertices further down
             // make three joined ones. The end points are deliberately not on quarter pixels, as
             // lines follow other coverage rules than triangles do.
             r.Flat({{2.3f, 3.1f, 0},
                     {40.7f, 9.2f, 0},
                     {5.6f, 2.2f, 0},
                     {9.1f, 29.7f, 0},
                     {60.2f, 30.6f, 0},
                     {45.3f, 1.4f, 0}},
                    D3D11_PRIMITIVE_TOPOLOGY_LINELIST, true);
             r.Colour(0.5f, 1, 1, 1);
             r.Flat({{12.3f, 20.1f, 0}, {30.7f, 25.2f, 0}, {35.6f, 12.2f, 0}, {50.1f, 14.7f, 0}},
                    D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP, true);
         }});
    scenes.push_back({"wireframe", 1, DXGI_FORMAT_R8G8B8A8_UNORM,
                      [](Rig& r)
                      {
                          // Only the three edges are drawn, although the topology is still a
                          // triangle list and the ordinary flat program is used.
                          r.Rasterizer(D3D11_CULL_NONE, false, D3D11_FILL_WIREFRAME);
                          r.Colour(1, 0.5f, 1, 1);
                          r.Flat({{3.3f, 3.1f, 0}, {50.7f, 6.2f, 0}, {20.6f, 28.2f, 0}});
                      }});
    scenes.push_back({"write mask red and alpha", 1, DXGI_FORMAT_R8G8B8A8_UNORM,
                      [](Rig& r)
                      {
                          // Blending is off, so only the mask matters: covered pixels get red 0.9
                          // and alpha 0.5, while green and blue keep the background's 0.2 and 0.3.
                          r.Blend(false, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD,
                                  D3D11_COLOR_WRITE_ENABLE_RED | D3D11_COLOR_WRITE_ENABLE_ALPHA);
                          r.Colour(0.9f, 0.9f, 0.9f, 0.5f);
                          r.Flat(kTriangles);
                      }});
    scenes.push_back({"viewport inside the target", 1, DXGI_FORMAT_R8G8B8A8_UNORM,
                      [](Rig& r)
                      {
                          // The projection still spans 64 x 32, so this viewport halves everything
                          // and moves it: x becomes 8 + x/2 and y becomes 4 + y/2. The vertex
                          // (90.75, 2.25) lands at (53.375, 5.125), beyond the right edge at 40.
                          const D3D11_VIEWPORT vp{8, 4, 32, 16, 0, 1};
                          r.context->RSSetViewports(1, &vp);
                          r.Colour(0.5f, 0.25f, 1.0f, 1.0f);
                          // Reaches past the viewport: the implicit scissor keeps it inside.
                          r.Flat({{-20.25f, -10.25f, 0}, {90.75f, 2.25f, 0}, {10.5f, 60.75f, 0}});
                      }});
    scenes.push_back(
        {"depth test", 1, DXGI_FORMAT_R8G8B8A8_UNORM,
         [](Rig& r)
         {
             // Stencil stays off through the zeroed description. LESS keeps the nearer surface,
             // and a passing pixel also writes its depth, which the test compares afterwards.
             D3D11_DEPTH_STENCIL_DESC d{};
             d.DepthEnable = TRUE;
             d.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
             d.DepthFunc = D3D11_COMPARISON_LESS;
             Ptr<ID3D11DepthStencilState> state;
             EXPECT_EQ(r.device->CreateDepthStencilState(&d, &state), S_OK);
             r.context->OMSetDepthStencilState(state, 0);
             // Binds the depth target the rig left out; without it the depth state would have
             // nothing to test against.
             r.context->OMSetRenderTargets(1, &r.rtv.p, r.dsv);
             r.Colour(1, 0, 0, 1);
             r.Flat({{2.25f, 2.25f, 0.3f}, {50.75f, 4.25f, 0.3f}, {20.5f, 30.75f, 0.3f}});
             r.Colour(0, 1, 0, 1);
             // The depth runs from 0.6 at two corners to 0.2 at the third, so this triangle cuts
             // through the red one at 0.3: green wins only on the side of the third corner. The
             // visible border between them depends on interpolated depth.
             r.Flat({{10.25f, 1.25f, 0.6f}, {62.75f, 20.25f, 0.6f}, {5.5f, 28.75f, 0.2f}});
             r.Colour(0, 0, 1, 1); // behind everything but the cleared depth
             r.Flat({{0.25f, 0.25f, 0.9f}, {63.75f, 0.25f, 0.9f}, {0.25f, 31.75f, 0.9f}});
         }});
    // Five address modes by five filters make 25 scenes. The texture is magnified, so the filter
    // with point minification and linear magnification also samples linearly and takes the
    // tolerance of 2 with the other linear ones.
    for (D3D11_TEXTURE_ADDRESS_MODE address :
         {D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_MIRROR, D3D11_TEXTURE_ADDRESS_CLAMP,
          D3D11_TEXTURE_ADDRESS_BORDER, D3D11_TEXTURE_ADDRESS_MIRROR_ONCE})
        for (D3D11_FILTER filter :
             {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_FILTER_MIN_MAG_MIP_LINEAR,
              D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT, D3D11_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT,
              D3D11_FILTER_ANISOTROPIC})
            scenes.push_back({"sampling, filter " + std::to_string(filter) + ", address mode " +
                                  std::to_string(address),
                              filter == D3D11_FILTER_MIN_MAG_MIP_POINT ? 1 : 2,
                              DXGI_FORMAT_R8G8B8A8_UNORM,
                              [filter, address](Rig& r)
                              {
                                  Ptr<ID3D11ShaderResourceView> view(Checker(r));
                                  r.Colour(1, 1, 1, 1);
                                  // Magnified 14 x 6 times, coordinates reaching past 0..1.
                                  r.Sprite(view, Sampler(filter, address), 2.25f, 1.25f, 61.75f,
                                           30.75f, -1.3f, -1.2f, 2.3f, 2.2f);
                              }});
    // Draws that read past their buffers: vertices past the vertex buffer and indices past the
    // index buffer read zero (a vertex at the top-left corner, index 0).
    scenes.push_back({"vertices and indices past their buffers", 1, DXGI_FORMAT_R8G8B8A8_UNORM,
                      [](Rig& r)
                      {
                          // Set up by hand because Flat draws exactly as many vertices as its
                          // buffer holds, and this scene needs one more.
                          const Vertex v[5] = {{30.25f, 2.75f, 0},
                                               {61.75f, 12.25f, 0},
                                               {35.25f, 30.75f, 0},
                                               {20.75f, 30.25f, 0},
                                               {9.25f, 14.75f, 0}};
                          Ptr<ID3D11Buffer> vb(r.MakeBuffer(v, sizeof v, D3D11_BIND_VERTEX_BUFFER));
                          const UINT stride = sizeof(Vertex), offset = 0;
                          r.context->IASetVertexBuffers(0, 1, &vb.p, &stride, &offset);
                          r.context->IASetInputLayout(r.flatLayout);
                          r.context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
                          r.context->VSSetShader(r.flatVs, nullptr, 0);
                          r.context->PSSetShader(r.flatPs, nullptr, 0);
                          r.Colour(0.9f, 0.3f, 0.3f, 1);
                          // The second triangle is vertices 3, 4 and the zero read past the end,
                          // so its last corner is pixel (0, 0).
                          r.context->Draw(6, 0); // the sixth vertex lies past the buffer
                          const UINT indices[5] = {0, 1, 2, 3, 4};
                          Ptr<ID3D11Buffer> ib(
                              r.MakeBuffer(indices, sizeof indices, D3D11_BIND_INDEX_BUFFER));
                          r.context->IASetIndexBuffer(ib, DXGI_FORMAT_R32_UINT, 0);
                          r.Colour(0.3f, 0.3f, 0.9f, 1);
                          // Here the missing index reads as 0, so the second triangle closes at
                          // vertex 0, (30.25, 2.75), instead of at the corner of the target. The
                          // two draws therefore cover different areas.
                          r.context->DrawIndexed(6, 0, 0); // the sixth index lies past the buffer
                      }});
    // Bytes written on the processor's side between draws: the target drawn so far is read back
    // first, and the draw after it sees the written texels.
    scenes.push_back({"update of the target between draws", 1, DXGI_FORMAT_R8G8B8A8_UNORM,
                      [](Rig& r)
                      {
                          r.Colour(0.8f, 0.4f, 0.123f, 1.0f);
                          r.Flat(kTriangles);
                          std::vector<std::uint32_t> box(12 * 6);
                          // Makes each texel different, so a shifted or transposed upload shows.
                          // The largest product, 71 x 0x030507, still fits in 24 bits and leaves
                          // the opaque alpha byte alone.
                          for (std::size_t i = 0; i < box.size(); ++i)
                              box[i] = 0xFF000000u | std::uint32_t(i * 0x030507u);
                          // Left, top, front, right, bottom, back, with the far sides exclusive:
                          // 18 - 6 = 12 texels across and 14 - 8 = 6 down, the size of `box`. Its
                          // rows are 12 x 4 = 48 bytes apart.
                          const D3D11_BOX where{6, 8, 0, 18, 14, 1};
                          r.context->UpdateSubresource(r.target, 0, &where, box.data(), 12 * 4, 0);
                          // Blending makes the last triangle depend on what lies beneath it, so
                          // texels that missed the upload would show through as a wrong colour.
                          r.Blend(true, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA,
                                  D3D11_BLEND_OP_ADD);
                          r.Colour(0.2f, 0.9f, 0.3f, 0.5f);
                          r.Flat({{1.25f, 6.25f, 0}, {30.75f, 9.25f, 0}, {12.5f, 20.75f, 0}});
                      }});
    // A texture drawn into, then sampled: on GL the drawn copy is sampled as it is.
    scenes.push_back(
        {"drawn texture sampled", 1, DXGI_FORMAT_R8G8B8A8_UNORM,
         [](Rig& r)
         {
             // Blue first, while the final target is red first, so sampling must put the channels
             // back in order. Both bind flags are needed because the texture is first drawn into
             // and then read.
             Ptr<ID3D11Texture2D> canvas(
                 r.Texture(kW, kH, DXGI_FORMAT_B8G8R8A8_UNORM,
                           D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE));
             Ptr<ID3D11RenderTargetView> canvasTarget;
             Ptr<ID3D11ShaderResourceView> canvasView;
             EXPECT_EQ(r.device->CreateRenderTargetView(canvas, nullptr, &canvasTarget), S_OK);
             EXPECT_EQ(r.device->CreateShaderResourceView(canvas, nullptr, &canvasView), S_OK);
             const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
             r.context->ClearRenderTargetView(canvasTarget, grey);
             r.context->OMSetRenderTargets(1, &canvasTarget.p, nullptr);
             r.Colour(1.0f, 0.2f, 0.6f, 1.0f);
             r.Flat(kTriangles);
             // The canvas has to be unbound as a target before it is sampled, since Direct3D does
             // not allow one texture to be written and read in the same draw.
             r.context->OMSetRenderTargets(1, &r.rtv.p, nullptr);
             // u runs from 0.5 to 1.5 under WRAP, so the right half of the canvas appears on the
             // left. The colour set for the triangles is still in force for this draw.
             r.Sprite(canvasView,
                      Sampler(D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_WRAP), 0.25f,
                      0.25f, 63.75f, 31.75f, 0.5f, 0.0f, 1.5f, 1.0f);
         }});
    // A drawn target copied into another texture, which is then sampled.
    scenes.push_back(
        {"copied target sampled", 1, DXGI_FORMAT_R8G8B8A8_UNORM,
         [](Rig& r)
         {
             r.Colour(0.1f, 0.8f, 0.7f, 1.0f);
             r.Flat(kTriangles);
             Ptr<ID3D11Texture2D> copy(
                 r.Texture(kW, kH, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE));
             // The rig's target has no shader-resource flag and cannot be sampled itself. The copy
             // has its size and format, as CopyResource requires, and is taken before the sprite
             // is drawn over the target, so the sprite does not feed on its own output.
             r.context->CopyResource(copy, r.target);
             Ptr<ID3D11ShaderResourceView> view;
             EXPECT_EQ(r.device->CreateShaderResourceView(copy, nullptr, &view), S_OK);
             r.Colour(1, 1, 1, 1);
             r.Sprite(view, Sampler(D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_MIRROR),
                      8.25f, 4.25f, 56.75f, 28.75f, -0.25f, -0.5f, 1.25f, 1.5f);
         }});
    scenes.push_back(
        {"sprite tinted and blended", 1, DXGI_FORMAT_B8G8R8A8_UNORM,
         [](Rig& r)
         {
             Ptr<ID3D11ShaderResourceView> view(Checker(r));
             // The alphas vary per texel and the colour adds its own 0.8, so the blend weight
             // changes across the sprite. This is also the blended scene with a blue-first target.
             r.Blend(true, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD);
             r.Colour(0.9f, 0.7f, 0.5f, 0.8f);
             r.Sprite(view, Sampler(D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP),
                      4.25f, 2.25f, 36.75f, 30.25f, 0, 0, 1, 1);
         }});
    return scenes;
}

class GlAgreement : public D3D
{
protected:
    // The rigs create their own devices, one of each kind, so the fixture's is not wanted.
    bool WantsDevice() const override { return false; }
};

TEST_F(GlAgreement, EverySceneMatchesTheSoftwareDevice)
{
    {
        // Has a block of its own so that the probing device is gone before the first scene starts.
        // The skip returns from the whole test.
        Rig probe("opengl");
        if (probe.kind != "opengl")
            GTEST_SKIP() << "no OpenGL 3.3 core context here (needs EGL and Mesa)";
    }
    const std::vector<Scene> scenes = Scenes();
    for (std::size_t i = 0; i < scenes.size(); ++i)
    {
        const Scene& scene = scenes[i];
        SCOPED_TRACE("scene " + std::to_string(i) + ": " + scene.name);
        std::vector<std::uint8_t> images[2], depths[2];
        const char* const kinds[2] = {"software", "opengl"};
        for (int k = 0; k < 2; ++k)
        {
            // A new rig for each scene and device, so state set by one scene cannot leak into the
            // next. It is destroyed at the end of the pass, and only the bytes read back are kept.
            Rig rig(kinds[k], scene.format);
            // Stops the test if a device came up on the other executor; the software device would
            // otherwise be compared with itself and agree.
            ASSERT_EQ(rig.kind, kinds[k]);
            scene.draw(rig);
            images[k] = rig.Read(rig.target);
            depths[k] = t::ResourceBytes(rig.depth);
        }
        // The depth target as floats: written by the depth scene (cleared to 1 elsewhere), the
        // same within 1e-6 (GL interpolates depth in its own precision).
        ASSERT_EQ(depths[0].size(), depths[1].size());
        float worstDepth = 0;
        // One 4-byte float per texel of the D32_FLOAT target. The bytes are copied into floats
        // because a byte vector cannot portably be read through a float pointer.
        for (std::size_t b = 0; b + 4 <= depths[0].size(); b += 4)
        {
            float d0, d1;
            std::memcpy(&d0, &depths[0][b], 4);
            std::memcpy(&d1, &depths[1][b], 4);
            worstDepth = std::max(worstDepth, std::fabs(d0 - d1));
        }
        // An EXPECT, so the colours are still compared when the depths disagree.
        EXPECT_LE(worstDepth, 1e-6f) << "depth";
        ASSERT_EQ(images[0].size(), images[1].size());
        // The comparison runs over single bytes, so `over` counts channels, not pixels: one pixel
        // can add up to four. `worst` and `worstAt` serve only the message and keep the first of
        // equally large differences.
        int worst = 0;
        std::size_t worstAt = 0, over = 0;
        for (std::size_t b = 0; b < images[0].size(); ++b)
        {
            const int d = std::abs(int(images[0][b]) - int(images[1][b]));
            over += d > scene.tolerance;
            if (d > worst)
                worst = d, worstAt = b;
        }
        // A single channel beyond the tolerance fails the scene. The byte offset is turned back
        // into a place: 1034 / 4 = 258, which is pixel (258 % 64, 258 / 64) = (2, 4), and 1034 % 4
        // is channel 2. Channels count in memory order, so channel 0 is blue in a BGRA scene.
        EXPECT_EQ(over, 0u) << "largest difference " << worst << " at pixel (" << worstAt / 4 % kW
                            << ", " << worstAt / 4 / kW << "), channel " << worstAt % 4;
    }
}

} // namespace
} // namespace d3dtest
