// The immediate context and the whole pipeline state it keeps.
#pragma once

#include "objects.h"

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace platform::raster
{
struct DrawCall;
}

namespace platform::d3d11
{

struct VertexBufferBinding
{
    InternalRef<Buffer> buffer;
    UINT stride = 0;
    UINT offset = 0;
};

// One programmable stage's bindings (vertex or pixel).
struct StageBindings
{
    InternalRef<Buffer> constantBuffers[D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT];
    InternalRef<ShaderResourceView> resources[D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT];
    InternalRef<SamplerState> samplers[D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT];
};

// Everything the context's setters change. Bound objects are held by internal references,
// so a state object released by the program stays usable while bound. A null state object
// means the platform's default (DefaultRasterizerDesc and the others in objects.h).
struct PipelineState
{
    // Input assembler
    InternalRef<InputLayout> inputLayout;
    VertexBufferBinding vertexBuffers[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT];
    InternalRef<Buffer> indexBuffer;
    DXGI_FORMAT indexFormat = DXGI_FORMAT_UNKNOWN;
    UINT indexOffset = 0;
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;

    // Shader stages
    InternalRef<VertexShader> vertexShader;
    StageBindings vs;
    InternalRef<PixelShader> pixelShader;
    StageBindings ps;

    // Rasterizer
    InternalRef<RasterizerState> rasterizer;
    D3D11_VIEWPORT viewports[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE] = {};
    UINT numViewports = 0;

    // Output merger
    InternalRef<RenderTargetView> renderTargets[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT];
    UINT numRenderTargets = 0;
    InternalRef<DepthStencilView> depthStencil;
    InternalRef<BlendState> blend;
    FLOAT blendFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    UINT sampleMask = D3D11_DEFAULT_SAMPLE_MASK;
    InternalRef<DepthStencilState> depthStencilState;
    UINT stencilRef = 0;
};

// What changed in a PipelineState since the last draw took it over: one bit per slot for the
// slotted bindings, one bit per part (DirtyPart) for the rest. The setters mark a binding only
// when it really changes; a draw resolves what is marked and clears the marks (pipeline.cpp).
enum DirtyPart : std::uint32_t
{
    kDirtyShaders = 1u << 0,
    kDirtyInputLayout = 1u << 1,
    kDirtyIndexBuffer = 1u << 2,
    kDirtyRasterizer = 1u << 3,
    kDirtyViewport = 1u << 4,
    kDirtyBlend = 1u << 5,
    kDirtyDepthStencil = 1u << 6,
    kDirtyTargets = 1u << 7,
};

struct DirtyStage
{
    std::uint32_t constantBuffers = ~0u;
    std::uint32_t resources = ~0u; // only the slots a draw reads (raster::kMaxBoundTextures)
    std::uint32_t samplers = ~0u;
};

struct DirtyState
{
    std::uint32_t parts = ~0u;
    std::uint32_t vertexBuffers = ~0u;
    DirtyStage vs, ps;
};

// The rasterizer's form of the bound state, kept from draw to draw (pipeline.cpp).
struct DrawCache;
struct DrawCacheDelete
{
    void operator()(DrawCache* cache) const; // pipeline.cpp
};

class DeviceContext final : public Child<ID3D11DeviceContext>
{
public:
    explicit DeviceContext(Device* owner);

    // Pipeline setters and draws, in the interface's order.
    void WINAPI VSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                     ID3D11Buffer* const* ppConstantBuffers) override;
    void WINAPI PSSetShaderResources(UINT StartSlot, UINT NumViews,
                                     ID3D11ShaderResourceView* const* ppViews) override;
    void WINAPI PSSetShader(ID3D11PixelShader* pPixelShader,
                            ID3D11ClassInstance* const* ppClassInstances,
                            UINT NumClassInstances) override;
    void WINAPI PSSetSamplers(UINT StartSlot, UINT NumSamplers,
                              ID3D11SamplerState* const* ppSamplers) override;
    void WINAPI VSSetShader(ID3D11VertexShader* pVertexShader,
                            ID3D11ClassInstance* const* ppClassInstances,
                            UINT NumClassInstances) override;
    void WINAPI DrawIndexed(UINT IndexCount, UINT StartIndexLocation,
                            INT BaseVertexLocation) override;              // pipeline.cpp
    void WINAPI Draw(UINT VertexCount, UINT StartVertexLocation) override; // pipeline.cpp
    HRESULT WINAPI Map(ID3D11Resource* pResource, UINT Subresource, D3D11_MAP MapType,
                       UINT MapFlags, D3D11_MAPPED_SUBRESOURCE* pMappedResource) override;
    void WINAPI Unmap(ID3D11Resource* pResource, UINT Subresource) override;
    void WINAPI PSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                     ID3D11Buffer* const* ppConstantBuffers) override;
    void WINAPI IASetInputLayout(ID3D11InputLayout* pInputLayout) override;
    void WINAPI IASetVertexBuffers(UINT StartSlot, UINT NumBuffers,
                                   ID3D11Buffer* const* ppVertexBuffers, const UINT* pStrides,
                                   const UINT* pOffsets) override;
    void WINAPI IASetIndexBuffer(ID3D11Buffer* pIndexBuffer, DXGI_FORMAT Format,
                                 UINT Offset) override;
    void WINAPI IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY Topology) override;
    void WINAPI VSSetShaderResources(UINT StartSlot, UINT NumViews,
                                     ID3D11ShaderResourceView* const* ppViews) override;
    void WINAPI VSSetSamplers(UINT StartSlot, UINT NumSamplers,
                              ID3D11SamplerState* const* ppSamplers) override;
    void WINAPI OMSetRenderTargets(UINT NumViews, ID3D11RenderTargetView* const* ppViews,
                                   ID3D11DepthStencilView* pDepthStencilView) override;
    void WINAPI OMSetBlendState(ID3D11BlendState* pBlendState, const FLOAT BlendFactor[4],
                                UINT SampleMask) override;
    void WINAPI OMSetDepthStencilState(ID3D11DepthStencilState* pDepthStencilState,
                                       UINT StencilRef) override;
    void WINAPI RSSetState(ID3D11RasterizerState* pRasterizerState) override;
    void WINAPI RSSetViewports(UINT NumViewports, const D3D11_VIEWPORT* pViewports) override;
    void WINAPI CopyResource(ID3D11Resource* pDstResource, ID3D11Resource* pSrcResource) override;
    void WINAPI UpdateSubresource(ID3D11Resource* pDstResource, UINT DstSubresource,
                                  const D3D11_BOX* pDstBox, const void* pSrcData, UINT SrcRowPitch,
                                  UINT SrcDepthPitch) override;
    void WINAPI ClearRenderTargetView(ID3D11RenderTargetView* pRenderTargetView,
                                      const FLOAT ColorRGBA[4]) override;
    void WINAPI ClearDepthStencilView(ID3D11DepthStencilView* pDepthStencilView, UINT ClearFlags,
                                      FLOAT Depth, UINT8 Stencil) override;

    // Getters
    void WINAPI VSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                     ID3D11Buffer** ppConstantBuffers) override;
    void WINAPI PSGetShaderResources(UINT StartSlot, UINT NumViews,
                                     ID3D11ShaderResourceView** ppViews) override;
    void WINAPI PSGetShader(ID3D11PixelShader** ppPixelShader,
                            ID3D11ClassInstance** ppClassInstances,
                            UINT* pNumClassInstances) override;
    void WINAPI PSGetSamplers(UINT StartSlot, UINT NumSamplers,
                              ID3D11SamplerState** ppSamplers) override;
    void WINAPI VSGetShader(ID3D11VertexShader** ppVertexShader,
                            ID3D11ClassInstance** ppClassInstances,
                            UINT* pNumClassInstances) override;
    void WINAPI PSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                     ID3D11Buffer** ppConstantBuffers) override;
    void WINAPI IAGetInputLayout(ID3D11InputLayout** ppInputLayout) override;
    void WINAPI IAGetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppVertexBuffers,
                                   UINT* pStrides, UINT* pOffsets) override;
    void WINAPI IAGetIndexBuffer(ID3D11Buffer** pIndexBuffer, DXGI_FORMAT* Format,
                                 UINT* Offset) override;
    void WINAPI IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* pTopology) override;
    void WINAPI OMGetRenderTargets(UINT NumViews, ID3D11RenderTargetView** ppViews,
                                   ID3D11DepthStencilView** ppDepthStencilView) override;
    void WINAPI OMGetBlendState(ID3D11BlendState** ppBlendState, FLOAT BlendFactor[4],
                                UINT* pSampleMask) override;
    void WINAPI OMGetDepthStencilState(ID3D11DepthStencilState** ppDepthStencilState,
                                       UINT* pStencilRef) override;
    void WINAPI RSGetState(ID3D11RasterizerState** ppRasterizerState) override;
    void WINAPI RSGetViewports(UINT* pNumViewports, D3D11_VIEWPORT* pViewports) override;
    void WINAPI ClearState() override;
    void WINAPI Flush() override;
    D3D11_DEVICE_CONTEXT_TYPE WINAPI GetType() override;

    // Drops every binding without recording (used when the device goes away); pending draws
    // are executed first.
    void DropState();

    // Draws are recorded and executed later, all at once, over tiles of the target on the
    // rasterizer's threads (with one thread they execute at once). Everything that can see
    // their results or change what they read first executes them: FlushPending when `object`
    // (a resource, shader or layout) is used by a pending draw, FlushPending alone otherwise.
    void FlushPending(); // pipeline.cpp
    bool PendingUses(const Object* object) const
    {
        return pendingSerial != 0 && object &&
               object->pendingUse.load(std::memory_order_relaxed) == pendingSerial;
    }
    std::uint64_t PendingSerial() const { return pendingSerial; }
    std::size_t RecordedDraws() const; // pipeline.cpp
    void FlushIfUsed(const Object* object)
    {
        if (PendingUses(object))
            FlushPending();
    }
    // Called by the device as it is destroyed.
    void DestroyWithDevice() { Destroy(); }

protected:
    bool Answers(REFIID riid) const override;
    // The device decides when its context goes: the context's counts are part of its own.
    void CountsChanged(int publicDelta, int internalDelta) override;

private:
    // Brings the cache up to date with `state` and hands the draw to the rasterizer, or
    // records it.
    void Execute(const raster::DrawCall& call); // pipeline.cpp
    // `parts`, `streams`, `stages`: what the draw resolved again (the marks it found).
    void Record(const raster::DrawCall& call, std::uint32_t parts, bool streams,
                bool stages); // pipeline.cpp
    // Records a clear (every texel of `texture` set to the 4 bytes at `texel`) when draws are
    // recorded; false when it is to be done at once.
    bool RecordFill(Texture2D* texture, bool depth, const void* texel); // pipeline.cpp
    // Hands the draw to this thread's rasterizer at once (one rasterizer thread).
    void DrawNow(const raster::DrawCall& call, std::uint32_t parts, bool streams,
                 bool stages); // pipeline.cpp
    // Something is pending from now on (marks take a new serial), or nothing any more (the
    // list was executed: the marks no longer hold).
    void BeginPending(); // pipeline.cpp
    void EndPending();   // pipeline.cpp
    // Marks the shader-resource slots of a stage that a draw reads.
    static void MarkResources(DirtyStage& dirty, UINT start, UINT count);
    void UnbindOutputsFromInputs();
    // UpdateSubresource with every check and the recorder (the method itself takes the
    // common whole-buffer update at once).
    void UpdateSubresourceChecked(ID3D11Resource* pDstResource, UINT DstSubresource,
                                  const D3D11_BOX* pDstBox, const void* pSrcData, UINT SrcRowPitch,
                                  UINT SrcDepthPitch);

    // The GL executor (gl_device.cpp): draws, clears, copies and updates on GL copies of the
    // resources, which are then newer than the resources' bytes (read back by SyncFromGl when
    // the bytes are needed). False: not on the GL executor, or the bytes hold the contents and
    // the caller does the work on them.
    void ExecuteGl(const raster::DrawCall& call);
    bool FillGl(Texture2D* texture, bool depth, const float value[4]);
    // After CopyResource's checks: the whole copy.
    bool CopyGl(const ResourceRef& dst, const ResourceRef& src);
    // After UpdateSubresource's checks: texels x..x+w-1, y..y+h-1 from rows of `pitch` bytes.
    bool UpdateGl(Texture2D& t, UINT x, UINT y, UINT w, UINT h, const std::uint8_t* rows,
                  UINT pitch);
    // Flush: the GL context is let go from the calling thread, for another thread to take.
    void LeaveGlThread();

public:
    // Presenting from GL (gl_present.cpp): the GL copy of `back` is shown on `surface` (a
    // gl::WindowSurface) without reading it back. False when GL cannot show it.
    bool PresentGl(Texture2D* back, void* surface, bool vsync);
    // Whether the GL executor can work on the calling thread (reported for `method` if not).
    bool GlOnThisThread(const char* method);

private:
    // NewContents for the context's own updates, from a block of its own (the thread-local
    // blocks of NewContents cost a __tls_get_addr call in this library).
    std::uint64_t ContextContents()
    {
        if (contentsNext == contentsEnd)
        {
            contentsNext = NewContentsBlock(kContentsBlock);
            contentsEnd = contentsNext + kContentsBlock;
        }
        return contentsNext++;
    }
    static constexpr std::uint64_t kContentsBlock = 1u << 16;
    std::uint64_t contentsNext = 0, contentsEnd = 0;

    // The state the setters built; draws execute from it.
    PipelineState state;
    // Every change to `state` marks what it changed here.
    DirtyState dirty;
    std::unique_ptr<DrawCache, DrawCacheDelete> cache; // made at the first draw
    // Non-zero while draws are pending: the serial their objects are marked with (never
    // reused, so an old mark never matches). Written under the lock of the pending contexts
    // (other threads look it up there), read freely on the context's thread.
    std::uint64_t pendingSerial = 0;
    // Guarded by that lock: the thread that began recording the pending draws, and the objects
    // let go of on other threads while those draws use them, destroyed once they are executed.
    std::thread::id pendingThread;
    std::vector<Object*> doomed;
    friend bool FlushPendingUse(std::uint64_t serial, Object* object);
};

// Draws recorded and not executed yet, over every context.
std::size_t PendingDraws(); // pipeline.cpp

} // namespace platform::d3d11
