// Decoding of shader modules into frame-addressed instructions, and their interpreter.
#include "exec.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <map>
#include <cmath>

#include <emmintrin.h>

namespace platform::raster
{

using shader::File;
using shader::Opcode;

// ---- decoding --------------------------------------------------------------------------------

Program::Program(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Program::~Program() = default;

// The reference points into this program's own copy of the module, so it stays valid just as long
// as the Program does.
const shader::Module& Program::Module() const
{
    return impl_->module;
}

namespace
{

// Splits the decoded code into uniformCode and groupCode. An instruction is uniform when it
// writes a whole temp, neither samples nor discards, and reads only constant rows (not
// indexed ones), immediates and temps whose current value a uniform instruction wrote. Each
// uniform result gets a register of its own, and the group code reads a temp from where its
// current value is. A group instruction that writes only part of a temp holding a uniform
// value first copies that value back into the temp, so the components it keeps are there.
void SplitUniform(Program::Impl& p)
{
    const std::uint32_t temps = p.module.temps;
    // At the start each temp lives in its home register, tempBase + t.
    std::vector<std::uint32_t> where(temps); // the register holding each temp's current value
    std::vector<bool> uniform(temps, false);
    for (std::uint32_t t = 0; t < temps; ++t)
        where[t] = p.tempBase + t;
    const auto isTemp = [&](std::uint32_t reg) { return reg >= p.tempBase && reg < p.constBase; };
    // Uniform results are numbered from the current end of the frame, so no existing register
    // moves.
    std::uint32_t next = p.frameSize;
    std::vector<DecodedIns> pre, group;
    // Each instruction is copied, because p.code must stay unsplit: Execute still runs it with the
    // original register numbers.
    for (DecodedIns d : p.code)
    {
        const bool hasDest = d.op != Opcode::DiscardNz;
        // This is only the first half of the test. The loop over the sources below can clear uni
        // but never set it again.
        bool uni =
            hasDest && d.op != Opcode::Sample && d.nsrc > 0 && d.mask == 0xF && isTemp(d.dst);
        for (int k = 0; k < d.nsrc; ++k)
        {
            // Inputs and outputs lie below tempBase, so they are no temps and fail the range test,
            // which accepts only constant and immediate registers.
            DecodedSrc& src = d.src[k];
            if (src.kind == SrcKind::Relative)
                uni = false; // the row may differ per lane
            else if (!isTemp(src.reg))
                uni = uni && src.reg >= p.constBase && src.reg < p.frameSize;
            else
                uni = uni && uniform[src.reg - p.tempBase];
            // This also renames the index temp of a relative source. The renaming has to come
            // before the destination is handled, so that an instruction reading and writing the
            // same temp reads the old value.
            if (isTemp(src.reg))
                src.reg = where[src.reg - p.tempBase];
        }
        if (uni)
        {
            const std::uint32_t t = d.dst - p.tempBase;
            // With a frameSize of 20, the first uniform write to a temp goes to register 20 and a
            // second write to the same temp to 21. Readers in between were renamed to 20, so
            // neither value overwrites the other.
            d.dst = where[t] = next++;
            uniform[t] = true;
            // The handler has to be chosen again after renaming, since ChooseHandler also stores
            // byte offsets derived from the register numbers.
            d.run = ChooseHandler(d);
            pre.push_back(d);
            continue;
        }
        if (hasDest && isTemp(d.dst) && uniform[d.dst - p.tempBase])
        {
            const std::uint32_t t = d.dst - p.tempBase;
            // A full write replaces all four components, so there is nothing to copy back. With
            // mask 0x3, components 2 and 3 would otherwise be whatever the home register last
            // held.
            if (d.mask != 0xF)
            {
                DecodedIns copy;
                copy.op = Opcode::Mov;
                copy.mask = 0xF;
                copy.dst = d.dst;
                copy.nsrc = 1;
                copy.need = 0xF;
                copy.src[0].reg = where[t];
                copy.run = ChooseHandler(copy);
                group.push_back(copy);
            }
            where[t] = d.dst;
            // From here on the temp varies per lane and lives in its home register again, so later
            // readers are not uniform.
            uniform[t] = false;
        }
        d.run = ChooseHandler(d);
        group.push_back(d);
    }
    // Without uniform instructions both lists stay empty and the frame keeps its size.
    // ExecuteGroup recognizes this case by the empty uniformCode and runs the whole code.
    if (pre.empty())
        return;
    // The uniform results occupy the registers from uniformBase up to the new frameSize, one per
    // instruction in pre. The old frameSize has to be saved before it is replaced.
    p.uniformBase = p.frameSize;
    p.frameSize = next;
    p.uniformCode = std::move(pre);
    p.groupCode = std::move(group);
    PlanUniform4(p);
}

} // namespace

// Lays out the frame in the order inputs, outputs, temps, constant rows, immediates, then
// translates every operand into an index into that frame. The bases have to be known before the
// second pass, which is why constants and immediates are collected in a pass of their own.
std::shared_ptr<const Program> Program::Create(const shader::Module& module)
{
    static std::atomic<std::uint64_t> serials{0};
    auto p = std::make_unique<Impl>();
    p->module = module;
    // Serials start at 1. Relaxed order is enough because only the uniqueness of the number
    // matters, even when several threads create programs.
    p->serial = serials.fetch_add(1, std::memory_order_relaxed) + 1;
    // These are the highest register number plus one, not the number of entries: inputs in
    // registers 0 and 3 give an inputCount of 4, and the gap keeps its registers.
    std::uint32_t maxIn = 0, maxOut = 0;
    for (const auto& e : module.inputs)
        maxIn = std::max(maxIn, e.reg + 1);
    for (const auto& e : module.outputs)
        maxOut = std::max(maxOut, e.reg + 1);
    p->inputCount = maxIn;
    p->outputBase = maxIn;
    p->outputCount = maxOut;
    p->tempBase = p->outputBase + maxOut;

    // First pass: the static constant rows and the immediates, each given one register.
    std::map<std::uint64_t, std::uint32_t> constIndex;
    // Immediates are keyed by their bits, so 0.0 and -0.0 get separate registers and NaN patterns
    // can be looked up like other values.
    std::map<std::array<std::uint32_t, 4>, std::uint32_t> immIndex;
    // This pass does not stop at a ret, so constants named only after it get registers as well.
    for (const auto& ins : module.code)
        for (int k = 0; k < ins.operandCount; ++k)
        {
            const auto& o = ins.operands[k];
            if (o.file == File::Constant && !o.relative)
            {
                // The slot is in the high half and the row in the low half: slot 2, row 5 becomes
                // 0x0000000200000005.
                const std::uint64_t key = (std::uint64_t{o.index} << 32) | o.index1;
                // The mapped value is the list's size before the push, which is the position the
                // new entry gets. A repeated key inserts nothing and keeps its first register.
                if (constIndex.emplace(key, static_cast<std::uint32_t>(p->constants.size())).second)
                    p->constants.push_back(ConstRef{o.index, o.index1});
            }
            else if (o.file == File::Immediate)
            {
                const std::array<std::uint32_t, 4> v{o.imm[0], o.imm[1], o.imm[2], o.imm[3]};
                if (immIndex.emplace(v, static_cast<std::uint32_t>(p->immediates.size())).second)
                    p->immediates.push_back(v);
            }
        }
    // With 2 inputs, 1 output, 3 temps, 4 constant rows and 2 immediates, outputBase is 2,
    // tempBase 3, constBase 6, immBase 10 and frameSize 12.
    p->constBase = p->tempBase + module.temps;
    p->immBase = p->constBase + static_cast<std::uint32_t>(p->constants.size());
    p->frameSize = p->immBase + static_cast<std::uint32_t>(p->immediates.size());
    // Runs of nearby rows of one buffer, in order of slot and row.
    p->constOrder.resize(p->constants.size());
    // The sort works on a list of positions, since the constants themselves must keep their order:
    // constBase + i is the register of constants[i].
    for (std::uint32_t i = 0; i < p->constOrder.size(); ++i)
        p->constOrder[i] = i;
    std::sort(p->constOrder.begin(), p->constOrder.end(),
              [&](std::uint32_t a, std::uint32_t b)
              {
                  const ConstRef &x = p->constants[a], &y = p->constants[b];
                  return x.slot != y.slot ? x.slot < y.slot : x.row < y.row;
              });
    for (std::uint32_t k = 0; k < p->constOrder.size(); ++k)
    {
        // Rows of one slot arrive in ascending order and without duplicates, so the unsigned
        // difference to firstRow below cannot wrap.
        const ConstRef& c = p->constants[p->constOrder[k]];
        Impl::ConstRun* run = p->constRuns.empty() ? nullptr : &p->constRuns.back();
        if (run && run->slot == c.slot && c.row - run->firstRow < Impl::kConstRunRows)
        {
            // The rowCount spans gaps while count holds only the rows the program reads. Rows 4, 5
            // and 7 in one run give a rowCount of 4 and a count of 3.
            run->rowCount = c.row - run->firstRow + 1;
            ++run->count;
            continue;
        }
        // The entry k of constOrder is where the run starts; its count entries follow it there
        // without a break.
        p->constRuns.push_back({c.slot, c.row, 1, k, 1});
    }
    // Each run stores four words per row and one word that tells whether those rows were ever
    // filled in. Runs of 4 and 1 rows need 17 + 5 = 22 words.
    for (const Impl::ConstRun& run : p->constRuns)
        p->constSeenWords += run.rowCount * 4 + 1;

    // Maps an operand to its frame register. The lookups with at() find their keys because the
    // first pass entered every static constant and immediate; relative constants are handled by
    // the caller and must not come here.
    auto frameIndex = [&](const shader::Operand& o) -> std::uint32_t
    {
        switch (o.file)
        {
        case File::Temp:
            return p->tempBase + o.index;
        case File::Input:
            return o.index;
        case File::Output:
            return p->outputBase + o.index;
        case File::Constant:
            return p->constBase + constIndex.at((std::uint64_t{o.index} << 32) | o.index1);
        case File::Immediate:
            return p->immBase + immIndex.at({o.imm[0], o.imm[1], o.imm[2], o.imm[3]});
        default:
            return 0;
        }
    };

    // One byte per register, indexed from outputBase, with bit c set once component c has been
    // written.
    std::vector<std::uint8_t> written(p->constBase - p->outputBase, 0); // outputs and temps
    for (const auto& ins : module.code)
    {
        if (ins.op == Opcode::Ret)
            break; // no control flow: the first ret ends the program
        DecodedIns d;
        d.op = ins.op;
        d.sat = ins.saturate;
        // A discard has no destination operand, so its sources begin at operand 0 instead of 1.
        const bool hasDest = ins.op != Opcode::DiscardNz;
        int first = 0;
        if (hasDest)
        {
            // For a destination the low four bits of select are a write mask, whereas for a source
            // the same field packs four 2-bit component numbers.
            d.mask = ins.operands[0].select & 0xF;
            d.dst = frameIndex(ins.operands[0]);
            first = 1;
        }
        if (ins.op == Opcode::Sample)
        {
            // A sample's operands are the destination, the coordinates, the texture and the
            // sampler. Only the coordinates are a frame source, hence the single source below.
            d.texture = static_cast<std::uint8_t>(ins.operands[2].index);
            d.sampler = static_cast<std::uint8_t>(ins.operands[3].index);
        }
        const int sources = ins.op == Opcode::Sample ? 1 : ins.operandCount - first;
        d.nsrc = static_cast<std::uint8_t>(sources);
        for (int k = 0; k < sources; ++k)
        {
            const auto& o = ins.operands[first + k];
            DecodedSrc& s = d.src[k];
            // Two bits per component, lowest first: 0xE4 gives 0, 1, 2, 3, the unchanged order,
            // and 0x00 repeats component 0 four times.
            for (int c = 0; c < 4; ++c)
                s.swz[c] = static_cast<std::uint8_t>((o.select >> (2 * c)) & 3);
            s.mods = o.modifiers;
            if (o.file == File::Constant && o.relative)
            {
                // Here reg names the temp that holds the index, not the value. The row is known
                // only at run time, where Fetch adds the index to baseRow and reads the buffer
                // directly.
                s.kind = SrcKind::Relative;
                s.reg = p->tempBase + o.relReg;
                s.relComp = o.relComponent;
                s.slot = static_cast<std::uint8_t>(o.index);
                s.baseRow = o.index1;
            }
            else
                s.reg = frameIndex(o);
        }
        // Source components the operation reads: those of the written components, except for
        // dot products, sampling and discard.
        switch (ins.op)
        {
        // The bits of need are positions before the swizzle: bit c stands for the source's swz[c],
        // not for component c of the register.
        case Opcode::Dp2:
        case Opcode::Sample:
            d.need = 0x3;
            break;
        case Opcode::Dp3:
            d.need = 0x7;
            break;
        case Opcode::Dp4:
            d.need = 0xF;
            break;
        case Opcode::DiscardNz:
            d.need = 0x1;
            break;
        default:
            d.need = d.mask;
            break;
        }
        if (ins.op == Opcode::DiscardNz)
            p->hasDiscard = true;
        if (ins.op == Opcode::Sample)
            p->samples = true;
        // Temp and output components read before any instruction wrote them.
        for (int k = 0; k < d.nsrc; ++k)
        {
            const DecodedSrc& src = d.src[k];
            const std::uint32_t reg = src.reg;
            // A relative source reads just one component of its index temp, whatever the
            // instruction needs of the fetched row.
            const std::uint8_t need = src.kind == SrcKind::Relative
                                          ? static_cast<std::uint8_t>(1u << src.relComp)
                                          : d.need;
            // Inputs, constants and immediates are filled from outside the code, so only outputs
            // and temps are tracked.
            if (reg < p->outputBase || reg >= p->constBase)
                continue;
            for (int c = 0; c < 4; ++c)
            {
                const int comp = src.kind == SrcKind::Relative ? c : src.swz[c];
                // After a write of component 0 alone, a read of components 0 and 1 sets the flag
                // because bit 1 is missing. The flag makes Execute and ExecuteGroup clear outputs
                // and temps before they run.
                if ((need & (1 << c)) && !(written[reg - p->outputBase] & (1 << comp)))
                    p->readsUnwritten = true;
            }
        }
        // The write is recorded after the sources were checked, so an instruction that reads its
        // own destination first counts as reading an unwritten value.
        if (hasDest && d.dst >= p->outputBase && d.dst < p->constBase)
            written[d.dst - p->outputBase] |= d.mask;
        d.run = ChooseHandler(d);
        p->code.push_back(d);
    }
    // Vertex programs are split into uniform and group code; the other stages get a kernel program
    // instead. Both steps read the finished p->code and frame layout, so they come last.
    if (module.stage == shader::Stage::Vertex)
    {
        SplitUniform(*p);
        PlanPositionForm(*p);
    }
    else
        p->kernel = kernels::BuildKernelProgram(*p);
    return std::shared_ptr<const Program>(new Program(std::move(p)));
}

// Brings the static constant rows into the frame, each component repeated over all lanes, and
// returns whether anything was stored. With values, each row is also stored there as four plain
// floats, and only the rows marked in constGroupRead are spread into registers. With seen, the
// frame and values must still hold what the previous call left, since unchanged runs are skipped.
bool PrepareFrame(const Program::Impl& p, const StageBindings& b, Reg* frame,
                  std::vector<std::uint32_t>* seen, float* values)
{
    // With `seen`, rows whose bytes are those of the last draw keep their registers: each run
    // of rows is compared whole first, then (when it differs) row by row.
    const bool compare = seen && seen->size() == p.constSeenWords;
    if (seen && !compare)
        seen->assign(p.constSeenWords, 0);
    // The pointer walks through seen in step with constRuns, so each path through the loop has to
    // advance it by the run's four words per row and its flag word.
    std::uint32_t* last = seen ? seen->data() : nullptr;
    const std::uint8_t* groupRead = values ? p.constGroupRead.data() : nullptr;
    bool wrote = false;
    for (const Program::Impl::ConstRun& run : p.constRuns)
    {
        // The run's rows as the buffer holds them, read in place when they are all inside it;
        // rows not wholly inside it read as zeros.
        alignas(16) std::uint32_t copy[Program::Impl::kConstRunRows * 4];
        const ConstantBufferView& cb = b.constantBuffers[run.slot];
        const std::size_t begin = std::size_t{run.firstRow} * 16;
        const std::size_t bytes = std::size_t{run.rowCount} * 16;
        const std::uint8_t* now = reinterpret_cast<const std::uint8_t*>(copy);
        if (cb.data && cb.size >= begin + bytes) [[likely]]
            now = cb.data + begin;
        else
        {
            // Only whole rows count. With a buffer of 40 bytes, firstRow 1 and rowCount 3, 40 / 16
            // is 2 and one row is inside; it is copied and the other two become zeros.
            const std::size_t inside =
                cb.data && cb.size / 16 > run.firstRow
                    ? std::min<std::size_t>(run.rowCount, cb.size / 16 - run.firstRow)
                    : 0;
            if (inside)
                std::memcpy(copy, cb.data + begin, inside * 16);
            std::memset(reinterpret_cast<unsigned char*>(copy) + inside * 16, 0,
                        bytes - inside * 16);
        }
        const auto row = [&](std::uint32_t r)
        { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(now) + r); };
        const auto seenRow = [&](std::uint32_t r)
        { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(last + r * 4)); };
        // Whether row r holds the bytes the last draw saw.
        const auto same = [&](std::uint32_t r)
        { return _mm_movemask_epi8(_mm_cmpeq_epi32(row(r), seenRow(r))) == 0xFFFF; };
        // The word after the run's rows is zero until the run has been recorded once. Without it,
        // rows of zeros would match a freshly cleared seen and never reach the frame.
        const bool known = compare && last[run.rowCount * 4] != 0;
        if (known)
        {
            // The whole run at once: the bits that differ from the last draw's (a matrix's
            // four rows unrolled).
            __m128i differ = _mm_setzero_si128();
            if (run.rowCount == 4)
                differ = _mm_or_si128(_mm_or_si128(_mm_xor_si128(row(0), seenRow(0)),
                                                   _mm_xor_si128(row(1), seenRow(1))),
                                      _mm_or_si128(_mm_xor_si128(row(2), seenRow(2)),
                                                   _mm_xor_si128(row(3), seenRow(3))));
            else
                for (std::uint32_t r = 0; r < run.rowCount; ++r)
                    differ = _mm_or_si128(differ, _mm_xor_si128(row(r), seenRow(r)));
            // A byte mask of 0xFFFF means all four words are zero, so no bit of the run has
            // changed and neither the registers nor values need a store.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(differ, _mm_setzero_si128())) == 0xFFFF)
            {
                last += run.rowCount * 4 + 1;
                continue;
            }
        }
        for (std::uint32_t k = run.first; k < run.first + run.count; ++k)
        {
            const std::uint32_t i = p.constOrder[k];
            // The row is relative to the start of the run, because now and last both begin at
            // firstRow.
            const std::uint32_t r = p.constants[i].row - run.firstRow;
            const __m128 v = _mm_castsi128_ps(row(r));
            // Without values every row has to be spread, since the frame is then the only place it
            // goes.
            const bool spread = !groupRead || groupRead[i];
            if (values)
            {
                // Rows kept only in `values` are stored as they are, changed or not.
                _mm_storeu_ps(values + std::size_t{i} * 4, v);
                wrote = true;
            }
            // In a run that changed, the registers of its unchanged rows are still left alone. On
            // a first load known is false and same is not asked.
            if (spread && !(known && same(r)))
            {
                Reg& to = frame[p.constBase + i];
                // Each of the four vectors repeats one component of the row, so component c of the
                // register holds the same float in every lane.
                const __m128 c[4] = {_mm_shuffle_ps(v, v, 0x00), _mm_shuffle_ps(v, v, 0x55),
                                     _mm_shuffle_ps(v, v, 0xAA), _mm_shuffle_ps(v, v, 0xFF)};
                for (int comp = 0; comp < 4; ++comp)
                {
                    // A register component is 32 bytes wide, eight floats, so the 16-byte vector
                    // is copied into both halves.
                    std::memcpy(&to.c[comp], &c[comp], 16);
                    std::memcpy(reinterpret_cast<char*>(&to.c[comp]) + 16, &c[comp], 16);
                }
                wrote = true;
            }
        }
        if (last)
        {
            // All rows of the run are recorded, gaps included, because the comparison of the whole
            // run covers the gaps too.
            if (run.rowCount == 4)
                for (std::uint32_t r = 0; r < 4; ++r)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(last + r * 4), row(r));
            else
                for (std::uint32_t r = 0; r < run.rowCount; ++r)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(last + r * 4), row(r));
            last[run.rowCount * 4] = 1;
            last += run.rowCount * 4 + 1;
        }
    }
    // The result can be true though no constant changed its value, for example on each call
    // without seen that has rows to load.
    return wrote;
}

// Immediates belong to the program and not to the bindings, so they are kept apart from
// PrepareFrame and need no comparison with an earlier draw.
void PrepareImmediates(const Program::Impl& p, Reg* frame)
{
    for (std::size_t i = 0; i < p.immediates.size(); ++i)
        for (int c = 0; c < 4; ++c)
        {
            float f;
            // The bits are copied, not converted: an immediate may be an integer or a mask that
            // only travels in a float register.
            std::memcpy(&f, &p.immediates[i][c], 4);
            frame[p.immBase + i].c[c] = Splat(f);
        }
}

// ---- helpers ---------------------------------------------------------------------------------

namespace
{

// These casts reinterpret the bits of each lane. A conversion between number types needs
// __builtin_convertvector instead.
inline vf AsF(vi v)
{
    return (vf)v;
}
inline vi AsI(vf v)
{
    return (vi)v;
}
inline vu AsU(vf v)
{
    return (vu)v;
}

// Clearing the sign bit works for every input, including -0 and NaN, without a comparison.
inline vf Abs(vf v)
{
    return AsF(AsI(v) & SplatI(0x7FFFFFFF));
}

inline vf Saturate(vf v)
{
    // The comparison is false for NaN, which then takes the second choice. The operand order
    // matters here: with the test reversed, NaN would pass through.
    v = Select(FGt(v, Splat(0.0f)), v, Splat(0.0f)); // NaN -> 0
    return Select(FLt(v, Splat(1.0f)), v, Splat(1.0f));
}

inline vf Trunc(vf v)
{
    // From 2^23 on a float has no fraction bits, so such values are already whole. They are
    // replaced by 0 before the conversion, because many of them would not fit in an integer; NaN
    // fails the test and is treated the same way.
    const vi small = FLt(Abs(v), Splat(8388608.0f));
    const vf t =
        __builtin_convertvector(__builtin_convertvector(Select(small, v, Splat(0.0f)), vi), vf);
    // Keep the sign of -0 results and of large or NaN values.
    return Select(small, AsF(AsI(t) | (AsI(v) & SplatI(static_cast<std::int32_t>(0x80000000u)))),
                  v);
}

inline vf Floor(vf v)
{
    const vf t = Trunc(v);
    // Truncation moves negative fractions up, and one step down corrects that: -1.5 truncates to
    // -1, which is greater than -1.5, so the result is -2.
    return Select(FGt(t, v), t - 1.0f, t);
}

inline vf RoundNe(vf v)
{
    const vi sign = AsI(v) & SplatI(static_cast<std::int32_t>(0x80000000u));
    const vi small = FLt(Abs(v), Splat(8388608.0f));
    // 0x4B000000 is 2^23 as a float, where neighbouring floats are 1 apart, so the addition itself
    // rounds to a whole number. 2.5 becomes 8388610, the even neighbour of 8388610.5, and leaves
    // 2. This needs the default rounding mode and a compiler that does not simplify the sum away.
    const vf magic = AsF(SplatI(0x4B000000) | sign);
    // (v + magic) - magic gives +0 where v rounds to zero; the sign of v is put back, so that
    // -0.25 rounds to -0 as IEEE rounding to nearest even does.
    const vf r = AsF(AsI((v + magic) - magic) | sign);
    return Select(small, r, v);
}

inline vi FToI(vf v)
{
    // NaN becomes 0, and values out of range end at the nearest integer limit: 3e9 gives
    // 0x7FFFFFFF and -3e9 gives 0x80000000. The lanes in big are converted as 0 and patched
    // afterwards, since 2^31 has no signed representation.
    vf x = Select(FEq(v, v), v, Splat(0.0f));
    const vi big = FGe(x, Splat(2147483648.0f));
    x = Select(FGt(x, Splat(-2147483648.0f)), x, Splat(-2147483648.0f));
    x = Select(big, Splat(0.0f), x);
    const vi r = __builtin_convertvector(x, vi);
    return (r & ~big) | (SplatI(0x7FFFFFFF) & big);
}

inline vi FToU(vf v)
{
    vf x = Select(FGt(v, Splat(0.0f)), v, Splat(0.0f)); // NaN and negatives -> 0
    const vi big = FGe(x, Splat(4294967296.0f));
    // The conversion is signed, so lanes from 2^31 up are lowered by 2^31 first and get the top
    // bit back afterwards: 3000000000 converts as 852516352, and adding 0x80000000 restores it.
    const vi high = FGe(x, Splat(2147483648.0f));
    x = Select(big, Splat(0.0f), x);
    x = Select(high, x - 2147483648.0f, x);
    vi r = __builtin_convertvector(x, vi);
    // In unsigned lanes: past 2^32 r is already -2^31 (its bits are replaced by `big`), and a
    // signed sum would overflow.
    r = (vi)((vu)r + ((vu)high & 0x80000000u));
    // The mask big is all ones in its lanes, which is also the largest unsigned value, so 5e9
    // gives 0xFFFFFFFF.
    return r | big;
}

inline vf UToF(vi v)
{
    // Split into 16-bit halves: both convert exactly, the sum rounds once.
    const vi lo = v & SplatI(0xFFFF);
    const vi hi = (vi)((vu)v >> 16);
    // For 0xFFFFFFFF this is 65535 * 65536 + 65535, which rounds once to 4294967296.
    return __builtin_convertvector(hi, vf) * 65536.0f + __builtin_convertvector(lo, vf);
}

inline vf MinF(vf a, vf b)
{
    // If one operand is NaN the other is returned: a NaN in a makes the comparison false and picks
    // b, and a NaN in b picks a through the second test. On equal operands b is returned.
    return Select(FLt(a, b) | FNe(b, b), a, b);
}
inline vf MaxF(vf a, vf b)
{
    return Select(FGt(a, b) | FNe(b, b), a, b);
}

template <typename F>
inline vf PerLane(vf a, F f)
{
    // Applies a scalar function lane by lane, for the roots, exponentials and logarithms that
    // RunGeneral takes from the standard library.
    vf r;
    for (int i = 0; i < kLanes; ++i)
        r[i] = f(a[i]);
    return r;
}

// ---- sampling --------------------------------------------------------------------------------

inline std::int32_t Address(std::int32_t i, std::int32_t n, std::uint32_t mode, bool& border)
{
    // Except for the border flag, the result is an index from 0 to n - 1, which the texel loads
    // rely on; n has to be positive.
    switch (mode)
    {
    case 1: // wrap
        // The remainder takes the sign of i, so negative indices need one more n: with n = 4, -1
        // stays -1 and becomes 3.
        i %= n;
        return i < 0 ? i + n : i;
    case 2:
    { // mirror
        // One period is the texture followed by its mirror image. With n = 4, index 4 gives 3,
        // index 5 gives 2, and -1 moves to 7 and gives 0.
        const std::int32_t period = 2 * n;
        std::int32_t m = i % period;
        if (m < 0)
            m += period;
        return m < n ? m : period - 1 - m;
    }
    case 4: // border
        // The index is still clamped after the flag is set, so the texel can be loaded and then
        // replaced by the border colour.
        if (i < 0 || i >= n)
            border = true;
        return std::clamp(i, 0, n - 1);
    case 5:
    { // mirror once
        // Reflects around zero only: -1 gives 0 and -3 gives 2. With n = 4 everything past the
        // edge on either side ends at 3.
        const std::int32_t m = i < 0 ? -i - 1 : i;
        return std::min(m, n - 1);
    }
    default: // clamp
        return std::clamp(i, 0, n - 1);
    }
}

// Texel indices after the address mode, per lane; lanes outside the texture in BORDER mode are
// flagged in `border`.
inline vi AddressLanes(vi i, std::int32_t n, std::uint32_t mode, vi& border)
{
    // In two's complement the mask also handles negative indices: with n = 8, -1 becomes 7.
    if (mode == 1 && (n & (n - 1)) == 0)
        return i & SplatI(n - 1); // wrap on a power of two
    // Modes outside 1 to 5 clamp, as the default case of Address does.
    if (mode == 3 || mode == 4 || mode < 1 || mode > 5)
    {
        const vi low = ILt(i, SplatI(0)), high = IGt(i, SplatI(n - 1));
        // The flags are added to those already in border, so one mask can collect both axes.
        if (mode == 4)
            border |= low | high;
        return SelectI(low, SplatI(0), SelectI(high, SplatI(n - 1), i));
    }
    vi r;
    bool unused = false;
    // What remains is mirror, mirror once and wrapping on other sizes. None of them sets the
    // border flag, so it can be ignored.
    for (int l = 0; l < kLanes; ++l)
        r[l] = Address(i[l], n, mode, unused);
    return r;
}

// The texels at (x, y) per lane, as 32-bit words in memory order.
inline vu Gather(const TextureView& t, vi x, vi y)
{
    vu r;
    for (int l = 0; l < kLanes; ++l)
        r[l] = LoadWord(t.data + static_cast<std::size_t>(y[l]) * t.pitch + std::size_t(x[l]) * 4);
    return r;
}

// The texels at (xa, y) and (xb, y) per lane; neighbours in memory come in one 8-byte load.
inline void GatherPairs(const TextureView& t, vi xa, vi xb, vi y, vu& a, vu& b)
{
    for (int l = 0; l < kLanes; ++l)
    {
        const std::uint8_t* row = t.data + static_cast<std::size_t>(y[l]) * t.pitch;
        // The indices are not neighbours after a wrap, such as from n - 1 to 0, or when both were
        // clamped to the same edge. Reading 8 bytes there would fetch the wrong second texel or
        // pass the end of the row.
        if (xb[l] == xa[l] + 1)
        {
            std::uint64_t two;
            std::memcpy(&two, row + std::size_t(xa[l]) * 4, 8);
            // The lower half of the word is the texel at the lower address, as on a little-endian
            // machine such as x86.
            a[l] = static_cast<std::uint32_t>(two);
            b[l] = static_cast<std::uint32_t>(two >> 32);
        }
        else
        {
            a[l] = LoadWord(row + std::size_t(xa[l]) * 4);
            b[l] = LoadWord(row + std::size_t(xb[l]) * 4);
        }
    }
}

// Channel c (r, g, b, a) of texel words, as floats 0..255.
inline vf Channel(vu texels, int c, bool bgra)
{
    // The first row is for RGBA byte order and the second for BGRA, where red sits in byte 2 and
    // blue in byte 0.
    static constexpr int kShift[2][4] = {{0, 8, 16, 24}, {16, 8, 0, 24}};
    return __builtin_convertvector((vi)((texels >> kShift[bgra][c]) & 0xFFu), vf);
}

// A coordinate scaled to texels, floored to an integer lane (NaN -> 0, clamped far outside).
inline vi FloorToInt(vf v)
{
    v = Select(FEq(v, v), v, Splat(0.0f));
    // Limiting the value to 2^22 either way keeps the conversion in range and leaves room for the
    // later + 1 on the index.
    v = Select(FLt(v, Splat(4194304.0f)), v, Splat(4194304.0f));
    v = Select(FGt(v, Splat(-4194304.0f)), v, Splat(-4194304.0f));
    return __builtin_convertvector(Floor(v), vi);
}

} // namespace

// The general sampler: every filter, address mode and border colour. Kept out of line so that
// the interpreter loop stays small.
__attribute__((noinline)) void SampleGeneral(const ExecEnv& env, std::uint32_t texIndex,
                                             std::uint32_t sampIndex, const vf& u, const vf& v,
                                             vf out[4])
{
    // An index out of range is replaced by 0 so that the reference is valid. For a texture the
    // test below then returns zeros, while a sampler index out of range goes on with sampler 0.
    const TextureView& t = env.bindings->textures[texIndex < kMaxBoundTextures ? texIndex : 0];
    const SamplerDesc& s = env.bindings->samplers[sampIndex < shader::kMaxSamplers ? sampIndex : 0];
    if (texIndex >= kMaxBoundTextures || !t.data || t.width == 0 || t.height == 0 ||
        (t.format != format::R8G8B8A8_UNORM && t.format != format::B8G8R8A8_UNORM))
    {
        for (int c = 0; c < 4; ++c)
            out[c] = Splat(0.0f);
        return;
    }
    const auto w = static_cast<std::int32_t>(t.width);
    const auto h = static_cast<std::int32_t>(t.height);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const bool bgra = t.format == format::B8G8R8A8_UNORM;
    // Bit 2 turns on linear magnification and bit 4 linear minification; 0x40 turns on both.
    const bool magLinear = ((s.filter >> 2) & 1) || (s.filter & 0x40);
    const bool minLinear = ((s.filter >> 4) & 1) || (s.filter & 0x40);

    // Which lanes filter linearly. With one level, the footprint decides between the
    // minification and the magnification filter, per 2 x 2 quad.
    vi linear = SplatI(magLinear ? -1 : 0);
    if (minLinear != magLinear && env.quads)
        for (int q = 0; q < 2; ++q)
        {
            // The lanes form two rows of four, so quad 0 is lanes 0, 1, 4, 5 and quad 1 is lanes
            // 2, 3, 6, 7.
            const int l0 = 2 * q, lx = l0 + 1, ly = l0 + 4;
            const float dux = (u[lx] - u[l0]) * fw, dvx = (v[lx] - v[l0]) * fh;
            const float duy = (u[ly] - u[l0]) * fw, dvy = (v[ly] - v[l0]) * fh;
            // This is the squared length of the longer step in texels. A step of 0.01 in u on a
            // width of 256 is 2.56 texels, its square about 6.55, so the minification filter
            // applies.
            const float rho2 = std::max(dux * dux + dvx * dvx, duy * duy + dvy * dvy);
            const std::int32_t lin = (rho2 > 1.0f ? minLinear : magLinear) ? -1 : 0;
            linear[l0] = linear[lx] = linear[ly] = linear[ly + 1] = lin;
        }
    bool anyLinear = false, anyPoint = false;
    for (int l = 0; l < kLanes; ++l)
        (linear[l] ? anyLinear : anyPoint) = true;

    // The border colour is brought to the 0..255 scale of the texel channels so that both can be
    // mixed. NaN counts as 0.
    float border[4];
    for (int c = 0; c < 4; ++c)
        border[c] =
            std::clamp(s.borderColor[c] == s.borderColor[c] ? s.borderColor[c] : 0.0f, 0.0f, 1.0f) *
            255.0f;

    vf point[4] = {};
    if (anyPoint)
    {
        vi outside = SplatI(0);
        // Both axes add to the same outside mask, because a lane gets the border colour as soon as
        // either coordinate leaves the texture.
        const vi x = AddressLanes(FloorToInt(u * fw), w, s.addressU, outside);
        const vi y = AddressLanes(FloorToInt(v * fh), h, s.addressV, outside);
        const vu texels = Gather(t, x, y);
        for (int c = 0; c < 4; ++c)
            point[c] = Select(outside, Splat(border[c]), Channel(texels, c, bgra)) / 255.0f;
    }
    vf filtered[4] = {};
    if (anyLinear)
    {
        // Bilinear with 8 bits of sub-texel position: weights are integers out of 256 per
        // axis, so with integer texels every product and sum below is exact in float and the
        // result never leaves the range of the texels it mixes.
        const vi fx = FloorToInt((u * fw - 0.5f) * 256.0f + 0.5f);
        const vi fy = FloorToInt((v * fh - 0.5f) * 256.0f + 0.5f);
        // The arithmetic shift rounds down for negative positions as well: -128 gives texel -1
        // with weight 128, which fits the fraction taken with & 255.
        const vi x0 = fx >> 8, y0 = fy >> 8;
        const vf kx = __builtin_convertvector(fx & SplatI(255), vf);
        const vf ky = __builtin_convertvector(fy & SplatI(255), vf);
        // Each of the four coordinates has its own flag, since a corner is outside when either its
        // column or its row is; the flags are joined per corner below.
        vi bx0 = SplatI(0), bx1 = SplatI(0), by0 = SplatI(0), by1 = SplatI(0);
        const vi xa = AddressLanes(x0, w, s.addressU, bx0);
        const vi xb = AddressLanes(x0 + 1, w, s.addressU, bx1);
        const vi ya = AddressLanes(y0, h, s.addressV, by0);
        const vi yb = AddressLanes(y0 + 1, h, s.addressV, by1);
        // The four weights add up to 65536, so the largest possible sum is 255 * 65536 = 16711680,
        // still below 2^24.
        const vf w00 = (256.0f - kx) * (256.0f - ky), w10 = kx * (256.0f - ky);
        const vf w01 = (256.0f - kx) * ky, w11 = kx * ky;
        vu t00, t10, t01, t11;
        GatherPairs(t, xa, xb, ya, t00, t10);
        GatherPairs(t, xa, xb, yb, t01, t11);
        const vi o00 = bx0 | by0, o10 = bx1 | by0, o01 = bx0 | by1, o11 = bx1 | by1;
        for (int c = 0; c < 4; ++c)
        {
            const vf b = Splat(border[c]);
            const vf acc = w00 * Select(o00, b, Channel(t00, c, bgra)) +
                           w10 * Select(o10, b, Channel(t10, c, bgra)) +
                           w01 * Select(o01, b, Channel(t01, c, bgra)) +
                           w11 * Select(o11, b, Channel(t11, c, bgra));
            filtered[c] = acc / 16711680.0f; // 255 * 65536
        }
    }
    // When all lanes agree on a filter, only that branch has run and its result is returned whole.
    // The lane mask is needed only for a mixture.
    for (int c = 0; c < 4; ++c)
        out[c] = !anyPoint    ? filtered[c]
                 : !anyLinear ? point[c]
                              : Select(linear, filtered[c], point[c]);
}

namespace
{

// FloorToInt on four lanes: NaN to 0, clamped to +-2^22 (SSE min and max keep the general
// path's choices), then the floor, exact there.
inline __m128i FloorToInt4(__m128 v)
{
    // The comparison of v with itself is false for NaN, which turns those lanes into zero bits.
    v = _mm_and_ps(v, _mm_cmpeq_ps(v, v));
    v = _mm_min_ps(v, _mm_set1_ps(4194304.0f));
    v = _mm_max_ps(v, _mm_set1_ps(-4194304.0f));
    // The conversion truncates towards zero. Where that went up, the comparison yields -1, and
    // adding it gives the floor: -1.5 becomes -1, then -2.
    const __m128i t = _mm_cvttps_epi32(v);
    return _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), v)));
}

// AddressLanes on four lanes, without border flags.
inline __m128i Address4(__m128i i, std::int32_t n, std::uint32_t mode)
{
    if (mode == 1 && (n & (n - 1)) == 0)
        return _mm_and_si128(i, _mm_set1_epi32(n - 1));
    // Callers must not pass mode 4, whose border flag would be dropped here. Sample sends such
    // samplers to SampleGeneral.
    if (mode == 3 || mode < 1 || mode > 5)
    {
        const __m128i top = _mm_set1_epi32(n - 1);
        const __m128i high = _mm_cmpgt_epi32(i, top);
        // The baseline SSE2 instructions have no minimum or maximum for signed 32-bit lanes, so
        // both limits are applied with masks: first n - 1, then 0 for negative lanes.
        i = _mm_or_si128(_mm_and_si128(high, top), _mm_andnot_si128(high, i));
        return _mm_andnot_si128(_mm_cmplt_epi32(i, _mm_setzero_si128()), i);
    }
    alignas(16) std::int32_t r[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(r), i);
    bool unused = false;
    for (int& x : r)
        x = Address(x, n, mode, unused);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(r));
}

inline void SetHalf(vf& v, int half, __m128 h)
{
    // Writes lanes 0 to 3 or lanes 4 to 7 and leaves the other half as it is, so both halves must
    // be set before v is read whole.
    std::memcpy(reinterpret_cast<char*>(&v) + 16 * half, &h, 16);
}

// Bilinear filtering of an 8-bit texture without border texels. The same sums as the general
// path, computed in integers: per row (256 - kx) t0 + kx t1 (at most 65280, so 16-bit lanes
// hold it), then the rows weighted by 256 - ky and ky in float, where every product and sum
// is an integer below 2^24 and therefore exact. The result is the general path's bit for bit.
void SampleLinear8(const TextureView& t, const SamplerDesc& s, const vf& u, const vf& v, vf out[4])
{
    // Sample guarantees a non-empty texture in one of the two 8-bit formats and no border mode on
    // either axis; nothing of this is tested again here.
    const auto w = static_cast<std::int32_t>(t.width);
    const auto h = static_cast<std::int32_t>(t.height);
    alignas(32) std::int32_t ax[kLanes], bx[kLanes], ay[kLanes], by[kLanes];
    alignas(32) std::int32_t kxs[kLanes], kys[kLanes];
    // The eight lanes are handled as two SSE vectors of four, with the indices and weights kept in
    // arrays for the scalar texel loads that follow.
    for (int half = 0; half < 2; ++half)
    {
        __m128 uh, vh;
        std::memcpy(&uh, reinterpret_cast<const char*>(&u) + 16 * half, 16);
        std::memcpy(&vh, reinterpret_cast<const char*>(&v) + 16 * half, 16);
        // (c * size - 0.5) * 256 + 0.5, as the general path computes it.
        const auto fixed = [](__m128 c, std::int32_t size)
        {
            return FloorToInt4(_mm_add_ps(
                _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(c, _mm_set1_ps(static_cast<float>(size))),
                                      _mm_set1_ps(0.5f)),
                           _mm_set1_ps(256.0f)),
                _mm_set1_ps(0.5f)));
        };
        const __m128i fx = fixed(uh, w), fy = fixed(vh, h);
        const __m128i x0 = _mm_srai_epi32(fx, 8), y0 = _mm_srai_epi32(fy, 8);
        const __m128i oneI = _mm_set1_epi32(1);
        const auto store = [&](std::int32_t* p, __m128i x)
        { _mm_store_si128(reinterpret_cast<__m128i*>(p + 4 * half), x); };
        store(ax, Address4(x0, w, s.addressU));
        store(bx, Address4(_mm_add_epi32(x0, oneI), w, s.addressU));
        store(ay, Address4(y0, h, s.addressV));
        store(by, Address4(_mm_add_epi32(y0, oneI), h, s.addressV));
        store(kxs, _mm_and_si128(fx, _mm_set1_epi32(255)));
        store(kys, _mm_and_si128(fy, _mm_set1_epi32(255)));
    }
    alignas(32) std::uint32_t t00[kLanes], t10[kLanes], t01[kLanes], t11[kLanes];
    for (int l = 0; l < kLanes; ++l)
    {
        const std::uint8_t* r0 = t.data + static_cast<std::size_t>(ay[l]) * t.pitch;
        const std::uint8_t* r1 = t.data + static_cast<std::size_t>(by[l]) * t.pitch;
        const std::size_t oa = std::size_t(ax[l]) * 4;
        // Both rows use the same columns, so one test decides about both 8-byte loads.
        if (bx[l] == ax[l] + 1)
        {
            std::uint64_t p0, p1;
            std::memcpy(&p0, r0 + oa, 8);
            std::memcpy(&p1, r1 + oa, 8);
            t00[l] = static_cast<std::uint32_t>(p0);
            t10[l] = static_cast<std::uint32_t>(p0 >> 32);
            t01[l] = static_cast<std::uint32_t>(p1);
            t11[l] = static_cast<std::uint32_t>(p1 >> 32);
        }
        else
        {
            const std::size_t ob = std::size_t(bx[l]) * 4;
            t00[l] = LoadWord(r0 + oa);
            t10[l] = LoadWord(r0 + ob);
            t01[l] = LoadWord(r1 + oa);
            t11[l] = LoadWord(r1 + ob);
        }
    }
    const bool bgra = t.format == format::B8G8R8A8_UNORM;
    const __m128i bytes02 = _mm_set1_epi32(0x00FF00FF), low16 = _mm_set1_epi32(0xFFFF);
    const __m128i full = _mm_set1_epi16(256);
    const __m128 scale = _mm_set1_ps(16711680.0f); // 255 * 65536
    for (int half = 0; half < 2; ++half)
    {
        const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kxs + 4 * half));
        // Each 32-bit lane carries two channels as 16-bit values, so the weight is repeated in
        // both halves.
        const __m128i wx1 = _mm_or_si128(k, _mm_slli_epi32(k, 16));
        const __m128i wx0 = _mm_sub_epi16(full, wx1);
        const __m128 ky1 =
            _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(kys + 4 * half)));
        const __m128 ky0 = _mm_sub_ps(_mm_set1_ps(256.0f), ky1);
        const auto load = [&](const std::uint32_t* p)
        { return _mm_load_si128(reinterpret_cast<const __m128i*>(p + 4 * half)); };
        const __m128i a = load(t00), b = load(t10), c = load(t01), d = load(t11);
        // Bytes 0 and 2 of each texel, then bytes 1 and 3, as 16-bit lanes mixed along x.
        const auto mixX = [&](__m128i p, __m128i q)
        { return _mm_add_epi16(_mm_mullo_epi16(p, wx0), _mm_mullo_epi16(q, wx1)); };
        const __m128i row0[2] = {mixX(_mm_and_si128(a, bytes02), _mm_and_si128(b, bytes02)),
                                 mixX(_mm_and_si128(_mm_srli_epi32(a, 8), bytes02),
                                      _mm_and_si128(_mm_srli_epi32(b, 8), bytes02))};
        const __m128i row1[2] = {mixX(_mm_and_si128(c, bytes02), _mm_and_si128(d, bytes02)),
                                 mixX(_mm_and_si128(_mm_srli_epi32(c, 8), bytes02),
                                      _mm_and_si128(_mm_srli_epi32(d, 8), bytes02))};
        __m128 byteValue[4];
        for (int by8 = 0; by8 < 4; ++by8)
        {
            const int pair = by8 & 1; // bytes 0, 2 in pair 0; bytes 1, 3 in pair 1
            const bool high = by8 >= 2;
            // The logical shift and the mask both clear the upper bits, so a value above 32767 is
            // not taken for a negative number in the conversion.
            const __m128i r0 =
                high ? _mm_srli_epi32(row0[pair], 16) : _mm_and_si128(row0[pair], low16);
            const __m128i r1 =
                high ? _mm_srli_epi32(row1[pair], 16) : _mm_and_si128(row1[pair], low16);
            const __m128 acc = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(r0), ky0),
                                          _mm_mul_ps(_mm_cvtepi32_ps(r1), ky1));
            // The index equals by8: 0 and 2 come from the low and high halves of pair 0, and 1 and
            // 3 from those of pair 1.
            byteValue[pair + (high ? 2 : 0)] = _mm_div_ps(acc, scale);
        }
        // byteValue[i] is byte i of the texels.
        SetHalf(out[0], half, byteValue[bgra ? 2 : 0]);
        SetHalf(out[1], half, byteValue[1]);
        SetHalf(out[2], half, byteValue[bgra ? 0 : 2]);
        SetHalf(out[3], half, byteValue[3]);
    }
}

// Point sampling of an 8-bit texture without border texels.
void SamplePoint8(const TextureView& t, const SamplerDesc& s, const vf& u, const vf& v, vf out[4])
{
    const auto w = static_cast<std::int32_t>(t.width);
    const auto h = static_cast<std::int32_t>(t.height);
    const bool bgra = t.format == format::B8G8R8A8_UNORM;
    // The shift that brings each output channel to the low byte; red and blue trade places for
    // BGRA.
    const int shift[4] = {bgra ? 16 : 0, 8, bgra ? 0 : 16, 24};
    for (int half = 0; half < 2; ++half)
    {
        __m128 uh, vh;
        std::memcpy(&uh, reinterpret_cast<const char*>(&u) + 16 * half, 16);
        std::memcpy(&vh, reinterpret_cast<const char*>(&v) + 16 * half, 16);
        alignas(16) std::int32_t xs[4], ys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs),
                        Address4(FloorToInt4(_mm_mul_ps(uh, _mm_set1_ps(static_cast<float>(w)))), w,
                                 s.addressU));
        _mm_store_si128(reinterpret_cast<__m128i*>(ys),
                        Address4(FloorToInt4(_mm_mul_ps(vh, _mm_set1_ps(static_cast<float>(h)))), h,
                                 s.addressV));
        const auto word = [&](int l)
        {
            return _mm_cvtsi32_si128(static_cast<int>(LoadWord(
                t.data + static_cast<std::size_t>(ys[l]) * t.pitch + std::size_t(xs[l]) * 4)));
        };
        // Unpacking words 0 with 1 and 2 with 3, then joining the pairs, keeps the lanes in the
        // order 0, 1, 2, 3.
        const __m128i texels = _mm_unpacklo_epi64(_mm_unpacklo_epi32(word(0), word(1)),
                                                  _mm_unpacklo_epi32(word(2), word(3)));
        for (int c = 0; c < 4; ++c)
            SetHalf(out[c], half,
                    _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(texels, shift[c]),
                                                             _mm_set1_epi32(0xFF))),
                               _mm_set1_ps(255.0f)));
    }
}

} // namespace

void Sample(const ExecEnv& env, std::uint32_t texIndex, std::uint32_t sampIndex, const vf& u,
            const vf& v, vf out[4])
{
    // Indices out of range are left to SampleGeneral, which gives them a defined result.
    if (texIndex < kMaxBoundTextures && sampIndex < shader::kMaxSamplers)
    {
        const TextureView& t = env.bindings->textures[texIndex];
        const SamplerDesc& s = env.bindings->samplers[sampIndex];
        // The filter decides alone (both filters alike, or no quads to pick between them)
        // and no texel can come from the border: the 8-bit fast paths.
        const bool magLinear = ((s.filter >> 2) & 1) || (s.filter & 0x40);
        const bool minLinear = ((s.filter >> 4) & 1) || (s.filter & 0x40);
        if (t.data && t.width != 0 && t.height != 0 && t.width <= 65536 && t.height <= 65536 &&
            (t.format == format::R8G8B8A8_UNORM || t.format == format::B8G8R8A8_UNORM) &&
            s.addressU != 4 && s.addressV != 4 && (minLinear == magLinear || !env.quads))
        {
            // In both cases admitted above the magnification flag stands for all lanes, just as
            // SampleGeneral starts from it.
            if (magLinear)
                SampleLinear8(t, s, u, v, out);
            else
                SamplePoint8(t, s, u, v, out);
            return;
        }
    }
    SampleGeneral(env, texIndex, sampIndex, u, v, out);
}

namespace
{

// Reads the components `need` (bit c: out[c]) of a source, swizzled, with its modifiers.
inline void Fetch(const DecodedSrc& s, const Reg* frame, const ExecEnv& env, vf out[4],
                  std::uint8_t need)
{
    if (s.kind == SrcKind::Frame)
    {
        // For a frame source only the components in need are set; the rest of out stays
        // uninitialized, so callers may read no more than they asked for.
        const Reg& r = frame[s.reg];
        for (int c = 0; c < 4; ++c)
            if (need & (1 << c))
                out[c] = r.c[s.swz[c]];
    }
    else
    {
        // Per lane: row = base + index; rows outside the bound buffer read as zero.
        const ConstantBufferView& cb = env.bindings->constantBuffers[s.slot];
        // The index is the integer held in the register's bits, not a float to be converted.
        const vi index = AsI(frame[s.reg].c[s.relComp]);
        for (int i = 0; i < kLanes; ++i)
        {
            // The sum is made in 64 bits so that it cannot wrap: a base of 4 with an index of -1
            // is row 4294967299, which is outside the buffer and reads as zero, not row 3.
            const std::uint64_t row =
                std::uint64_t{s.baseRow} + static_cast<std::uint32_t>(index[i]);
            float v[4] = {0, 0, 0, 0};
            if (cb.data && (row + 1) * 16 <= cb.size)
                std::memcpy(v, cb.data + row * 16, 16);
            for (int c = 0; c < 4; ++c)
                out[c][i] = v[s.swz[c]];
        }
    }
    // The absolute value comes before the negation, so a source with both modifiers yields -|x|.
    if (s.mods & shader::kModAbs)
        for (int c = 0; c < 4; ++c)
            if (need & (1 << c))
                out[c] = Abs(out[c]);
    if (s.mods & shader::kModNeg)
        for (int c = 0; c < 4; ++c)
            if (need & (1 << c))
                out[c] = -out[c];
}

} // namespace

// ---- interpreter -----------------------------------------------------------------------------

namespace
{

// Any instruction: sources fetched with their modifiers and relative rows.
void RunGeneral(const DecodedIns& ins, const ExecEnv& env, Reg* frame, vi& live)
{
    {
        // Sources are copied into locals and results collected in r, so the destination may also
        // be one of the sources.
        vf a[4], b[4], c[4], r[4];
        if (ins.nsrc > 0)
            Fetch(ins.src[0], frame, env, a, ins.need);
        if (ins.nsrc > 1)
            Fetch(ins.src[1], frame, env, b, ins.need);
        if (ins.nsrc > 2)
            Fetch(ins.src[2], frame, env, c, ins.need);

#define PER_COMPONENT(expr)                                                                        \
    for (int k = 0; k < 4; ++k)                                                                    \
        if (ins.mask & (1 << k))                                                                   \
        {                                                                                          \
            r[k] = (expr);                                                                         \
        }
// For results that are integers or lane masks; their bits go into the float registers unchanged.
#define PER_COMPONENT_I(expr) PER_COMPONENT(AsF(expr))
#define IA AsI(a[k])
#define IB AsI(b[k])

        switch (ins.op)
        {
        case Opcode::Mov:
            PER_COMPONENT(a[k]);
            break;
        case Opcode::Movc:
            // The condition is tested as bits, so -0.0, which is 0x80000000, counts as true.
            PER_COMPONENT(Select(INe(IA, SplatI(0)), b[k], c[k]));
            break;
        case Opcode::Add:
            PER_COMPONENT(a[k] + b[k]);
            break;
        case Opcode::Mul:
            PER_COMPONENT(a[k] * b[k]);
            break;
        case Opcode::Mad:
            PER_COMPONENT(a[k] * b[k] + c[k]);
            break;
        case Opcode::Div:
            PER_COMPONENT(a[k] / b[k]);
            break;
        case Opcode::Dp2:
        case Opcode::Dp3:
        case Opcode::Dp4:
        {
            const int n = ins.op == Opcode::Dp2 ? 2 : ins.op == Opcode::Dp3 ? 3 : 4;
            // The products are added strictly from the first component on, as in RunFast; another
            // order could round differently.
            vf sum = a[0] * b[0];
            for (int k = 1; k < n; ++k)
                sum += a[k] * b[k];
            PER_COMPONENT(sum);
            break;
        }
        case Opcode::Min:
            PER_COMPONENT(MinF(a[k], b[k]));
            break;
        case Opcode::Max:
            PER_COMPONENT(MaxF(a[k], b[k]));
            break;
        case Opcode::Rcp:
            PER_COMPONENT(1.0f / a[k]);
            break;
        case Opcode::Rsq:
            PER_COMPONENT(PerLane(a[k], [](float x) { return 1.0f / std::sqrt(x); }));
            break;
        case Opcode::Sqrt:
            PER_COMPONENT(PerLane(a[k], [](float x) { return std::sqrt(x); }));
            break;
        case Opcode::Frc:
            // The result is counted from the floor, so negative inputs give positive fractions:
            // -0.25 gives 0.75.
            PER_COMPONENT(a[k] - Floor(a[k]));
            break;
        case Opcode::RoundNi:
            PER_COMPONENT(Floor(a[k]));
            break;
        case Opcode::RoundPi:
            // Rounding up is rounding down with the sign reversed: 1.2 becomes -1.2, then -2, then
            // 2.
            PER_COMPONENT(-Floor(-a[k]));
            break;
        case Opcode::RoundZ:
            PER_COMPONENT(Trunc(a[k]));
            break;
        case Opcode::RoundNe:
            PER_COMPONENT(RoundNe(a[k]));
            break;
        case Opcode::Exp:
            PER_COMPONENT(PerLane(a[k], [](float x) { return std::exp2(x); }));
            break;
        case Opcode::Log:
            PER_COMPONENT(PerLane(a[k], [](float x) { return std::log2(x); }));
            break;
        case Opcode::Lt:
            // A comparison writes its lane mask as the result, which Movc, And and DiscardNz can
            // then use as a condition.
            PER_COMPONENT_I(FLt(a[k], b[k]));
            break;
        case Opcode::Ge:
            PER_COMPONENT_I(FGe(a[k], b[k]));
            break;
        case Opcode::Eq:
            PER_COMPONENT_I(FEq(a[k], b[k]));
            break;
        case Opcode::Ne:
            PER_COMPONENT_I(FNe(a[k], b[k]));
            break;
        case Opcode::ILt:
            PER_COMPONENT_I(ILt(IA, IB));
            break;
        case Opcode::IGe:
            PER_COMPONENT_I(IGe(IA, IB));
            break;
        case Opcode::IEq:
            PER_COMPONENT_I(IEq(IA, IB));
            break;
        case Opcode::INe:
            PER_COMPONENT_I(INe(IA, IB));
            break;
        case Opcode::ULt:
            PER_COMPONENT_I(ULt(AsU(a[k]), AsU(b[k])));
            break;
        case Opcode::UGe:
            PER_COMPONENT_I(UGe(AsU(a[k]), AsU(b[k])));
            break;
        case Opcode::IAdd:
            // Integer sums, products and negations are done in unsigned lanes, where overflow
            // wraps; in signed lanes it would be undefined.
            PER_COMPONENT_I((vi)(AsU(a[k]) + AsU(b[k])));
            break;
        case Opcode::IMul:
            PER_COMPONENT_I((vi)(AsU(a[k]) * AsU(b[k])));
            break;
        case Opcode::INeg:
            PER_COMPONENT_I((vi)(vu{} - AsU(a[k])));
            break;
        case Opcode::And:
            PER_COMPONENT_I(IA & IB);
            break;
        case Opcode::Or:
            PER_COMPONENT_I(IA | IB);
            break;
        case Opcode::Xor:
            PER_COMPONENT_I(IA ^ IB);
            break;
        case Opcode::Not:
            PER_COMPONENT_I(~IA);
            break;
        case Opcode::IShl:
            // Only the low five bits of the count are used, so 33 shifts by 1. A shift by 32 or
            // more would be undefined.
            PER_COMPONENT_I((vi)(AsU(a[k]) << (AsU(b[k]) & 31u)));
            break;
        case Opcode::IShr:
            // The lanes are signed here, so the sign bit is shifted in: -8 by 1 gives -4. UShr
            // shifts in zeros.
            PER_COMPONENT_I(IA >> (IB & 31));
            break;
        case Opcode::UShr:
            PER_COMPONENT_I((vi)(AsU(a[k]) >> (AsU(b[k]) & 31u)));
            break;
        case Opcode::IMin:
            PER_COMPONENT_I(SelectI(ILt(IA, IB), IA, IB));
            break;
        case Opcode::IMax:
            PER_COMPONENT_I(SelectI(IGt(IA, IB), IA, IB));
            break;
        case Opcode::UMin:
            PER_COMPONENT_I(SelectI(ULt(AsU(a[k]), AsU(b[k])), IA, IB));
            break;
        case Opcode::UMax:
            // The operands of the comparison are swapped to get a greater-than from ULt.
            PER_COMPONENT_I(SelectI(ULt(AsU(b[k]), AsU(a[k])), IA, IB));
            break;
        case Opcode::IToF:
            PER_COMPONENT(__builtin_convertvector(IA, vf));
            break;
        case Opcode::UToF:
            PER_COMPONENT(UToF(IA));
            break;
        case Opcode::FToI:
            PER_COMPONENT_I(FToI(a[k]));
            break;
        case Opcode::FToU:
            PER_COMPONENT_I(FToU(a[k]));
            break;
        case Opcode::Sample:
        {
            vf s[4] = {};
            Sample(env, ins.texture, ins.sampler, a[0], a[1], s);
            PER_COMPONENT(s[k]);
            break;
        }
        case Opcode::DiscardNz:
            // Lanes with a non-zero value leave live, and nothing puts them back. The return skips
            // the register write, as a discard has no destination.
            live &= ~INe(AsI(a[0]), SplatI(0));
            return;
        default:
            // An opcode without a case of its own leaves the frame unchanged.
            return;
        }
#undef PER_COMPONENT
#undef PER_COMPONENT_I
#undef IA
#undef IB
        Reg& d = frame[ins.dst];
        for (int k = 0; k < 4; ++k)
            if (ins.mask & (1 << k))
                d.c[k] = ins.sat ? Saturate(r[k]) : r[k];
    }
}

// The common float operations on frame registers without modifiers: the same arithmetic as
// RunGeneral, with the operation and saturation fixed at decoding time and the sources read
// in place. Every source is read before the destination is written.
// `fixedMask`: the write mask when it is known at compile time (0: read it from `ins`).
template <Opcode op, bool sat, unsigned fixedMask>
void RunFast(const DecodedIns& ins, const ExecEnv& env, Reg* frame, vi&)
{
    const char* base = reinterpret_cast<const char*>(frame);
    // The offsets are bytes from the start of the frame with the swizzle already included, as
    // ChooseHandler stored them. They must match the current register numbers, or the wrong
    // register is read.
    const auto src = [&](int s, int k) -> const vf&
    { return *reinterpret_cast<const vf*>(base + ins.offset[s][k]); };
    // With a fixed mask the tests below are constant and the compiler can drop the components that
    // are not written.
    const unsigned mask = fixedMask ? fixedMask : ins.mask;
    vf r[4];
    if constexpr (op == Opcode::Dp2 || op == Opcode::Dp3 || op == Opcode::Dp4)
    {
        constexpr int n = op == Opcode::Dp2 ? 2 : op == Opcode::Dp3 ? 3 : 4;
        vf sum = src(0, 0) * src(1, 0);
        for (int k = 1; k < n; ++k)
            sum += src(0, k) * src(1, k);
        for (int k = 0; k < 4; ++k)
            r[k] = sum;
    }
    else if constexpr (op == Opcode::Sample)
        Sample(env, ins.texture, ins.sampler, src(0, 0), src(0, 1), r);
    else
        for (int k = 0; k < 4; ++k)
            if (mask & (1u << k))
            {
                // ChooseHandler instantiates this function only for the operations it lists, so
                // the last branch is Max.
                if constexpr (op == Opcode::Mov)
                    r[k] = src(0, k);
                else if constexpr (op == Opcode::Add)
                    r[k] = src(0, k) + src(1, k);
                else if constexpr (op == Opcode::Mul)
                    r[k] = src(0, k) * src(1, k);
                else if constexpr (op == Opcode::Mad)
                    r[k] = src(0, k) * src(1, k) + src(2, k);
                else if constexpr (op == Opcode::Min)
                    r[k] = MinF(src(0, k), src(1, k));
                else
                    r[k] = MaxF(src(0, k), src(1, k));
            }
    // Writing starts once r is complete; a move that swaps two components of one register would
    // otherwise read a value it has just replaced.
    Reg& d = frame[ins.dst];
    for (int k = 0; k < 4; ++k)
        if (mask & (1u << k))
            d.c[k] = sat ? Saturate(r[k]) : r[k];
}

template <Opcode op, bool sat>
InsHandler FastHandler(unsigned mask)
{
    // Masks that write the first one, two, three or four components get code of their own. Others,
    // such as 0x5, share the version that reads the mask from the instruction.
    switch (mask)
    {
    case 0x1:
        return &RunFast<op, sat, 0x1>;
    case 0x3:
        return &RunFast<op, sat, 0x3>;
    case 0x7:
        return &RunFast<op, sat, 0x7>;
    case 0xF:
        return &RunFast<op, sat, 0xF>;
    default:
        return &RunFast<op, sat, 0>;
    }
}

template <Opcode op>
InsHandler FastHandler(bool sat, unsigned mask)
{
    // Turns the run-time flag into a template argument, so RunFast need not test it for each
    // instruction.
    return sat ? FastHandler<op, true>(mask) : FastHandler<op, false>(mask);
}

} // namespace

// Picks the function that runs an instruction and, for plain frame sources, fills in its offsets.
// It has to be called again whenever an operand, the mask or the saturation changes.
InsHandler ChooseHandler(DecodedIns& ins)
{
    // RunFast knows neither relative rows nor modifiers. This return comes before the offsets are
    // filled in, which RunGeneral does not use.
    for (int k = 0; k < ins.nsrc; ++k)
        if (ins.src[k].kind != SrcKind::Frame || ins.src[k].mods != 0)
            return &RunGeneral;
    for (int k = 0; k < 3; ++k)
    {
        // Places beyond nsrc repeat source 0, so all three sets of offsets hold defined values.
        const DecodedSrc& s = ins.src[k < ins.nsrc ? k : 0];
        for (int c = 0; c < 4; ++c)
            ins.offset[k][c] =
                static_cast<std::uint32_t>(s.reg * sizeof(Reg) + s.swz[c] * sizeof(vf));
    }
    switch (ins.op)
    {
    case Opcode::Mov:
        return FastHandler<Opcode::Mov>(ins.sat, ins.mask);
    case Opcode::Add:
        return FastHandler<Opcode::Add>(ins.sat, ins.mask);
    case Opcode::Mul:
        return FastHandler<Opcode::Mul>(ins.sat, ins.mask);
    case Opcode::Mad:
        return FastHandler<Opcode::Mad>(ins.sat, ins.mask);
    case Opcode::Min:
        return FastHandler<Opcode::Min>(ins.sat, ins.mask);
    case Opcode::Max:
        return FastHandler<Opcode::Max>(ins.sat, ins.mask);
    case Opcode::Dp2:
        return FastHandler<Opcode::Dp2>(ins.sat, ins.mask);
    case Opcode::Dp3:
        return FastHandler<Opcode::Dp3>(ins.sat, ins.mask);
    case Opcode::Dp4:
        return FastHandler<Opcode::Dp4>(ins.sat, ins.mask);
    case Opcode::Sample:
        return FastHandler<Opcode::Sample>(ins.sat, ins.mask);
    default:
        return &RunGeneral;
    }
}

InsHandler GeneralHandler()
{
    // This handler works from the decoded operands alone, so it can run an instruction whatever
    // ChooseHandler picked.
    return &RunGeneral;
}

void Execute(const Program::Impl& p, const ExecEnv& env, Reg* frame, vi& live)
{
    // Constants, immediates and inputs must be in the frame already. Only outputs and temps are
    // cleared, and only when the decoder found a read that may come before its write.
    if (p.readsUnwritten)
        std::fill(frame + p.outputBase, frame + p.constBase, Reg{});
    // Discarded lanes go on computing; live only records them for the caller.
    for (const DecodedIns& ins : p.code)
        ins.run(ins, env, frame, live);
}

// Has to run after the constants and immediates are in the frame and before ExecuteGroup, which
// reads the results from the registers at uniformBase.
void ExecuteUniform(const Program::Impl& p, const ExecEnv& env, Reg* frame)
{
    // When a four-wide form of the uniform code was planned, it is run in place of uniformCode.
    if (!p.uniform4Code.empty())
    {
        ExecuteUniform4(p, frame);
        return;
    }
    vi live = SplatI(-1); // uniform code never discards
    for (const DecodedIns& ins : p.uniformCode)
        ins.run(ins, env, frame, live);
}

void ExecuteGroup(const Program::Impl& p, const ExecEnv& env, Reg* frame, vi& live)
{
    // The program was not split, and its groupCode is empty as well, so the whole code is run.
    if (p.uniformCode.empty())
    {
        Execute(p, env, frame, live);
        return;
    }
    // The clearing ends at constBase and the uniform results lie beyond it, so they survive and
    // can serve one group after another.
    if (p.readsUnwritten)
        std::fill(frame + p.outputBase, frame + p.constBase, Reg{});
    for (const DecodedIns& ins : p.groupCode)
        ins.run(ins, env, frame, live);
}

namespace
{
// One switch for the whole process, on by default. It guards no other data, so relaxed loads and
// stores are enough.
std::atomic<bool> hoisting{true};
}

bool UniformHoisting()
{
    return hoisting.load(std::memory_order_relaxed);
}

void SetUniformHoisting(bool on)
{
    // Create and the Execute functions above do not look at the switch, so changing it does not
    // alter programs that already exist.
    hoisting.store(on, std::memory_order_relaxed);
}

} // namespace platform::raster
