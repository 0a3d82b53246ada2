// What creation refuses (E_INVALIDARG with a null out pointer) and what it accepts.

#include "d3d_fixture.h"

#include <functional>

namespace d3dtest
{
namespace
{

using Validation = D3D;

// A creation attempt: returns its result and stores what landed in the out pointer.
using Attempt = std::function<HRESULT(ID3D11Device*, IUnknown** out)>;

// One table row: the tests run `attempt` through Try and stream `name` into the failure message,
// so a failing row can be told from its neighbours.
struct Case
{
    const char* name;
    Attempt attempt;
};

// Runs an attempt with the out pointer preset to garbage, so that "left null" is checked.
HRESULT Try(ID3D11Device* device, const Attempt& attempt, IUnknown** created)
{
    // 0x1 is never a real object, so a creation call that returns an error without touching its
    // out pointer shows up as a non-null result.
    IUnknown* out = reinterpret_cast<IUnknown*>(std::uintptr_t(0x1));
    const HRESULT hr = attempt(device, &out);
    *created = out;
    return hr;
}

// Turns the typed interface pointer of one create call into the IUnknown that Try hands back. It
// stores the pointer on failure as well, so that a null or the untouched preset reaches the check.
template <class T>
HRESULT Out(HRESULT hr, T* object, IUnknown** out)
{
    *out = object;
    return hr;
}

// Builds a deferred CreateBuffer call. The description is captured by value, so it may come from a
// temporary in a case table and still be valid when Try runs the attempt.
Attempt Buffer(D3D11_BUFFER_DESC desc, bool withData = false)
{
    return [desc, withData](ID3D11Device* d, IUnknown** out)
    {
        // With `withData` set, ByteWidth must not exceed these 256 bytes, as the device reads that
        // many from here. The cases that use it ask for 48 and 24.
        static const std::uint8_t bytes[256] = {};
        const D3D11_SUBRESOURCE_DATA init{bytes, 0, 0};
        // Carries the preset from Try into the typed pointer; starting from nullptr here would
        // hide a device that forgets to clear it.
        ID3D11Buffer* b = reinterpret_cast<ID3D11Buffer*>(*out);
        const HRESULT hr = d->CreateBuffer(&desc, withData ? &init : nullptr, &b);
        return Out(hr, b, out);
    };
}

// Only the address in `data` is captured, so the pixels must outlive the attempt; the tests keep
// them in static arrays.
Attempt Texture(D3D11_TEXTURE2D_DESC desc, const void* data = nullptr, UINT pitch = 0)
{
    return [desc, data, pitch](ID3D11Device* d, IUnknown** out)
    {
        const D3D11_SUBRESOURCE_DATA init{data, pitch, 0};
        ID3D11Texture2D* tex = reinterpret_cast<ID3D11Texture2D*>(*out);
        // Reads as (data || pitch) ? &init : nullptr. A pitch of 8 with null data therefore still
        // passes an init structure, one without memory, while leaving both at their defaults
        // passes no initial data at all.
        const HRESULT hr = d->CreateTexture2D(&desc, data || pitch ? &init : nullptr, &tex);
        return Out(hr, tex, out);
    };
}

// A sampler description that is accepted as it stands, for cases to alter. The filter is a plain
// number so that codes outside the enumeration, such as 0x56, can be tried too.
D3D11_SAMPLER_DESC SpriteSampler(UINT filter)
{
    D3D11_SAMPLER_DESC s{};
    s.Filter = D3D11_FILTER(filter);
    s.AddressU = s.AddressV = s.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
    // Zero is not a comparison function, and comparison filters such as 0x95 are refused with it,
    // so the baseline needs a real value here.
    s.ComparisonFunc = D3D11_COMPARISON_NEVER;
    s.MaxLOD = D3D11_FLOAT32_MAX;
    return s;
}

Attempt Sampler(D3D11_SAMPLER_DESC desc)
{
    return [desc](ID3D11Device* d, IUnknown** out)
    {
        ID3D11SamplerState* s = reinterpret_cast<ID3D11SamplerState*>(*out);
        const HRESULT hr = d->CreateSamplerState(&desc, &s);
        return Out(hr, s, out);
    };
}

// Ordinary alpha blending on target 0. IndependentBlendEnable stays FALSE, so the other targets,
// left at zero, are not consulted.
D3D11_BLEND_DESC AlphaBlend()
{
    D3D11_BLEND_DESC b{};
    auto& rt = b.RenderTarget[0];
    rt.BlendEnable = TRUE;
    rt.SrcBlend = D3D11_BLEND_SRC_ALPHA;
    rt.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    rt.BlendOp = D3D11_BLEND_OP_ADD;
    // The alpha half takes alpha factors only: the refused table swaps this one for SRC_COLOR,
    // which is valid in the colour half, and expects an error.
    rt.SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
    rt.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
    rt.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    // One bit per channel, red 1, green 2, blue 4 and alpha 8, which add up to 0x0F; 0x1F in the
    // refused table sets a bit that belongs to no channel.
    rt.RenderTargetWriteMask = 0x0F;
    return b;
}

Attempt Blend(D3D11_BLEND_DESC desc)
{
    return [desc](ID3D11Device* d, IUnknown** out)
    {
        ID3D11BlendState* s = reinterpret_cast<ID3D11BlendState*>(*out);
        const HRESULT hr = d->CreateBlendState(&desc, &s);
        return Out(hr, s, out);
    };
}

// Fill and cull mode have no valid zero value, so both must be set even for the plainest
// description; the refused table puts cull mode back to 0.
D3D11_RASTERIZER_DESC Solid()
{
    D3D11_RASTERIZER_DESC r{};
    r.FillMode = D3D11_FILL_SOLID;
    r.CullMode = D3D11_CULL_NONE;
    r.DepthClipEnable = TRUE;
    return r;
}

Attempt Rasterizer(D3D11_RASTERIZER_DESC desc)
{
    return [desc](ID3D11Device* d, IUnknown** out)
    {
        ID3D11RasterizerState* s = reinterpret_cast<ID3D11RasterizerState*>(*out);
        const HRESULT hr = d->CreateRasterizerState(&desc, &s);
        return Out(hr, s, out);
    };
}

// Depth and stencil tests both off. The stencil faces stay zero, which is accepted only while
// StencilEnable is FALSE: one refused case turns that flag on and changes nothing else.
D3D11_DEPTH_STENCIL_DESC DepthOff()
{
    D3D11_DEPTH_STENCIL_DESC s{};
    s.DepthEnable = FALSE;
    s.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    s.DepthFunc = D3D11_COMPARISON_LESS;
    return s;
}

Attempt DepthStencil(D3D11_DEPTH_STENCIL_DESC desc)
{
    return [desc](ID3D11Device* d, IUnknown** out)
    {
        ID3D11DepthStencilState* s = reinterpret_cast<ID3D11DepthStencilState*>(*out);
        const HRESULT hr = d->CreateDepthStencilState(&desc, &s);
        return Out(hr, s, out);
    };
}

// A view of a fresh texture (format, bind) with an optional description.
enum class ViewKind
{
    RenderTarget,
    // Created with a null view description, so the `viewFormat` given to View has no effect on
    // this kind.
    DepthStencil,
    ShaderResource
};

// Builds an attempt that first makes its own texture and then a view of it. With `viewFormat` left
// at UNKNOWN, a render-target or shader-resource view takes the format of the texture.
Attempt View(ViewKind kind, DXGI_FORMAT format, UINT bind,
             DXGI_FORMAT viewFormat = DXGI_FORMAT_UNKNOWN)
{
    return [=](ID3D11Device* d, IUnknown** out)
    {
        const D3D11_TEXTURE2D_DESC td = TextureDesc(4, 4, format, bind);
        Ptr<ID3D11Texture2D> tex;
        // E_FAIL matches neither the E_INVALIDARG of the refused table nor the S_OK of the
        // accepted one, so a texture that cannot be made fails the case instead of passing for a
        // refused view.
        if (FAILED(d->CreateTexture2D(&td, nullptr, &tex)))
            return E_FAIL;
        HRESULT hr = E_FAIL;
        if (kind == ViewKind::RenderTarget)
        {
            D3D11_RENDER_TARGET_VIEW_DESC vd{};
            vd.Format = viewFormat;
            vd.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
            ID3D11RenderTargetView* v = reinterpret_cast<ID3D11RenderTargetView*>(*out);
            hr = d->CreateRenderTargetView(tex, &vd, &v);
            *out = v;
        }
        else if (kind == ViewKind::DepthStencil)
        {
            ID3D11DepthStencilView* v = reinterpret_cast<ID3D11DepthStencilView*>(*out);
            hr = d->CreateDepthStencilView(tex, nullptr, &v);
            *out = v;
        }
        else
        {
            D3D11_SHADER_RESOURCE_VIEW_DESC vd{};
            vd.Format = viewFormat;
            vd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
            vd.Texture2D.MipLevels = 1;
            ID3D11ShaderResourceView* v = reinterpret_cast<ID3D11ShaderResourceView*>(*out);
            hr = d->CreateShaderResourceView(tex, &vd, &v);
            *out = v;
        }
        return hr;
    };
}

// Starts from a 2x1 RGBA texture and lets `change` alter it. One row is 2 texels of 4 bytes, which
// is why a pitch of 8 is right in the cases and a pitch of 4 is too short.
template <class F>
D3D11_TEXTURE2D_DESC Tex(F change)
{
    D3D11_TEXTURE2D_DESC d =
        TextureDesc(2, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE);
    change(d);
    return d;
}

// Takes the description by value, alters that copy and returns it, so a case can state just the
// fields in which it differs from an accepted baseline.
template <class T, class F>
T With(T desc, F change)
{
    change(desc);
    return desc;
}

// Sends each broken description through Try and expects both E_INVALIDARG and a cleared out
// pointer. Most rows change a single property of a description that otherwise passes, so that the
// refusal can be put down to that property.
TEST_F(Validation, RefusedDescriptionsGiveInvalidArgAndNoObject)
{
    static const std::uint32_t pixels[4] = {};
    // Sizes are picked to break one rule at a time: 65552 is 65536 + 16, still a multiple of 16,
    // so only the 64 KiB limit can refuse it, while 20 is far below the limit and fails on the
    // multiple alone. The width 16385 is one past the largest allowed.
    const Case cases[] = {
        {"buffer of 0 bytes", Buffer(BufferDesc(0, D3D11_BIND_VERTEX_BUFFER))},
        {"constant buffer not a multiple of 16", Buffer(BufferDesc(20, D3D11_BIND_CONSTANT_BUFFER))},
        {"constant buffer above 64 KiB", Buffer(BufferDesc(65552, D3D11_BIND_CONSTANT_BUFFER))},
        {"constant buffer with another bind flag",
         Buffer(BufferDesc(64, D3D11_BIND_CONSTANT_BUFFER | D3D11_BIND_VERTEX_BUFFER))},
        {"buffer bound as depth stencil", Buffer(BufferDesc(64, D3D11_BIND_DEPTH_STENCIL))},
        {"immutable buffer without data",
         Buffer(BufferDesc(64, D3D11_BIND_INDEX_BUFFER, D3D11_USAGE_IMMUTABLE))},
        {"default buffer with CPU access",
         Buffer(BufferDesc(64, D3D11_BIND_VERTEX_BUFFER, D3D11_USAGE_DEFAULT, D3D11_CPU_ACCESS_WRITE))},
        {"dynamic buffer without CPU write",
         Buffer(BufferDesc(64, D3D11_BIND_VERTEX_BUFFER, D3D11_USAGE_DYNAMIC))},
        {"staging buffer with a bind flag",
         Buffer(BufferDesc(64, D3D11_BIND_VERTEX_BUFFER, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ))},
        {"staging buffer without CPU access", Buffer(BufferDesc(64, 0, D3D11_USAGE_STAGING))},
        {"texture of format UNKNOWN (file kind 4)",
         Texture(Tex([](auto& d) { d.Format = DXGI_FORMAT_UNKNOWN; }), pixels, 8)},
        {"texture of an unsupported format",
         Texture(Tex([](auto& d) { d.Format = DXGI_FORMAT_R32G32B32A32_FLOAT; }))},
        {"texture of width 0", Texture(Tex([](auto& d) { d.Width = 0; }), pixels, 8)},
        {"texture of height 0", Texture(Tex([](auto& d) { d.Height = 0; }), pixels, 8)},
        {"texture wider than 16384", Texture(Tex([](auto& d) { d.Width = 16385; }))},
        {"texture with two mip levels", Texture(Tex([](auto& d) { d.MipLevels = 2; }))},
        {"texture array of two", Texture(Tex([](auto& d) { d.ArraySize = 2; }))},
        {"multisampled texture", Texture(Tex([](auto& d) { d.SampleDesc.Count = 4; }))},
        {"colour texture bound as depth stencil",
         Texture(Tex([](auto& d) { d.BindFlags = D3D11_BIND_DEPTH_STENCIL; }))},
        {"colour texture bound as vertex buffer",
         Texture(Tex([](auto& d) { d.BindFlags = D3D11_BIND_VERTEX_BUFFER; }))},
        {"depth texture bound as shader resource", Texture(Tex([](auto& d) {
             // The format changes together with the flags: D32 with the depth-stencil flag alone
             // is accepted further down, so the added shader-resource flag is what gets refused.
             d.Format = DXGI_FORMAT_D32_FLOAT;
             d.BindFlags = D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE;
         }))},
        {"depth texture bound as render target", Texture(Tex([](auto& d) {
             d.Format = DXGI_FORMAT_D32_FLOAT;
             d.BindFlags = D3D11_BIND_RENDER_TARGET;
         }))},
        {"immutable texture without data",
         Texture(Tex([](auto& d) { d.Usage = D3D11_USAGE_IMMUTABLE; }))},
        {"initial data without memory", Texture(Tex([](auto&) {}), nullptr, 8)},
        {"initial rows shorter than the texture", Texture(Tex([](auto&) {}), pixels, 4)},
        {"render-target view without BIND_RENDER_TARGET",
         View(ViewKind::RenderTarget, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE)},
        {"render-target view of another format",
         View(ViewKind::RenderTarget, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET,
              DXGI_FORMAT_B8G8R8A8_UNORM)},
        {"depth view of a colour texture",
         View(ViewKind::DepthStencil, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET)},
        {"shader-resource view without BIND_SHADER_RESOURCE",
         View(ViewKind::ShaderResource, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_RENDER_TARGET)},
        {"sampler with filter 0x56", Sampler(SpriteSampler(0x56))},
        {"sampler with filter 0x200", Sampler(SpriteSampler(0x200))},
        {"sampler with address mode 0",
         Sampler(With(SpriteSampler(0x15), [](auto& s) { s.AddressU = D3D11_TEXTURE_ADDRESS_MODE(0); }))},
        {"sampler with address mode 6",
         Sampler(With(SpriteSampler(0x15), [](auto& s) { s.AddressW = D3D11_TEXTURE_ADDRESS_MODE(6); }))},
        {"sampler with anisotropy 17",
         Sampler(With(SpriteSampler(0x55), [](auto& s) { s.MaxAnisotropy = 17; }))},
        {"sampler with MinLOD above MaxLOD",
         Sampler(With(SpriteSampler(0x15), [](auto& s) { s.MinLOD = 2; s.MaxLOD = 1; }))},
        {"comparison sampler without a function",
         Sampler(With(SpriteSampler(0x95), [](auto& s) { s.ComparisonFunc = D3D11_COMPARISON_FUNC(0); }))},
        {"enabled blend with factor 0",
         Blend(With(AlphaBlend(), [](auto& b) { b.RenderTarget[0].SrcBlend = D3D11_BLEND(0); }))},
        {"enabled blend with operation 6",
         Blend(With(AlphaBlend(), [](auto& b) { b.RenderTarget[0].BlendOp = D3D11_BLEND_OP(6); }))},
        {"alpha blended with a colour factor", Blend(With(AlphaBlend(), [](auto& b) {
             // Only the source factor of the alpha half changes; the colour half keeps its valid
             // factors.
             b.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_SRC_COLOR;
         }))},
        {"write mask above 0x0F",
         Blend(With(AlphaBlend(), [](auto& b) { b.RenderTarget[0].RenderTargetWriteMask = 0x1F; }))},
        {"fill mode 1", Rasterizer(With(Solid(), [](auto& r) { r.FillMode = D3D11_FILL_MODE(1); }))},
        {"cull mode 0", Rasterizer(With(Solid(), [](auto& r) { r.CullMode = D3D11_CULL_MODE(0); }))},
        {"depth write mask 2", DepthStencil(With(DepthOff(), [](auto& s) {
             // The depth test is still off in this row, so the mask has to be checked whether or
             // not depth is in use.
             s.DepthWriteMask = D3D11_DEPTH_WRITE_MASK(2);
         }))},
        {"depth test with function 0", DepthStencil(With(DepthOff(), [](auto& s) {
             // Unlike the write-mask row, this one switches the test on, so that the function is
             // really needed.
             s.DepthEnable = TRUE;
             s.DepthFunc = D3D11_COMPARISON_FUNC(0);
         }))},
        {"stencil test with operation 0",
         DepthStencil(With(DepthOff(), [](auto& s) { s.StencilEnable = TRUE; }))},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after one has failed.
    for (const Case& c : cases)
    {
        IUnknown* created = nullptr;
        EXPECT_EQ(Try(device, c.attempt, &created), E_INVALIDARG) << c.name;
        EXPECT_EQ(created, nullptr) << c.name;
        // An object that was created against expectation is still released, so it does not linger
        // after its row.
        if (created)
            created->Release();
    }
    // Null descriptions.
    ID3D11Buffer* buffer = reinterpret_cast<ID3D11Buffer*>(std::uintptr_t(1));
    // Called on the device directly, because the Buffer and Sampler helpers always have a
    // description to pass.
    EXPECT_EQ(device->CreateBuffer(nullptr, nullptr, &buffer), E_INVALIDARG);
    EXPECT_EQ(buffer, nullptr);
    ID3D11SamplerState* sampler = reinterpret_cast<ID3D11SamplerState*>(std::uintptr_t(1));
    EXPECT_EQ(device->CreateSamplerState(nullptr, &sampler), E_INVALIDARG);
    EXPECT_EQ(sampler, nullptr);
}

// The counterpart of the refused table: the same helpers, with descriptions that must give exactly
// S_OK and an object.
TEST_F(Validation, TheEnginesDescriptionsAreAccepted)
{
    static const std::uint32_t pixels[2] = {0xff0000ff, 0x80ffffff};
    D3D11_BLEND_DESC opaque{};
    // The refused table shows the same zero factor being rejected once BlendEnable is set.
    opaque.RenderTarget[0].RenderTargetWriteMask = 0x0F; // all factors zero, blending off
    D3D11_DEPTH_STENCIL_DESC depthOff = DepthOff();      // faces all zero, stencil off
    const Case cases[] = {
        {"vertex buffer with data", Buffer(BufferDesc(48, D3D11_BIND_VERTEX_BUFFER), true)},
        {"index buffer with data", Buffer(BufferDesc(24, D3D11_BIND_INDEX_BUFFER), true)},
        {"constant buffer of 16 bytes", Buffer(BufferDesc(16, D3D11_BIND_CONSTANT_BUFFER))},
        {"constant buffer of 64 bytes", Buffer(BufferDesc(64, D3D11_BIND_CONSTANT_BUFFER))},
        {"R8G8B8A8 sprite texture", Texture(Tex([](auto&) {}), pixels, 8)},
        {"B8G8R8A8 sprite texture",
         Texture(Tex([](auto& d) { d.Format = DXGI_FORMAT_B8G8R8A8_UNORM; }), pixels, 8)},
        {"D32 depth buffer", Texture(Tex(
                                 [](auto& d)
                                 {
                                     // Both fields must change together, as a colour format with
                                     // the depth-stencil flag is refused.
                                     d.Format = DXGI_FORMAT_D32_FLOAT;
                                     d.BindFlags = D3D11_BIND_DEPTH_STENCIL;
                                 }))},
        {"opaque blend", Blend(opaque)},
        {"alpha blend", Blend(AlphaBlend())},
        {"solid rasterizer", Rasterizer(Solid())},
        {"wireframe rasterizer",
         Rasterizer(With(Solid(), [](auto& r) { r.FillMode = D3D11_FILL_WIREFRAME; }))},
        {"depth test off", DepthStencil(depthOff)},
        {"sprite view", View(ViewKind::ShaderResource, DXGI_FORMAT_R8G8B8A8_UNORM,
                             D3D11_BIND_SHADER_RESOURCE, DXGI_FORMAT_R8G8B8A8_UNORM)},
        {"back-buffer view",
         View(ViewKind::RenderTarget, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET)},
        {"depth view",
         View(ViewKind::DepthStencil, DXGI_FORMAT_D32_FLOAT, D3D11_BIND_DEPTH_STENCIL)},
    };
    for (const Case& c : cases)
    {
        IUnknown* created = nullptr;
        EXPECT_EQ(Try(device, c.attempt, &created), S_OK) << c.name;
        EXPECT_NE(created, nullptr) << c.name;
        if (created)
            created->Release();
    }
}

TEST_F(Validation, EveryFilterCodeMakesASamplerWithThatFilter)
{
    // Bits 0, 2 and 4 choose linear over point for mip, magnification and minification, which
    // gives eight combinations; 0x55 is the anisotropic code. With four reductions that makes 36
    // filters.
    const UINT bases[] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15, 0x55};
    const D3D11_TEXTURE_ADDRESS_MODE modes[] = {
        D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_MIRROR, D3D11_TEXTURE_ADDRESS_CLAMP,
        D3D11_TEXTURE_ADDRESS_BORDER, D3D11_TEXTURE_ADDRESS_MIRROR_ONCE};
    for (UINT reduction = 0; reduction < 4; ++reduction)
    {
        for (UINT base : bases)
        {
            // The reduction sits in bits 7 and 8: base 0x15 with reduction 1 gives 0x95, the
            // comparison form, and base 0x55 with reduction 3 gives 0x1D5.
            const UINT filter = base | (reduction << 7);
            D3D11_SAMPLER_DESC sd = SpriteSampler(filter);
            // Spreads the address modes over the filters. For 0x15, which is 21, 21 / 4 is 5, so U
            // takes index 0 (wrap) and V index 1 (mirror). The two are always neighbours in the
            // list and never equal, so swapped axes would show.
            sd.AddressU = modes[(filter / 4) % 5];
            sd.AddressV = modes[(filter / 4 + 1) % 5];
            sd.MaxAnisotropy = 0; // as the texture loader fills it, anisotropic codes too
            Ptr<ID3D11SamplerState> sampler;
            // ASSERT, because the lines below call through the sampler.
            ASSERT_EQ(device->CreateSamplerState(&sd, &sampler), S_OK) << std::hex << filter;
            D3D11_SAMPLER_DESC back{};
            sampler->GetDesc(&back);
            EXPECT_EQ(UINT(back.Filter), filter);
            EXPECT_EQ(back.AddressU, sd.AddressU);
            EXPECT_EQ(back.AddressV, sd.AddressV);
        }
    }
}

// Fixture for tests that call D3D11CreateDevice themselves. They fill the inherited `device` and
// `context`, and they compare the live object count with 0, which a device made beforehand would
// upset.
class DeviceCreation : public D3D
{
protected:
    bool WantsDevice() const override { return false; }
};

TEST_F(DeviceCreation, FeatureLevelIsTheFirstOfTheList)
{
    const D3D_FEATURE_LEVEL engine[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0,
                                        D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                        D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,
                                        D3D_FEATURE_LEVEL_9_1};
    struct Row
    {
        // Points into `engine`, so a row is a window on that list: engine + 3 with count 4 covers
        // 10_0 down to 9_1 and must give 10_0.
        const D3D_FEATURE_LEVEL* levels;
        UINT count;
        D3D_FEATURE_LEVEL expected;
    } rows[] = {
        {engine, 7, D3D_FEATURE_LEVEL_11_1},
        {engine + 3, 4, D3D_FEATURE_LEVEL_10_0},
        {engine + 5, 1, D3D_FEATURE_LEVEL_9_2},
        {nullptr, 0, D3D_FEATURE_LEVEL_11_0}, // the default list starts at 11_0
    };
    for (const Row& r : rows)
    {
        // Zero is no feature level, so a call that leaves this unwritten fails the comparison.
        D3D_FEATURE_LEVEL got{};
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, r.levels,
                                    r.count, D3D11_SDK_VERSION, &device, &got, &context),
                  S_OK);
        EXPECT_EQ(got, r.expected);
        EXPECT_EQ(device->GetFeatureLevel(), r.expected);
        // Both are let go before the next row, which creates into the same two members.
        context.Reset();
        device.Reset();
    }
}

TEST_F(DeviceCreation, RefusedArgumentsAndForcedFailuresCreateNothing)
{
    const D3D_FEATURE_LEVEL bogus[] = {D3D_FEATURE_LEVEL(0xB200)};
    const D3D_FEATURE_LEVEL good[] = {D3D_FEATURE_LEVEL_11_0};
    // Each row spoils one argument of a call that would otherwise succeed with `good`, count 1 and
    // SDK version 7, the value of D3D11_SDK_VERSION.
    struct Row
    {
        const char* name;
        D3D_DRIVER_TYPE type;
        UINT flags;
        const D3D_FEATURE_LEVEL* levels;
        // A count of 0 is refused here because the list pointer is not null; a null list with
        // count 0 selects the default levels, as the test above shows.
        UINT count;
        UINT sdk;
        HRESULT expected;
    } rows[] = {
        {"SDK version 6", D3D_DRIVER_TYPE_HARDWARE, 0, good, 1, 6, E_INVALIDARG},
        {"unknown feature level", D3D_DRIVER_TYPE_HARDWARE, 0, bogus, 1, 7, E_INVALIDARG},
        {"list with count 0", D3D_DRIVER_TYPE_HARDWARE, 0, good, 0, 7, E_INVALIDARG},
        {"driver type UNKNOWN without adapter", D3D_DRIVER_TYPE_UNKNOWN, 0, good, 1, 7,
         E_INVALIDARG},
        {"unknown flag", D3D_DRIVER_TYPE_HARDWARE, 0x10000, good, 1, 7, E_INVALIDARG},
    };
    for (const Row& r : rows)
    {
        ID3D11Device* d = reinterpret_cast<ID3D11Device*>(std::uintptr_t(1));
        ID3D11DeviceContext* c = reinterpret_cast<ID3D11DeviceContext*>(std::uintptr_t(1));
        EXPECT_EQ(D3D11CreateDevice(nullptr, r.type, nullptr, r.flags, r.levels, r.count, r.sdk, &d,
                                    nullptr, &c),
                  r.expected)
            << r.name;
        EXPECT_EQ(d, nullptr) << r.name;
        EXPECT_EQ(c, nullptr) << r.name;
        // Catches an object that was made and then forgotten on the way to the error, which the
        // null out pointers alone would not reveal.
        EXPECT_EQ(t::LiveObjectCount(), 0u) << r.name;
    }

    // The arguments that follow are all valid, so E_OUTOFMEMORY can only come from this setting.
    // The first call uses it up, and the identical second call must succeed.
    t::FailDeviceCreation(E_OUTOFMEMORY);
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, good, 1,
                                D3D11_SDK_VERSION, &device, nullptr, &context),
              E_OUTOFMEMORY);
    EXPECT_EQ(device.get(), nullptr);
    EXPECT_EQ(t::LiveObjectCount(), 0u);
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, good, 1,
                                D3D11_SDK_VERSION, &device, nullptr, &context),
              S_OK)
        << "one forced failure only";
}

} // namespace
} // namespace d3dtest
