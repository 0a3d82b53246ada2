// Buffers, 2D textures and their views: validation at creation and the objects themselves.

#include "device.h"
#include "format.h"

#include <atomic>
#include <cstring>
#include <new>

namespace platform::d3d11
{

namespace
{

// Checks requests for buffers, 2D textures and their views, and builds the objects that answer
// them, with buffer and texel data kept in ordinary memory. Each Create method clears its out
// pointer, reports the first broken rule and returns an error, or builds the object and passes it
// to one shared delivery step. Views are made only on textures of the same device that carry the
// matching bind flag. Two process-wide counters stand beside this: one gives out unique numbers
// for resource contents, the other counts storage moves.
template <class T>
void ClearOut(T** out)
{
    if (out)
        *out = nullptr;
}

// Created objects go to the out pointer; with a null out pointer the call only validates.
template <class Interface, class T>
HRESULT Deliver(T* object, Interface** out)
{
    // The object has been fully built by now, so its creation reference is dropped here. S_FALSE
    // still passes SUCCEEDED(), so a caller must not take success alone as proof that it holds an
    // object.
    if (!out)
    {
        object->Release();
        return S_FALSE;
    }
    *out = object;
    return S_OK;
}

// DEPTH_STENCIL is absent, so a buffer that asks for it is refused.
constexpr UINT kBufferBindFlags = D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_INDEX_BUFFER |
                                  D3D11_BIND_CONSTANT_BUFFER | D3D11_BIND_SHADER_RESOURCE |
                                  D3D11_BIND_STREAM_OUTPUT | D3D11_BIND_RENDER_TARGET |
                                  D3D11_BIND_UNORDERED_ACCESS;
constexpr UINT kCpuFlags = D3D11_CPU_ACCESS_WRITE | D3D11_CPU_ACCESS_READ;

// The usage / CPU-access / bind-flag rules shared by buffers and textures.
bool ValidUsage(const char* method, D3D11_USAGE usage, UINT bind, UINT cpu, bool hasInitialData)
{
    // Any bit outside READ and WRITE survives the mask and fails the call before the usage rules
    // are looked at.
    if (cpu & ~kCpuFlags)
    {
        ReportError(method, "CPUAccessFlags 0x%x hold unknown bits", cpu);
        return false;
    }
    // There is no default case: a usage value outside the four falls out of the switch to the
    // error at the end.
    switch (usage)
    {
    case D3D11_USAGE_DEFAULT:
        if (cpu)
        {
            ReportError(method, "DEFAULT usage allows no CPU access");
            return false;
        }
        return true;
    case D3D11_USAGE_IMMUTABLE:
        if (cpu)
        {
            ReportError(method, "IMMUTABLE usage allows no CPU access");
            return false;
        }
        // The contents of an immutable resource cannot be set after creation, so they have to come
        // with the call.
        if (!hasInitialData)
        {
            ReportError(method, "IMMUTABLE usage needs initial data");
            return false;
        }
        if (bind & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_STREAM_OUTPUT |
                    D3D11_BIND_UNORDERED_ACCESS))
        {
            ReportError(method, "IMMUTABLE resources cannot be written by the GPU");
            return false;
        }
        return true;
    case D3D11_USAGE_DYNAMIC:
        // An exact comparison, so READ | WRITE is refused just like 0.
        if (cpu != D3D11_CPU_ACCESS_WRITE)
        {
            ReportError(method, "DYNAMIC usage needs CPUAccessFlags WRITE and nothing else");
            return false;
        }
        // Zero bind flags are refused too, as are the four flags that would let the GPU write.
        if (bind == 0 || (bind & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL |
                                  D3D11_BIND_STREAM_OUTPUT | D3D11_BIND_UNORDERED_ACCESS)))
        {
            ReportError(method, "DYNAMIC resources are read by the GPU only");
            return false;
        }
        return true;
    case D3D11_USAGE_STAGING:
        // The reverse of the dynamic case: no bind flags at all, and at least one of READ and
        // WRITE.
        if (bind)
        {
            ReportError(method, "STAGING resources take no bind flags");
            return false;
        }
        if (!cpu)
        {
            ReportError(method, "STAGING resources need CPU access");
            return false;
        }
        return true;
    }
    ReportError(method, "Usage %u is not valid", UINT(usage));
    return false;
}

} // namespace

// ---- Buffer -----------------------------------------------------------------------------------

Buffer::Buffer(Device* owner, const D3D11_BUFFER_DESC& d)
    : Child<ID3D11Buffer>("ID3D11Buffer", owner), desc(d), bytes(d.ByteWidth, 0),
      contents(NewContents())
{
}

// ResolveResource picks its downcast from this value, so it must agree with the real class of the
// object.
void WINAPI Buffer::GetType(D3D11_RESOURCE_DIMENSION* pResourceDimension)
{
    if (pResourceDimension)
        *pResourceDimension = D3D11_RESOURCE_DIMENSION_BUFFER;
}

void WINAPI Buffer::GetDesc(D3D11_BUFFER_DESC* pDesc)
{
    if (pDesc)
        *pDesc = desc;
}

// Matches the buffer interface and its two D3D11 bases by id. The texture id does not match, which
// keeps the two resource kinds apart.
bool Buffer::Answers(REFIID riid) const
{
    return riid == IID_ID3D11Buffer || riid == IID_ID3D11Resource || riid == IID_ID3D11DeviceChild;
}

HRESULT WINAPI Device::CreateBuffer(const D3D11_BUFFER_DESC* pDesc,
                                    const D3D11_SUBRESOURCE_DATA* pInitialData,
                                    ID3D11Buffer** ppBuffer)
{
    static const char* method = "ID3D11Device::CreateBuffer";
    // Done before any check, so a failing call leaves null in the caller's pointer and not an old
    // value.
    ClearOut(ppBuffer);
    if (!pDesc)
    {
        ReportError(method, "pDesc is null");
        return E_INVALIDARG;
    }
    const D3D11_BUFFER_DESC& d = *pDesc;
    if (d.ByteWidth == 0)
    {
        ReportError(method, "ByteWidth is 0");
        return E_INVALIDARG;
    }
    if (d.BindFlags & ~kBufferBindFlags)
    {
        ReportError(method, "BindFlags 0x%x do not fit a buffer", d.BindFlags);
        return E_INVALIDARG;
    }
    // Once the constant-buffer bit is set the flags must equal it exactly, so CONSTANT_BUFFER |
    // VERTEX_BUFFER fails.
    if (d.BindFlags & D3D11_BIND_CONSTANT_BUFFER)
    {
        if (d.BindFlags != D3D11_BIND_CONSTANT_BUFFER)
        {
            ReportError(method, "CONSTANT_BUFFER cannot be combined with other bind flags");
            return E_INVALIDARG;
        }
        // The size is counted in 16-byte constants, at most 4096 of them: 4096 * 16 = 65536 bytes.
        // A ByteWidth of 32 passes, 20 fails on the remainder, 65536 is the largest accepted and
        // 65552 is too big.
        if (d.ByteWidth % 16 != 0 || d.ByteWidth > D3D11_REQ_CONSTANT_BUFFER_ELEMENT_COUNT * 16)
        {
            ReportError(method,
                        "a constant buffer's ByteWidth (%u) must be a multiple of 16 "
                        "and at most 65536",
                        d.ByteWidth);
            return E_INVALIDARG;
        }
    }
    if (d.MiscFlags != 0)
    {
        ReportError(method, "MiscFlags 0x%x are not supported", d.MiscFlags);
        return E_INVALIDARG;
    }
    // A null pInitialData is fine and leaves the buffer zero-filled; a structure without a data
    // pointer is an error.
    if (pInitialData && !pInitialData->pSysMem)
    {
        ReportError(method, "pInitialData->pSysMem is null");
        return E_INVALIDARG;
    }
    // Passing only whether pInitialData is set is enough, since a structure with a null pSysMem
    // has been refused above. Keep this order, or IMMUTABLE could pass without data.
    if (!ValidUsage(method, d.Usage, d.BindFlags, d.CPUAccessFlags, pInitialData != nullptr))
        return E_INVALIDARG;

    Buffer* buffer = nullptr;
    // The allocation size comes from the caller, so running out of memory is an expected result.
    // It is turned into an HRESULT because COM callers do not expect a C++ exception.
    try
    {
        buffer = new Buffer(this, d);
    }
    catch (const std::bad_alloc&)
    {
        ReportError(method, "no memory for %u bytes", d.ByteWidth);
        return E_OUTOFMEMORY;
    }
    // Copies exactly ByteWidth bytes, so pSysMem must hold at least that many. The two pitch
    // fields are not read for a buffer.
    if (pInitialData)
        std::memcpy(buffer->bytes.data(), pInitialData->pSysMem, d.ByteWidth);
    return Deliver(buffer, ppBuffer);
}

// ---- Texture2D --------------------------------------------------------------------------------

Texture2D::Texture2D(Device* owner, const D3D11_TEXTURE2D_DESC& d)
    : Child<ID3D11Texture2D>("ID3D11Texture2D", owner), desc(d),
      rowPitch(d.Width * TextureTexelSize(d.Format)), pixels(std::size_t(rowPitch) * d.Height, 0),
      contents(NewContents())
{
}

UINT Texture2D::TexelSize() const
{
    return TextureTexelSize(desc.Format);
}

// Like the buffer's version, this is what ResolveResource relies on to choose the cast.
void WINAPI Texture2D::GetType(D3D11_RESOURCE_DIMENSION* pResourceDimension)
{
    if (pResourceDimension)
        *pResourceDimension = D3D11_RESOURCE_DIMENSION_TEXTURE2D;
}

void WINAPI Texture2D::GetDesc(D3D11_TEXTURE2D_DESC* pDesc)
{
    if (pDesc)
        *pDesc = desc;
}

bool Texture2D::Answers(REFIID riid) const
{
    return riid == IID_ID3D11Texture2D || riid == IID_ID3D11Resource ||
           riid == IID_ID3D11DeviceChild;
}

HRESULT WINAPI Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC* pDesc,
                                       const D3D11_SUBRESOURCE_DATA* pInitialData,
                                       ID3D11Texture2D** ppTexture2D)
{
    static const char* method = "ID3D11Device::CreateTexture2D";
    ClearOut(ppTexture2D);
    if (!pDesc)
    {
        ReportError(method, "pDesc is null");
        return E_INVALIDARG;
    }
    const D3D11_TEXTURE2D_DESC& d = *pDesc;
    const UINT maxSide = MaxTextureDimension();
    // Both sides share one limit, and the limit itself is accepted.
    if (d.Width == 0 || d.Height == 0 || d.Width > maxSide || d.Height > maxSide)
    {
        ReportError(method, "size %u x %u is outside 1..%u", d.Width, d.Height, maxSide);
        return E_INVALIDARG;
    }
    // MipLevels 0, which in Direct3D 11 asks for a full mip chain, is refused as well; callers
    // must pass 1.
    if (d.MipLevels != 1 || d.ArraySize != 1)
    {
        ReportError(method,
                    "MipLevels %u / ArraySize %u: textures here have one level and one "
                    "slice",
                    d.MipLevels, d.ArraySize);
        return E_INVALIDARG;
    }
    // A texel size of 0 marks a format that textures cannot use. Past this point the row size is
    // never computed from a zero texel size.
    if (TextureTexelSize(d.Format) == 0)
    {
        ReportError(method, "Format %u is not supported for textures", UINT(d.Format));
        return E_INVALIDARG;
    }
    if (d.SampleDesc.Count != 1 || d.SampleDesc.Quality != 0)
    {
        ReportError(method, "SampleDesc %u/%u: only single sampling is supported",
                    d.SampleDesc.Count, d.SampleDesc.Quality);
        return E_INVALIDARG;
    }
    // A depth format may only be bound as depth-stencil, and the other formats only as shader
    // resource, render target or both. It follows that CreateShaderResourceView refuses depth
    // textures, as they can never carry its bind flag. Zero bind flags pass here, which STAGING
    // textures need.
    const UINT allowedBind = IsDepthFormat(d.Format)
                                 ? UINT(D3D11_BIND_DEPTH_STENCIL)
                                 : UINT(D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET);
    if (d.BindFlags & ~allowedBind)
    {
        ReportError(method, "BindFlags 0x%x do not fit format %u", d.BindFlags, UINT(d.Format));
        return E_INVALIDARG;
    }
    if (d.MiscFlags != 0)
    {
        ReportError(method, "MiscFlags 0x%x are not supported", d.MiscFlags);
        return E_INVALIDARG;
    }
    // The bytes of texels in one row, without padding: 100 texels of 4 bytes make 400. It is both
    // the smallest pitch accepted and the amount copied per row.
    const UINT rowBytes = d.Width * TextureTexelSize(d.Format);
    if (pInitialData)
    {
        if (!pInitialData->pSysMem)
        {
            ReportError(method, "pInitialData->pSysMem is null");
            return E_INVALIDARG;
        }
        // A larger pitch is allowed and means padded source rows. For 400-byte rows a pitch of 512
        // passes and 396 fails.
        if (pInitialData->SysMemPitch < rowBytes)
        {
            ReportError(method, "SysMemPitch %u is less than a row (%u bytes)",
                        pInitialData->SysMemPitch, rowBytes);
            return E_INVALIDARG;
        }
    }
    // As with buffers, this comes after the pSysMem check so that a non-null pInitialData means
    // real data.
    if (!ValidUsage(method, d.Usage, d.BindFlags, d.CPUAccessFlags, pInitialData != nullptr))
        return E_INVALIDARG;

    Texture2D* texture = nullptr;
    try
    {
        texture = new Texture2D(this, d);
    }
    catch (const std::bad_alloc&)
    {
        ReportError(method, "no memory for %u x %u texels", d.Width, d.Height);
        return E_OUTOFMEMORY;
    }
    if (pInitialData)
    {
        const auto* src = static_cast<const std::uint8_t*>(pInitialData->pSysMem);
        // Copied row by row because the source pitch may be larger than the row. With a pitch of
        // 512 and 400-byte rows, row 2 is read from byte 1024 and its 112 padding bytes are
        // skipped. The cast to size_t makes the offset use the full pointer width on 64-bit
        // builds.
        for (UINT y = 0; y < d.Height; ++y)
            std::memcpy(texture->Row(y), src + std::size_t(y) * pInitialData->SysMemPitch,
                        rowBytes);
    }
    return Deliver(texture, ppTexture2D);
}

namespace
{
std::atomic<std::uint64_t> storageMoves{0};
// Holds the last value given out. Both functions that draw from it add 1 to the old count, so
// numbering starts at 1 and 0 is not handed out.
std::atomic<std::uint64_t> contentsCounter{0};
} // namespace

// Returns a number that no other call receives, on any thread. Values rise within a thread, but
// across threads a larger number does not mean a later change, so compare them for equality only.
// The first thread to ask gets 1 to 65536, the next block starts at 65537.
std::uint64_t NewContents()
{
    // Each thread takes the values in blocks: a shared counter per update costs more than
    // the update of a small buffer.
    constexpr std::uint64_t kBlock = 1u << 16;
    // Both start at 0 and so are equal, which makes a thread's first call claim a block. Values
    // left over when a thread ends are never reused.
    thread_local std::uint64_t next = 0, end = 0;
    if (next == end)
    {
        // Relaxed order is enough: the atomic add alone keeps the blocks apart, and no other data
        // is published through the counter.
        next = contentsCounter.fetch_add(kBlock, std::memory_order_relaxed) + 1;
        end = next + kBlock;
    }
    return next++;
}

// Reserves count consecutive values and returns the first. With the counter at 65536 a request for
// 10 returns 65537, and the caller owns 65537 to 65546. It draws on the same counter as
// NewContents, so the two never give out the same number.
std::uint64_t NewContentsBlock(std::uint64_t count)
{
    return contentsCounter.fetch_add(count, std::memory_order_relaxed) + 1;
}

// Only the total is kept. The relaxed add orders nothing else, so a reader that sees the new count
// cannot conclude from it that the moved data is visible.
void NoteStorageMoved()
{
    storageMoves.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t StorageMoves()
{
    return storageMoves.load(std::memory_order_relaxed);
}

// Finds the concrete class behind a resource by asking for its dimension. For null, or a dimension
// other than buffer and 2D texture, the result comes back with neither pointer assigned, so
// callers must test the one they need. The casts check nothing at run time: the resource has to be
// an object of this implementation.
ResourceRef ResolveResource(ID3D11Resource* resource)
{
    ResourceRef ref;
    if (!resource)
        return ref;
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&dimension);
    if (dimension == D3D11_RESOURCE_DIMENSION_BUFFER)
        ref.buffer = static_cast<Buffer*>(static_cast<ID3D11Buffer*>(resource));
    else if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D)
        ref.texture = static_cast<Texture2D*>(static_cast<ID3D11Texture2D*>(resource));
    return ref;
}

// ---- Views ------------------------------------------------------------------------------------

namespace
{

// The texture a view is made on, or null (with a message) when the resource cannot take it.
Texture2D* ViewTexture(const char* method, Device* device, ID3D11Resource* resource,
                       UINT requiredBind, const char* bindName)
{
    if (!resource)
    {
        ReportError(method, "pResource is null");
        return nullptr;
    }
    const ResourceRef ref = ResolveResource(resource);
    // Buffers end here as well, even those created with SHADER_RESOURCE or RENDER_TARGET: only
    // textures can have views.
    if (!ref.texture)
    {
        ReportError(method, "views of this resource kind are not supported");
        return nullptr;
    }
    if (ref.texture->OwnerDevice() != device)
    {
        ReportError(method, "the resource belongs to another device");
        return nullptr;
    }
    // Each caller passes a single flag, so a non-zero result means that flag is present; further
    // flags on the texture do no harm.
    if (!(ref.texture->desc.BindFlags & requiredBind))
    {
        ReportError(method, "the resource was not created with %s", bindName);
        return nullptr;
    }
    return ref.texture;
}

// UNKNOWN stands for the texture's own format; otherwise the two must be identical, with no
// reinterpretation between related formats.
bool ViewFormatFits(const char* method, DXGI_FORMAT viewFormat, DXGI_FORMAT textureFormat)
{
    if (viewFormat == DXGI_FORMAT_UNKNOWN || viewFormat == textureFormat)
        return true;
    ReportError(method, "view format %u does not fit the resource's format %u", UINT(viewFormat),
                UINT(textureFormat));
    return false;
}

template <class V>
void GetViewResource(Texture2D* texture, ID3D11Resource** ppResource)
{
    if (!ppResource)
        return;
    // Following the COM rule for returned interfaces, the caller gets a reference of its own and
    // must release it.
    texture->AddRefPublic();
    *ppResource = texture;
}

} // namespace

// The description given here is already complete, so GetDesc later reports the real format even if
// the request said UNKNOWN.
RenderTargetView::RenderTargetView(Device* owner, Texture2D* tex,
                                   const D3D11_RENDER_TARGET_VIEW_DESC& d)
    : Child<ID3D11RenderTargetView>("ID3D11RenderTargetView", owner), desc(d), texture(tex)
{
}

void WINAPI RenderTargetView::GetResource(ID3D11Resource** ppResource)
{
    GetViewResource<RenderTargetView>(texture.Get(), ppResource);
}

void WINAPI RenderTargetView::GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* pDesc)
{
    if (pDesc)
        *pDesc = desc;
}

bool RenderTargetView::Answers(REFIID riid) const
{
    return riid == IID_ID3D11RenderTargetView || riid == IID_ID3D11View ||
           riid == IID_ID3D11DeviceChild;
}

HRESULT WINAPI Device::CreateRenderTargetView(ID3D11Resource* pResource,
                                              const D3D11_RENDER_TARGET_VIEW_DESC* pDesc,
                                              ID3D11RenderTargetView** ppRTView)
{
    static const char* method = "ID3D11Device::CreateRenderTargetView";
    ClearOut(ppRTView);
    Texture2D* texture =
        ViewTexture(method, this, pResource, D3D11_BIND_RENDER_TARGET, "BIND_RENDER_TARGET");
    // ViewTexture has already reported the reason, so no second message is written.
    if (!texture)
        return E_INVALIDARG;
    // The stored description is built from the texture, and pDesc is only checked against it.
    // Nothing needs copying, because the values accepted below mean the same as these defaults.
    D3D11_RENDER_TARGET_VIEW_DESC d{};
    d.Format = texture->Format();
    d.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    d.Texture2D.MipSlice = 0;
    if (pDesc)
    {
        if (!ViewFormatFits(method, pDesc->Format, texture->Format()))
            return E_INVALIDARG;
        if (pDesc->ViewDimension != D3D11_RTV_DIMENSION_TEXTURE2D || pDesc->Texture2D.MipSlice != 0)
        {
            ReportError(method, "only TEXTURE2D views of mip 0 are supported");
            return E_INVALIDARG;
        }
    }
    return Deliver(new RenderTargetView(this, texture, d), ppRTView);
}

DepthStencilView::DepthStencilView(Device* owner, Texture2D* tex,
                                   const D3D11_DEPTH_STENCIL_VIEW_DESC& d)
    : Child<ID3D11DepthStencilView>("ID3D11DepthStencilView", owner), desc(d), texture(tex)
{
}

void WINAPI DepthStencilView::GetResource(ID3D11Resource** ppResource)
{
    GetViewResource<DepthStencilView>(texture.Get(), ppResource);
}

void WINAPI DepthStencilView::GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* pDesc)
{
    if (pDesc)
        *pDesc = desc;
}

bool DepthStencilView::Answers(REFIID riid) const
{
    return riid == IID_ID3D11DepthStencilView || riid == IID_ID3D11View ||
           riid == IID_ID3D11DeviceChild;
}

HRESULT WINAPI Device::CreateDepthStencilView(ID3D11Resource* pResource,
                                              const D3D11_DEPTH_STENCIL_VIEW_DESC* pDesc,
                                              ID3D11DepthStencilView** ppDepthStencilView)
{
    static const char* method = "ID3D11Device::CreateDepthStencilView";
    ClearOut(ppDepthStencilView);
    Texture2D* texture =
        ViewTexture(method, this, pResource, D3D11_BIND_DEPTH_STENCIL, "BIND_DEPTH_STENCIL");
    if (!texture)
        return E_INVALIDARG;
    // Defaults for a null pDesc: the whole texture in its own format, writable.
    D3D11_DEPTH_STENCIL_VIEW_DESC d{};
    d.Format = texture->Format();
    d.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
    d.Flags = 0;
    d.Texture2D.MipSlice = 0;
    if (pDesc)
    {
        if (!ViewFormatFits(method, pDesc->Format, texture->Format()))
            return E_INVALIDARG;
        if (pDesc->ViewDimension != D3D11_DSV_DIMENSION_TEXTURE2D || pDesc->Texture2D.MipSlice != 0)
        {
            ReportError(method, "only TEXTURE2D views of mip 0 are supported");
            return E_INVALIDARG;
        }
        // Read-only depth (1) is the only flag a D32_FLOAT view can take; there is no stencil.
        if (pDesc->Flags & ~1u)
        {
            ReportError(method, "Flags 0x%x do not fit a depth-only format", pDesc->Flags);
            return E_INVALIDARG;
        }
        // The one field taken over from the request. Only 0 and 1 get this far: 3 & ~1 leaves 2
        // and is refused above.
        d.Flags = pDesc->Flags;
    }
    return Deliver(new DepthStencilView(this, texture, d), ppDepthStencilView);
}

ShaderResourceView::ShaderResourceView(Device* owner, Texture2D* tex,
                                       const D3D11_SHADER_RESOURCE_VIEW_DESC& d)
    : Child<ID3D11ShaderResourceView>("ID3D11ShaderResourceView", owner), desc(d), texture(tex)
{
}

void WINAPI ShaderResourceView::GetResource(ID3D11Resource** ppResource)
{
    GetViewResource<ShaderResourceView>(texture.Get(), ppResource);
}

void WINAPI ShaderResourceView::GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* pDesc)
{
    if (pDesc)
        *pDesc = desc;
}

// A view is a device child but not a resource, so ID3D11Resource is not matched; GetResource is
// the way to the texture.
bool ShaderResourceView::Answers(REFIID riid) const
{
    return riid == IID_ID3D11ShaderResourceView || riid == IID_ID3D11View ||
           riid == IID_ID3D11DeviceChild;
}

HRESULT WINAPI Device::CreateShaderResourceView(ID3D11Resource* pResource,
                                                const D3D11_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                                ID3D11ShaderResourceView** ppSRView)
{
    static const char* method = "ID3D11Device::CreateShaderResourceView";
    ClearOut(ppSRView);
    Texture2D* texture =
        ViewTexture(method, this, pResource, D3D11_BIND_SHADER_RESOURCE, "BIND_SHADER_RESOURCE");
    if (!texture)
        return E_INVALIDARG;
    D3D11_SHADER_RESOURCE_VIEW_DESC d{};
    d.Format = texture->Format();
    d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    d.Texture2D.MostDetailedMip = 0;
    // Stays 1 even when the request says -1, so GetDesc reports the actual number of levels.
    d.Texture2D.MipLevels = 1;
    if (pDesc)
    {
        if (!ViewFormatFits(method, pDesc->Format, texture->Format()))
            return E_INVALIDARG;
        // UINT(-1) is Direct3D's way to ask for all levels from MostDetailedMip down. Textures
        // here have one level, so it means the same as 1, and any other count, 0 included, is
        // refused.
        const UINT levels = pDesc->Texture2D.MipLevels;
        if (pDesc->ViewDimension != D3D11_SRV_DIMENSION_TEXTURE2D ||
            pDesc->Texture2D.MostDetailedMip != 0 || (levels != 1 && levels != UINT(-1)))
        {
            ReportError(method, "only TEXTURE2D views of the one mip level are supported");
            return E_INVALIDARG;
        }
    }
    return Deliver(new ShaderResourceView(this, texture, d), ppSRView);
}

// ---- Shader and input-layout objects (created in pipeline.cpp) --------------------------------

VertexShader::VertexShader(Device* owner, const void* code, SIZE_T size)
    : Child<ID3D11VertexShader>("ID3D11VertexShader", owner),
      bytecode(static_cast<const std::uint8_t*>(code),
               static_cast<const std::uint8_t*>(code) + size)
{
}

bool VertexShader::Answers(REFIID riid) const
{
    return riid == IID_ID3D11VertexShader || riid == IID_ID3D11DeviceChild;
}

// The bytecode is taken from the range code to code + size, so the caller must pass a pointer to
// at least size readable bytes.
PixelShader::PixelShader(Device* owner, const void* code, SIZE_T size)
    : Child<ID3D11PixelShader>("ID3D11PixelShader", owner),
      bytecode(static_cast<const std::uint8_t*>(code),
               static_cast<const std::uint8_t*>(code) + size)
{
}

bool PixelShader::Answers(REFIID riid) const
{
    return riid == IID_ID3D11PixelShader || riid == IID_ID3D11DeviceChild;
}

// Keeps the elements in the order given. The offsets are stored as passed, so a
// D3D11_APPEND_ALIGNED_ELEMENT offset is not resolved into a byte position here.
InputLayout::InputLayout(Device* owner, const D3D11_INPUT_ELEMENT_DESC* descs, UINT count)
    : Child<ID3D11InputLayout>("ID3D11InputLayout", owner)
{
    elements.reserve(count);
    for (UINT i = 0; i < count; ++i)
    {
        const D3D11_INPUT_ELEMENT_DESC& e = descs[i];
        // A null semantic name is replaced by an empty one, since building a string from a null
        // pointer is not allowed.
        elements.push_back(Element{e.SemanticName ? e.SemanticName : "", e.SemanticIndex, e.Format,
                                   e.InputSlot, e.AlignedByteOffset, e.InputSlotClass,
                                   e.InstanceDataStepRate});
    }
}

// Like the shaders, a layout is a plain device child: neither the resource nor the view interface
// matches.
bool InputLayout::Answers(REFIID riid) const
{
    return riid == IID_ID3D11InputLayout || riid == IID_ID3D11DeviceChild;
}

} // namespace platform::d3d11
