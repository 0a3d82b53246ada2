// Shaders, input layouts and draws. Creation parses and validates the bytecode (shader module)
// and decodes it once for execution. The context keeps the bound state in the rasterizer's form
// (plain views of its objects) from draw to draw; a draw re-resolves only what the setters
// marked as changed and hands the result to the software rasterizer (raster module).

#include "device.h"
#include "format.h"
#include "recorder.h"

#include "raster/raster.h"
#include "shader/bytecode.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>

namespace platform::d3d11
{

// The executable forms the shader and layout objects hold (declared in objects.h).
struct ShaderProgram
{
    std::shared_ptr<const raster::Program> program;
    std::shared_ptr<const void> gl; // the GLSL translation on the GL executor (gl_device.cpp)
};

struct InputLayoutData
{
    // Semantic names point into the owning InputLayout's element copies.
    raster::InputElement elements[raster::kMaxInputElements];
    UINT count = 0;
};

const void* GlTranslation(const ShaderProgram& program)
{
    return program.gl.get();
}

raster::SamplerDesc RasterSampler(const SamplerState* s)
{
    const D3D11_SAMPLER_DESC d = s ? s->desc : DefaultSamplerDesc();
    raster::SamplerDesc o;
    o.filter = static_cast<std::uint32_t>(d.Filter);
    o.addressU = static_cast<std::uint32_t>(d.AddressU);
    o.addressV = static_cast<std::uint32_t>(d.AddressV);
    for (int c = 0; c < 4; ++c)
        o.borderColor[c] = d.BorderColor[c];
    return o;
}

raster::RasterDesc RasterRasterizer(const RasterizerState* s)
{
    const D3D11_RASTERIZER_DESC rs = s ? s->desc : DefaultRasterizerDesc();
    raster::RasterDesc o;
    o.fillMode = static_cast<std::uint32_t>(rs.FillMode);
    o.cullMode = static_cast<std::uint32_t>(rs.CullMode);
    o.frontCounterClockwise = rs.FrontCounterClockwise != 0;
    o.depthClip = rs.DepthClipEnable != 0;
    // No scissor rectangles are ever set on this device, so an enabled scissor test leaves the
    // empty rectangle, as on the platform.
    o.scissorEnable = rs.ScissorEnable != 0;
    return o;
}

raster::BlendDesc RasterBlend(const BlendState* s)
{
    const D3D11_RENDER_TARGET_BLEND_DESC bt = s ? s->Target(0) : DefaultBlendDesc().RenderTarget[0];
    raster::BlendDesc o;
    o.enable = bt.BlendEnable != 0;
    o.srcBlend = static_cast<std::uint32_t>(bt.SrcBlend);
    o.destBlend = static_cast<std::uint32_t>(bt.DestBlend);
    o.blendOp = static_cast<std::uint32_t>(bt.BlendOp);
    o.srcBlendAlpha = static_cast<std::uint32_t>(bt.SrcBlendAlpha);
    o.destBlendAlpha = static_cast<std::uint32_t>(bt.DestBlendAlpha);
    o.blendOpAlpha = static_cast<std::uint32_t>(bt.BlendOpAlpha);
    o.writeMask = bt.RenderTargetWriteMask;
    return o;
}

raster::DepthDesc RasterDepth(const DepthStencilState* s)
{
    const D3D11_DEPTH_STENCIL_DESC ds = s ? s->desc : DefaultDepthStencilDesc();
    raster::DepthDesc o;
    o.enable = ds.DepthEnable != 0;
    o.write = ds.DepthWriteMask == D3D11_DEPTH_WRITE_MASK_ALL;
    o.func = static_cast<std::uint32_t>(ds.DepthFunc);
    return o;
}

// gl_device.cpp: the program's GLSL translation, null (reported) when it has none.
std::shared_ptr<const void> TranslateForGl(const char* method, const shader::Module& module);

namespace
{

std::shared_ptr<ShaderProgram> BuildProgram(const char* method, const void* code, SIZE_T size,
                                            shader::Stage stage, bool gl)
{
    shader::Module module;
    std::string error;
    if (!shader::Parse(code, size, module, &error))
    {
        ReportError(method, "Shader bytecode is invalid: %s. [ STATE_CREATION ERROR ]",
                    error.c_str());
        return nullptr;
    }
    if (module.stage != stage)
    {
        ReportError(method, "Shader is a %s program. [ STATE_CREATION ERROR ]",
                    module.stage == shader::Stage::Vertex ? "vertex" : "pixel");
        return nullptr;
    }
    auto p = std::make_shared<ShaderProgram>();
    p->program = raster::Program::Create(module);
    if (gl)
        p->gl = TranslateForGl(method, module);
    return p;
}

// One rasterizer per thread: it keeps its scratch memory from draw to draw.
raster::Rasterizer& ThreadRasterizer()
{
    static thread_local raster::Rasterizer rasterizer;
    return rasterizer;
}

raster::ConstantBufferView ResolveConstantBuffer(const Buffer* b)
{
    return b ? raster::ConstantBufferView{b->bytes.data(), b->bytes.size()}
             : raster::ConstantBufferView{};
}

raster::TextureView ResolveTexture(const ShaderResourceView* v)
{
    const Texture2D* t = v ? v->Texture() : nullptr;
    return t ? raster::TextureView{t->pixels.data(), t->Width(), t->Height(), t->rowPitch,
                                   static_cast<std::uint32_t>(t->Format())}
             : raster::TextureView{};
}

// Calls f(slot) for every set bit of `marks` below `slots`.
template <class F>
void ForEachMarked(std::uint32_t marks, std::uint32_t slots, F f)
{
    if (slots < 32)
        marks &= (1u << slots) - 1;
    for (; marks; marks &= marks - 1)
        f(static_cast<UINT>(std::countr_zero(marks)));
}

// `bound`: a bit for each constant-buffer slot that holds a buffer, kept up to date here.
void ResolveStage(const d3d11::StageBindings& from, DirtyStage& marks, raster::StageBindings& to,
                  std::uint32_t& bound)
{
    ForEachMarked(marks.constantBuffers, shader::kMaxConstantBuffers,
                  [&](UINT i)
                  {
                      const Buffer* b = from.constantBuffers[i].Get();
                      to.constantBuffers[i] = ResolveConstantBuffer(b);
                      bound = b ? bound | 1u << i : bound & ~(1u << i);
                  });
    ForEachMarked(marks.resources, raster::kMaxBoundTextures,
                  [&](UINT i) { to.textures[i] = ResolveTexture(from.resources[i].Get()); });
    ForEachMarked(marks.samplers, shader::kMaxSamplers,
                  [&](UINT i) { to.samplers[i] = RasterSampler(from.samplers[i].Get()); });
    marks = DirtyStage{0, 0, 0};
}

} // namespace

HRESULT WINAPI Device::CreateVertexShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                          ID3D11ClassLinkage* pClassLinkage,
                                          ID3D11VertexShader** ppVertexShader)
{
    if (ppVertexShader)
        *ppVertexShader = nullptr;
    if (!pShaderBytecode || BytecodeLength == 0 || pClassLinkage)
        return E_INVALIDARG;
    auto program = BuildProgram("ID3D11Device::CreateVertexShader", pShaderBytecode, BytecodeLength,
                                shader::Stage::Vertex, UsesGl());
    if (!program)
        return E_INVALIDARG;
    if (!ppVertexShader)
        return S_FALSE;
    auto* vs = new VertexShader(this, pShaderBytecode, BytecodeLength);
    vs->program = std::move(program);
    *ppVertexShader = vs;
    return S_OK;
}

HRESULT WINAPI Device::CreatePixelShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                         ID3D11ClassLinkage* pClassLinkage,
                                         ID3D11PixelShader** ppPixelShader)
{
    if (ppPixelShader)
        *ppPixelShader = nullptr;
    if (!pShaderBytecode || BytecodeLength == 0 || pClassLinkage)
        return E_INVALIDARG;
    auto program = BuildProgram("ID3D11Device::CreatePixelShader", pShaderBytecode, BytecodeLength,
                                shader::Stage::Pixel, UsesGl());
    if (!program)
        return E_INVALIDARG;
    if (!ppPixelShader)
        return S_FALSE;
    auto* ps = new PixelShader(this, pShaderBytecode, BytecodeLength);
    ps->program = std::move(program);
    *ppPixelShader = ps;
    return S_OK;
}

HRESULT WINAPI Device::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* pInputElementDescs,
                                         UINT NumElements,
                                         const void* pShaderBytecodeWithInputSignature,
                                         SIZE_T BytecodeLength, ID3D11InputLayout** ppInputLayout)
{
    static const char* const kMethod = "ID3D11Device::CreateInputLayout";
    if (ppInputLayout)
        *ppInputLayout = nullptr;
    if ((NumElements && !pInputElementDescs) || NumElements > raster::kMaxInputElements ||
        !pShaderBytecodeWithInputSignature || BytecodeLength == 0)
        return E_INVALIDARG;
    shader::Module module;
    std::string error;
    if (!shader::Parse(pShaderBytecodeWithInputSignature, BytecodeLength, module, &error) ||
        module.stage != shader::Stage::Vertex)
    {
        ReportError(kMethod, "Vertex shader bytecode is invalid%s%s. [ STATE_CREATION ERROR ]",
                    error.empty() ? "" : ": ", error.c_str());
        return E_INVALIDARG;
    }

    // The elements themselves: names, formats, slots, classification, offsets (appended
    // elements follow the previous element of their slot).
    raster::InputElement resolved[raster::kMaxInputElements];
    UINT slotEnd[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    for (UINT i = 0; i < NumElements; ++i)
    {
        const D3D11_INPUT_ELEMENT_DESC& e = pInputElementDescs[i];
        const UINT size = raster::VertexFormatSize(static_cast<std::uint32_t>(e.Format));
        if (!e.SemanticName || !e.SemanticName[0])
        {
            ReportError(kMethod, "Element %u has no semantic name. [ STATE_CREATION ERROR ]", i);
            return E_INVALIDARG;
        }
        if (size == 0)
        {
            ReportError(kMethod,
                        "Element %u (%s) has format %d, which is not a vertex format. "
                        "[ STATE_CREATION ERROR ]",
                        i, e.SemanticName, static_cast<int>(e.Format));
            return E_INVALIDARG;
        }
        if (e.InputSlot >= D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT)
        {
            ReportError(kMethod, "Element %u uses input slot %u. [ STATE_CREATION ERROR ]", i,
                        e.InputSlot);
            return E_INVALIDARG;
        }
        if ((e.InputSlotClass != D3D11_INPUT_PER_VERTEX_DATA &&
             e.InputSlotClass != D3D11_INPUT_PER_INSTANCE_DATA) ||
            (e.InputSlotClass == D3D11_INPUT_PER_VERTEX_DATA && e.InstanceDataStepRate != 0))
        {
            ReportError(kMethod,
                        "Element %u has an invalid classification or step rate. "
                        "[ STATE_CREATION ERROR ]",
                        i);
            return E_INVALIDARG;
        }
        const UINT offset = e.AlignedByteOffset == D3D11_APPEND_ALIGNED_ELEMENT
                                ? slotEnd[e.InputSlot]
                                : e.AlignedByteOffset;
        if (offset % 4 != 0 || offset > 2048 - size)
        {
            ReportError(kMethod,
                        "Element %u has offset %u, which is not aligned or too large. "
                        "[ STATE_CREATION ERROR ]",
                        i, offset);
            return E_INVALIDARG;
        }
        slotEnd[e.InputSlot] = offset + size;
        for (UINT k = 0; k < i; ++k)
            if (pInputElementDescs[k].SemanticIndex == e.SemanticIndex &&
                shader::SemanticEquals(pInputElementDescs[k].SemanticName, e.SemanticName))
            {
                ReportError(kMethod,
                            "Elements %u and %u share the semantic %s%u. "
                            "[ STATE_CREATION ERROR ]",
                            k, i, e.SemanticName, e.SemanticIndex);
                return E_INVALIDARG;
            }
        resolved[i] = raster::InputElement{
            e.SemanticName, e.SemanticIndex, static_cast<std::uint32_t>(e.Format),
            e.InputSlot,    offset,          e.InputSlotClass == D3D11_INPUT_PER_INSTANCE_DATA};
    }
    const char* reason = nullptr;
    if (!raster::CheckInputLayout(resolved, NumElements, module, &reason))
    {
        ReportError(kMethod,
                    "The input layout does not match the vertex shader's input "
                    "signature: %s. [ STATE_CREATION ERROR ]",
                    reason ? reason : "");
        return E_INVALIDARG;
    }
    if (!ppInputLayout)
        return S_FALSE;
    auto* layout = new InputLayout(this, pInputElementDescs, NumElements);
    auto data = std::make_shared<InputLayoutData>();
    data->count = NumElements;
    for (UINT i = 0; i < NumElements; ++i)
    {
        data->elements[i] = resolved[i];
        data->elements[i].semanticName = layout->elements[i].semanticName.c_str();
    }
    layout->layout = std::move(data);
    *ppInputLayout = layout;
    return S_OK;
}

// The bound state in the rasterizer's form. Every field is resolved from `PipelineState` by
// the part of DeviceContext::Execute that its dirty mark guards, and stays valid while the
// bindings it came from are unchanged: bound objects are held, their descriptions never change
// and their storage stays in place (see NoteStorageMoved).
struct DrawCache
{
    raster::PipelineState r;
    // The index buffer's view, handed over for indexed draws only.
    const std::uint8_t* indexData = nullptr;
    std::size_t indexSize = 0;
    std::uint32_t indexFormat = raster::format::R32_UINT;
    std::uint32_t indexOffset = 0;
    // StorageMoves() when the cache was last brought up to date.
    std::uint64_t storageMoves = 0;
    // The id of the blend state `r.blend` was resolved from (0: none bound; ~0: not yet).
    std::uint64_t blendId = ~std::uint64_t{0};

    // Recording (more than one rasterizer thread): the draws not yet executed, the state the
    // list holds (a byte copy of `r`, so that a draw after a setter that changed nothing
    // keeps it), and the copies of constant buffers the list holds, per stage and slot.
    raster::DrawList list;
    raster::PipelineState recorded;
    // Drawing at once (one thread): the state of the last draw, by which the next gets a new
    // stateKey or keeps it.
    raster::PipelineState lastDrawn;
    // This thread's rasterizer, looked up again when another thread draws.
    raster::Rasterizer* rasterizer = nullptr;
    pthread_t rasterizerThread{};
    // A bit per constant-buffer slot that holds a buffer, per stage (0 vertex, 1 pixel), and
    // the slots whose entry of `views` is set; `views` are the copies the recorded draws see.
    std::uint32_t boundConstants[2] = {0, 0};
    std::uint32_t viewed[2] = {0, 0};
    raster::ConstantBufferView views[2][shader::kMaxConstantBuffers] = {};
    struct Kept
    {
        const Buffer* buffer = nullptr;
        std::uint64_t contents = 0;
        raster::ConstantBufferView view;
    };
    Kept kept[2][shader::kMaxConstantBuffers];
};

void DrawCacheDelete::operator()(DrawCache* cache) const
{
    delete cache;
}

void DeviceContext::Execute(const raster::DrawCall& call)
{
    const PipelineState& s = state;
    const VertexShader* vs = s.vertexShader.Get();
    if (!vs || !vs->program || s.numViewports == 0)
        return;
    if (OwnerDevice()->UsesGl())
    {
        ExecuteGl(call);
        return;
    }
    if (!cache)
        cache.reset(new DrawCache); // once for the context's life
    DrawCache& c = *cache;
    raster::PipelineState& r = c.r;

    // Resource storage moved: every view of a resource is resolved again.
    if (const std::uint64_t moves = StorageMoves(); moves != c.storageMoves)
    {
        c.storageMoves = moves;
        dirty = DirtyState{};
    }
    std::uint32_t parts = dirty.parts;
    // What the resolution below may change in `r` (the constant buffers aside: recorded draws
    // bring their own).
    const bool streamsMarked = dirty.vertexBuffers != 0;
    const bool stagesMarked =
        (dirty.vs.resources | dirty.vs.samplers | dirty.ps.resources | dirty.ps.samplers) != 0;

    if (parts & kDirtyShaders)
    {
        r.vertexProgram = vs->program->program.get();
        const PixelShader* ps = s.pixelShader.Get();
        r.pixelProgram = ps && ps->program ? ps->program->program.get() : nullptr;
    }
    if (parts & kDirtyInputLayout)
    {
        const InputLayout* layout = s.inputLayout.Get();
        const InputLayoutData* data = layout ? layout->layout.get() : nullptr;
        const UINT count = data ? data->count : 0;
        for (UINT i = 0; i < count; ++i)
            r.inputElements[i] = data->elements[i];
        for (UINT i = count; i < r.inputElementCount; ++i)
            r.inputElements[i] = raster::InputElement{};
        r.inputElementCount = count;
        r.inputElementsKey = layout ? layout->Id() : 0; // never reused
    }
    ForEachMarked(dirty.vertexBuffers, raster::kMaxVertexStreams,
                  [&](UINT i)
                  {
                      const VertexBufferBinding& b = s.vertexBuffers[i];
                      const Buffer* buf = b.buffer.Get();
                      r.streams[i] =
                          buf ? raster::VertexStream{buf->bytes.data(), buf->bytes.size(), b.stride,
                                                     b.offset}
                              : raster::VertexStream{};
                  });
    dirty.vertexBuffers = 0;
    if (parts & kDirtyIndexBuffer)
    {
        const Buffer* ib = s.indexBuffer.Get();
        c.indexData = ib ? ib->bytes.data() : nullptr;
        c.indexSize = ib ? ib->bytes.size() : 0;
        c.indexFormat = static_cast<std::uint32_t>(s.indexFormat);
        c.indexOffset = s.indexOffset;
    }
    if (call.indexed)
    {
        r.indexData = c.indexData;
        r.indexSize = c.indexSize;
        r.indexFormat = c.indexFormat;
        r.indexOffset = c.indexOffset;
    }
    else
    {
        r.indexData = nullptr;
        r.indexSize = 0;
        r.indexFormat = raster::format::R32_UINT;
        r.indexOffset = 0;
    }
    r.topology = static_cast<std::uint32_t>(s.topology);
    for (int stage = 0; stage < 2; ++stage)
    {
        DirtyStage& marks = stage == 0 ? dirty.vs : dirty.ps;
        if (marks.constantBuffers | marks.resources | marks.samplers)
            ResolveStage(stage == 0 ? s.vs : s.ps, marks, stage == 0 ? r.vs : r.ps,
                         c.boundConstants[stage]);
    }

    if (parts & kDirtyRasterizer)
    {
        r.raster = RasterRasterizer(s.rasterizer.Get());
    }
    if (parts & kDirtyViewport)
    {
        const D3D11_VIEWPORT& vp = s.viewports[0];
        r.viewport = raster::Viewport{vp.TopLeftX, vp.TopLeftY, vp.Width,
                                      vp.Height,   vp.MinDepth, vp.MaxDepth};
    }
    if (parts & kDirtyBlend)
    {
        // Programs often set a blend state for a draw and put the previous one back after it:
        // when the state, factor and mask are those `r` holds, nothing is resolved again and
        // the draw's state is not compared again either.
        const BlendState* blend = s.blend.Get();
        const std::uint64_t blendId = blend ? blend->Id() : 0; // never reused, unlike addresses
        if (blendId == c.blendId && r.sampleMask == s.sampleMask &&
            std::memcmp(r.blendFactor, s.blendFactor, sizeof r.blendFactor) == 0)
            parts &= ~kDirtyBlend;
        else
        {
            r.blend = RasterBlend(blend);
            for (int i = 0; i < 4; ++i)
                r.blendFactor[i] = s.blendFactor[i];
            r.sampleMask = s.sampleMask;
            c.blendId = blendId;
        }
    }
    if (parts & kDirtyDepthStencil)
    {
        r.depth = RasterDepth(s.depthStencilState.Get());
    }
    if (parts & kDirtyTargets)
    {
        r.target = raster::RenderTarget{};
        if (s.numRenderTargets > 0)
            if (const RenderTargetView* rtv = s.renderTargets[0].Get())
                if (Texture2D* t = rtv->Texture(); t && IsColorFormat(t->Format()))
                    r.target =
                        raster::RenderTarget{t->pixels.data(), t->Width(), t->Height(), t->rowPitch,
                                             static_cast<std::uint32_t>(t->Format())};
        r.depthTarget = raster::DepthTarget{};
        if (const DepthStencilView* dsv = s.depthStencil.Get())
            if (Texture2D* t = dsv->Texture(); t && IsDepthFormat(t->Format()))
                r.depthTarget =
                    raster::DepthTarget{t->pixels.data(), t->Width(), t->Height(), t->rowPitch};
    }
    dirty.parts = 0;
    if (raster::MaxThreads() > 1)
    {
        Record(call, parts, streamsMarked, stagesMarked);
        return;
    }
    DrawNow(call, parts, streamsMarked, stagesMarked);
}

namespace
{

// Contexts with pending draws, for the objects that go (any thread may release an object) and
// the count of the test interface.
std::mutex pendingLock;
std::vector<DeviceContext*> pendingContexts;
std::atomic<std::uint64_t> pendingSerials{0};
std::atomic<std::uint64_t> drawKeys{0};

} // namespace

namespace
{

template <class T>
bool Differs(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) != 0;
}

// Whether the parts of `r` that the marks say were resolved again differ from the recorded
// state's (compared as bytes: a false difference only records the state once more).
bool RecordedDiffers(const raster::PipelineState& r, const raster::PipelineState& rec,
                     std::uint32_t parts, bool streams, bool stages)
{
    if (r.topology != rec.topology || r.indexData != rec.indexData ||
        r.indexSize != rec.indexSize || r.indexOffset != rec.indexOffset ||
        r.indexFormat != rec.indexFormat)
        return true;
    if ((parts & kDirtyShaders) &&
        (r.vertexProgram != rec.vertexProgram || r.pixelProgram != rec.pixelProgram))
        return true;
    if ((parts & kDirtyInputLayout) &&
        (r.inputElementCount != rec.inputElementCount ||
         r.inputElementsKey != rec.inputElementsKey || Differs(r.inputElements, rec.inputElements)))
        return true;
    if (streams && Differs(r.streams, rec.streams))
        return true;
    if (stages &&
        (Differs(r.vs.textures, rec.vs.textures) || Differs(r.vs.samplers, rec.vs.samplers) ||
         Differs(r.ps.textures, rec.ps.textures) || Differs(r.ps.samplers, rec.ps.samplers)))
        return true;
    if ((parts & kDirtyRasterizer) && Differs(r.raster, rec.raster))
        return true;
    if ((parts & kDirtyViewport) && Differs(r.viewport, rec.viewport))
        return true;
    if ((parts & kDirtyBlend) &&
        (Differs(r.blend, rec.blend) || Differs(r.blendFactor, rec.blendFactor) ||
         r.sampleMask != rec.sampleMask))
        return true;
    if ((parts & kDirtyDepthStencil) && Differs(r.depth, rec.depth))
        return true;
    if ((parts & kDirtyTargets) &&
        (Differs(r.target, rec.target) || Differs(r.depthTarget, rec.depthTarget)))
        return true;
    return false;
}

} // namespace

void DeviceContext::DrawNow(const raster::DrawCall& call, std::uint32_t parts, bool streams,
                            bool stages)
{
    FlushPending(); // what was recorded while there were threads comes first
    DrawCache& c = *cache;
    // A new key when the state differs from the last draw's (the constant buffers aside), so
    // that the rasterizer keeps its pixel setup from draw to draw otherwise.
    if (c.r.stateKey == 0 || RecordedDiffers(c.r, c.lastDrawn, parts, streams, stages))
    {
        c.r.stateKey = drawKeys.fetch_add(1, std::memory_order_relaxed) + 1;
        std::memcpy(static_cast<void*>(&c.lastDrawn), &c.r, sizeof c.r);
    }
    // The thread-local lookup costs more than the check (the library's TLS goes through
    // __tls_get_addr).
    if (!c.rasterizer || !pthread_equal(c.rasterizerThread, pthread_self()))
    {
        c.rasterizer = &ThreadRasterizer();
        c.rasterizerThread = pthread_self();
    }
    c.rasterizer->Draw(c.r, call);
}

void DeviceContext::Record(const raster::DrawCall& call, std::uint32_t parts, bool streams,
                           bool stages)
{
    DrawCache& c = *cache;
    c.r.stateKey = 0; // the marks go to the recording: the next draw at once takes a new key
    raster::DrawList& list = c.list;
    const raster::PipelineState& r = c.r;
    if (!list.HasState() || RecordedDiffers(r, c.recorded, parts, streams, stages))
    {
        const bool wasPending = list.Size() != 0;
        list.SetState(r); // executes the list first when the targets differ
        if (wasPending && list.Size() == 0)
            EndPending(); // executed: its objects' marks no longer hold
        std::memcpy(static_cast<void*>(&c.recorded), &r, sizeof r);
        for (auto& stage : c.kept)
            for (auto& k : stage)
                k = DrawCache::Kept{};
        BeginPending();
        // Everything the recorded state points into is marked: it cannot change or go
        // before the draws are executed.
        const auto mark = [&](Object* o)
        {
            if (o)
                o->pendingUse.store(pendingSerial, std::memory_order_relaxed);
        };
        const PipelineState& s = state;
        mark(s.vertexShader.Get());
        mark(s.pixelShader.Get());
        mark(s.inputLayout.Get());
        mark(s.indexBuffer.Get());
        for (const auto& vb : s.vertexBuffers)
            mark(vb.buffer.Get());
        for (const d3d11::StageBindings* stage : {&s.vs, &s.ps})
            for (UINT i = 0; i < raster::kMaxBoundTextures; ++i)
                if (const ShaderResourceView* v = stage->resources[i].Get())
                    mark(v->Texture());
        for (const auto& rtv : s.renderTargets)
            if (rtv)
                mark(rtv->Texture());
        if (s.depthStencil)
            mark(s.depthStencil->Texture());
    }
    // The constant buffers' contents as this draw sees them: copied when they changed. Only
    // the bound slots are visited; the views of slots unbound since the last draw are cleared.
    // A stage whose views all stay tells the list so, which then shares its last copy of them.
    std::uint32_t same = 3;
    for (int stage = 0; stage < 2; ++stage)
    {
        const d3d11::StageBindings& from = stage == 0 ? state.vs : state.ps;
        const std::uint32_t bound = c.boundConstants[stage];
        raster::ConstantBufferView* views = c.views[stage];
        DrawCache::Kept* kept = c.kept[stage];
        if (c.viewed[stage] != bound)
        {
            for (std::uint32_t gone = c.viewed[stage] & ~bound; gone; gone &= gone - 1)
                views[std::countr_zero(gone)] = raster::ConstantBufferView{};
            // A slot bound again shows its kept copy; the loop below renews it if stale.
            for (std::uint32_t fresh = bound & ~c.viewed[stage]; fresh; fresh &= fresh - 1)
                views[std::countr_zero(fresh)] = kept[std::countr_zero(fresh)].view;
            c.viewed[stage] = bound;
            same &= ~(1u << stage);
        }
        for (std::uint32_t m = bound; m; m &= m - 1)
        {
            const int i = std::countr_zero(m);
            const Buffer* b = from.constantBuffers[i].Get();
            DrawCache::Kept& k = kept[i];
            if (k.buffer != b || k.contents != b->contents)
            {
                k = DrawCache::Kept{
                    b, b->contents,
                    raster::ConstantBufferView{list.Keep(b->bytes.data(), b->bytes.size()),
                                               b->bytes.size()}};
                views[i] = k.view;
                same &= ~(1u << stage);
            }
        }
    }
    list.Add(c.views[0], static_cast<std::uint32_t>(std::bit_width(c.viewed[0])), c.views[1],
             static_cast<std::uint32_t>(std::bit_width(c.viewed[1])), same, call);
    if (list.Size() == 0)
        EndPending(); // executed already (a large draw, or a long list)
}

std::size_t DeviceContext::RecordedDraws() const
{
    return cache ? cache->list.Size() : 0;
}

void DeviceContext::FlushPending()
{
    if (pendingSerial == 0)
        return;
    if (cache)
        cache->list.Execute();
    EndPending();
}

bool DeviceContext::RecordFill(Texture2D* texture, bool depth, const void* texel)
{
    if (raster::MaxThreads() < 2 || texture->pixels.empty() || texture->TexelSize() != 4)
        return false;
    if (!cache)
        cache.reset(new DrawCache);
    raster::DrawList& list = cache->list;
    const bool wasPending = list.Size() != 0;
    std::uint32_t value;
    std::memcpy(&value, texel, 4);
    list.AddFill(raster::RenderTarget{texture->pixels.data(), texture->Width(), texture->Height(),
                                      texture->rowPitch,
                                      static_cast<std::uint32_t>(texture->Format())},
                 depth, value);
    if (wasPending && list.Size() == 1)
        EndPending(); // what came before (other targets) was executed
    BeginPending();
    texture->pendingUse.store(pendingSerial, std::memory_order_relaxed);
    return true;
}

void DeviceContext::BeginPending()
{
    if (pendingSerial != 0)
        return;
    const std::uint64_t serial = pendingSerials.fetch_add(1, std::memory_order_relaxed) + 1;
    std::lock_guard<std::mutex> lock(pendingLock);
    pendingSerial = serial;
    pendingThread = std::this_thread::get_id();
    pendingContexts.push_back(this);
}

void DeviceContext::EndPending()
{
    if (pendingSerial == 0)
        return;
    std::vector<Object*> gone;
    {
        std::lock_guard<std::mutex> lock(pendingLock);
        pendingSerial = 0;
        pendingContexts.erase(std::find(pendingContexts.begin(), pendingContexts.end(), this));
        gone.swap(doomed);
    }
    // The draws that read them are executed: what other threads let go of meanwhile goes now.
    for (Object* object : gone)
        Object::DestroyDeferred(object);
}

bool FlushPendingUse(std::uint64_t serial, Object* object)
{
    DeviceContext* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(pendingLock);
        for (DeviceContext* c : pendingContexts)
            if (c->pendingSerial == serial)
                context = c;
        if (!context)
            return false;
        if (context->pendingThread != std::this_thread::get_id())
        {
            context->doomed.push_back(object);
            return true;
        }
    }
    context->FlushPending();
    return false;
}

std::size_t PendingDraws()
{
    std::lock_guard<std::mutex> lock(pendingLock);
    std::size_t n = 0;
    for (const DeviceContext* c : pendingContexts)
        n += c->RecordedDraws();
    return n;
}

void WINAPI DeviceContext::DrawIndexed(UINT IndexCount, UINT StartIndexLocation,
                                       INT BaseVertexLocation)
{
    if (RecorderOn())
        CallRecord("DrawIndexed")
            .Uint(IndexCount)
            .Uint(StartIndexLocation)
            .Int(BaseVertexLocation)
            .Commit();
    Execute(raster::DrawCall{true, IndexCount, StartIndexLocation, BaseVertexLocation});
}

void WINAPI DeviceContext::Draw(UINT VertexCount, UINT StartVertexLocation)
{
    if (RecorderOn())
        CallRecord("Draw").Uint(VertexCount).Uint(StartVertexLocation).Commit();
    Execute(raster::DrawCall{false, VertexCount, StartVertexLocation, 0});
}

} // namespace platform::d3d11
