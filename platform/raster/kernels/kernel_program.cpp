// Pixel programs as per-component operations for the fused kernels, and their folding per
// draw. The folded operations are the interpreter's, in scalar form (compiled without
// contraction into fused multiply-adds, like the kernels).
#include "kernels/kernel_program.h"

#include "exec.h"

#include <algorithm>
#include <bit>

namespace platform::raster::kernels
{

using shader::Opcode;

namespace
{

// Turns a decoded pixel program into scalar operations on numbered value slots, then specializes
// that list for a draw. BuildKernelProgram does the part that depends on the program alone: it
// renames registers to slots, rejects what the kernels cannot express and drops operations the
// colour does not need. ResolveKernel takes that result with the draw's constants and input
// mapping, folds what is uniform and lists the slots left to fill. MakeKernelSampler separately
// turns a bound texture and sampler into kernel form, or refuses. The two small helpers give the
// folding arithmetic and the operand counts that both passes rely on.
float Fold(std::uint8_t kind, float a, float b, float c)
{
    switch (kind)
    {
    case kOpAdd:
        return a + b;
    case kOpMul:
        return a * b;
    case kOpMad:
        return a * b + c;
    case kOpMin:
        // `b != b` holds only for NaN, so a NaN on either side loses: min(3, NaN) takes a, and
        // min(NaN, 2) fails both tests and takes b. Equal values also give b.
        return (a < b || b != b) ? a : b;
    case kOpMax:
        return (a > b || b != b) ? a : b;
    default: // kOpSat
        // NaN fails the comparison and becomes 0 here, before the upper bound is tested.
        a = a > 0.0f ? a : 0.0f;
        return a < 1.0f ? a : 1.0f;
    }
}

// Callers must respect this count: operand fields past it hold 0, which is also the number of a
// real slot, so reading them would tie an operation to an unrelated value.
int Operands(std::uint8_t kind)
{
    switch (kind)
    {
    case kOpMad:
        return 3;
    case kOpSat:
        return 1;
    default:
        return 2;
    }
}

} // namespace

// Walks the code once, tracking which slot holds each register component, so a slot is written by
// one operation at most and a register write only changes the mapping. `usable` is set only at the
// very end; every early return hands back a program without it.
KernelProgram BuildKernelProgram(const Program::Impl& p)
{
    KernelProgram k;
    std::int64_t colourReg = -1;
    for (const auto& out : p.module.outputs)
        if (out.systemValue == shader::SystemValue::Target && out.semanticIndex == 0)
            colourReg = p.outputBase + out.reg;
    if (colourReg < 0 || p.hasDiscard)
        return k;
    // The slot holding each frame component's current value (-1: not read or written yet).
    std::vector<std::int32_t> current(static_cast<std::size_t>(p.frameSize) * 4, -1);
    std::uint32_t slots = 0;
    bool fits = true;
    // Past the limit the number is clamped so that later code still gets a valid slot, and `fits`
    // records that the whole result must be thrown away. Each operation takes at least one fresh
    // slot, so the limit of 96 slots also keeps the list within kMaxKernelOps.
    const auto fresh = [&]() -> std::uint16_t
    {
        if (slots >= kMaxKernelValues)
            fits = false;
        return static_cast<std::uint16_t>(std::min(slots++, kMaxKernelValues - 1));
    };
    // The first read of a component decides where its value comes from and files it as an input, a
    // uniform or a zero; later reads reuse that slot until an instruction remaps the component.
    const auto read = [&](std::uint32_t reg, std::uint8_t comp) -> std::uint16_t
    {
        std::int32_t& at = current[reg * 4 + comp];
        if (at < 0)
        {
            const std::uint16_t s = fresh();
            if (reg < p.inputCount)
                k.inputs.push_back({reg, comp, s});
            else if (reg >= p.constBase)
                k.uniforms.push_back({reg, comp, s});
            else
                k.zeros.push_back(s); // a temp or output read before it is written
            at = s;
        }
        return static_cast<std::uint16_t>(at);
    };
    const auto emit =
        [&](std::uint8_t kind, std::uint16_t a, std::uint16_t b = 0, std::uint16_t c = 0)
    {
        const std::uint16_t d = fresh();
        k.ops.push_back({kind, 0, d, a, b, c});
        return d;
    };
    for (const DecodedIns& ins : p.code)
    {
        switch (ins.op)
        {
        case Opcode::Mov:
        case Opcode::Add:
        case Opcode::Mul:
        case Opcode::Mad:
        case Opcode::Min:
        case Opcode::Max:
        case Opcode::Dp2:
        case Opcode::Dp3:
        case Opcode::Dp4:
        case Opcode::Sample:
            break;
        default:
            return KernelProgram{};
        }
        // Kernel operations name plain slots and have no field for operand modifiers, so one such
        // source rejects the whole program.
        for (int s = 0; s < ins.nsrc; ++s)
            if (ins.src[s].kind != SrcKind::Frame || ins.src[s].mods != 0 ||
                ins.src[s].reg >= p.frameSize)
                return KernelProgram{};
        // Keeps constant registers from being written, so a slot listed in `uniforms` can be
        // filled from the frame before the first operation.
        if (ins.dst < p.outputBase || ins.dst >= p.constBase)
            return KernelProgram{};
        const auto src = [&](int s, int c) { return read(ins.src[s].reg, ins.src[s].swz[c]); };
        std::uint16_t r[4] = {0, 0, 0, 0};
        if (ins.op == Opcode::Sample)
        {
            // Samples with the same texture and sampler pair share one entry, so the limit counts
            // distinct pairs and not sample instructions.
            std::uint8_t which = 0;
            while (which < k.sampling.size() && (k.sampling[which].texture != ins.texture ||
                                                 k.sampling[which].sampler != ins.sampler))
                ++which;
            if (which == k.sampling.size())
            {
                if (which >= kMaxKernelSamplers)
                    return KernelProgram{};
                k.sampling.push_back({ins.texture, ins.sampler});
            }
            const std::uint16_t u = src(0, 0), v = src(0, 1);
            // The sample writes dst to dst + 3, so four slots are taken in a row, even when the
            // mask keeps fewer components.
            const std::uint16_t base = fresh();
            for (int c = 1; c < 4; ++c)
                fresh();
            // The filter belongs to the draw and is not known yet, so the kind is linear here in
            // every case; MakeKernelSampler reports the actual filter through `linear`.
            k.ops.push_back({kOpSampleLinear, which, base, u, v, 0});
            for (int c = 0; c < 4; ++c)
                r[c] = static_cast<std::uint16_t>(base + c);
        }
        else if (ins.op == Opcode::Dp2 || ins.op == Opcode::Dp3 || ins.op == Opcode::Dp4)
        {
            const int n = ins.op == Opcode::Dp2 ? 2 : ins.op == Opcode::Dp3 ? 3 : 4;
            // Adds strictly left to right, each step rounded: a Dp3 becomes (x0 * x1 + y0 * y1) +
            // z0 * z1. Another grouping could change the last bits.
            std::uint16_t sum = emit(kOpMul, src(0, 0), src(1, 0));
            for (int c = 1; c < n; ++c)
                sum = emit(kOpAdd, sum, emit(kOpMul, src(0, c), src(1, c)));
            for (auto& x : r)
                x = sum;
        }
        else
            for (int c = 0; c < 4; ++c)
            {
                if (!(ins.mask & (1 << c)))
                    continue;
                switch (ins.op)
                {
                case Opcode::Mov:
                    // A move emits nothing: the destination component will simply point at the
                    // source's slot.
                    r[c] = src(0, c);
                    break;
                case Opcode::Add:
                    r[c] = emit(kOpAdd, src(0, c), src(1, c));
                    break;
                case Opcode::Mul:
                    r[c] = emit(kOpMul, src(0, c), src(1, c));
                    break;
                case Opcode::Mad:
                    r[c] = emit(kOpMad, src(0, c), src(1, c), src(2, c));
                    break;
                case Opcode::Min:
                    r[c] = emit(kOpMin, src(0, c), src(1, c));
                    break;
                default:
                    r[c] = emit(kOpMax, src(0, c), src(1, c));
                    break;
                }
            }
        // Every source is read before the destination is written.
        for (int c = 0; c < 4; ++c)
            if (ins.mask & (1 << c))
                current[ins.dst * 4 + c] = ins.sat ? emit(kOpSat, r[c]) : r[c];
    }
    for (int c = 0; c < 4; ++c)
        k.colour[c] = read(static_cast<std::uint32_t>(colourReg), static_cast<std::uint8_t>(c));
    if (!fits)
        return KernelProgram{};
    // Only what the colour depends on.
    std::vector<bool> live(slots, false);
    for (std::uint16_t s : k.colour)
        live[s] = true;
    // Going backwards, the readers of a slot are seen before the operation that writes it, so a
    // single pass finds everything the colour needs.
    std::vector<KernelOp> kept;
    for (auto it = k.ops.rbegin(); it != k.ops.rend(); ++it)
    {
        const bool sample = it->kind == kOpSampleLinear;
        bool needed = live[it->dst];
        // One live component keeps the whole sample: with dst 10 and only alpha used, live[13] is
        // enough.
        for (int c = 1; sample && c < 4; ++c)
            needed = needed || live[it->dst + c];
        if (!needed)
            continue;
        const int n = sample ? 2 : Operands(it->kind);
        live[it->a] = true;
        if (n > 1)
            live[it->b] = true;
        if (n > 2)
            live[it->c] = true;
        kept.push_back(*it);
    }
    std::reverse(kept.begin(), kept.end());
    k.ops = std::move(kept);
    // `sampling` and `zeros` are not trimmed: operations index `sampling` by position, and
    // ResolveKernel passes on only the entries that are used.
    const auto unused = [&](const KernelProgram::Source& s) { return !live[s.slot]; };
    k.inputs.erase(std::remove_if(k.inputs.begin(), k.inputs.end(), unused), k.inputs.end());
    k.uniforms.erase(std::remove_if(k.uniforms.begin(), k.uniforms.end(), unused),
                     k.uniforms.end());
    if (k.inputs.size() > kMaxKernelInputs)
        return KernelProgram{};
    k.slotCount = slots;
    k.usable = true;
    return k;
}

// The kernels' sampler for texture `ti` through sampler `si`: where the interpreter's 8-bit
// fast paths apply on quads (no border texel, the filter alone decides) and byte offsets
// into the texture fit in 31 bits.
bool MakeKernelSampler(const StageBindings& b, std::uint32_t ti, std::uint32_t si,
                       KernelSampler& out, bool& linear)
{
    if (ti >= kMaxBoundTextures || si >= shader::kMaxSamplers)
        return false;
    const TextureView& t = b.textures[ti];
    const SamplerDesc& s = b.samplers[si];
    // Bit 0x40, the anisotropic flag of D3D11 filters, counts as linear for both directions. The
    // default 0x15 has the min and mag bits set, so it is linear too; 0x10 is linear for min only
    // and is refused below.
    const bool magLinear = ((s.filter >> 2) & 1) || (s.filter & 0x40);
    const bool minLinear = ((s.filter >> 4) & 1) || (s.filter & 0x40);
    // The zero-size tests must come before the offset sum, where height - 1 would wrap. The sum is
    // 64-bit: a pitch of 65536 with width 16384 and 32768 rows gives exactly 2^31, one too many,
    // and is refused.
    if (!t.data || t.width == 0 || t.height == 0 || t.width > 65536 || t.height > 65536 ||
        (t.format != format::R8G8B8A8_UNORM && t.format != format::B8G8R8A8_UNORM) ||
        s.addressU == 4 || s.addressV == 4 || minLinear != magLinear ||
        std::uint64_t{t.height - 1} * t.pitch + std::uint64_t{t.width} * 4 > 0x7FFFFFFFu)
        return false;
    // Wrapping by mask needs a power of two: 256 & 255 is 0, so the mask works, while 300 & 299 is
    // 296 and goes lane by lane. Modes outside 1 to 5 behave as clamp.
    const auto kind = [](std::uint32_t mode, std::uint32_t n) -> std::uint8_t
    {
        if (mode == 1 && (n & (n - 1)) == 0)
            return kAddressMask;
        if (mode == 3 || mode < 1 || mode > 5)
            return kAddressClamp;
        return kAddressOther;
    };
    out.data = t.data;
    out.width = static_cast<std::int32_t>(t.width);
    out.height = static_cast<std::int32_t>(t.height);
    out.pitch = static_cast<std::int32_t>(t.pitch);
    out.fw = static_cast<float>(t.width);
    out.fh = static_cast<float>(t.height);
    out.kindU = kind(s.addressU, t.width);
    out.kindV = kind(s.addressV, t.height);
    out.modeU = static_cast<std::uint8_t>(s.addressU);
    out.modeV = static_cast<std::uint8_t>(s.addressV);
    out.bgra = t.format == format::B8G8R8A8_UNORM;
    linear = magLinear;
    return true;
}

// `frame` must already hold the draw's constants, and `inputAttr` has one entry for each of
// p.inputs, negative when nothing supplies that input. `p` is left unchanged, so it can be
// resolved again for other constants.
void ResolveKernel(const KernelProgram& p, const Reg* frame, const std::int32_t* inputAttr,
                   ResolvedKernel& out)
{
    out.ops.clear();
    out.constSlots.clear();
    out.constValues.clear();
    out.inputSlots.clear();
    out.inputAttr.clear();
    out.samplingUsed.clear();
    // Slots whose value is the same at every pixel, and that value.
    bool known[kMaxKernelValues];
    float value[kMaxKernelValues];
    std::fill(known, known + p.slotCount, false);
    for (std::uint16_t s : p.zeros)
    {
        known[s] = true;
        value[s] = 0.0f;
    }
    for (const auto& u : p.uniforms)
    {
        known[u.slot] = true;
        // Lane 0 stands for all lanes, since a uniform is the same at every pixel.
        value[u.slot] = frame[u.reg].c[u.comp][0];
    }
    for (std::size_t j = 0; j < p.inputs.size(); ++j)
        if (inputAttr[j] < 0)
        {
            known[p.inputs[j].slot] = true;
            value[p.inputs[j].slot] = 0.0f;
        }
    bool referenced[kMaxKernelValues];
    std::fill(referenced, referenced + p.slotCount, false);
    // A product with a constant 1 is its other factor (every value, -0, infinities and
    // denormals included, comes out of it unchanged; only a NaN's payload could, and no
    // operation or output tells NaNs apart): later operations read that factor instead.
    std::uint16_t alias[kMaxKernelValues];
    for (std::uint32_t s = 0; s < p.slotCount; ++s)
        alias[s] = static_cast<std::uint16_t>(s);
    const auto isOne = [&](std::uint16_t s)
    { return known[s] && std::bit_cast<std::uint32_t>(value[s]) == 0x3F800000u; };
    for (KernelOp op : p.ops)
    {
        // Operands are replaced before an alias is recorded, so chains collapse by themselves: if
        // slot 5 is slot 1 times one and slot 6 is slot 5 times one, both end up naming slot 1.
        op.a = alias[op.a];
        op.b = alias[op.b];
        op.c = alias[op.c];
        // When both factors are known the product is left to the folding below. A product with 0
        // gets no shortcut, because infinity or NaN times 0 is not 0.
        if (op.kind == kOpMul && isOne(op.a) != isOne(op.b) && !(known[op.a] && known[op.b]))
        {
            alias[op.dst] = isOne(op.a) ? op.b : op.a;
            continue;
        }
        // Samples are kept even at uniform coordinates, since folding does not read textures;
        // their results therefore stay unknown to later operations.
        if (op.kind == kOpSampleLinear)
        {
            out.ops.push_back(op);
            referenced[op.a] = referenced[op.b] = true;
            if (std::find(out.samplingUsed.begin(), out.samplingUsed.end(), op.sampler) ==
                out.samplingUsed.end())
                out.samplingUsed.push_back(op.sampler);
            continue;
        }
        const int n = Operands(op.kind);
        const bool uniform = known[op.a] && (n < 2 || known[op.b]) && (n < 3 || known[op.c]);
        if (uniform)
        {
            value[op.dst] =
                Fold(op.kind, value[op.a], n > 1 ? value[op.b] : 0.0f, n > 2 ? value[op.c] : 0.0f);
            known[op.dst] = true;
            continue;
        }
        out.ops.push_back(op);
        referenced[op.a] = true;
        if (n > 1)
            referenced[op.b] = true;
        if (n > 2)
            referenced[op.c] = true;
    }
    out.colourConstant = true;
    for (int c = 0; c < 4; ++c)
    {
        const std::uint16_t s = alias[p.colour[c]];
        out.colourSlots[c] = s;
        // Marks the slot even if no operation reads it, so a constant colour component still gets
        // its value through constSlots.
        referenced[s] = true;
        out.colourConstant = out.colourConstant && known[s];
        out.colour[c] = known[s] ? value[s] : 0.0f;
    }
    // Constants that were only consumed by folding are left out, so the kernel fills just the
    // slots it will read.
    for (std::uint32_t s = 0; s < p.slotCount; ++s)
        if (referenced[s] && known[s])
        {
            out.constSlots.push_back(static_cast<std::uint16_t>(s));
            out.constValues.push_back(value[s]);
        }
    for (std::size_t j = 0; j < p.inputs.size(); ++j)
        if (inputAttr[j] >= 0 && referenced[p.inputs[j].slot])
        {
            // The two lists stay parallel: entry j gives the slot to fill and the attribute that
            // feeds it.
            out.inputSlots.push_back(p.inputs[j].slot);
            out.inputAttr.push_back(inputAttr[j]);
        }
}

} // namespace platform::raster::kernels
