// Pipeline state objects: validation of their descriptions, sharing of equal states, and the
// platform's defaults for unbound states.

#include "device.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace platform::d3d11
{

// ---- Defaults ---------------------------------------------------------------------------------

D3D11_BLEND_DESC DefaultBlendDesc()
{
    // Zero initialisation leaves AlphaToCoverageEnable and IndependentBlendEnable FALSE. The enums
    // must be set by hand, since zero is no valid blend factor or operation: ValidBlend and
    // ValidBlendOp both start at 1.
    D3D11_BLEND_DESC d{};
    for (auto& rt : d.RenderTarget)
    {
        rt.BlendEnable = FALSE;
        rt.SrcBlend = D3D11_BLEND_ONE;
        rt.DestBlend = D3D11_BLEND_ZERO;
        rt.BlendOp = D3D11_BLEND_OP_ADD;
        rt.SrcBlendAlpha = D3D11_BLEND_ONE;
        rt.DestBlendAlpha = D3D11_BLEND_ZERO;
        rt.BlendOpAlpha = D3D11_BLEND_OP_ADD;
        rt.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    }
    return d;
}

// The zeroed remainder means no depth bias, no scissor test, no multisample or line antialiasing,
// and clockwise front faces. FillMode and CullMode have no zero enumerator, so both need explicit
// values.
D3D11_RASTERIZER_DESC DefaultRasterizerDesc()
{
    D3D11_RASTERIZER_DESC d{};
    d.FillMode = D3D11_FILL_SOLID;
    d.CullMode = D3D11_CULL_BACK;
    d.DepthClipEnable = TRUE;
    return d;
}

D3D11_DEPTH_STENCIL_DESC DefaultDepthStencilDesc()
{
    D3D11_DEPTH_STENCIL_DESC d{};
    d.DepthEnable = TRUE;
    d.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    d.DepthFunc = D3D11_COMPARISON_LESS;
    d.StencilEnable = FALSE;
    d.StencilReadMask = 0xff;
    d.StencilWriteMask = 0xff;
    // KEEP in all three outcomes together with ALWAYS gives a stencil test that passes and changes
    // nothing, so the state stays well defined even though StencilEnable is FALSE.
    const D3D11_DEPTH_STENCILOP_DESC op = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                           D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS};
    d.FrontFace = op;
    d.BackFace = op;
    return d;
}

D3D11_SAMPLER_DESC DefaultSamplerDesc()
{
    D3D11_SAMPLER_DESC d{};
    d.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    d.AddressU = d.AddressV = d.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    d.MaxAnisotropy = 1;
    d.ComparisonFunc = D3D11_COMPARISON_NEVER;
    d.BorderColor[0] = d.BorderColor[1] = d.BorderColor[2] = d.BorderColor[3] = 1.0f;
    // The widest finite range means the LOD is not clamped. MipLODBias keeps the zero from the
    // initialiser.
    d.MinLOD = -D3D11_FLOAT32_MAX;
    d.MaxLOD = D3D11_FLOAT32_MAX;
    return d;
}

// ---- Field-wise equality (the descriptions contain padding) -----------------------------------

namespace
{

// The write mask is a single byte, followed by three bytes of padding up to the next 32-bit
// boundary. A memcmp could therefore call equal targets different, which is why each field is
// compared by name.
bool Same(const D3D11_RENDER_TARGET_BLEND_DESC& a, const D3D11_RENDER_TARGET_BLEND_DESC& b)
{
    return a.BlendEnable == b.BlendEnable && a.SrcBlend == b.SrcBlend &&
           a.DestBlend == b.DestBlend && a.BlendOp == b.BlendOp &&
           a.SrcBlendAlpha == b.SrcBlendAlpha && a.DestBlendAlpha == b.DestBlendAlpha &&
           a.BlendOpAlpha == b.BlendOpAlpha && a.RenderTargetWriteMask == b.RenderTargetWriteMask;
}

// All eight targets count, even when IndependentBlendEnable is FALSE and Validate looked only at
// the first. Flags compare as raw BOOL values, so 1 and 2 are both true but yield two separate
// states.
bool Same(const D3D11_BLEND_DESC& a, const D3D11_BLEND_DESC& b)
{
    if (a.AlphaToCoverageEnable != b.AlphaToCoverageEnable ||
        a.IndependentBlendEnable != b.IndependentBlendEnable)
        return false;
    for (int i = 0; i < 8; ++i)
        if (!Same(a.RenderTarget[i], b.RenderTarget[i]))
            return false;
    return true;
}

bool Same(const D3D11_RASTERIZER_DESC& a, const D3D11_RASTERIZER_DESC& b)
{
    // Bytes, not float values, decide: 0.0f and -0.0f in a bias field count as different, which
    // costs only an extra object.
    return std::memcmp(&a, &b, sizeof a) == 0; // ten 32-bit fields, no padding
}

bool Same(const D3D11_DEPTH_STENCILOP_DESC& a, const D3D11_DEPTH_STENCILOP_DESC& b)
{
    // Four 32-bit enums leave no room for padding, so a byte comparison is exact here.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The two one-byte stencil masks are followed by two bytes of padding, so the outer structure
// needs a comparison by field while its two faces do not.
bool Same(const D3D11_DEPTH_STENCIL_DESC& a, const D3D11_DEPTH_STENCIL_DESC& b)
{
    return a.DepthEnable == b.DepthEnable && a.DepthWriteMask == b.DepthWriteMask &&
           a.DepthFunc == b.DepthFunc && a.StencilEnable == b.StencilEnable &&
           a.StencilReadMask == b.StencilReadMask && a.StencilWriteMask == b.StencilWriteMask &&
           Same(a.FrontFace, b.FrontFace) && Same(a.BackFace, b.BackFace);
}

bool Same(const D3D11_SAMPLER_DESC& a, const D3D11_SAMPLER_DESC& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0; // 32-bit fields only
}

// Copies a description field by field, so that padding never carries garbage.
D3D11_BLEND_DESC Clean(const D3D11_BLEND_DESC& d)
{
    D3D11_BLEND_DESC c;
    // The memset sets the padding bytes too, which plain assignment of the whole structure need
    // not do. A field added to the description must be added both here and in Same; left out here,
    // it would be stored as zero and states differing only in it would be shared.
    std::memset(&c, 0, sizeof c);
    c.AlphaToCoverageEnable = d.AlphaToCoverageEnable;
    c.IndependentBlendEnable = d.IndependentBlendEnable;
    for (int i = 0; i < 8; ++i)
    {
        const auto& s = d.RenderTarget[i];
        auto& t = c.RenderTarget[i];
        t.BlendEnable = s.BlendEnable;
        t.SrcBlend = s.SrcBlend;
        t.DestBlend = s.DestBlend;
        t.BlendOp = s.BlendOp;
        t.SrcBlendAlpha = s.SrcBlendAlpha;
        t.DestBlendAlpha = s.DestBlendAlpha;
        t.BlendOpAlpha = s.BlendOpAlpha;
        t.RenderTargetWriteMask = s.RenderTargetWriteMask;
    }
    return c;
}

D3D11_DEPTH_STENCIL_DESC Clean(const D3D11_DEPTH_STENCIL_DESC& d)
{
    D3D11_DEPTH_STENCIL_DESC c;
    std::memset(&c, 0, sizeof c);
    c.DepthEnable = d.DepthEnable;
    c.DepthWriteMask = d.DepthWriteMask;
    c.DepthFunc = d.DepthFunc;
    c.StencilEnable = d.StencilEnable;
    c.StencilReadMask = d.StencilReadMask;
    c.StencilWriteMask = d.StencilWriteMask;
    c.FrontFace = d.FrontFace;
    c.BackFace = d.BackFace;
    return c;
}

// Without padding there is nothing to clear, so a plain copy is enough. The overload exists so
// that the CreateState template can call Clean for each kind of description.
D3D11_RASTERIZER_DESC Clean(const D3D11_RASTERIZER_DESC& d)
{
    return d;
}
D3D11_SAMPLER_DESC Clean(const D3D11_SAMPLER_DESC& d)
{
    return d;
}

// ---- Validation -------------------------------------------------------------------------------

bool ValidBlend(D3D11_BLEND b)
{
    // The D3D11_BLEND enumeration has a gap: 12 and 13 are not assigned, so a single range check
    // from 1 to 19 would let them through.
    return (b >= 1 && b <= 11) || (b >= 14 && b <= 19);
}
// Blend factors that are colour vectors and so have no meaning in the alpha equation. The alpha
// variants, SRC_ALPHA_SAT and the constant BLEND_FACTOR pair are not in the list and remain usable
// there.
bool ColorOnlyBlend(D3D11_BLEND b)
{
    return b == D3D11_BLEND_SRC_COLOR || b == D3D11_BLEND_INV_SRC_COLOR ||
           b == D3D11_BLEND_DEST_COLOR || b == D3D11_BLEND_INV_DEST_COLOR ||
           b == D3D11_BLEND_SRC1_COLOR || b == D3D11_BLEND_INV_SRC1_COLOR;
}
bool ValidBlendOp(D3D11_BLEND_OP op)
{
    return op >= 1 && op <= 5;
}
bool ValidComparison(D3D11_COMPARISON_FUNC f)
{
    return f >= 1 && f <= 8;
}
bool ValidStencilOp(D3D11_STENCIL_OP op)
{
    return op >= 1 && op <= 8;
}

bool Validate(const D3D11_BLEND_DESC& d)
{
    static const char* method = "ID3D11Device::CreateBlendState";
    // Without independent blending, Direct3D uses RenderTarget[0] for every target, so entries 1
    // to 7 may hold anything and are accepted unchecked.
    const int targets = d.IndependentBlendEnable ? 8 : 1;
    for (int i = 0; i < targets; ++i)
    {
        const auto& rt = d.RenderTarget[i];
        // Tested before BlendEnable because the write mask applies even when blending is off. For
        // example, 0x1F leaves 0x10 after the masking and is refused, while 0 is allowed and
        // writes no channel.
        if (rt.RenderTargetWriteMask & ~0x0Fu)
        {
            ReportError(method, "RenderTarget[%d].RenderTargetWriteMask 0x%x has unknown bits", i,
                        UINT(rt.RenderTargetWriteMask));
            return false;
        }
        // Since these factors pass unchecked into the stored description, code that reads them
        // must look at BlendEnable first.
        if (!rt.BlendEnable)
            continue; // the factors of a disabled target are not looked at
        if (!ValidBlend(rt.SrcBlend) || !ValidBlend(rt.DestBlend) || !ValidBlendOp(rt.BlendOp) ||
            !ValidBlend(rt.SrcBlendAlpha) || !ValidBlend(rt.DestBlendAlpha) ||
            !ValidBlendOp(rt.BlendOpAlpha))
        {
            ReportError(method, "RenderTarget[%d] has an invalid blend factor or operation", i);
            return false;
        }
        if (ColorOnlyBlend(rt.SrcBlendAlpha) || ColorOnlyBlend(rt.DestBlendAlpha))
        {
            ReportError(method, "RenderTarget[%d]: colour factors cannot blend alpha", i);
            return false;
        }
    }
    return true;
}

bool Validate(const D3D11_RASTERIZER_DESC& d)
{
    static const char* method = "ID3D11Device::CreateRasterizerState";
    if (d.FillMode != D3D11_FILL_SOLID && d.FillMode != D3D11_FILL_WIREFRAME)
    {
        ReportError(method, "FillMode %u is not valid", UINT(d.FillMode));
        return false;
    }
    if (d.CullMode < D3D11_CULL_NONE || d.CullMode > D3D11_CULL_BACK)
    {
        ReportError(method, "CullMode %u is not valid", UINT(d.CullMode));
        return false;
    }
    // Only NaN is refused; infinities and negative values pass.
    if (std::isnan(d.DepthBiasClamp) || std::isnan(d.SlopeScaledDepthBias))
    {
        ReportError(method, "depth bias values must not be NaN");
        return false;
    }
    return true;
}

bool Validate(const D3D11_DEPTH_STENCIL_DESC& d)
{
    static const char* method = "ID3D11Device::CreateDepthStencilState";
    // Checked even when DepthEnable is FALSE, unlike DepthFunc below, which matters only if the
    // depth test runs.
    if (d.DepthWriteMask != D3D11_DEPTH_WRITE_MASK_ZERO &&
        d.DepthWriteMask != D3D11_DEPTH_WRITE_MASK_ALL)
    {
        ReportError(method, "DepthWriteMask %u is not valid", UINT(d.DepthWriteMask));
        return false;
    }
    if (d.DepthEnable && !ValidComparison(d.DepthFunc))
    {
        ReportError(method, "DepthFunc %u is not valid", UINT(d.DepthFunc));
        return false;
    }
    if (d.StencilEnable)
    {
        // Both faces must be valid once stencil is on, even if culling would later hide one of
        // them.
        for (const D3D11_DEPTH_STENCILOP_DESC* face : {&d.FrontFace, &d.BackFace})
        {
            if (!ValidStencilOp(face->StencilFailOp) || !ValidStencilOp(face->StencilDepthFailOp) ||
                !ValidStencilOp(face->StencilPassOp) || !ValidComparison(face->StencilFunc))
            {
                ReportError(method, "a stencil operation or function is not valid");
                return false;
            }
        }
    }
    return true;
}

bool ValidFilter(UINT filter)
{
    // A filter value splits in two: the bits from 7 upwards select the reduction (standard,
    // comparison, minimum, maximum), the low seven the filtering. For example, 0x95 gives
    // reduction 1 and base 0x15, a comparison filter that is linear throughout.
    const UINT reduction = filter >> 7;
    const UINT base = filter & 0x7F;
    if (reduction > 3)
        return false;
    switch (base)
    {
    // The first eight cases are the combinations of three independent bits, 0x01 for mip, 0x04 for
    // mag and 0x10 for min, where a set bit means linear. 0x55 is the anisotropic filter.
    case 0x00:
    case 0x01:
    case 0x04:
    case 0x05:
    case 0x10:
    case 0x11:
    case 0x14:
    case 0x15:
    case 0x55:
        return true;
    default:
        return false;
    }
}

bool Validate(const D3D11_SAMPLER_DESC& d)
{
    static const char* method = "ID3D11Device::CreateSamplerState";
    if (!ValidFilter(d.Filter))
    {
        ReportError(method, "Filter 0x%x is not valid", UINT(d.Filter));
        return false;
    }
    for (D3D11_TEXTURE_ADDRESS_MODE mode : {d.AddressU, d.AddressV, d.AddressW})
    {
        if (mode < D3D11_TEXTURE_ADDRESS_WRAP || mode > D3D11_TEXTURE_ADDRESS_MIRROR_ONCE)
        {
            ReportError(method, "address mode %u is not valid", UINT(mode));
            return false;
        }
    }
    // The limit holds for every filter, not just anisotropic ones, and 0 is accepted.
    if (d.MaxAnisotropy > 16)
    {
        ReportError(method, "MaxAnisotropy %u is above 16", d.MaxAnisotropy);
        return false;
    }
    // The comparison function is used only by comparison filters (reduction 1), so other samplers
    // may leave it zero. ValidFilter has already limited the reduction to 0 through 3.
    if ((d.Filter >> 7) == 1 && !ValidComparison(d.ComparisonFunc))
    {
        ReportError(method, "ComparisonFunc %u is not valid", UINT(d.ComparisonFunc));
        return false;
    }
    // NaN needs its own test: every ordered comparison with it is false, so the two range checks
    // alone would let it through. The same holds for the LOD test below, where equal limits are
    // allowed.
    if (std::isnan(d.MipLODBias) || d.MipLODBias < -16.0f || d.MipLODBias > 15.99f)
    {
        ReportError(method, "MipLODBias must lie in [-16, 15.99]");
        return false;
    }
    if (std::isnan(d.MinLOD) || std::isnan(d.MaxLOD) || d.MinLOD > d.MaxLOD)
    {
        ReportError(method, "MinLOD must not exceed MaxLOD, and neither be NaN");
        return false;
    }
    // Checked whatever the address modes are, so a NaN is refused even if the border is never
    // sampled.
    for (float c : d.BorderColor)
    {
        if (std::isnan(c))
        {
            ReportError(method, "BorderColor must not hold NaN");
            return false;
        }
    }
    return true;
}

} // namespace

// ---- Objects ----------------------------------------------------------------------------------

SamplerState::SamplerState(Device* owner, const D3D11_SAMPLER_DESC& d)
    : Child<ID3D11SamplerState>("ID3D11SamplerState", owner), desc(d)
{
}
SamplerState::~SamplerState()
{
    // This call belongs in the destructor of the concrete class. While it waits for statesLock, a
    // CreateState on another thread may still find this object, cast it to its type and read desc;
    // by the time a base destructor ran, both would be gone. The device must still be alive here.
    OwnerDevice()->ForgetState(this);
}
void WINAPI SamplerState::GetDesc(D3D11_SAMPLER_DESC* pDesc)
{
    // Hands back the cleaned copy kept at creation; a null pointer is ignored.
    if (pDesc)
        *pDesc = desc;
}
bool SamplerState::Answers(REFIID riid) const
{
    return riid == IID_ID3D11SamplerState || riid == IID_ID3D11DeviceChild;
}

BlendState::BlendState(Device* owner, const D3D11_BLEND_DESC& d)
    : Child<ID3D11BlendState>("ID3D11BlendState", owner), desc(d)
{
}
BlendState::~BlendState()
{
    OwnerDevice()->ForgetState(this);
}
void WINAPI BlendState::GetDesc(D3D11_BLEND_DESC* pDesc)
{
    if (pDesc)
        *pDesc = desc;
}
bool BlendState::Answers(REFIID riid) const
{
    // Only these two identifiers are accepted here; a request for a later interface such as
    // ID3D11BlendState1 gets false.
    return riid == IID_ID3D11BlendState || riid == IID_ID3D11DeviceChild;
}

RasterizerState::RasterizerState(Device* owner, const D3D11_RASTERIZER_DESC& d)
    : Child<ID3D11RasterizerState>("ID3D11RasterizerState", owner), desc(d)
{
}
RasterizerState::~RasterizerState()
{
    OwnerDevice()->ForgetState(this);
}
void WINAPI RasterizerState::GetDesc(D3D11_RASTERIZER_DESC* pDesc)
{
    if (pDesc)
        *pDesc = desc;
}
bool RasterizerState::Answers(REFIID riid) const
{
    return riid == IID_ID3D11RasterizerState || riid == IID_ID3D11DeviceChild;
}

DepthStencilState::DepthStencilState(Device* owner, const D3D11_DEPTH_STENCIL_DESC& d)
    : Child<ID3D11DepthStencilState>("ID3D11DepthStencilState", owner), desc(d)
{
}
DepthStencilState::~DepthStencilState()
{
    OwnerDevice()->ForgetState(this);
}
void WINAPI DepthStencilState::GetDesc(D3D11_DEPTH_STENCIL_DESC* pDesc)
{
    if (pDesc)
        *pDesc = desc;
}
bool DepthStencilState::Answers(REFIID riid) const
{
    return riid == IID_ID3D11DepthStencilState || riid == IID_ID3D11DeviceChild;
}

// ---- Creation ---------------------------------------------------------------------------------

void Device::ForgetState(const Object* state)
{
    // The mutex is not recursive and state destructors come through here, so the last reference to
    // a state must never be released while statesLock is held, or the thread would deadlock.
    std::lock_guard<std::mutex> hold(statesLock);
    for (auto it = states.begin(); it != states.end(); ++it)
    {
        // Matching is by address, not by description: a dying state and its newly made equal can
        // be in the list together, and only the dying one may be removed.
        if (*it == state)
        {
            states.erase(it);
            return;
        }
    }
}

// Shared path of the four Create methods. The type of the description selects the matching
// Validate, Clean and Same overloads, and T selects the class searched for and created. On every
// failure *out is null.
template <class T, class Desc>
HRESULT Device::CreateState(const Desc& given, T** out)
{
    if (out)
        *out = nullptr;
    // Validation comes before the test for a null out, so a caller can pass no output pointer just
    // to check a description: E_INVALIDARG if it is bad, S_FALSE if it is good and nothing was
    // created.
    if (!Validate(given))
        return E_INVALIDARG;
    if (!out)
        return S_FALSE;
    const Desc desc = Clean(given);
    // Held across both the search and the insertion, so that two threads asking for equal states
    // at once cannot each add their own.
    std::lock_guard<std::mutex> hold(statesLock);
    // The list mixes all four kinds of state, so the cast doubles as a type filter. The reference
    // is taken last, after the descriptions match; a mismatch thus never has a reference to give
    // back under the lock.
    for (Object* existing : states)
    {
        // An equal state that another thread has just let go of is on its way out: it is
        // passed over, and a new one made.
        if (auto* same = dynamic_cast<T*>(existing);
            same && Same(same->desc, desc) && same->TryAddRefPublic())
        {
            *out = same;
            return S_OK;
        }
    }
    auto* state = new T(this, desc);
    // The list takes no reference of its own, so it does not keep a state alive; the destructor
    // removes the entry through ForgetState.
    states.push_back(state);
    *out = state;
    return S_OK;
}

HRESULT WINAPI Device::CreateBlendState(const D3D11_BLEND_DESC* pBlendStateDesc,
                                        ID3D11BlendState** ppBlendState)
{
    if (!pBlendStateDesc)
    {
        if (ppBlendState)
            *ppBlendState = nullptr;
        return E_INVALIDARG;
    }
    // A local of the concrete type is needed because a BlendState** does not convert to an
    // ID3D11BlendState**. The null passed on for a missing output pointer preserves the S_FALSE
    // answer of CreateState.
    BlendState* state = nullptr;
    const HRESULT hr = CreateState(*pBlendStateDesc, ppBlendState ? &state : nullptr);
    if (ppBlendState)
        *ppBlendState = state;
    return hr;
}

HRESULT WINAPI Device::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* pDepthStencilDesc,
                                               ID3D11DepthStencilState** ppDepthStencilState)
{
    if (!pDepthStencilDesc)
    {
        if (ppDepthStencilState)
            *ppDepthStencilState = nullptr;
        return E_INVALIDARG;
    }
    DepthStencilState* state = nullptr;
    const HRESULT hr = CreateState(*pDepthStencilDesc, ppDepthStencilState ? &state : nullptr);
    // Runs on failure as well: state is then still null, so the caller never keeps a stale
    // pointer.
    if (ppDepthStencilState)
        *ppDepthStencilState = state;
    return hr;
}

HRESULT WINAPI Device::CreateRasterizerState(const D3D11_RASTERIZER_DESC* pRasterizerDesc,
                                             ID3D11RasterizerState** ppRasterizerState)
{
    // CreateState takes its description by reference, so a null one must be turned away before it
    // is dereferenced, with the output cleared as on any other failure.
    if (!pRasterizerDesc)
    {
        if (ppRasterizerState)
            *ppRasterizerState = nullptr;
        return E_INVALIDARG;
    }
    RasterizerState* state = nullptr;
    const HRESULT hr = CreateState(*pRasterizerDesc, ppRasterizerState ? &state : nullptr);
    if (ppRasterizerState)
        *ppRasterizerState = state;
    return hr;
}

HRESULT WINAPI Device::CreateSamplerState(const D3D11_SAMPLER_DESC* pSamplerDesc,
                                          ID3D11SamplerState** ppSamplerState)
{
    if (!pSamplerDesc)
    {
        if (ppSamplerState)
            *ppSamplerState = nullptr;
        return E_INVALIDARG;
    }
    SamplerState* state = nullptr;
    const HRESULT hr = CreateState(*pSamplerDesc, ppSamplerState ? &state : nullptr);
    if (ppSamplerState)
        *ppSamplerState = state;
    // S_OK covers both a new sampler and a shared one, so equal descriptions can return the same
    // pointer to different callers.
    return hr;
}

} // namespace platform::d3d11
