// The device on the GL executor (platform/gl): choosing the executor at creation, the shaders'
// GLSL translation, and the context's draws and clears on GL copies of the resources.
//
// A resource's bytes and its GL copy: a copy is made (or made again) from the bytes when their
// contents serial changed; draws, clears, copies and updates of a resource whose copy is
// current are done in GL, and a copy that GL changed is newer than the bytes (gpuNewer). Only
// what needs the bytes on the processor's side reads such a copy back (SyncFromGl: Map, the
// test interface, a frame shown or saved through the processor), and only that resource.

#include "device.h"
#include "format.h"

#include "platform/d3d11_testing.h"
#include "platform/warning.h"
#include "raster/raster.h"
#include "shader/bytecode.h"
#include "winapi/kernel32.h"

#if VEKO_D3D11_WITH_GL
#include "gl/executor.h"
#endif
#if !VEKO_D3D11_WITHOUT_USER
#include "platform/surface.h"
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

namespace platform::d3d11
{

namespace
{

// Writes the chosen executor to the debugger output when it differs from the last one told.
void TellExecutor(bool gl)
{
    static std::mutex lock;
    static int told = -1;
    std::lock_guard<std::mutex> guard(lock);
    if (told == int(gl))
        return;
    told = int(gl);
    std::string text = "spryte: device executor: ";
#if VEKO_D3D11_WITH_GL
    text += gl ? "opengl (" + gl::Context().renderer + ")" : std::string("software");
#else
    text += "software";
#endif
    text += "\n";
    OutputDebugStringA(text.c_str());
}

#if VEKO_D3D11_WITH_GL
// A GPU driver is present only where the kernel offers a render node; without one there is no
// hardware GL to find, and EGL is not started at all.
bool HasRenderNode()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().rfind("renderD", 0) == 0)
            return true;
    return false;
}
#endif

} // namespace

void Device::ChooseExecutor(D3D_DRIVER_TYPE driverType)
{
    const char* env = std::getenv("VEKO_DEVICE");
    const std::string mode = env ? env : "";
    gl = false;
#if VEKO_D3D11_WITH_GL
#if !VEKO_D3D11_WITHOUT_USER
    // With windows on X11 (or to come there: a device is often made before the window it
    // presents to) the context is made on the X11 display, so that it can present to them
    // (before the first context only).
    if (mode != "software" && platform::WindowsWillBeX11())
        gl::PreferX11();
    // With windows on Wayland, on the layer's own connection (there once a window is made).
    if (void* connection = platform::WaylandDisplayOfWindows(); mode != "software" && connection)
        gl::PreferWayland(connection);
#endif
    if (mode == "opengl")
    {
        std::string why;
        glDevice = gl::MakeDevice(&why);
        gl = glDevice != nullptr;
        if (!gl)
            Warn("VEKO_DEVICE=opengl, but no OpenGL 3.3 core context can be made (%s); the "
                 "software device draws",
                 why.c_str());
    }
    else if (mode.empty() || mode != "software")
    {
        if (!mode.empty())
            Warn("VEKO_DEVICE=%s is neither software nor opengl; it is ignored", mode.c_str());
        // Hardware GL only: a software GL is no faster than the software device.
        if (driverType == D3D_DRIVER_TYPE_HARDWARE && HasRenderNode() && gl::Context().ok &&
            gl::Context().hardware)
            glDevice = gl::MakeDevice(nullptr);
        gl = glDevice != nullptr;
    }
#else
    (void)driverType;
    if (mode == "opengl")
        Warn("VEKO_DEVICE=opengl, but this build has no GL executor; the software device draws");
#endif
    TellExecutor(gl);
}

// pipeline.cpp: the translation a shader object holds.
const void* GlTranslation(const ShaderProgram& program);
// pipeline.cpp: the rasterizer's form of a bound state object (the defaults for none).
raster::SamplerDesc RasterSampler(const SamplerState* s);
raster::RasterDesc RasterRasterizer(const RasterizerState* s);
raster::BlendDesc RasterBlend(const BlendState* s);
raster::DepthDesc RasterDepth(const DepthStencilState* s);

#if VEKO_D3D11_WITH_GL

std::shared_ptr<const void> TranslateForGl(const char* method, const shader::Module& module)
{
    std::string error;
    std::shared_ptr<const gl::Program> program = gl::Translate(module, &error);
    if (!program)
        Warn("%s: the GL executor cannot run this program (%s); its draws are skipped", method,
             error.c_str());
    return program;
}

namespace
{

// Whether the device's GL context is current on the calling thread now (made so when no thread
// holds it): the GL calls that follow work in it.
bool GlUse(const Device* device)
{
    auto* own = static_cast<gl::Device*>(device->GlDevice());
    return own && gl::Use(*own);
}

// The same, a call that needs GL refused (doing nothing) and reported while another thread
// holds the context.
bool GlHere(const Device* device, const char* method)
{
    if (GlUse(device))
        return true;
    ReportError(method, "the GL executor's context is current on another thread: a device on "
                        "the GL executor is used from one thread at a time (Flush on the thread "
                        "that used it last hands it over); the call does nothing");
    return false;
}

// The GL copy of a texture, current with its bytes (or, with `discard`, of the right size only:
// the caller overwrites every texel).
gl::Texture* GlCopy(Texture2D* t, bool discard = false)
{
    auto copy = std::static_pointer_cast<gl::Texture>(t->gpu);
    if (!copy)
    {
        copy = std::make_shared<gl::Texture>();
        t->gpu = copy;
    }
    if (copy->stamp != t->contents || !copy->name)
    {
        gl::Upload(*copy, t->Width(), t->Height(), static_cast<std::uint32_t>(t->Format()),
                   discard ? nullptr : t->pixels.data(), t->rowPitch);
        copy->stamp = t->contents;
    }
    return copy.get();
}

// How far past its end a buffer's GL copy is padded with zeros for a draw that reads there.
constexpr std::uint64_t kMaxPadding = 16u << 20;

// The GL copy of a buffer, current with its bytes and at least `minimum` bytes long: a draw
// that reads past the buffer reads zeros there, as on the software device, instead of
// whatever GL would give (or fault on) outside a buffer.
gl::Buffer* GlCopy(Buffer* b, std::size_t minimum = 0)
{
    auto copy = std::static_pointer_cast<gl::Buffer>(b->gpu);
    if (!copy)
    {
        copy = std::make_shared<gl::Buffer>();
        b->gpu = copy;
    }
    if (copy->stamp != b->contents || !copy->name || copy->size < minimum)
    {
        if (minimum > b->bytes.size())
        {
            std::vector<std::uint8_t> padded(minimum, 0);
            std::memcpy(padded.data(), b->bytes.data(), b->bytes.size());
            gl::Upload(*copy, padded.data(), padded.size());
        }
        else
            gl::Upload(*copy, b->bytes.data(), b->bytes.size());
        copy->stamp = b->contents;
    }
    return copy.get();
}

// A resource's GL copy when it holds the resource's contents (perhaps newer than its bytes).
gl::Texture* CurrentCopy(Texture2D* t)
{
    auto* copy = static_cast<gl::Texture*>(t->gpu.get());
    return copy && copy->allocated && copy->stamp == t->contents ? copy : nullptr;
}

gl::Buffer* CurrentCopy(Buffer* b)
{
    auto* copy = static_cast<gl::Buffer*>(b->gpu.get());
    return copy && copy->name && copy->stamp == b->contents ? copy : nullptr;
}

// A GL copy of `t` for a copy to overwrite: rows for a staging texture (only ever read by the
// processor or copied again), the storage of a texture otherwise.
gl::Texture* CopyDestination(Texture2D* t)
{
    if (t->desc.Usage != D3D11_USAGE_STAGING)
        return GlCopy(t, true);
    auto copy = std::static_pointer_cast<gl::Texture>(t->gpu);
    if (!copy)
    {
        copy = std::make_shared<gl::Texture>();
        t->gpu = copy;
    }
    if (!copy->allocated)
        gl::AllocateRows(*copy, t->Width(), t->Height(), static_cast<std::uint32_t>(t->Format()));
    return copy.get();
}

// The largest vertex id a draw reads (0 for an empty draw); indices outside the index buffer
// read as 0.
std::uint64_t LastVertex(const Buffer* indices, DXGI_FORMAT format, UINT offset,
                         const raster::DrawCall& call)
{
    if (call.count == 0)
        return 0;
    if (!call.indexed)
        return std::uint64_t(call.start) + call.count - 1;
    const std::size_t size = format == DXGI_FORMAT_R16_UINT ? 2 : 4;
    std::uint64_t last = 0;
    for (std::uint64_t i = call.start; indices && i < std::uint64_t(call.start) + call.count; ++i)
    {
        const std::uint64_t at = offset + i * size;
        std::uint32_t index = 0;
        if (at + size <= indices->bytes.size())
        {
            if (size == 2)
            {
                std::uint16_t shortIndex;
                std::memcpy(&shortIndex, indices->bytes.data() + at, 2);
                index = shortIndex;
            }
            else
                std::memcpy(&index, indices->bytes.data() + at, 4);
        }
        last = std::max(last, index + std::uint64_t(std::max(call.baseVertex, 0)));
    }
    return last;
}

void ResolveStage(const StageBindings& from, gl::StageResources& to)
{
    for (UINT i = 0; i < shader::kMaxConstantBuffers; ++i)
        if (Buffer* b = from.constantBuffers[i].Get())
        {
            to.constantBuffers[i] = GlCopy(b);
            to.constantBytes[i] = b->bytes.data();
            to.constantSizes[i] = b->bytes.size();
        }
    for (UINT i = 0; i < raster::kMaxBoundTextures; ++i)
        if (const ShaderResourceView* v = from.resources[i].Get())
            if (Texture2D* t = v->Texture(); t && IsColorFormat(t->Format()))
                to.textures[i] = GlCopy(t);
    for (UINT i = 0; i < shader::kMaxSamplers; ++i)
        to.samplers[i] = RasterSampler(from.samplers[i].Get());
}

} // namespace

void DeviceContext::ExecuteGl(const raster::DrawCall& call)
{
    if (!GlHere(OwnerDevice(),
                call.indexed ? "ID3D11DeviceContext::DrawIndexed" : "ID3D11DeviceContext::Draw"))
        return;
    const PipelineState& s = state;
    dirty = DirtyState{}; // the software cache is resolved again if the device ever uses it
    gl::DrawState d;
    d.vertexProgram = static_cast<const gl::Program*>(GlTranslation(*s.vertexShader->program));
    if (!d.vertexProgram)
        return;
    if (const PixelShader* ps = s.pixelShader.Get(); ps && ps->program)
    {
        d.pixelProgram = static_cast<const gl::Program*>(GlTranslation(*ps->program));
        if (!d.pixelProgram)
            return;
    }
    const std::uint64_t lastVertex = LastVertex(call.indexed ? s.indexBuffer.Get() : nullptr,
                                                s.indexFormat, s.indexOffset, call);
    if (const InputLayout* layout = s.inputLayout.Get())
    {
        // Offsets as the layout resolved them: an appended element follows the previous
        // element of its slot.
        UINT slotEnd[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
        for (const InputLayout::Element& e : layout->elements)
        {
            if (d.inputElementCount == raster::kMaxInputElements ||
                e.inputSlot >= D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT)
                break;
            const UINT offset = e.alignedByteOffset == D3D11_APPEND_ALIGNED_ELEMENT
                                    ? slotEnd[e.inputSlot]
                                    : e.alignedByteOffset;
            const UINT size = raster::VertexFormatSize(static_cast<std::uint32_t>(e.format));
            slotEnd[e.inputSlot] = offset + size;
            d.inputElements[d.inputElementCount++] =
                raster::InputElement{e.semanticName.c_str(),
                                     e.semanticIndex,
                                     static_cast<std::uint32_t>(e.format),
                                     e.inputSlot,
                                     offset,
                                     e.inputSlotClass == D3D11_INPUT_PER_INSTANCE_DATA};
            const VertexBufferBinding& vb = s.vertexBuffers[e.inputSlot];
            // Per-instance elements and a stride of 0 read the first element only.
            const std::uint64_t last =
                e.inputSlotClass == D3D11_INPUT_PER_INSTANCE_DATA || vb.stride == 0 ? 0
                                                                                    : lastVertex;
            const std::uint64_t end = vb.offset + offset + last * vb.stride + size;
            // Past the padding allowed the element reads zero for every vertex (an attribute
            // without a buffer).
            if (Buffer* b = vb.buffer.Get(); b && e.inputSlot < raster::kMaxVertexStreams &&
                                             end <= b->bytes.size() + kMaxPadding)
                d.streams[e.inputSlot] =
                    gl::VertexStream{GlCopy(b, std::size_t(end)), vb.stride, vb.offset};
        }
    }
    if (call.indexed)
    {
        const std::uint64_t end =
            std::uint64_t(s.indexOffset) + (std::uint64_t(call.start) + call.count) *
                                               (s.indexFormat == DXGI_FORMAT_R16_UINT ? 2 : 4);
        if (Buffer* ib = s.indexBuffer.Get(); ib && end <= ib->bytes.size() + kMaxPadding)
            d.indexBuffer = GlCopy(ib, std::size_t(end));
        d.indexFormat = static_cast<std::uint32_t>(s.indexFormat);
        d.indexOffset = s.indexOffset;
    }
    d.topology = static_cast<std::uint32_t>(s.topology);
    ResolveStage(s.vs, d.vs);
    ResolveStage(s.ps, d.ps);

    d.raster = RasterRasterizer(s.rasterizer.Get());
    const D3D11_VIEWPORT& vp = s.viewports[0];
    d.viewport =
        raster::Viewport{vp.TopLeftX, vp.TopLeftY, vp.Width, vp.Height, vp.MinDepth, vp.MaxDepth};
    d.blend = RasterBlend(s.blend.Get());
    std::copy(s.blendFactor, s.blendFactor + 4, d.blendFactor);
    d.sampleMask = s.sampleMask;
    d.depth = RasterDepth(s.depthStencilState.Get());

    Texture2D* target = nullptr;
    Texture2D* depthTarget = nullptr;
    if (s.numRenderTargets > 0)
        if (const RenderTargetView* rtv = s.renderTargets[0].Get())
            if (Texture2D* t = rtv->Texture(); t && IsColorFormat(t->Format()))
                target = t;
    if (const DepthStencilView* dsv = s.depthStencil.Get())
        if (Texture2D* t = dsv->Texture(); t && IsDepthFormat(t->Format()))
            depthTarget = t;
    if (target)
        d.target = GlCopy(target);
    if (depthTarget)
        d.depthTarget = GlCopy(depthTarget);
    gl::Draw(d, call);
}

bool DeviceContext::FillGl(Texture2D* texture, bool depth, const float value[4])
{
    if (!OwnerDevice()->UsesGl() || texture->pixels.empty())
        return false;
    if (GlHere(OwnerDevice(), depth ? "ID3D11DeviceContext::ClearDepthStencilView"
                                    : "ID3D11DeviceContext::ClearRenderTargetView"))
        gl::Fill(*GlCopy(texture, true), value);
    return true;
}

bool DeviceContext::CopyGl(const ResourceRef& dst, const ResourceRef& src)
{
    if (!OwnerDevice()->UsesGl())
        return false;
    static const char* method = "ID3D11DeviceContext::CopyResource";
    if (dst.buffer)
    {
        // A buffer's bytes are always its contents (GL never writes buffers): both are copied,
        // and a destination copy that exists stays current without an upload (or, where the
        // context is not, is made again at its next use).
        gl::Buffer* from = CurrentCopy(src.buffer);
        std::copy(src.buffer->bytes.begin(), src.buffer->bytes.end(), dst.buffer->bytes.begin());
        dst.buffer->contents = NewContents();
        if (auto* to = static_cast<gl::Buffer*>(dst.buffer->gpu.get());
            from && to && to->name && GlUse(OwnerDevice()))
        {
            gl::Copy(*to, *from, dst.buffer->bytes.size());
            to->stamp = dst.buffer->contents;
        }
        return true;
    }
    Texture2D* d = dst.texture;
    Texture2D* s = src.texture;
    gl::Texture* from = CurrentCopy(s);
    if (from && from->gpuNewer)
    {
        // Only GL holds the source's contents: copied in GL, the destination's bytes stay
        // behind until something reads them.
        if (!GlHere(OwnerDevice(), method))
            return true;
        gl::Texture* to = CopyDestination(d);
        gl::Copy(*to, *from);
        d->contents = NewContents();
        to->stamp = d->contents;
        return true;
    }
    std::copy(s->pixels.begin(), s->pixels.end(), d->pixels.begin());
    d->contents = NewContents();
    if (auto* to = static_cast<gl::Texture*>(d->gpu.get()))
    {
        // Whatever GL drew into the destination is overwritten; a copy that exists takes the
        // source's texels in GL too, so that it needs no upload.
        to->gpuNewer = false;
        if (from && to->allocated && !to->rows && GlUse(OwnerDevice()))
        {
            gl::Copy(*to, *from);
            to->gpuNewer = false;
            to->stamp = d->contents;
        }
    }
    return true;
}

bool DeviceContext::UpdateGl(Texture2D& t, UINT x, UINT y, UINT w, UINT h, const std::uint8_t* rows,
                             UINT pitch)
{
    if (!OwnerDevice()->UsesGl())
        return false;
    gl::Texture* copy = CurrentCopy(&t);
    if (!copy || !copy->allocated)
        return false; // the bytes are newer: updated there, the copy made again when used
    if (!GlHere(OwnerDevice(), "ID3D11DeviceContext::UpdateSubresource"))
        return true;
    gl::Update(*copy, x, y, w, h, rows, pitch);
    // Bytes that hold the contents take the update too; bytes behind GL stay behind.
    if (!copy->gpuNewer)
        for (UINT k = 0; k < h; ++k)
            std::memcpy(t.Row(y + k) + std::size_t(x) * 4, rows + std::size_t(k) * pitch,
                        std::size_t(w) * 4);
    t.contents = NewContents();
    copy->stamp = t.contents;
    return true;
}

void UpdatedGl(Buffer& b, std::uint64_t before, UINT offset, UINT size)
{
    auto* copy = static_cast<gl::Buffer*>(b.gpu.get());
    // A copy current before the update takes the updated bytes in GL. A whole buffer is left
    // to the upload at its next use instead, which gives it new storage rather than writing
    // into the storage that earlier draws may still be reading.
    if (!copy || !copy->name || copy->stamp != before || size >= b.bytes.size() ||
        !GlUse(b.OwnerDevice()))
        return;
    gl::Update(*copy, offset, b.bytes.data() + offset, size);
    copy->stamp = b.contents;
}

bool SyncFromGl(Texture2D& t, bool keep, const char* method)
{
    auto* copy = static_cast<gl::Texture*>(t.gpu.get());
    if (!copy || !copy->gpuNewer || copy->stamp != t.contents)
        return true;
    if (keep)
    {
        if (method ? !GlHere(t.OwnerDevice(), method) : !GlUse(t.OwnerDevice()))
            return false;
        gl::Read(*copy, t.pixels.data(), t.rowPitch);
        return true;
    }
    // Overwritten on the processor's side: the copy is no longer current.
    copy->gpuNewer = false;
    t.contents = NewContents();
    return true;
}

void DeviceContext::LeaveGlThread()
{
    if (OwnerDevice()->UsesGl())
        gl::Leave();
}

bool DeviceContext::GlOnThisThread(const char* method)
{
    return GlHere(OwnerDevice(), method);
}

bool DeviceContext::PresentGl(Texture2D* back, void* surface, bool vsync)
{
    // The back buffer goes from its GL copy to the window; its bytes are not read back.
    if (back->pixels.empty())
        return false;
    gl::Texture* copy = GlCopy(back);
    return static_cast<gl::WindowSurface*>(surface)->Present(*copy, vsync);
}

#else // without the GL executor

bool DeviceContext::PresentGl(Texture2D*, void*, bool)
{
    return false;
}

std::shared_ptr<const void> TranslateForGl(const char*, const shader::Module&)
{
    return nullptr;
}

void DeviceContext::ExecuteGl(const raster::DrawCall&) {}

bool DeviceContext::FillGl(Texture2D*, bool, const float*)
{
    return false;
}

bool DeviceContext::CopyGl(const ResourceRef&, const ResourceRef&)
{
    return false;
}

bool DeviceContext::UpdateGl(Texture2D&, UINT, UINT, UINT, UINT, const std::uint8_t*, UINT)
{
    return false;
}

void UpdatedGl(Buffer&, std::uint64_t, UINT, UINT) {}

bool SyncFromGl(Texture2D&, bool, const char*)
{
    return true;
}

void DeviceContext::LeaveGlThread() {}

bool DeviceContext::GlOnThisThread(const char*)
{
    return false;
}

#endif

} // namespace platform::d3d11

namespace platform::d3d11_testing
{

const char* DeviceExecutor(ID3D11Device* device)
{
    const auto* d = dynamic_cast<const d3d11::Device*>(d3d11::ObjectOf(device));
    return d && d->UsesGl() ? "opengl" : "software";
}

std::uint64_t GlErrorCount()
{
#if VEKO_D3D11_WITH_GL
    return gl::ErrorCount();
#else
    return 0;
#endif
}

std::uint64_t GlReadbackCount()
{
#if VEKO_D3D11_WITH_GL
    return gl::ReadbackCount();
#else
    return 0;
#endif
}

std::uint64_t GlWindowPresentCount()
{
#if VEKO_D3D11_WITH_GL
    return gl::WindowPresentCount();
#else
    return 0;
#endif
}

} // namespace platform::d3d11_testing
