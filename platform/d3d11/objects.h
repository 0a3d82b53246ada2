// The device's objects: resources with their storage, views, pipeline states, and the shader
// and input-layout objects. The context (context.h) binds these; the rasterizer reads them.
//
// Storage conventions:
//  - Buffer::bytes holds desc.ByteWidth bytes.
//  - Texture2D::pixels holds desc.Height rows of rowPitch bytes (rowPitch = Width * texel size,
//    no padding), top row first; one mip level, one array slice. Texels are stored in the
//    format's own byte order: R,G,B,A for R8G8B8A8_UNORM, B,G,R,A for B8G8R8A8_UNORM, one
//    32-bit float for D32_FLOAT.
//  - Every child holds an internal reference on its device; a view holds one on its texture.
#pragma once

#include "object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::d3d11
{

class Device;

// Device-child part: the owning device, GetDevice and private data.
template <class I>
class Child : public Com<I>
{
public:
    void WINAPI GetDevice(ID3D11Device** ppDevice) override;
    HRESULT WINAPI GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) override
    {
        return this->privateData.Get(guid, pDataSize, pData);
    }
    HRESULT WINAPI SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) override
    {
        return this->privateData.Set(guid, DataSize, pData);
    }
    HRESULT WINAPI SetPrivateDataInterface(REFGUID guid, const IUnknown* pData) override
    {
        return this->privateData.SetInterface(guid, pData);
    }

    Device* OwnerDevice() const { return device.Get(); }

protected:
    Child(const char* type, Device* owner);

private:
    InternalRef<Device> device;
};

// ---- Resources --------------------------------------------------------------------------------

class Buffer final : public Child<ID3D11Buffer>
{
public:
    Buffer(Device* owner, const D3D11_BUFFER_DESC& desc);

    void WINAPI GetType(D3D11_RESOURCE_DIMENSION* pResourceDimension) override;
    void WINAPI GetDesc(D3D11_BUFFER_DESC* pDesc) override;

    D3D11_BUFFER_DESC desc;
    std::vector<std::uint8_t> bytes;
    bool mapped = false;
    // Changes (to a value no buffer ever had) whenever the bytes may change, so that copies
    // of them can be told current.
    std::uint64_t contents;
    // The GL executor's copy (gl_device.cpp), released with the buffer.
    std::shared_ptr<void> gpu;

protected:
    bool Answers(REFIID riid) const override;
};

class Texture2D final : public Child<ID3D11Texture2D>
{
public:
    Texture2D(Device* owner, const D3D11_TEXTURE2D_DESC& desc);

    void WINAPI GetType(D3D11_RESOURCE_DIMENSION* pResourceDimension) override;
    void WINAPI GetDesc(D3D11_TEXTURE2D_DESC* pDesc) override;

    UINT Width() const { return desc.Width; }
    UINT Height() const { return desc.Height; }
    DXGI_FORMAT Format() const { return desc.Format; }
    UINT TexelSize() const; // bytes per texel
    std::uint8_t* Row(UINT y) { return pixels.data() + std::size_t(y) * rowPitch; }
    const std::uint8_t* Row(UINT y) const { return pixels.data() + std::size_t(y) * rowPitch; }

    D3D11_TEXTURE2D_DESC desc;
    UINT rowPitch;
    std::vector<std::uint8_t> pixels;
    bool mapped = false;
    // As Buffer::contents: changes whenever the pixels may change on the processor's side.
    std::uint64_t contents;
    // The GL executor's copy (gl_device.cpp), released with the texture.
    std::shared_ptr<void> gpu;

protected:
    bool Answers(REFIID riid) const override;
};

// A value for Buffer::contents that no buffer has had before.
std::uint64_t NewContents();
// `count` such values in a row, the first returned (for keepers that hand them out themselves).
std::uint64_t NewContentsBlock(std::uint64_t count);

// The resource behind an ID3D11Resource pointer: exactly one of the two is set.
struct ResourceRef
{
    Buffer* buffer = nullptr;
    Texture2D* texture = nullptr;
};
ResourceRef ResolveResource(ID3D11Resource* resource);

// The GL executor (gl_device.cpp; nothing elsewhere). SyncFromGl: before the processor reads
// (`keep`) or overwrites a texture's bytes, a GL copy newer than them is read back (or, not
// kept, dropped); false when it cannot be read on this thread (reported for `method`).
// UpdatedGl: after a buffer's bytes at offset..offset+size changed from the contents `before`,
// a GL copy of those takes the change.
bool SyncFromGl(Texture2D& texture, bool keep = true, const char* method = nullptr);
void UpdatedGl(Buffer& buffer, std::uint64_t before, UINT offset, UINT size);

// Storage of a resource normally stays where it was allocated for the resource's life, so
// pointers into it may be kept (the draw cache of the context does). The one exception moves
// storage between resources (a swap chain's buffers trading places at Present); it calls
// NoteStorageMoved, and keepers of pointers recheck them when StorageMoves() has changed.
void NoteStorageMoved();
std::uint64_t StorageMoves();

// ---- Views ------------------------------------------------------------------------------------

class RenderTargetView final : public Child<ID3D11RenderTargetView>
{
public:
    RenderTargetView(Device* owner, Texture2D* texture, const D3D11_RENDER_TARGET_VIEW_DESC& desc);
    void WINAPI GetResource(ID3D11Resource** ppResource) override;
    void WINAPI GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* pDesc) override;

    Texture2D* Texture() const { return texture.Get(); }
    D3D11_RENDER_TARGET_VIEW_DESC desc;

protected:
    bool Answers(REFIID riid) const override;

private:
    InternalRef<Texture2D> texture;
};

class DepthStencilView final : public Child<ID3D11DepthStencilView>
{
public:
    DepthStencilView(Device* owner, Texture2D* texture, const D3D11_DEPTH_STENCIL_VIEW_DESC& desc);
    void WINAPI GetResource(ID3D11Resource** ppResource) override;
    void WINAPI GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* pDesc) override;

    Texture2D* Texture() const { return texture.Get(); }
    D3D11_DEPTH_STENCIL_VIEW_DESC desc;

protected:
    bool Answers(REFIID riid) const override;

private:
    InternalRef<Texture2D> texture;
};

class ShaderResourceView final : public Child<ID3D11ShaderResourceView>
{
public:
    ShaderResourceView(Device* owner, Texture2D* texture,
                       const D3D11_SHADER_RESOURCE_VIEW_DESC& desc);
    void WINAPI GetResource(ID3D11Resource** ppResource) override;
    void WINAPI GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* pDesc) override;

    Texture2D* Texture() const { return texture.Get(); }
    D3D11_SHADER_RESOURCE_VIEW_DESC desc;

protected:
    bool Answers(REFIID riid) const override;

private:
    InternalRef<Texture2D> texture;
};

// ---- States (validated plain values) ----------------------------------------------------------

class SamplerState final : public Child<ID3D11SamplerState>
{
public:
    SamplerState(Device* owner, const D3D11_SAMPLER_DESC& desc);
    ~SamplerState() override;
    void WINAPI GetDesc(D3D11_SAMPLER_DESC* pDesc) override;
    D3D11_SAMPLER_DESC desc;

protected:
    bool Answers(REFIID riid) const override;
};

class BlendState final : public Child<ID3D11BlendState>
{
public:
    BlendState(Device* owner, const D3D11_BLEND_DESC& desc);
    ~BlendState() override;
    void WINAPI GetDesc(D3D11_BLEND_DESC* pDesc) override;
    // As given; with IndependentBlendEnable false, RenderTarget[0] applies to every target
    // (see Target()).
    D3D11_BLEND_DESC desc;
    const D3D11_RENDER_TARGET_BLEND_DESC& Target(UINT i) const
    {
        return desc.IndependentBlendEnable ? desc.RenderTarget[i] : desc.RenderTarget[0];
    }

protected:
    bool Answers(REFIID riid) const override;
};

class RasterizerState final : public Child<ID3D11RasterizerState>
{
public:
    RasterizerState(Device* owner, const D3D11_RASTERIZER_DESC& desc);
    ~RasterizerState() override;
    void WINAPI GetDesc(D3D11_RASTERIZER_DESC* pDesc) override;
    D3D11_RASTERIZER_DESC desc;

protected:
    bool Answers(REFIID riid) const override;
};

class DepthStencilState final : public Child<ID3D11DepthStencilState>
{
public:
    DepthStencilState(Device* owner, const D3D11_DEPTH_STENCIL_DESC& desc);
    ~DepthStencilState() override;
    void WINAPI GetDesc(D3D11_DEPTH_STENCIL_DESC* pDesc) override;
    D3D11_DEPTH_STENCIL_DESC desc;

protected:
    bool Answers(REFIID riid) const override;
};

// The values the pipeline uses when no state object is bound (the platform's defaults).
D3D11_BLEND_DESC DefaultBlendDesc();
D3D11_RASTERIZER_DESC DefaultRasterizerDesc();      // solid, cull back, depth clip on
D3D11_DEPTH_STENCIL_DESC DefaultDepthStencilDesc(); // depth test on, LESS, write all
D3D11_SAMPLER_DESC DefaultSamplerDesc();            // linear, clamp, LOD 0..FLT_MAX

// ---- Shaders and input layouts ----------------------------------------------------------------
// The executable forms (decoded programs, resolved layouts) belong to the shader and rasterizer
// modules, which declare these types; the objects only hold them.

struct ShaderProgram;
struct InputLayoutData;

class VertexShader final : public Child<ID3D11VertexShader>
{
public:
    VertexShader(Device* owner, const void* code, SIZE_T size);
    std::vector<std::uint8_t> bytecode;
    std::shared_ptr<ShaderProgram> program;

protected:
    bool Answers(REFIID riid) const override;
};

class PixelShader final : public Child<ID3D11PixelShader>
{
public:
    PixelShader(Device* owner, const void* code, SIZE_T size);
    std::vector<std::uint8_t> bytecode;
    std::shared_ptr<ShaderProgram> program;

protected:
    bool Answers(REFIID riid) const override;
};

class InputLayout final : public Child<ID3D11InputLayout>
{
public:
    // Copies the element descriptors, semantic names included.
    InputLayout(Device* owner, const D3D11_INPUT_ELEMENT_DESC* elements, UINT count);
    struct Element
    {
        std::string semanticName;
        UINT semanticIndex;
        DXGI_FORMAT format;
        UINT inputSlot;
        UINT alignedByteOffset; // as given (may be D3D11_APPEND_ALIGNED_ELEMENT)
        D3D11_INPUT_CLASSIFICATION inputSlotClass;
        UINT instanceDataStepRate;
    };
    std::vector<Element> elements;
    std::shared_ptr<InputLayoutData> layout;

protected:
    bool Answers(REFIID riid) const override;
};

} // namespace platform::d3d11
