// The immediate context: pipeline setters and getters, clears, copies, updates and mapping.
// Draws are in pipeline.cpp. A call the platform would refuse (slots out of range, a resource
// that cannot take the operation) changes nothing and is reported on the debugger output.

#include "device.h"
#include "format.h"
#include "recorder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include <emmintrin.h>

namespace platform::d3d11
{

namespace
{

// Shared guard of the range setters. They call it before they index a slot array, and return
// without touching the state when it is false. An empty range is accepted as long as start is not
// beyond slots.
bool SlotRange(const char* method, UINT start, UINT count, UINT slots)
{
    // The second test subtracts instead of adding so that a huge count cannot wrap round and pass.
    // With 16 slots, start 14 and count 3, it compares 3 with 16 - 14 = 2 and refuses. The first
    // test has to stay in front, because slots - start would itself wrap if start were larger.
    if (start > slots || count > slots - start)
    {
        ReportError(method, "slots %u..%u are outside 0..%u", start, start + count - 1, slots - 1);
        return false;
    }
    return true;
}

// Binds objects to slots start..start+count-1; returns a bit for each slot whose object changed.
template <class T, class I, std::size_t N>
std::uint32_t SetRange(InternalRef<T> (&slots)[N], UINT start, UINT count, I* const* objects)
{
    // The result is a 32-bit mask and the shift by the slot number is only defined below 32. The
    // shader-resource slots go beyond that, so SetResources binds them one at a time through
    // Rebind.
    static_assert(N <= 32, "one bit per slot");
    // Binding slots 2..4 when only slot 3 receives another object returns 1 << 3 = 8. The bits are
    // numbered by the absolute slot, not by the position in the array, so callers can OR the mask
    // straight into their dirty marks.
    std::uint32_t changed = 0;
    for (UINT i = 0; i < count; ++i)
    {
        // A null array stands for a null object in each slot of the range, so it unbinds them. The
        // cast is unchecked: the interfaces passed in must be objects of this implementation.
        T* object = objects ? static_cast<T*>(objects[i]) : nullptr;
        if (slots[start + i].Get() == object)
            continue;
        slots[start + i].Reset(object);
        changed |= 1u << (start + i);
    }
    return changed;
}

// Rebinds one slot; true when its object changed. A bound object is held, so the same pointer
// is the same object.
template <class T>
bool Rebind(InternalRef<T>& slot, T* object)
{
    // Leaving an unchanged slot alone also tells the caller to set no dirty mark, so binding the
    // same object repeatedly gives the next draw no extra work.
    if (slot.Get() == object)
        return false;
    slot.Reset(object);
    return true;
}

// Copies bound objects out for the getters and gives the caller a public reference to each
// non-null one, which the caller must release. Slots past the end of the array read as null
// instead of being refused: with 16 slots, start 14 and count 4, the last two entries come out
// null.
template <class T, class I, std::size_t N>
void GetRange(const InternalRef<T> (&slots)[N], UINT start, UINT count, I** out)
{
    if (!out)
        return;
    for (UINT i = 0; i < count; ++i)
    {
        T* object = start + i < N ? slots[start + i].Get() : nullptr;
        if (object)
            object->AddRefPublic();
        out[i] = object;
    }
}

// Single-slot counterpart of GetRange: an empty slot writes null, a bound object is returned with
// a public reference for the caller to release, and a null `out` is ignored.
template <class T, class I>
void GetOne(const InternalRef<T>& slot, I** out)
{
    if (!out)
        return;
    T* object = slot.Get();
    if (object)
        object->AddRefPublic();
    *out = object;
}

// Only reports; it cannot stop the binding, and the setters go on to store the buffer. The
// shortcuts for repeated bindings therefore test the same flag themselves, so that a buffer
// lacking it still takes the long path and is reported each time it is bound. Null is accepted,
// since it unbinds.
void CheckBind(const char* method, const Buffer* buffer, UINT flag, const char* flagName)
{
    if (buffer && !(buffer->desc.BindFlags & flag))
        ReportError(method, "buffer #%llu was not created with %s",
                    static_cast<unsigned long long>(buffer->Id()), flagName);
}

// Whether two ranges of `size` bytes are equal; a matrix's 64 bytes (what the engine updates
// before every sprite) are compared inline.
bool SameBytes(const void* a, const void* b, std::size_t size)
{
    // Other sizes, including 0, go to memcmp. The code below reads exactly 64 bytes from both
    // pointers, so it must not be reached with fewer.
    if (size != 64)
        return std::memcmp(a, b, size) == 0;
    // The loads below are the unaligned kind, so neither the caller's data nor the buffer storage
    // needs 16-byte alignment.
    const auto* x = static_cast<const __m128i*>(a);
    const auto* y = static_cast<const __m128i*>(b);
    // XOR leaves zero bits where the two sides agree, and the ORs fold the four 16-byte blocks
    // into one. A byte of `differ` is zero only if that position matches in all four blocks.
    const __m128i differ =
        _mm_or_si128(_mm_or_si128(_mm_xor_si128(_mm_loadu_si128(x), _mm_loadu_si128(y)),
                                  _mm_xor_si128(_mm_loadu_si128(x + 1), _mm_loadu_si128(y + 1))),
                     _mm_or_si128(_mm_xor_si128(_mm_loadu_si128(x + 2), _mm_loadu_si128(y + 2)),
                                  _mm_xor_si128(_mm_loadu_si128(x + 3), _mm_loadu_si128(y + 3))));
    // The comparison turns each zero byte into 0xFF and movemask gathers one bit per byte, so
    // equality shows as sixteen set bits. If only byte 20 differs, it lands in byte 4 of the
    // folded block, bit 4 stays clear and the mask is 0xFFEF.
    return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
}

// Sets every texel of a 4-byte-texel texture to the same value.
void FillTexels(Texture2D& texture, const void* texel)
{
    // The contents value is renewed before the check for pixels, so a texture with empty CPU
    // storage still counts as changed.
    texture.contents = NewContents();
    // Without this return, Row(0) would be asked for a row of empty storage.
    if (texture.pixels.empty())
        return;
    // The first row texel by texel, then row copies.
    std::uint8_t* first = texture.Row(0);
    // The four bytes are copied as they are, whatever they mean: a packed colour from
    // ClearRenderTargetView or the bytes of a float depth from ClearDepthStencilView.
    for (UINT x = 0; x < texture.Width(); ++x)
        std::memcpy(first + std::size_t(x) * 4, texel, 4);
    // Copies the full pitch, so whatever padding follows the texels of the first row is repeated
    // in the others. The first row must be complete before this loop starts.
    for (UINT y = 1; y < texture.Height(); ++y)
        std::memcpy(texture.Row(y), first, texture.rowPitch);
}

} // namespace

DeviceContext::DeviceContext(Device* owner)
    : Child<ID3D11DeviceContext>("ID3D11DeviceContext", owner)
{
    StartUnreferenced(); // the device owns its context; GetImmediateContext hands out references
    ForwardCounts();     // its device decides when it goes
}

bool DeviceContext::Answers(REFIID riid) const
{
    return riid == IID_ID3D11DeviceContext || riid == IID_ID3D11DeviceChild;
}

// Passes the count changes on to the device, since the context does not decide its own lifetime.
void DeviceContext::CountsChanged(int publicDelta, int internalDelta)
{
    OwnerDevice()->ContextCountsChanged(publicDelta, internalDelta);
}

// Pending work is flushed first, while the bindings are still in place. Replacing the state then
// lets go of the objects it held, and the dirty marks restart from their defaults along with it.
void DeviceContext::DropState()
{
    FlushPending();
    state = PipelineState{};
    dirty = DirtyState{};
}

// Marks the whole range, including slots whose view stayed the same, because SetResources reports
// one yes or no for the range instead of a mask.
void DeviceContext::MarkResources(DirtyStage& stage, UINT start, UINT count)
{
    // The mark is a 32-bit mask, so slots from 32 on are bound but get no bit; shifting by 32 or
    // more would be undefined. Start 30 with count 4 marks slots 30 and 31 and stops.
    for (UINT slot = start; slot < start + count && slot < 32; ++slot)
        stage.resources |= 1u << slot;
}

// ---- Input assembler --------------------------------------------------------------------------

void WINAPI DeviceContext::IASetInputLayout(ID3D11InputLayout* pInputLayout)
{
    // Here, as in the other setters, the call is recorded before it is checked or applied. A
    // refused call therefore appears in the record too, with the arguments as they were passed.
    if (RecorderOn())
        CallRecord("IASetInputLayout").Obj(pInputLayout).Commit();
    if (Rebind(state.inputLayout, static_cast<InputLayout*>(pInputLayout)))
        dirty.parts |= kDirtyInputLayout;
}

void WINAPI DeviceContext::IASetVertexBuffers(UINT StartSlot, UINT NumBuffers,
                                              ID3D11Buffer* const* ppVertexBuffers,
                                              const UINT* pStrides, const UINT* pOffsets)
{
    static const char* method = "ID3D11DeviceContext::IASetVertexBuffers";
    // One buffer bound again as it is: nothing changes and nothing is reported.
    if (NumBuffers == 1 && StartSlot < D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT &&
        ppVertexBuffers && pStrides && pOffsets && !RecorderOn())
    {
        // The bind flag is part of the shortcut's condition because a repeated binding of a buffer
        // without it must still reach CheckBind. With the recorder on the shortcut is skipped, or
        // the call would be missing from the record.
        const auto* buffer = static_cast<const Buffer*>(ppVertexBuffers[0]);
        const VertexBufferBinding& slot = state.vertexBuffers[StartSlot];
        if (slot.buffer.Get() == buffer && slot.stride == pStrides[0] &&
            slot.offset == pOffsets[0] &&
            (!buffer || (buffer->desc.BindFlags & D3D11_BIND_VERTEX_BUFFER)))
            return;
    }
    if (RecorderOn())
        CallRecord("IASetVertexBuffers")
            .Uint(StartSlot)
            .Uint(NumBuffers)
            .Objs(ppVertexBuffers, NumBuffers)
            .Uints(pStrides, NumBuffers)
            .Uints(pOffsets, NumBuffers)
            .Commit();
    // Must precede the loop, which indexes state.vertexBuffers without a check of its own.
    if (!SlotRange(method, StartSlot, NumBuffers, D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT))
        return;
    // Null arrays are fine for an empty range only. This differs from the constant-buffer,
    // resource and sampler setters, where a null array unbinds the range.
    if (NumBuffers && (!ppVertexBuffers || !pStrides || !pOffsets))
    {
        ReportError(method, "the buffer, stride and offset arrays must all be given");
        return;
    }
    for (UINT i = 0; i < NumBuffers; ++i)
    {
        auto* buffer = static_cast<Buffer*>(ppVertexBuffers[i]);
        CheckBind(method, buffer, D3D11_BIND_VERTEX_BUFFER, "BIND_VERTEX_BUFFER");
        VertexBufferBinding& slot = state.vertexBuffers[StartSlot + i];
        // Buffer, stride and offset together make up the binding. The same buffer in slot 1 with
        // its stride going from 20 to 24 is a change and sets bit 1 of the mask, while an
        // identical triple leaves the mask alone.
        if (slot.buffer.Get() == buffer && slot.stride == pStrides[i] && slot.offset == pOffsets[i])
            continue;
        slot.buffer.Reset(buffer);
        slot.stride = pStrides[i];
        slot.offset = pOffsets[i];
        dirty.vertexBuffers |= 1u << (StartSlot + i);
    }
}

void WINAPI DeviceContext::IASetIndexBuffer(ID3D11Buffer* pIndexBuffer, DXGI_FORMAT Format,
                                            UINT Offset)
{
    static const char* method = "ID3D11DeviceContext::IASetIndexBuffer";
    if (RecorderOn())
        CallRecord("IASetIndexBuffer").Obj(pIndexBuffer).Uint(Format).Uint(Offset).Commit();
    auto* buffer = static_cast<Buffer*>(pIndexBuffer);
    // The format matters only when there is a buffer to read, so unbinding with null takes
    // whatever format is given. A refusal here leaves the previous index buffer, format and offset
    // bound.
    if (buffer && Format != DXGI_FORMAT_R32_UINT && Format != DXGI_FORMAT_R16_UINT)
    {
        ReportError(method, "Format %u is not an index format", UINT(Format));
        return;
    }
    CheckBind(method, buffer, D3D11_BIND_INDEX_BUFFER, "BIND_INDEX_BUFFER");
    // Reached after CheckBind, so a buffer without the index flag is reported even when the
    // binding turns out to be the same.
    if (state.indexBuffer.Get() == buffer && state.indexFormat == Format &&
        state.indexOffset == Offset)
        return;
    state.indexBuffer.Reset(buffer);
    state.indexFormat = Format;
    state.indexOffset = Offset;
    dirty.parts |= kDirtyIndexBuffer;
}

void WINAPI DeviceContext::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY Topology)
{
    if (RecorderOn())
        CallRecord("IASetPrimitiveTopology").Uint(Topology).Commit();
    // Converted to an unsigned number so that values outside the enumeration can be range-checked.
    // 0 to 13 pass, 14 to 32 are refused, and 33 to 64 are the patch lists of 1 to 32 control
    // points.
    const UINT t = Topology;
    if (t > 13 && !(t >= 33 && t <= 64)) // lists, strips, adjacency, control-point patches
    {
        ReportError("ID3D11DeviceContext::IASetPrimitiveTopology", "Topology %u is not valid", t);
        return;
    }
    // No dirty mark goes with the topology, so whatever draws has to read this field itself to
    // notice a change.
    state.topology = Topology;
}

// ---- Shader stages ----------------------------------------------------------------------------

void WINAPI DeviceContext::VSSetShader(ID3D11VertexShader* pVertexShader,
                                       ID3D11ClassInstance* const* ppClassInstances,
                                       UINT NumClassInstances)
{
    if (RecorderOn())
        CallRecord("VSSetShader")
            .Obj(pVertexShader)
            .Objs(ppClassInstances, NumClassInstances)
            .Uint(NumClassInstances)
            .Commit();
    // Refused before the binding, so the shader bound earlier stays in place.
    if (NumClassInstances != 0)
    {
        ReportError("ID3D11DeviceContext::VSSetShader", "class instances are not supported");
        return;
    }
    // The vertex and pixel shader share one dirty flag: a change of either marks the pair. Passing
    // null unbinds the shader and counts as a change if one was bound.
    if (Rebind(state.vertexShader, static_cast<VertexShader*>(pVertexShader)))
        dirty.parts |= kDirtyShaders;
}

void WINAPI DeviceContext::PSSetShader(ID3D11PixelShader* pPixelShader,
                                       ID3D11ClassInstance* const* ppClassInstances,
                                       UINT NumClassInstances)
{
    if (RecorderOn())
        CallRecord("PSSetShader")
            .Obj(pPixelShader)
            .Objs(ppClassInstances, NumClassInstances)
            .Uint(NumClassInstances)
            .Commit();
    if (NumClassInstances != 0)
    {
        ReportError("ID3D11DeviceContext::PSSetShader", "class instances are not supported");
        return;
    }
    if (Rebind(state.pixelShader, static_cast<PixelShader*>(pPixelShader)))
        dirty.parts |= kDirtyShaders;
}

namespace
{

// Common body of the VS and PS setters. `method` is the full name for error reports and `name` the
// short one for the recorder; `stage` and `dirty` must belong to the same shader stage, or the
// marks would describe the wrong slots.
void SetConstantBuffers(const char* method, const char* name, StageBindings& stage,
                        DirtyStage& dirty, UINT start, UINT count, ID3D11Buffer* const* buffers)
{
    if (RecorderOn())
        CallRecord(name).Uint(start).Uint(count).Objs(buffers, count).Commit();
    if (!SlotRange(method, start, count, D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT))
        return;
    // A null array is skipped here, as there is nothing to check, and SetRange then unbinds the
    // range. Buffers without the flag are reported and bound all the same.
    for (UINT i = 0; buffers && i < count; ++i)
        CheckBind(method, static_cast<Buffer*>(buffers[i]), D3D11_BIND_CONSTANT_BUFFER,
                  "BIND_CONSTANT_BUFFER");
    // ORed in, so that marks left by earlier calls survive until they are consumed. Changing slot
    // 0 and later slot 2 leaves the mask at 1 | 4 = 5.
    dirty.constantBuffers |= SetRange(stage.constantBuffers, start, count, buffers);
}

// Whether the texture is bound for output (render target or depth-stencil).
bool BoundForOutput(const PipelineState& state, const Texture2D* texture)
{
    // Textures are compared, not views, because two different views of one texture still conflict.
    // Walking the whole array is right even when fewer targets are set, since OMSetRenderTargets
    // nulls the slots past its count.
    for (const auto& rtv : state.renderTargets)
        if (rtv && rtv->Texture() == texture)
            return true;
    return state.depthStencil && state.depthStencil->Texture() == texture;
}

// Returns true when a slot a draw reads changed.
bool SetResources(const char* method, const char* name, PipelineState& state, StageBindings& stage,
                  UINT start, UINT count, ID3D11ShaderResourceView* const* views)
{
    if (RecorderOn())
        CallRecord(name).Uint(start).Uint(count).Objs(views, count).Commit();
    if (!SlotRange(method, start, count, D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT))
        return false;
    bool changed = false;
    for (UINT i = 0; i < count; ++i)
    {
        // A null array unbinds the range. Each view is tested against the current outputs on its
        // own, so one conflicting view does not stop the others from being bound.
        auto* view = views ? static_cast<ShaderResourceView*>(views[i]) : nullptr;
        if (view && BoundForOutput(state, view->Texture()))
        {
            // As on the platform: a resource cannot be read while it is written.
            ReportError(method, "the resource of slot %u is bound for output; binding null",
                        start + i);
            view = nullptr;
        }
        // `|=` evaluates Rebind on each pass. Writing `changed = changed || Rebind(...)` would
        // skip the remaining slots after the first change. A refused view counts as a change only
        // if the slot held something before.
        changed |= Rebind(stage.resources[start + i], view);
    }
    return changed;
}

// Samplers have no bind flags, so after the range check there is nothing left to report. If a call
// covers slots 0 and 1 and only slot 1 gets another sampler, the mask gains the value 2.
void SetSamplers(const char* method, const char* name, StageBindings& stage, DirtyStage& dirty,
                 UINT start, UINT count, ID3D11SamplerState* const* samplers)
{
    if (RecorderOn())
        CallRecord(name).Uint(start).Uint(count).Objs(samplers, count).Commit();
    if (!SlotRange(method, start, count, D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT))
        return;
    dirty.samplers |= SetRange(stage.samplers, start, count, samplers);
}

} // namespace

// Unbinds every shader-resource view whose texture is now bound for output.
void DeviceContext::UnbindOutputsFromInputs()
{
    // The pairs hold pointers because the list contains copies: the loop has to reach the real
    // bindings and marks, and each stage's bindings must stay paired with its own marks.
    for (auto [stage, marks] : {std::pair{&state.vs, &dirty.vs}, std::pair{&state.ps, &dirty.ps}})
    {
        for (UINT slot = 0; slot < D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT; ++slot)
        {
            auto& bound = stage->resources[slot];
            // Compares against the outputs already stored in `state`, so this method must run
            // after the new targets are in place. The slots from 32 on are cleared as well,
            // although MarkResources has no bit for them.
            if (bound && BoundForOutput(state, bound->Texture()))
            {
                ReportError("ID3D11DeviceContext::OMSetRenderTargets",
                            "the render target is still bound as an input (slot %u); forcing "
                            "that slot to null",
                            slot);
                bound.Reset();
                MarkResources(*marks, slot, 1);
            }
        }
    }
}

namespace
{

// Whether binding one constant buffer to `slot` would change nothing and report nothing: the
// common case of a program that binds its buffers before every draw.
bool SameConstantBuffer(const StageBindings& stage, UINT slot, UINT count,
                        ID3D11Buffer* const* buffers)
{
    // The slot is checked here because the comparison below indexes the array before SlotRange has
    // been called. An out-of-range slot, a null array or a running recorder gives false and so
    // takes the full path.
    if (count != 1 || slot >= D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT || !buffers ||
        RecorderOn())
        return false;
    const auto* buffer = static_cast<const Buffer*>(buffers[0]);
    // Null over an already empty slot counts as the same binding. A buffer without the
    // constant-buffer flag does not, so that it is reported again.
    return stage.constantBuffers[slot].Get() == buffer &&
           (!buffer || (buffer->desc.BindFlags & D3D11_BIND_CONSTANT_BUFFER));
}

} // namespace

// Either the shortcut finds nothing to do, or the shared body checks, records and binds. The PS
// setter differs only in the stage whose bindings and marks it passes.
void WINAPI DeviceContext::VSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer* const* ppConstantBuffers)
{
    if (SameConstantBuffer(state.vs, StartSlot, NumBuffers, ppConstantBuffers))
        return;
    SetConstantBuffers("ID3D11DeviceContext::VSSetConstantBuffers", "VSSetConstantBuffers",
                       state.vs, dirty.vs, StartSlot, NumBuffers, ppConstantBuffers);
}

void WINAPI DeviceContext::PSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer* const* ppConstantBuffers)
{
    if (SameConstantBuffer(state.ps, StartSlot, NumBuffers, ppConstantBuffers))
        return;
    SetConstantBuffers("ID3D11DeviceContext::PSSetConstantBuffers", "PSSetConstantBuffers",
                       state.ps, dirty.ps, StartSlot, NumBuffers, ppConstantBuffers);
}

// Has no shortcut for a repeated view: SetResources compares the slot itself and returns false, so
// the marks stay as they were.
void WINAPI DeviceContext::VSSetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView* const* ppViews)
{
    if (SetResources("ID3D11DeviceContext::VSSetShaderResources", "VSSetShaderResources", state,
                     state.vs, StartSlot, NumViews, ppViews))
        MarkResources(dirty.vs, StartSlot, NumViews);
}

void WINAPI DeviceContext::PSSetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView* const* ppViews)
{
    // The same view again changes nothing: a bound view is never bound for output
    // (OMSetRenderTargets unbinds those), so it would not be refused either.
    if (NumViews == 1 && StartSlot < D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT && ppViews &&
        !RecorderOn() &&
        state.ps.resources[StartSlot].Get() == static_cast<ShaderResourceView*>(ppViews[0]))
        return;
    if (SetResources("ID3D11DeviceContext::PSSetShaderResources", "PSSetShaderResources", state,
                     state.ps, StartSlot, NumViews, ppViews))
        MarkResources(dirty.ps, StartSlot, NumViews);
}

void WINAPI DeviceContext::VSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                         ID3D11SamplerState* const* ppSamplers)
{
    SetSamplers("ID3D11DeviceContext::VSSetSamplers", "VSSetSamplers", state.vs, dirty.vs,
                StartSlot, NumSamplers, ppSamplers);
}

void WINAPI DeviceContext::PSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                         ID3D11SamplerState* const* ppSamplers)
{
    // No flag test is needed here, unlike for constant buffers, because SetSamplers has nothing to
    // report about a sampler in a valid slot.
    if (NumSamplers == 1 && StartSlot < D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT && ppSamplers &&
        !RecorderOn() &&
        state.ps.samplers[StartSlot].Get() == static_cast<SamplerState*>(ppSamplers[0]))
        return;
    SetSamplers("ID3D11DeviceContext::PSSetSamplers", "PSSetSamplers", state.ps, dirty.ps,
                StartSlot, NumSamplers, ppSamplers);
}

// ---- Rasterizer and output merger -------------------------------------------------------------

void WINAPI DeviceContext::RSSetState(ID3D11RasterizerState* pRasterizerState)
{
    if (RecorderOn())
        CallRecord("RSSetState").Obj(pRasterizerState).Commit();
    if (Rebind(state.rasterizer, static_cast<RasterizerState*>(pRasterizerState)))
        dirty.parts |= kDirtyRasterizer;
}

void WINAPI DeviceContext::RSSetViewports(UINT NumViewports, const D3D11_VIEWPORT* pViewports)
{
    static const char* method = "ID3D11DeviceContext::RSSetViewports";
    if (RecorderOn())
        CallRecord("RSSetViewports")
            .Uint(NumViewports)
            .Viewports(pViewports, NumViewports)
            .Commit();
    // Both tests protect the reads and the copy below: the count must fit state.viewports, and a
    // null array is accepted only with a count of 0, which leaves no viewport bound.
    if (NumViewports > D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE ||
        (NumViewports && !pViewports))
    {
        ReportError(method, "%u viewports cannot be set", NumViewports);
        return;
    }
    // The whole array is checked before anything is stored, so one bad viewport leaves the
    // previous set complete instead of half replaced.
    for (UINT i = 0; i < NumViewports; ++i)
    {
        const D3D11_VIEWPORT& v = pViewports[i];
        // The comparisons are written as negated conditions so that NaN is refused: NaN >= 0 is
        // false, and its negation true, whereas a plain `Width < 0` would let NaN through. A depth
        // range of 0.8 to 0.2 passes the limits and fails the last test.
        if (!(v.Width >= 0.0f) || !(v.Height >= 0.0f) || !(v.MinDepth >= 0.0f) ||
            !(v.MaxDepth <= 1.0f) || !(v.MinDepth <= v.MaxDepth))
        {
            ReportError(method, "viewport %u has a negative size or a depth range outside 0..1", i);
            return;
        }
    }
    // Entries past the new count keep their old values, so state.viewports must be read together
    // with numViewports. The dirty mark below is set without comparing, even for identical
    // viewports.
    std::copy(pViewports, pViewports + NumViewports, state.viewports);
    state.numViewports = NumViewports;
    dirty.parts |= kDirtyViewport;
}

void WINAPI DeviceContext::OMSetRenderTargets(UINT NumViews, ID3D11RenderTargetView* const* ppViews,
                                              ID3D11DepthStencilView* pDepthStencilView)
{
    static const char* method = "ID3D11DeviceContext::OMSetRenderTargets";
    if (RecorderOn())
        CallRecord("OMSetRenderTargets")
            .Uint(NumViews)
            .Objs(ppViews, NumViews)
            .Obj(pDepthStencilView)
            .Commit();
    if (NumViews > D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT)
    {
        ReportError(method, "%u render targets are more than 8", NumViews);
        return;
    }
    // Runs over the full eight slots, so the call replaces the whole set: with NumViews 1, slots 1
    // to 7 become null. A null array clears them all, whatever NumViews says.
    for (UINT i = 0; i < D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT; ++i)
        state.renderTargets[i].Reset(
            i < NumViews && ppViews ? static_cast<RenderTargetView*>(ppViews[i]) : nullptr);
    // Keeps the count as given, even where the views are null, so a reader must still test each
    // slot below it.
    state.numRenderTargets = NumViews;
    state.depthStencil.Reset(static_cast<DepthStencilView*>(pDepthStencilView));
    dirty.parts |= kDirtyTargets;
    // Has to come last, as it looks for conflicts with the targets just stored. It upholds the
    // rule that PSSetShaderResources relies on for its shortcut: a bound input is not also an
    // output.
    UnbindOutputsFromInputs();
}

void WINAPI DeviceContext::OMSetBlendState(ID3D11BlendState* pBlendState,
                                           const FLOAT BlendFactor[4], UINT SampleMask)
{
    if (RecorderOn())
        CallRecord("OMSetBlendState")
            .Obj(pBlendState)
            .Floats(BlendFactor, 4)
            .Hex(SampleMask)
            .Commit();
    bool changed = Rebind(state.blend, static_cast<BlendState*>(pBlendState));
    for (int i = 0; i < 4; ++i)
    {
        // A null array stands for a factor of 1 in all four channels, and it is stored that way,
        // so OMGetBlendState returns the ones.
        const FLOAT factor = BlendFactor ? BlendFactor[i] : 1.0f;
        // Compared as bits: a NaN factor is kept as given, and -0 differs from 0.
        changed |= std::bit_cast<std::uint32_t>(state.blendFactor[i]) !=
                   std::bit_cast<std::uint32_t>(factor);
        state.blendFactor[i] = factor;
    }
    // State object, factor and mask share one dirty flag, so the three comparisons are gathered
    // first. Setting identical values again leaves the flag alone.
    changed |= state.sampleMask != SampleMask;
    state.sampleMask = SampleMask;
    if (changed)
        dirty.parts |= kDirtyBlend;
}

void WINAPI DeviceContext::OMSetDepthStencilState(ID3D11DepthStencilState* pDepthStencilState,
                                                  UINT StencilRef)
{
    if (RecorderOn())
        CallRecord("OMSetDepthStencilState").Obj(pDepthStencilState).Uint(StencilRef).Commit();
    if (Rebind(state.depthStencilState, static_cast<DepthStencilState*>(pDepthStencilState)))
        dirty.parts |= kDirtyDepthStencil;
    state.stencilRef = StencilRef; // no stencil format: draws do not read it
}

// ---- Clears -----------------------------------------------------------------------------------

void WINAPI DeviceContext::ClearRenderTargetView(ID3D11RenderTargetView* pRenderTargetView,
                                                 const FLOAT ColorRGBA[4])
{
    if (RecorderOn())
        CallRecord("ClearRenderTargetView").Obj(pRenderTargetView).Floats(ColorRGBA, 4).Commit();
    if (!pRenderTargetView || !ColorRGBA)
    {
        ReportError("ID3D11DeviceContext::ClearRenderTargetView", "the view or colour is null");
        return;
    }
    // The colour is rounded to the texture's 8-bit values first and converted back to floats for
    // GL. That way the GL clear and the CPU fill start from the same rounded colour.
    Texture2D* texture = static_cast<RenderTargetView*>(pRenderTargetView)->Texture();
    std::uint8_t texel[4];
    PackColor(texture->Format(), ColorRGBA, texel);
    const float packed[4] = {Unorm8ToFloat(texel[0]), Unorm8ToFloat(texel[1]),
                             Unorm8ToFloat(texel[2]), Unorm8ToFloat(texel[3])};
    // `packed` follows the byte order of the texture while `rgba` is in red-to-alpha order. Opaque
    // red in a BGRA texture packs to 0, 0, 255, 255; taking element 2 as red and element 0 as blue
    // gives back 1, 0, 0, 1.
    const bool bgra = texture->Format() == DXGI_FORMAT_B8G8R8A8_UNORM;
    const float rgba[4] = {bgra ? packed[2] : packed[0], packed[1], bgra ? packed[0] : packed[2],
                           packed[3]};
    // Three ways to clear, tried in order: by GL, as a fill recorded among the pending draws, or
    // directly in the pixels. Each of the first two returns true when it has taken the clear, and
    // a second fill must not follow.
    if (FillGl(texture, false, rgba))
        return;
    if (RecordFill(texture, false, texel))
        return; // done in order with the draws, tile by tile
    // Pending draws that use the texture were issued before this clear. If they ran after the
    // direct fill, they would draw over the cleared pixels.
    FlushIfUsed(texture);
    FillTexels(*texture, texel);
}

void WINAPI DeviceContext::ClearDepthStencilView(ID3D11DepthStencilView* pDepthStencilView,
                                                 UINT ClearFlags, FLOAT Depth, UINT8 Stencil)
{
    static const char* method = "ID3D11DeviceContext::ClearDepthStencilView";
    if (RecorderOn())
        CallRecord("ClearDepthStencilView")
            .Obj(pDepthStencilView)
            .Hex(ClearFlags)
            .Float(Depth)
            .Uint(Stencil)
            .Commit();
    if (!pDepthStencilView || (ClearFlags & ~UINT(D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL)))
    {
        ReportError(method, "null view or unknown flags 0x%x", ClearFlags);
        return;
    }
    // The negated form also refuses NaN. The depth is checked even when only the stencil flag is
    // given, so such a call can still be reported.
    if (!(Depth >= 0.0f && Depth <= 1.0f))
    {
        ReportError(method, "Depth %g is outside 0..1", double(Depth));
        return;
    }
    // D32_FLOAT has no stencil: D3D11_CLEAR_STENCIL has nothing to clear.
    if (ClearFlags & D3D11_CLEAR_DEPTH)
    {
        Texture2D* texture = static_cast<DepthStencilView*>(pDepthStencilView)->Texture();
        // The GL fill takes four floats for colour and depth alike; for depth the value travels in
        // the first element.
        const float depth[4] = {Depth, 0, 0, 0};
        if (FillGl(texture, true, depth))
            return;
        // The address of the float serves as the texel: its four bytes are the D32_FLOAT value, so
        // depth can share the fill code of the 4-byte colours.
        if (RecordFill(texture, true, &Depth))
            return;
        FlushIfUsed(texture);
        FillTexels(*texture, &Depth);
    }
}

// ---- Copies, updates, mapping -----------------------------------------------------------------

void WINAPI DeviceContext::CopyResource(ID3D11Resource* pDstResource, ID3D11Resource* pSrcResource)
{
    static const char* method = "ID3D11DeviceContext::CopyResource";
    if (RecorderOn())
        CallRecord("CopyResource").Obj(pDstResource).Obj(pSrcResource).Commit();
    const ResourceRef dst = ResolveResource(pDstResource);
    const ResourceRef src = ResolveResource(pSrcResource);
    // Copying a resource onto itself is refused together with null, so the code below can take
    // source and destination storage to be separate.
    if (!pDstResource || !pSrcResource || pDstResource == pSrcResource)
    {
        ReportError(method, "source and destination must be two different resources");
        return;
    }
    if (dst.buffer && src.buffer)
    {
        // The sizes must be equal, not merely large enough, since the whole storage is copied
        // without a length check. A mapped buffer is refused on either side because the program
        // holds a direct pointer into its bytes.
        if (dst.buffer->desc.ByteWidth != src.buffer->desc.ByteWidth ||
            dst.buffer->desc.Usage == D3D11_USAGE_IMMUTABLE || dst.buffer->mapped ||
            src.buffer->mapped)
        {
            ReportError(method, "the buffers differ in size, or one is immutable or mapped");
            return;
        }
        if (CopyGl(dst, src))
            return;
        // In place: storage never moves (draws keep pointers into it).
        FlushIfUsed(dst.buffer);
        std::copy(src.buffer->bytes.begin(), src.buffer->bytes.end(), dst.buffer->bytes.begin());
        dst.buffer->contents = NewContents();
        return;
    }
    if (dst.texture && src.texture)
    {
        const auto& d = dst.texture->desc;
        const auto& s = src.texture->desc;
        // Equal width, height and format let the pixels be copied as one block, without going row
        // by row.
        if (d.Width != s.Width || d.Height != s.Height || d.Format != s.Format ||
            d.Usage == D3D11_USAGE_IMMUTABLE || dst.texture->mapped || src.texture->mapped)
        {
            ReportError(method, "the textures differ in size or format, or one is immutable "
                                "or mapped");
            return;
        }
        if (CopyGl(dst, src))
            return;
        // Pending draws may write the source or read the destination.
        FlushIfUsed(src.texture);
        FlushIfUsed(dst.texture);
        std::copy(src.texture->pixels.begin(), src.texture->pixels.end(),
                  dst.texture->pixels.begin());
        dst.texture->contents = NewContents();
        return;
    }
    // Reached when the two did not resolve to a pair of buffers or a pair of textures, for example
    // a buffer and a texture. Nothing has been changed by then.
    ReportError(method, "source and destination are of different kinds");
}

void WINAPI DeviceContext::UpdateSubresource(ID3D11Resource* pDstResource, UINT DstSubresource,
                                             const D3D11_BOX* pDstBox, const void* pSrcData,
                                             UINT SrcRowPitch, UINT SrcDepthPitch)
{
    // The whole of a buffer that takes updates, unrecorded (what the engine does for every
    // sprite): the checks of UpdateSubresourceChecked that could refuse it, then the update.
    if (pDstResource && DstSubresource == 0 && pSrcData && !pDstBox && !RecorderOn())
    {
        // The resource is asked for its kind because a static_cast cannot check it. Textures drop
        // through to the checked version.
        D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
        pDstResource->GetType(&dimension);
        if (dimension == D3D11_RESOURCE_DIMENSION_BUFFER)
        {
            // Cast in two steps, first to the buffer interface and then to the implementation. The
            // dimension test above is what makes the first step valid.
            Buffer& b = *static_cast<Buffer*>(static_cast<ID3D11Buffer*>(pDstResource));
            // Immutable, dynamic and mapped buffers are not reported here; they fall through to
            // UpdateSubresourceChecked, which finds the reason and reports it.
            if ((b.desc.Usage == D3D11_USAGE_DEFAULT || b.desc.Usage == D3D11_USAGE_STAGING) &&
                !b.mapped)
            {
                // The same bytes again change nothing (as in UpdateSubresourceChecked).
                const std::size_t size = b.desc.ByteWidth;
                // An empty buffer is left alone, and equal bytes skip the flush as well as the
                // copy. This keeps pending draws together when a program uploads the same matrix
                // before each one.
                if (size != 0 && !SameBytes(b.bytes.data(), pSrcData, size))
                {
                    // Must come before the copy: pending draws that use the buffer were issued
                    // with the old bytes.
                    FlushIfUsed(&b);
                    const std::uint64_t before = b.contents;
                    std::memcpy(b.bytes.data(), pSrcData, size);
                    b.contents = ContextContents();
                    if (b.gpu) // a GL copy (the GL executor)
                        UpdatedGl(b, before, 0, b.desc.ByteWidth);
                }
                return;
            }
        }
    }
    UpdateSubresourceChecked(pDstResource, DstSubresource, pDstBox, pSrcData, SrcRowPitch,
                             SrcDepthPitch);
}

// Kept out of line: its frame (the recorder's texts) would otherwise be set up for every call.
[[gnu::noinline]] void DeviceContext::UpdateSubresourceChecked(ID3D11Resource* pDstResource,
                                                               UINT DstSubresource,
                                                               const D3D11_BOX* pDstBox,
                                                               const void* pSrcData,
                                                               UINT SrcRowPitch, UINT SrcDepthPitch)
{
    static const char* method = "ID3D11DeviceContext::UpdateSubresource";
    const ResourceRef dst = ResolveResource(pDstResource);
    // What the call reads from pSrcData; 0 while the call is refused.
    const std::uint8_t* src = static_cast<const std::uint8_t*>(pSrcData);
    // The refusal is kept in a variable instead of returning at once, so that refused and accepted
    // calls meet at the one recording point near the end. The tests form an else-if chain, so the
    // first reason that applies is the one reported.
    std::size_t consumed = 0;
    const char* refusal = nullptr;

    if (!dst.buffer && !dst.texture)
        refusal = "the destination is null";
    else if (DstSubresource != 0)
        refusal = "the resource has only subresource 0";
    else if (!pSrcData)
        refusal = "pSrcData is null";
    else if (dst.buffer)
    {
        Buffer& b = *dst.buffer;
        // For a buffer, left and right are byte offsets and the source always starts at its first
        // byte. In a 64-byte buffer, a box from 16 to 32 writes source bytes 0..15 to offsets
        // 16..31. An empty or reversed box that passes the checks writes nothing and is not an
        // error.
        UINT left = 0, right = b.desc.ByteWidth;
        if (pDstBox)
        {
            left = pDstBox->left;
            right = pDstBox->right;
        }
        if (b.desc.Usage == D3D11_USAGE_IMMUTABLE || b.desc.Usage == D3D11_USAGE_DYNAMIC)
            refusal = "IMMUTABLE and DYNAMIC resources cannot be updated";
        else if (b.mapped)
            refusal = "the buffer is mapped";
        else if (pDstBox && (pDstBox->top != 0 || pDstBox->bottom != 1 || pDstBox->front != 0 ||
                             pDstBox->back != 1 || right > b.desc.ByteWidth))
            refusal = "the box lies outside the buffer";
        else if (left < right)
        {
            // The same bytes again (the engine uploads its camera's matrices for every sprite)
            // change nothing: no copy, no new contents for the draws to keep.
            if (std::memcmp(b.bytes.data() + left, src, right - left) != 0)
            {
                FlushIfUsed(&b); // constant buffers are not marked: draws keep copies of them
                // Remembered before the stamp is replaced, because UpdatedGl is given the earlier
                // contents along with the changed byte range.
                const std::uint64_t before = b.contents;
                std::memcpy(b.bytes.data() + left, src, right - left);
                b.contents = NewContents();
                UpdatedGl(b, before, left, right - left);
            }
            // Counted even when the bytes were equal and nothing was copied, since the comparison
            // has read them and the record needs the data of the call.
            consumed = right - left;
        }
    }
    else
    {
        Texture2D& t = *dst.texture;
        UINT left = 0, top = 0, right = t.Width(), bottom = t.Height();
        if (pDstBox)
        {
            left = pDstBox->left;
            top = pDstBox->top;
            right = pDstBox->right;
            bottom = pDstBox->bottom;
        }
        const UINT texel = t.TexelSize();
        // The guard against right <= left matters because the subtraction is unsigned: a box from
        // 8 to 4 would otherwise give a width of about four billion texels. It yields 0 here, and
        // the update then does nothing. `rows` is guarded in the same way.
        const std::size_t rowBytes = std::size_t(right > left ? right - left : 0) * texel;
        const UINT rows = bottom > top ? bottom - top : 0;
        // The checks run before any row is touched. The pitch is compared only for more than one
        // row, because a single row is read from the start of the source and its pitch is never
        // used to step.
        if (t.desc.Usage == D3D11_USAGE_IMMUTABLE || t.desc.Usage == D3D11_USAGE_DYNAMIC)
            refusal = "IMMUTABLE and DYNAMIC resources cannot be updated";
        else if (t.desc.BindFlags & D3D11_BIND_DEPTH_STENCIL)
            refusal = "depth-stencil resources cannot be updated";
        else if (t.mapped)
            refusal = "the texture is mapped";
        else if (pDstBox && (right > t.Width() || bottom > t.Height() || pDstBox->front != 0 ||
                             pDstBox->back != 1))
            refusal = "the box lies outside the texture";
        else if (rows > 1 && SrcRowPitch < rowBytes)
            refusal = "SrcRowPitch is less than a row of the region";
        else if (rowBytes && rows)
        {
            // GL is given the first chance. Only when it declines are the pending draws flushed
            // and the CPU pixels written, with the source advancing by SrcRowPitch per row and the
            // destination by the texture's own pitch.
            if (!UpdateGl(t, left, top, right - left, rows, src, SrcRowPitch))
            {
                FlushIfUsed(&t);
                for (UINT y = 0; y < rows; ++y)
                    std::memcpy(t.Row(top + y) + std::size_t(left) * texel,
                                src + std::size_t(y) * SrcRowPitch, rowBytes);
                t.contents = NewContents();
            }
            // The last row counts only its own bytes, as the source need not have padding after
            // it. Three rows of 16 bytes with a pitch of 32 give 2 * 32 + 16 = 80, not 96.
            consumed = std::size_t(rows - 1) * SrcRowPitch + rowBytes;
        }
    }

    // Recorded after the work, unlike in the other methods, because the number of source bytes is
    // known only now. A refused call is recorded with 0 bytes of data and then reported.
    if (RecorderOn())
        CallRecord("UpdateSubresource")
            .Obj(pDstResource)
            .Uint(DstSubresource)
            .Box(pDstBox)
            .Data(pSrcData, consumed)
            .Uint(SrcRowPitch)
            .Uint(SrcDepthPitch)
            .Commit();
    if (refusal)
        ReportError(method, "%s", refusal);
}

HRESULT WINAPI DeviceContext::Map(ID3D11Resource* pResource, UINT Subresource, D3D11_MAP MapType,
                                  UINT MapFlags, D3D11_MAPPED_SUBRESOURCE* pMappedResource)
{
    static const char* method = "ID3D11DeviceContext::Map";
    if (RecorderOn())
        CallRecord("Map").Obj(pResource).Uint(Subresource).Uint(MapType).Hex(MapFlags).Commit();
    // Cleared before the checks, so that a caller who ignores the result of a failed Map finds a
    // null pointer and not an old one.
    if (pMappedResource)
        *pMappedResource = D3D11_MAPPED_SUBRESOURCE{nullptr, 0, 0};
    const ResourceRef ref = ResolveResource(pResource);
    if ((!ref.buffer && !ref.texture) || Subresource != 0 || !pMappedResource)
    {
        ReportError(method, "null resource or output, or a subresource other than 0");
        return E_INVALIDARG;
    }
    // The one flag accepted. The flushing below is the same with or without it.
    constexpr UINT kDoNotWait = 0x100000;
    if (MapFlags & ~kDoNotWait)
    {
        ReportError(method, "MapFlags 0x%x are not valid", MapFlags);
        return E_INVALIDARG;
    }
    const D3D11_USAGE usage = ref.buffer ? ref.buffer->desc.Usage : ref.texture->desc.Usage;
    const UINT cpu =
        ref.buffer ? ref.buffer->desc.CPUAccessFlags : ref.texture->desc.CPUAccessFlags;
    const UINT bind = ref.buffer ? ref.buffer->desc.BindFlags : ref.texture->desc.BindFlags;
    // A reference to the flag in the resource itself, so the assignments further down take effect
    // there. Either a buffer or a texture is present at this point, as the check above returned
    // otherwise.
    bool& mapped = ref.buffer ? ref.buffer->mapped : ref.texture->mapped;
    bool allowed = false;
    // `allowed` starts as false, so a MapType that matches no case is refused along with those
    // that do not fit the resource.
    switch (MapType)
    {
    case D3D11_MAP_READ:
        allowed = (cpu & D3D11_CPU_ACCESS_READ) != 0;
        break;
    case D3D11_MAP_WRITE:
        allowed = usage == D3D11_USAGE_STAGING && (cpu & D3D11_CPU_ACCESS_WRITE);
        break;
    case D3D11_MAP_READ_WRITE:
        allowed = usage == D3D11_USAGE_STAGING && (cpu & D3D11_CPU_ACCESS_READ) &&
                  (cpu & D3D11_CPU_ACCESS_WRITE);
        break;
    case D3D11_MAP_WRITE_DISCARD:
        allowed = usage == D3D11_USAGE_DYNAMIC;
        break;
    // Limited to dynamic vertex and index buffers. Textures and buffers with neither bind flag are
    // refused, although both may be mapped with WRITE_DISCARD when dynamic.
    case D3D11_MAP_WRITE_NO_OVERWRITE:
        allowed = usage == D3D11_USAGE_DYNAMIC && ref.buffer &&
                  (bind & (D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_INDEX_BUFFER));
        break;
    }
    if (!allowed)
    {
        ReportError(method, "MapType %u does not fit the resource's usage and CPU access",
                    UINT(MapType));
        return E_INVALIDARG;
    }
    if (mapped)
    {
        ReportError(method, "the resource is already mapped");
        return E_INVALIDARG;
    }
    // From here until Unmap the copies, the updates and a second Map of this resource are refused,
    // because the program holds a pointer into its storage.
    mapped = true;
    // The program reads or writes the storage directly: pending draws that use it come first.
    if (ref.buffer)
    {
        FlushIfUsed(ref.buffer);
        // The contents value is renewed here and once more in Unmap, since the program can write
        // through the pointer in between. It is renewed for a read-only mapping too. The pointer
        // leads straight into the buffer's storage, which is why that storage must not move.
        ref.buffer->contents = NewContents();
        pMappedResource->pData = ref.buffer->bytes.data();
        pMappedResource->RowPitch = ref.buffer->desc.ByteWidth;
        pMappedResource->DepthPitch = ref.buffer->desc.ByteWidth;
    }
    else
    {
        FlushIfUsed(ref.texture);
        // What GL drew is read back, unless the program is to overwrite it all.
        if (!SyncFromGl(*ref.texture, MapType != D3D11_MAP_WRITE_DISCARD, method))
        {
            // The flag was set before the read-back, so it has to be taken back when that fails;
            // otherwise the resource would stay refused as mapped. The output still holds the null
            // pointer written at the start.
            mapped = false;
            return E_FAIL;
        }
        ref.texture->contents = NewContents();
        pMappedResource->pData = ref.texture->pixels.data();
        pMappedResource->RowPitch = ref.texture->rowPitch;
        // The size of the whole image in bytes: a pitch of 256 and 16 rows give 4096.
        pMappedResource->DepthPitch = ref.texture->rowPitch * ref.texture->Height();
    }
    return S_OK;
}

void WINAPI DeviceContext::Unmap(ID3D11Resource* pResource, UINT Subresource)
{
    if (RecorderOn())
        CallRecord("Unmap").Obj(pResource).Uint(Subresource).Commit();
    const ResourceRef ref = ResolveResource(pResource);
    // Points to the flag of whichever kind was resolved, or is null when there is neither. The
    // test below therefore covers a missing resource and one that is not mapped with the same
    // report.
    bool* mapped = ref.buffer ? &ref.buffer->mapped : ref.texture ? &ref.texture->mapped : nullptr;
    if (!mapped || Subresource != 0 || !*mapped)
    {
        ReportError("ID3D11DeviceContext::Unmap", "the resource is not mapped");
        return;
    }
    *mapped = false;
    // What the program wrote through the mapped pointer becomes new contents now, so nothing keyed
    // to the value given out by Map is taken for current.
    if (ref.buffer)
        ref.buffer->contents = NewContents();
    else
        ref.texture->contents = NewContents();
}

// ---- Getters ----------------------------------------------------------------------------------

void WINAPI DeviceContext::VSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer** ppConstantBuffers)
{
    if (RecorderOn())
        CallRecord("VSGetConstantBuffers").Uint(StartSlot).Uint(NumBuffers).Commit();
    // No SlotRange check in the getters: GetRange fills entries beyond the last slot with null,
    // and nothing is reported.
    GetRange(state.vs.constantBuffers, StartSlot, NumBuffers, ppConstantBuffers);
}

void WINAPI DeviceContext::PSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer** ppConstantBuffers)
{
    if (RecorderOn())
        CallRecord("PSGetConstantBuffers").Uint(StartSlot).Uint(NumBuffers).Commit();
    GetRange(state.ps.constantBuffers, StartSlot, NumBuffers, ppConstantBuffers);
}

void WINAPI DeviceContext::PSGetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView** ppViews)
{
    if (RecorderOn())
        CallRecord("PSGetShaderResources").Uint(StartSlot).Uint(NumViews).Commit();
    GetRange(state.ps.resources, StartSlot, NumViews, ppViews);
}

void WINAPI DeviceContext::PSGetSamplers(UINT StartSlot, UINT NumSamplers,
                                         ID3D11SamplerState** ppSamplers)
{
    if (RecorderOn())
        CallRecord("PSGetSamplers").Uint(StartSlot).Uint(NumSamplers).Commit();
    GetRange(state.ps.samplers, StartSlot, NumSamplers, ppSamplers);
}

void WINAPI DeviceContext::PSGetShader(ID3D11PixelShader** ppPixelShader,
                                       ID3D11ClassInstance** ppClassInstances,
                                       UINT* pNumClassInstances)
{
    if (RecorderOn())
        CallRecord("PSGetShader").Commit();
    (void)ppClassInstances;
    // Zero is the true count, since VSSetShader and PSSetShader refuse class instances. The
    // instance array is left unwritten.
    if (pNumClassInstances)
        *pNumClassInstances = 0;
    GetOne(state.pixelShader, ppPixelShader);
}

void WINAPI DeviceContext::VSGetShader(ID3D11VertexShader** ppVertexShader,
                                       ID3D11ClassInstance** ppClassInstances,
                                       UINT* pNumClassInstances)
{
    if (RecorderOn())
        CallRecord("VSGetShader").Commit();
    (void)ppClassInstances;
    if (pNumClassInstances)
        *pNumClassInstances = 0;
    GetOne(state.vertexShader, ppVertexShader);
}

void WINAPI DeviceContext::IAGetInputLayout(ID3D11InputLayout** ppInputLayout)
{
    if (RecorderOn())
        CallRecord("IAGetInputLayout").Commit();
    GetOne(state.inputLayout, ppInputLayout);
}

void WINAPI DeviceContext::IAGetVertexBuffers(UINT StartSlot, UINT NumBuffers,
                                              ID3D11Buffer** ppVertexBuffers, UINT* pStrides,
                                              UINT* pOffsets)
{
    if (RecorderOn())
        CallRecord("IAGetVertexBuffers").Uint(StartSlot).Uint(NumBuffers).Commit();
    // A loop of its own instead of GetRange, because each slot holds a stride and an offset beside
    // the buffer. The three output arrays are independent, and a null one is skipped.
    for (UINT i = 0; i < NumBuffers; ++i)
    {
        const UINT slot = StartSlot + i;
        // Slots past the end give null, 0 and 0. Start 31 with two buffers fills the first entry
        // from slot 31, the last one, and the second with these empty values.
        const bool inRange = slot < D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT;
        if (ppVertexBuffers)
        {
            Buffer* b = inRange ? state.vertexBuffers[slot].buffer.Get() : nullptr;
            if (b)
                b->AddRefPublic();
            ppVertexBuffers[i] = b;
        }
        if (pStrides)
            pStrides[i] = inRange ? state.vertexBuffers[slot].stride : 0;
        if (pOffsets)
            pOffsets[i] = inRange ? state.vertexBuffers[slot].offset : 0;
    }
}

void WINAPI DeviceContext::IAGetIndexBuffer(ID3D11Buffer** pIndexBuffer, DXGI_FORMAT* Format,
                                            UINT* Offset)
{
    if (RecorderOn())
        CallRecord("IAGetIndexBuffer").Commit();
    GetOne(state.indexBuffer, pIndexBuffer);
    if (Format)
        *Format = state.indexFormat;
    if (Offset)
        *Offset = state.indexOffset;
}

void WINAPI DeviceContext::IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* pTopology)
{
    if (RecorderOn())
        CallRecord("IAGetPrimitiveTopology").Commit();
    if (pTopology)
        *pTopology = state.topology;
}

void WINAPI DeviceContext::OMGetRenderTargets(UINT NumViews, ID3D11RenderTargetView** ppViews,
                                              ID3D11DepthStencilView** ppDepthStencilView)
{
    if (RecorderOn())
        CallRecord("OMGetRenderTargets").Uint(NumViews).Commit();
    // The caller may ask for more views than there are slots; entries past the eighth come back
    // null. Each view returned, and the depth-stencil view, carries a reference the caller must
    // release.
    GetRange(state.renderTargets, 0, NumViews, ppViews);
    GetOne(state.depthStencil, ppDepthStencilView);
}

void WINAPI DeviceContext::OMGetBlendState(ID3D11BlendState** ppBlendState, FLOAT BlendFactor[4],
                                           UINT* pSampleMask)
{
    if (RecorderOn())
        CallRecord("OMGetBlendState").Commit();
    GetOne(state.blend, ppBlendState);
    if (BlendFactor)
        std::copy(state.blendFactor, state.blendFactor + 4, BlendFactor);
    if (pSampleMask)
        *pSampleMask = state.sampleMask;
}

void WINAPI DeviceContext::OMGetDepthStencilState(ID3D11DepthStencilState** ppDepthStencilState,
                                                  UINT* pStencilRef)
{
    if (RecorderOn())
        CallRecord("OMGetDepthStencilState").Commit();
    GetOne(state.depthStencilState, ppDepthStencilState);
    if (pStencilRef)
        *pStencilRef = state.stencilRef;
}

void WINAPI DeviceContext::RSGetState(ID3D11RasterizerState** ppRasterizerState)
{
    if (RecorderOn())
        CallRecord("RSGetState").Commit();
    GetOne(state.rasterizer, ppRasterizerState);
}

void WINAPI DeviceContext::RSGetViewports(UINT* pNumViewports, D3D11_VIEWPORT* pViewports)
{
    if (RecorderOn())
        CallRecord("RSGetViewports").Commit();
    // The count is needed in both modes: with an array it says how many entries the caller has
    // room for, and without one it receives the number bound.
    if (!pNumViewports)
        return;
    if (pViewports)
    {
        // The smaller count keeps the copy inside both the caller's array and the bound set.
        // Asking for 4 with 1 bound copies one viewport and zeroes the other three.
        const UINT n = std::min(*pNumViewports, state.numViewports);
        std::copy(state.viewports, state.viewports + n, pViewports);
        // Entries beyond the bound viewports are zero.
        for (UINT i = n; i < *pNumViewports && i < 16; ++i)
            pViewports[i] = D3D11_VIEWPORT{};
    }
    else
    {
        *pNumViewports = state.numViewports;
    }
}

void WINAPI DeviceContext::ClearState()
{
    if (RecorderOn())
        CallRecord("ClearState").Commit();
    // Goes through DropState, so pending draws are flushed before the bindings they were issued
    // with are released.
    DropState();
}

void WINAPI DeviceContext::Flush()
{
    if (RecorderOn())
        CallRecord("Flush").Commit();
    // The pending work goes first, before the GL thread is left.
    FlushPending();
    LeaveGlThread();
}

D3D11_DEVICE_CONTEXT_TYPE WINAPI DeviceContext::GetType()
{
    return D3D11_DEVICE_CONTEXT_IMMEDIATE;
}

} // namespace platform::d3d11
