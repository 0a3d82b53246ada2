// The engine's sprite draws, call for call and descriptor for descriptor, on one device: the
// start-up states, the four sprite meshes' buffers, the shader programs with their input
// layouts, textures made the texture loader's way, and each sprite kind drawn through the
// standard 2D camera into a cleared frame.

#include "row_matrix.h"
#include "blend_desc.h"
#include "d3d_fixture.h"

#include "shaders/corner_vs.h"
#include "shaders/empty_ps.h"
#include "shaders/empty_vs.h"
#include "shaders/flat_ps.h"
#include "shaders/line_transform_vs.h"
#include "shaders/sprite_ps.h"
#include "shaders/sprite_vs.h"
#include "shaders/transform_vs.h"
#include "shaders/tri_corner_vs.h"

#include <array>
#include <cmath>
#include <functional>

namespace d3dtest
{
namespace
{

// The frame's size in pixels. Window coordinates start at the bottom-left corner and frame rows at
// the top, so window y = 24.5 falls in row 5, as 30 - 24.5 = 5.5.
constexpr UINT kWidth = 40, kHeight = 30;

// Row-major 4x4 matrices, points as row vectors on the left (the engine's convention).
using namespace testsupport::rowmat;

// The standard 2D camera's projection: the box -w/2..w/2, -h/2..h/2, 0..1000, offsets in the
// last column. Its view matrix is the identity (at the origin, looking along -z, up +y).
Mat Orthographic(float w, float h)
{
    // Starts from zeros, so only the named elements count. With a width of 40, m[0] is 0.05 and x
    // = 20 lands on 1, the right edge of clip space.
    Mat m{};
    m[0] = 2 / w;
    m[5] = 2 / h;
    m[10] = -2.0f / 1000.0f;
    m[11] = -1;
    m[15] = 1;
    return m;
}

// One mesh: its vertex buffers by slot, its index buffer and its seven constant buffers.
struct Mesh
{
    // The index is the input slot. BuildMesh fills slot 0 and, when there are texture coordinates,
    // slot 3; a null entry is skipped when the mesh is bound.
    Ptr<ID3D11Buffer> vertex[4];
    Ptr<ID3D11Buffer> index;
    // In this order they go to registers 0 to 6: color to the pixel stage, the others to the
    // vertex stage.
    Ptr<ID3D11Buffer> projection, view, world, uv, color, tri, quad;
    // The count DrawMesh passes on. It is set separately from the index buffer, so a mesh can
    // carry a count without having buffers.
    UINT numIndices = 0;

    void Reset()
    {
        for (auto& b : vertex)
            b.Reset();
        index.Reset(), projection.Reset(), view.Reset(), world.Reset();
        uv.Reset(), color.Reset(), tri.Reset(), quad.Reset();
    }
};

// The three belong together: the input layout is created against this vertex shader's bytecode.
struct ShaderObject
{
    Ptr<ID3D11VertexShader> vs;
    Ptr<ID3D11PixelShader> ps;
    Ptr<ID3D11InputLayout> layout;

    void Reset()
    {
        vs.Reset();
        ps.Reset();
        layout.Reset();
    }
};

// texture and view stay null when the loader is given a format the device refuses. hasAlpha
// decides whether DrawTextured switches blending on.
struct Texture
{
    Ptr<ID3D11Texture2D> texture;
    Ptr<ID3D11ShaderResourceView> view;
    Ptr<ID3D11SamplerState> sampler;
    bool hasAlpha = false;
};

using RGBA = std::array<int, 4>;

// Fixture that plays the engine's part. SetUp makes the frame's targets and states, and the test
// then calls BuildMeshes and BuildShaders once. For each sprite it runs BeginFrame, one of the
// draw methods and a readback. The helpers are public because the case lambdas reach them through
// a Sprites reference from outside the class.
class Sprites : public D3D
{
protected:
    void SetUp() override
    {
        // The base goes first: the calls below need its device.
        D3D::SetUp();
        // The engine's start-up: back buffer and view, depth buffer and view, five states.
        target.p = MakeTexture(
            TextureDesc(kWidth, kHeight, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET));
        ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, &rtv), S_OK);
        depth.p = MakeTexture(
            TextureDesc(kWidth, kHeight, DXGI_FORMAT_D32_FLOAT, D3D11_BIND_DEPTH_STENCIL));
        ASSERT_EQ(device->CreateDepthStencilView(depth, nullptr, &dsv), S_OK);
        // DepthEnable stays FALSE from the zeroed struct, so the mask and the comparison have no
        // effect and a later draw covers an earlier one.
        D3D11_DEPTH_STENCIL_DESC ds{};
        ds.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
        ds.DepthFunc = D3D11_COMPARISON_LESS;
        ASSERT_EQ(device->CreateDepthStencilState(&ds, &depthState), S_OK);
        const D3D11_BLEND_DESC opaqueDesc = testsupport::OpaqueBlendDesc();
        ASSERT_EQ(device->CreateBlendState(&opaqueDesc, &opaque), S_OK);
        const D3D11_BLEND_DESC alphaDesc = testsupport::AlphaBlendDesc();
        ASSERT_EQ(device->CreateBlendState(&alphaDesc, &alpha), S_OK);
        D3D11_RASTERIZER_DESC rs{};
        rs.FillMode = D3D11_FILL_SOLID;
        // Without culling, the winding of a sprite's corners does not matter.
        rs.CullMode = D3D11_CULL_NONE;
        // Set explicitly because the zeroed struct would turn depth clipping off.
        rs.DepthClipEnable = TRUE;
        ASSERT_EQ(device->CreateRasterizerState(&rs, &solid), S_OK);
        // The descriptor is reused, so the two rasterizer states differ in fill mode alone.
        rs.FillMode = D3D11_FILL_WIREFRAME;
        ASSERT_EQ(device->CreateRasterizerState(&rs, &wireframe), S_OK);
    }

    // Releases everything before the base takes its own part down. Left to the members'
    // destructors, these objects would outlive D3D::TearDown. A new member that holds a device
    // object needs its Reset here.
    void TearDown() override
    {
        // The engine releases what it made; the context's bindings go with the device.
        for (Mesh* m : {&gameMesh, &triMesh, &quadMesh, &circleMesh})
            m->Reset();
        for (ShaderObject* s : {&spriteGame, &spriteQuad, &wireBox, &wireTri, &wireLine, &null})
            s->Reset();
        target.Reset(), rtv.Reset(), depth.Reset(), dsv.Reset(), depthState.Reset();
        opaque.Reset(), alpha.Reset(), solid.Reset(), wireframe.Reset();
        D3D::TearDown();
    }

public:
    // Returns a reference the caller owns, or null after a failed creation. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    ID3D11Buffer* CreateBuffer(UINT bytes, UINT bind, const void* data)
    {
        D3D11_BUFFER_DESC d{bytes, D3D11_USAGE_DEFAULT, bind, 0, 0, 0};
        const D3D11_SUBRESOURCE_DATA init{data, 0, 0};
        ID3D11Buffer* b = nullptr;
        // Null data means no initial content, which is how the constant buffers are made.
        EXPECT_EQ(device->CreateBuffer(&d, data ? &init : nullptr, &b), S_OK) << bytes;
        return b;
    }

    // A built-in mesh: positions (slot 0), texture coordinates (slot 3, the game mesh only),
    // 32-bit indices, and the seven constant buffers.
    void BuildMesh(Mesh& m, const std::vector<float>& positions, const std::vector<float>& uvs,
                   const std::vector<std::uint32_t>& indices)
    {
        // Storing into .p hands the new reference to the Ptr without releasing an older one, so
        // the mesh must be empty when it is built.
        m.vertex[0].p =
            CreateBuffer(UINT(positions.size() * 4), D3D11_BIND_VERTEX_BUFFER, positions.data());
        if (!uvs.empty())
            m.vertex[3].p =
                CreateBuffer(UINT(uvs.size() * 4), D3D11_BIND_VERTEX_BUFFER, uvs.data());
        m.index.p = CreateBuffer(UINT(indices.size() * 4), D3D11_BIND_INDEX_BUFFER, indices.data());
        // & on a Ptr gives the address of its raw pointer, which lets one loop fill four members.
        // 64 bytes hold one 4x4 float matrix.
        for (ID3D11Buffer** cb : {&m.projection, &m.view, &m.world, &m.uv})
            *cb = CreateBuffer(64, D3D11_BIND_CONSTANT_BUFFER, nullptr);
        // Four floats: red, green, blue and alpha.
        m.color.p = CreateBuffer(16, D3D11_BIND_CONSTANT_BUFFER, nullptr);
        // Sized as a matrix because the corners are uploaded in the form CornerMatrix gives them.
        m.tri.p = CreateBuffer(64, D3D11_BIND_CONSTANT_BUFFER, nullptr);
        m.quad.p = CreateBuffer(64, D3D11_BIND_CONSTANT_BUFFER, nullptr);
        m.numIndices = UINT(indices.size());
    }

    void BuildMeshes()
    {
        // A unit square around the origin, from the top-left corner clockwise, so that the world
        // matrix's scale is the sprite's size. Texture v = 0 goes with the top edge.
        BuildMesh(gameMesh, {-0.5f, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f, -0.5f, 0, -0.5f, -0.5f, 0},
                  {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 2, 3, 0});
        // The positions are all zero, because the shape comes from the corner matrix uploaded
        // before the draw. The indices return to 0, so a line strip closes the triangle.
        BuildMesh(triMesh, std::vector<float>(24, 0.0f), {}, {0, 1, 2, 0});
        BuildMesh(quadMesh, std::vector<float>(24, 0.0f), {}, {0, 1, 2, 2, 3, 0});
        std::vector<float> circle(36 * 3, 0.0f);
        std::vector<std::uint32_t> loop;
        // A full turn in 36 steps, 10 degrees each.
        const float step = 6.2831855f / 36.0f;
        for (int i = 0; i < 36; ++i)
        {
            // The radius is 1, so the scale in the world matrix becomes the circle's radius.
            circle[i * 3] = std::cos(float(i) * step);
            circle[i * 3 + 1] = std::sin(float(i) * step);
            loop.push_back(std::uint32_t(i));
        }
        // Back to the first point: 37 indices give the strip its 36 segments.
        loop.push_back(0);
        BuildMesh(circleMesh, circle, {}, loop);
    }

    // elementBytes is the size of the whole element array. A failed ASSERT leaves only this
    // method, so BuildShaders still goes on to the next program.
    void BuildShader(ShaderObject& s, const unsigned char* vs, unsigned long long vsSize,
                     const unsigned char* ps, unsigned long long psSize,
                     const D3D11_INPUT_ELEMENT_DESC* elements, UINT elementBytes)
    {
        ASSERT_EQ(device->CreateVertexShader(vs, vsSize, nullptr, &s.vs), S_OK);
        // 32 is the size of one element descriptor in a 64-bit build: the two-element array is 64
        // bytes and gives 2. The bytecode is passed so that the layout can be matched to the
        // shader's inputs.
        ASSERT_EQ(device->CreateInputLayout(elements, elementBytes / 32, vs, vsSize, &s.layout),
                  S_OK);
        ASSERT_EQ(device->CreatePixelShader(ps, psSize, nullptr, &s.ps), S_OK);
    }

    void BuildShaders()
    {
        namespace s = sprite_programs;
        const D3D11_INPUT_ELEMENT_DESC position[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
        // Texture coordinates are read from slot 3, the slot where BuildMesh puts them. The two
        // numbers must change together.
        const D3D11_INPUT_ELEMENT_DESC textured[] = {
            position[0],
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 3, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
        const D3D11_INPUT_ELEMENT_DESC colored[] = {
            position[0],
            {"COLOR", 0, DXGI_FORMAT_R32G32B32_FLOAT, 1, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
        BuildShader(spriteGame, s::sprite_vs, s::sprite_vs_size, s::sprite_ps, s::sprite_ps_size,
                    textured, sizeof textured);
        BuildShader(spriteQuad, s::corner_vs, s::corner_vs_size, s::flat_ps, s::flat_ps_size,
                    position, sizeof position);
        BuildShader(wireBox, s::transform_vs, s::transform_vs_size, s::flat_ps, s::flat_ps_size,
                    position, sizeof position);
        BuildShader(wireTri, s::tri_corner_vs, s::tri_corner_vs_size, s::flat_ps, s::flat_ps_size,
                    position, sizeof position);
        BuildShader(wireLine, s::line_transform_vs, s::line_transform_vs_size, s::flat_ps,
                    s::flat_ps_size, position, sizeof position);
        BuildShader(null, s::empty_vs, s::empty_vs_size, s::empty_ps, s::empty_ps_size, colored,
                    sizeof colored);
    }

    // The texture loader: a file's header kind picks the format; texture, view (only when the
    // texture was made) and sampler (always) with the loader's descriptors.
    void LoadTexture(Texture& t, int kind, UINT width, UINT height,
                     const std::vector<std::uint32_t>& px, UINT filter)
    {
        // Kinds 0 and 3 are B8G8R8A8, 1 and 2 are R8G8B8A8. Any other kind keeps UNKNOWN, which
        // the device refuses.
        DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
        if (kind == 0 || kind == 3)
            format = DXGI_FORMAT_B8G8R8A8_UNORM;
        else if (kind == 1 || kind == 2)
            format = DXGI_FORMAT_R8G8B8A8_UNORM;
        // Only kinds 2 and 3 blend. The others overwrite the frame, whatever alpha their texels
        // carry.
        t.hasAlpha = kind == 2 || kind == 3;
        const D3D11_TEXTURE2D_DESC td =
            TextureDesc(width, height, format, D3D11_BIND_SHADER_RESOURCE);
        const D3D11_SUBRESOURCE_DATA init{px.data(), width * 4, 0};
        // The result is left unchecked because one case asks for a refused format; the null
        // texture then tells the code below to skip the view.
        device->CreateTexture2D(&td, &init, &t.texture);
        if (t.texture)
        {
            D3D11_SHADER_RESOURCE_VIEW_DESC vd{};
            vd.Format = format;
            vd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
            vd.Texture2D.MostDetailedMip = 0;
            vd.Texture2D.MipLevels = 1;
            EXPECT_EQ(device->CreateShaderResourceView(t.texture, &vd, &t.view), S_OK);
        }
        D3D11_SAMPLER_DESC sd{};
        sd.Filter = D3D11_FILTER(filter);
        // Wrapping lets a linear filter at the border mix in texels from the opposite side.
        sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
        sd.MaxAnisotropy = 0;
        sd.ComparisonFunc = D3D11_COMPARISON_NEVER;
        // The zeroed struct would limit sampling to the top mip level; this lifts the limit.
        sd.MaxLOD = D3D11_FLOAT32_MAX;
        EXPECT_EQ(device->CreateSamplerState(&sd, &t.sampler), S_OK);
    }

    // The frame's start: clear colour and depth, then the default target mode.
    void BeginFrame(const float clear[4])
    {
        // The clears name their views directly, so they do not depend on the targets bound further
        // down.
        context->ClearRenderTargetView(rtv, clear);
        context->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
        const D3D11_VIEWPORT viewport{0, 0, float(kWidth), float(kHeight), 0, 1};
        context->RSSetState(solid);
        context->RSSetViewports(1, &viewport);
        ID3D11RenderTargetView* views[] = {rtv};
        context->OMSetRenderTargets(1, views, dsv);
        // The draw methods count on this state: DrawQuad and DrawWire do not choose a blend state
        // before drawing, and each draw method puts the opaque one back afterwards.
        context->OMSetBlendState(opaque, kZero, 0xFFFFFFFF);
        context->OMSetDepthStencilState(depthState, 1);
    }

    // Vertex slots present, at offset 0 with their strides; vertex registers 0 to 2 always,
    // the others only for buffers present.
    void ActivateMesh(Mesh& m)
    {
        // Bytes per vertex by slot: slot 0 holds three position floats, 12 bytes, and slot 3 two
        // texture coordinates, 8 bytes.
        static const UINT strides[4] = {12, 16, 12, 8};
        const UINT offset = 0;
        for (UINT slot = 0; slot < 4; ++slot)
        {
            ID3D11Buffer* const b = m.vertex[slot];
            // An empty slot is skipped, not unbound, so a buffer from an earlier mesh can still be
            // bound there.
            if (b)
                context->IASetVertexBuffers(slot, 1, &b, &strides[slot], &offset);
        }
        // These three are bound even when null, so a mesh without buffers clears registers 0 to 2
        // instead of keeping the previous mesh's matrices.
        ID3D11Buffer* const always[] = {m.projection, m.view, m.world};
        for (UINT reg = 0; reg < 3; ++reg)
            context->VSSetConstantBuffers(reg, 1, &always[reg]);
        ID3D11Buffer *const uv = m.uv, *const color = m.color, *const tri = m.tri,
                            *const quad = m.quad;
        if (uv)
            context->VSSetConstantBuffers(3, 1, &uv);
        // The colour goes to the pixel stage, unlike the other registers here.
        if (color)
            context->PSSetConstantBuffers(4, 1, &color);
        if (tri)
            context->VSSetConstantBuffers(5, 1, &tri);
        if (quad)
            context->VSSetConstantBuffers(6, 1, &quad);
    }

    void BindShader(ShaderObject& s)
    {
        context->VSSetShader(s.vs, nullptr, 0);
        context->IASetInputLayout(s.layout);
        context->PSSetShader(s.ps, nullptr, 0);
    }

    // The common data step: shader object, mesh, and the camera's matrices with the world
    // moved from the window's bottom-left corner to the camera's centred world.
    void SetData(ShaderObject& s, Mesh& m, const Mat& world, const RGBA& color)
    {
        // Binding before uploading is fine: the updates write into the buffers themselves, so the
        // draw sees the new bytes as long as they arrive before DrawIndexed.
        BindShader(s);
        ActivateMesh(m);
        const Mat view = Identity(), projection = Orthographic(float(kWidth), float(kHeight));
        // With points on the left the shift applies after the world matrix. A sprite at (15, 15)
        // moves by (-20, -15) to (-5, 0).
        const Mat moved = world * Translate(-float(kWidth) * 0.5f, -float(kHeight) * 0.5f, 0);
        context->UpdateSubresource(m.view, 0, nullptr, view.data(), 0, 0);
        context->UpdateSubresource(m.projection, 0, nullptr, projection.data(), 0, 0);
        context->UpdateSubresource(m.world, 0, nullptr, moved.data(), 0, 0);
        // Maps 0..255 to 0..1; 128 becomes about 0.502.
        const float c[4] = {color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f,
                            color[3] / 255.0f};
        context->UpdateSubresource(m.color, 0, nullptr, c, 0, 0);
    }

    void DrawMesh(Mesh& m, D3D11_PRIMITIVE_TOPOLOGY topology)
    {
        // R32_UINT has to agree with the 32-bit indices BuildMesh stores.
        context->IASetIndexBuffer(m.index, DXGI_FORMAT_R32_UINT, 0);
        // Chosen for each draw because gameMesh serves both as triangles and as an outline.
        context->IASetPrimitiveTopology(topology);
        context->DrawIndexed(m.numIndices, 0, 0);
    }

    // Corners relative to the position, one per row (x, y, 0, 0).
    static Mat CornerMatrix(std::initializer_list<std::array<float, 2>> corners)
    {
        // There is room for four corners, one per row. Rows without a corner stay zero.
        Mat m{};
        int row = 0;
        for (const auto& c : corners)
        {
            m[row * 4] = c[0];
            m[row * 4 + 1] = c[1];
            ++row;
        }
        return m;
    }

    // The world matrix carries only the position here; the size comes from the corners, which are
    // uploaded after the common data and before the draw.
    void DrawQuad(const Mat& world, const Mat& corners, const RGBA& color)
    {
        context->RSSetState(solid);
        SetData(spriteQuad, quadMesh, world, color);
        context->UpdateSubresource(quadMesh.quad, 0, nullptr, corners.data(), 0, 0);
        DrawMesh(quadMesh, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->OMSetBlendState(opaque, kZero, 0xFFFFFFFF);
        context->RSSetState(solid);
    }

    // triCorners is needed for the triangle alone; the box and the circle take their shape from
    // the vertex positions.
    void DrawWire(ShaderObject& s, Mesh& m, const Mat& world, const RGBA& color,
                  const Mat* triCorners = nullptr)
    {
        context->RSSetState(wireframe);
        SetData(s, m, world, color);
        if (triCorners)
            context->UpdateSubresource(m.tri, 0, nullptr, triCorners->data(), 0, 0);
        // As a strip, the game mesh's indices 0, 1, 2, 2, 3, 0 trace the square's four sides; the
        // repeated 2 adds only a zero-length step.
        DrawMesh(m, D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP);
        context->OMSetBlendState(opaque, kZero, 0xFFFFFFFF);
        context->RSSetState(solid);
    }

    void DrawTextured(Texture& t, const Mat& world, const Mat& uvMatrix, const RGBA& color)
    {
        // Null when the loader made no texture. Binding that null also removes the previous
        // sprite's view, so the old image cannot show.
        ID3D11ShaderResourceView* const view = t.view;
        ID3D11SamplerState* const sampler = t.sampler;
        context->PSSetShaderResources(0, 1, &view);
        context->PSSetSamplers(0, 1, &sampler);
        // A texture without alpha keeps the opaque state that BeginFrame or the previous draw
        // left.
        if (t.hasAlpha)
            context->OMSetBlendState(alpha, kZero, 0xFFFFFFFF);
        SetData(spriteGame, gameMesh, world, color);
        context->UpdateSubresource(gameMesh.uv, 0, nullptr, uvMatrix.data(), 0, 0);
        DrawMesh(gameMesh, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        // Back to opaque, so the next draw does not inherit the blending.
        context->OMSetBlendState(opaque, kZero, 0xFFFFFFFF);
    }

    // The frame's pixel at (x, y), y counted from the top row.
    RGBA PixelAt(const std::vector<std::uint8_t>& frame, UINT x, UINT y) const
    {
        // Rows are packed with no padding: pixel (27, 19) starts at byte (19 * 40 + 27) * 4 =
        // 3148. The target is R8G8B8A8, so the bytes are already in the order of RGBA.
        const std::uint8_t* p = frame.data() + (std::size_t(y) * kWidth + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    static constexpr float kZero[4] = {0, 0, 0, 0};

    Ptr<ID3D11Texture2D> target, depth;
    Ptr<ID3D11RenderTargetView> rtv;
    Ptr<ID3D11DepthStencilView> dsv;
    Ptr<ID3D11DepthStencilState> depthState;
    Ptr<ID3D11BlendState> opaque, alpha;
    Ptr<ID3D11RasterizerState> solid, wireframe;
    Mesh gameMesh, triMesh, quadMesh, circleMesh;
    ShaderObject spriteGame, spriteQuad, wireBox, wireTri, wireLine, null;
};

// Where a sprite's pixels are expected: (x, y) from the top-left corner of the frame.
struct Probe
{
    UINT x, y;
    RGBA expected;
};

// One sprite kind: draw issues its calls on a frame just cleared, and the probes name pixels
// inside and just outside its shape.
struct SpriteCase
{
    const char* name;
    std::function<void(Sprites&)> draw;
    std::vector<Probe> probes;
    const char* refused = ""; // the one refusal the debugger output shows, if any
};

// Draws each case into a fresh frame, then compares the probed pixels and the exact debugger
// output.
TEST_F(Sprites, EachSpriteKindDrawsWhereTheEngineCallsPutIt)
{
    BuildMeshes();
    BuildShaders();
    // clear must stay the 8-bit form of clearColor below, (0, 0, 1, 1), because probes outside a
    // sprite expect it.
    const RGBA clear{0, 0, 255, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255};
    // 2 x 2 texels, top row red and green, bottom row blue and white, alpha 255 or 0.
    const std::vector<std::uint32_t> rgbaTexels = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u,
                                                   0x00FFFFFFu};
    // The first three words equal those of rgbaTexels. The bytes FF 00 00 FF are red as R8G8B8A8
    // but blue as B8G8R8A8, so the format alone changes the picture.
    const std::vector<std::uint32_t> bgraTexels = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u,
                                                   0xFFFFFFFFu}; // blue, green / red, white
    // The textured sprite's box: destRect centre (30, 8), 8 x 8, pivot at its centre; the
    // whole texture shown (uvMatrix = Scale(1, 1, 1) x Trans(0, 0, 0)). Frame columns 26..33,
    // rows 18..25; the top-left quarter shows texel (0, 0).
    const Mat box = Scale(8, 8, 1) * Translate(30, 8, 0);
    const SpriteCase cases[] = {
        {"quad (10,10)..(20,20)",
         [](Sprites& s)
         {
             // Corners 5 away from (15, 15) span 10 to 20. A pixel is covered when its centre lies
             // inside, so columns and rows 10 to 19 are red while 9 and 20 stay clear.
             s.DrawQuad(Translate(15, 15, 0), CornerMatrix({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}),
                        {255, 0, 0, 255});
         },
         {{10, 10, red}, {19, 19, red}, {9, 15, clear}, {20, 15, clear}, {15, 9, clear}}},
        {"textured, kind 1 (R8G8B8A8, opaque), point filter",
         [&](Sprites& s)
         {
             Texture t;
             s.LoadTexture(t, 1, 2, 2, rgbaTexels, D3D11_FILTER_MIN_MAG_MIP_POINT);
             s.DrawTextured(t, box, Identity(), {255, 255, 255, 255});
         },
         {{27, 19, red},
          {32, 19, green},
          {27, 24, {0, 0, 255, 255}},
          {32, 24, {255, 255, 255, 0}}, // opaque: the texel's alpha is written as it is
          {25, 20, clear},
          {34, 20, clear}}},
        {"textured, kind 0 (B8G8R8A8): red and blue change places",
         [&](Sprites& s)
         {
             Texture t;
             s.LoadTexture(t, 0, 2, 2, bgraTexels, D3D11_FILTER_MIN_MAG_MIP_POINT);
             s.DrawTextured(t, box, Identity(), {255, 255, 255, 255});
         },
         {{27, 19, {0, 0, 255, 255}}, {32, 19, green}, {27, 24, red}}},
        {"textured, kind 2 (R8G8B8A8 with alpha) blends over the frame",
         [&](Sprites& s)
         {
             Texture t;
             // The last texel has alpha 0, so blending leaves the clear colour at (32, 24), where
             // the opaque kind 1 writes white.
             s.LoadTexture(t, 2, 2, 2, rgbaTexels, D3D11_FILTER_MIN_MAG_MIP_POINT);
             s.DrawTextured(t, box, Identity(), {255, 255, 255, 255});
         },
         {{27, 19, red}, {32, 24, clear}}},
        {"textured, kind 3 (B8G8R8A8 with alpha) blends over the frame",
         [&](Sprites& s)
         {
             Texture t;
             // The R8G8B8A8 words are used on purpose: 0xFFFF0000 is the bytes 00 00 FF FF, which
             // this format reads as opaque red at the bottom left.
             s.LoadTexture(t, 3, 2, 2, rgbaTexels, D3D11_FILTER_MIN_MAG_MIP_POINT);
             s.DrawTextured(t, box, Identity(), {255, 255, 255, 255});
         },
         {{27, 24, red}, {32, 19, green}, {32, 24, clear}}},
        {"textured, the default filter (linear, wrapping) over one colour, tinted",
         [&](Sprites& s)
         {
             Texture t;
             // Each texel is the bytes 10, 200, 30, 255, so filtering and wrapping cannot change
             // the colour. The tint then gives 200 * 128 / 255 = 100.4, stored as 100, and 30 * 0
             // = 0.
             s.LoadTexture(t, 1, 2, 2, std::vector<std::uint32_t>(4, 0xFF1EC80Au),
                           D3D11_FILTER_MIN_MAG_MIP_LINEAR);
             s.DrawTextured(t, box, Identity(), {255, 128, 0, 255});
         },
         {{26, 18, {10, 100, 0, 255}}, {29, 21, {10, 100, 0, 255}}, {33, 25, {10, 100, 0, 255}}}},
        {"textured, the right half of the texture (texRect 1, 0, 1, 2)",
         [&](Sprites& s)
         {
             Texture t;
             s.LoadTexture(t, 1, 2, 2, rgbaTexels, D3D11_FILTER_MIN_MAG_MIP_POINT);
             // u becomes 0.5 * u + 0.5, so 0..1 turns into 0.5..1 and only the right-hand texels
             // are shown; v is unchanged.
             s.DrawTextured(t, box, Scale(0.5f, 1, 1) * Translate(0.5f, 0, 0),
                            {255, 255, 255, 255});
         },
         {{27, 19, green}, {32, 19, green}, {27, 24, {255, 255, 255, 0}}}},
        {"textured, kind 4: no texture, no view, the sampler all the same",
         [&](Sprites& s)
         {
             Texture t;
             s.LoadTexture(t, 4, 2, 2, rgbaTexels, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
             EXPECT_EQ(t.texture.get(), nullptr);
             EXPECT_NE(t.sampler.get(), nullptr);
             // hasAlpha is false for kind 4, so the zeros, alpha included, replace the clear
             // colour instead of blending with it.
             s.DrawTextured(t, box, Identity(), {255, 255, 255, 255});
         },
         // An unbound view reads zero everywhere.
         {{27, 19, {0, 0, 0, 0}}, {32, 24, {0, 0, 0, 0}}, {25, 20, clear}},
         "D3D11 ERROR: ID3D11Device::CreateTexture2D: Format 0 is not supported for textures\n"},
        {"a mesh whose buffers were not made draws nothing",
         [](Sprites& s)
         {
             Mesh empty;
             // A real count, so that the draw is issued; with 0 indices nothing would be drawn
             // whatever the buffers were.
             empty.numIndices = 6;
             s.BindShader(s.spriteQuad);
             s.ActivateMesh(empty);
             s.DrawMesh(empty, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
         },
         {{0, 0, clear}, {20, 15, clear}, {39, 29, clear}}},
        {"wire box: centre (8.5, 24.5), 6 x 4, its outline on pixel centres",
         [](Sprites& s)
         {
             // The box spans x 5.5 to 11.5 and y 22.5 to 26.5. That puts its sides on columns 5
             // and 11 and on rows 3 and 7, counted from the top.
             s.DrawWire(s.wireBox, s.gameMesh, Scale(6, 4, 1) * Translate(8.5f, 24.5f, 0),
                        {0, 255, 0, 255});
         },
         {{8, 3, green}, {8, 7, green}, {5, 5, green}, {11, 5, green}, {8, 5, clear}}},
        {"wire circle: centre (30.5, 24.5), radius 4",
         [](Sprites& s)
         {
             // 4 to each side of (30.5, 24.5) gives columns 26 and 34 and rows 1 and 9; the centre
             // (30, 5) must stay clear.
             s.DrawWire(s.wireLine, s.circleMesh, Scale(4, 4, 1) * Translate(30.5f, 24.5f, 0),
                        {0, 255, 0, 255});
         },
         {{34, 5, green}, {26, 5, green}, {30, 1, green}, {30, 9, green}, {30, 5, clear}}},
        {"wire triangle: (2.5, 2.5), (8.5, 2.5), (2.5, 8.5)",
         [](Sprites& s)
         {
             // The mesh's indices use corners 0 to 2 only; the fourth fills the matrix. Pixel (5,
             // 24) is the middle of the slanted side, window point (5.5, 5.5).
             const Mat corners = CornerMatrix({{0, 0}, {6, 0}, {0, 6}, {0, 0}});
             s.DrawWire(s.wireTri, s.triMesh, Translate(2.5f, 2.5f, 0), {0, 255, 0, 255}, &corners);
         },
         {{5, 27, green}, {2, 24, green}, {5, 24, green}, {3, 26, clear}}},
    };
    // Every call is one the device takes: nothing is refused on the debugger output.
    std::string refusals;
    // Registered once for the whole loop. It writes into the local string, so it is removed before
    // the test ends.
    const int listener = platform::AddDebugListener(
        [](const char* text, void* user) { *static_cast<std::string*>(user) += text; }, &refusals);
    const float clearColor[4] = {0, 0, 1, 1};
    for (const SpriteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        BeginFrame(clearColor);
        c.draw(*this);
        // Read back before the refusals are compared, so a refusal during the readback counts as
        // well.
        const std::vector<std::uint8_t> frame = ReadBack(target.get());
        ASSERT_EQ(frame.size(), std::size_t(kWidth) * kHeight * 4);
        for (const Probe& p : c.probes)
            EXPECT_EQ(PixelAt(frame, p.x, p.y), p.expected) << "at " << p.x << ", " << p.y;
        // Compares the whole text, so a second message fails a case just as a missing one does.
        // For most cases the expected text is empty.
        EXPECT_EQ(refusals, c.refused);
        // Keeps one case's expected refusal from being counted against the next.
        refusals.clear();
    }
    platform::RemoveDebugListener(listener);
}

} // namespace
} // namespace d3dtest
