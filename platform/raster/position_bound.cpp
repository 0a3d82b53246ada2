// A vertex program's position as an affine function of its inputs, and the test that bounds a
// draw's positions from the box of its vertices' inputs before anything is shaded. A draw
// that lies wholly off screen then ends without running the vertex program.
#include "exec.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include <emmintrin.h>

namespace platform::raster
{

using shader::Opcode;
using Term = Program::Impl::PositionTerm;

namespace
{

// What a register component holds over the per-group code: a sum of terms, and how many float
// operations gave it.
struct Form
{
    std::vector<Term> terms;
    std::uint32_t ops = 0;
};
using MaybeForm = std::optional<Form>;

// Terms per component beyond which the program is not taken (the engine's have four).
constexpr std::size_t kMaxTerms = 16;

// Values beyond this are not bounded (their sums could overflow in the program).
constexpr double kLargest = 1e30;
// Room for rounding: the program's operations on terms of at most S in magnitude err by less
// than (ops + 1) 2^-24 S (each operation rounds once); twice that, and an absolute part for
// results near zero (denormals flushed or not).
constexpr double kUnit = 1.0 / 8388608.0; // 2^-23
constexpr double kTiny = 1e-30;

MaybeForm Negate(MaybeForm f)
{
    if (f)
        for (Term& t : f->terms)
            t.negated = !t.negated;
    return f;
}

MaybeForm Sum(const MaybeForm& a, const MaybeForm& b)
{
    if (!a || !b || a->terms.size() + b->terms.size() > kMaxTerms)
        return std::nullopt;
    Form f = *a;
    f.terms.insert(f.terms.end(), b->terms.begin(), b->terms.end());
    f.ops = a->ops + b->ops + 1;
    return f;
}

// An input component times a coefficient (either order); anything else is not affine here.
MaybeForm Product(const MaybeForm& a, const MaybeForm& b)
{
    if (!a || !b || a->terms.size() != 1 || b->terms.size() != 1)
        return std::nullopt;
    const Term &x = a->terms[0], &y = b->terms[0];
    const auto pureInput = [](const Term& t)
    { return t.input != -1 && t.coefReg == Program::Impl::kCoefOne; };
    const auto coefficient = [](const Term& t)
    { return t.input == -1 && t.coefReg != Program::Impl::kCoefOne; };
    const Term* in = pureInput(x) && coefficient(y)   ? &x
                     : pureInput(y) && coefficient(x) ? &y
                                                      : nullptr;
    if (!in)
        return std::nullopt;
    const Term& coef = in == &x ? y : x;
    Form f;
    f.terms.push_back(Term{in->input, coef.coefReg, coef.coefComp, x.negated != y.negated});
    f.ops = 1;
    return f;
}

// A pool's value: slot * 16 + mask, as PositionTerm::input holds it.
std::int32_t PoolInput(std::uint32_t slot, std::uint32_t mask)
{
    return -2 - static_cast<std::int32_t>(slot * 16 + mask);
}

std::uint32_t PoolOf(std::int32_t input)
{
    return static_cast<std::uint32_t>(-2 - input);
}

// movc: either value, per lane; both from the same constant buffer's rows, the result is too.
MaybeForm Either(const MaybeForm& a, const MaybeForm& b)
{
    if (!a || !b || a->terms.size() != 1 || b->terms.size() != 1)
        return std::nullopt;
    const Term &x = a->terms[0], &y = b->terms[0];
    const auto pool = [](const Term& t)
    { return t.input <= -2 && t.coefReg == Program::Impl::kCoefOne && !t.negated; };
    if (!pool(x) || !pool(y) || PoolOf(x.input) / 16 != PoolOf(y.input) / 16)
        return std::nullopt;
    const std::uint32_t slot = PoolOf(x.input) / 16;
    const std::uint32_t mask = (PoolOf(x.input) | PoolOf(y.input)) % 16;
    return Form{{Term{PoolInput(slot, mask), Program::Impl::kCoefOne, 0, false}}, 0};
}

} // namespace

void PlanPositionForm(Program::Impl& p)
{
    Program::Impl::PositionForm& out = p.position;
    out = Program::Impl::PositionForm{};
    const shader::Module& m = p.module;
    std::int32_t posReg = -1;
    for (const auto& e : m.outputs)
        if (e.systemValue == shader::SystemValue::Position)
            posReg = static_cast<std::int32_t>(p.outputBase + e.reg);
    if (posReg < 0)
        return;
    // Inputs that read as floats from the vertex elements (no system values).
    std::vector<bool> floatInput(p.inputCount, false);
    for (const auto& in : m.inputs)
        if (in.reg < p.inputCount)
            floatInput[in.reg] = in.systemValue == shader::SystemValue::None &&
                                 in.componentType == shader::ComponentType::Float32;
    const bool split = !p.uniformCode.empty();
    const std::vector<DecodedIns>& code = split ? p.groupCode : p.code;
    // Outputs and temps, component by component; unknown until an instruction writes them
    // (what a register holds before that may come from the group before).
    const std::uint32_t first = p.outputBase, count = p.constBase - p.outputBase;
    std::vector<MaybeForm> state(std::size_t{count} * 4);
    const auto source = [&](const DecodedSrc& s, int c) -> MaybeForm
    {
        if (s.mods & shader::kModAbs)
            return std::nullopt;
        const std::uint8_t comp = s.swz[c];
        MaybeForm f;
        if (s.kind == SrcKind::Relative)
            f = Form{{Term{PoolInput(s.slot, 1u << comp), Program::Impl::kCoefOne, 0, false}}, 0};
        else if (s.reg < p.inputCount)
        {
            if (!floatInput[s.reg])
                return std::nullopt;
            f = Form{{Term{static_cast<std::int32_t>(s.reg * 4 + comp), Program::Impl::kCoefOne, 0,
                           false}},
                     0};
        }
        else if (s.reg < first + count)
            f = state[std::size_t{s.reg - first} * 4 + comp];
        else if (s.reg < p.frameSize)
            f = Form{{Term{-1, s.reg, comp, false}}, 0};
        return s.mods & shader::kModNeg ? Negate(f) : f;
    };
    for (const DecodedIns& ins : code)
    {
        if (ins.op == Opcode::DiscardNz || ins.dst < first || ins.dst >= first + count)
            continue;
        MaybeForm result[4];
        for (int c = 0; c < 4; ++c)
        {
            if (!(ins.mask & (1 << c)) || ins.sat)
                continue;
            switch (ins.op)
            {
            case Opcode::Mov:
                result[c] = source(ins.src[0], c);
                break;
            case Opcode::Add:
                result[c] = Sum(source(ins.src[0], c), source(ins.src[1], c));
                break;
            case Opcode::Mul:
                result[c] = Product(source(ins.src[0], c), source(ins.src[1], c));
                break;
            case Opcode::Mad:
                result[c] = Sum(Product(source(ins.src[0], c), source(ins.src[1], c)),
                                source(ins.src[2], c));
                break;
            case Opcode::Movc:
                result[c] = Either(source(ins.src[1], c), source(ins.src[2], c));
                break;
            default:
                break;
            }
        }
        for (int c = 0; c < 4; ++c)
            if (ins.mask & (1 << c))
                state[std::size_t{ins.dst - first} * 4 + c] = result[c];
    }
    for (int c = 0; c < 4; ++c)
    {
        const MaybeForm& f = state[std::size_t{posReg - first} * 4 + c];
        if (!f)
            return;
        out.terms[c] = f->terms;
        out.ops[c] = f->ops;
        for (const Term& t : f->terms)
        {
            if (t.input >= 0 && std::find(out.inputRegs.begin(), out.inputRegs.end(),
                                          t.input / 4) == out.inputRegs.end())
                out.inputRegs.push_back(static_cast<std::uint32_t>(t.input / 4));
            if (t.input <= -2 &&
                std::find(out.pools.begin(), out.pools.end(), PoolOf(t.input)) == out.pools.end())
                out.pools.push_back(PoolOf(t.input));
            out.afterUniform = out.afterUniform || (split && t.coefReg != Program::Impl::kCoefOne &&
                                                    t.coefReg >= p.uniformBase);
        }
    }
    for (auto& terms : out.terms)
        for (Term& t : terms)
            if (t.input >= 0)
            {
                t.slot = static_cast<std::uint8_t>(
                    std::find(out.inputRegs.begin(), out.inputRegs.end(), t.input / 4) -
                    out.inputRegs.begin());
                t.comp = static_cast<std::uint8_t>(t.input % 4);
            }
            else if (t.input <= -2)
                t.slot = static_cast<std::uint8_t>(
                    out.inputRegs.size() +
                    (std::find(out.pools.begin(), out.pools.end(), PoolOf(t.input)) -
                     out.pools.begin()));
    out.byRegister = !out.terms[0].empty();
    for (int c = 1; c < 4; ++c)
    {
        out.byRegister = out.byRegister && out.terms[c].size() == out.terms[0].size();
        for (std::size_t j = 0; out.byRegister && j < out.terms[0].size(); ++j)
        {
            const Term &a = out.terms[0][j], &b = out.terms[c][j];
            out.byRegister = a.input == b.input && a.coefReg == b.coefReg &&
                             a.negated == b.negated && a.coefComp == 0 && b.coefComp == c &&
                             a.coefReg != Program::Impl::kCoefOne;
        }
    }
    for (int c = 0; c < 4; ++c)
        out.roomScale[c] =
            static_cast<float>((2.0 * double(out.ops[c] + out.terms[0].size() + 4) + 4.0) * kUnit);
    out.affine = true;
}

namespace
{

bool FloatWords(std::uint32_t fmt)
{
    return fmt == format::R32_FLOAT || fmt == format::R32G32_FLOAT ||
           fmt == format::R32G32B32_FLOAT || fmt == format::R32G32B32A32_FLOAT;
}

std::uint32_t WordsOf(std::uint32_t fmt)
{
    return fmt == format::R32G32B32A32_FLOAT ? 4
           : fmt == format::R32G32B32_FLOAT  ? 3
           : fmt == format::R32G32_FLOAT     ? 2
                                             : 1;
}

} // namespace

namespace
{

// One vertex's element as the vertex fetch reads it: zeros when not wholly inside its buffer,
// missing components 0, 0, 0, 1 (`keep` the words it has, `filled` the rest).
inline __m128 ReadElement(const std::uint8_t* data, std::uint64_t end, std::uint64_t at,
                          std::uint32_t bytes, __m128 keep, __m128 filled)
{
    if (data && at + 16 <= end) [[likely]]
        return _mm_or_ps(_mm_and_ps(_mm_loadu_ps(reinterpret_cast<const float*>(data + at)), keep),
                         filled);
    if (!data || at + bytes > end)
        return _mm_setzero_ps();
    alignas(16) float w[4] = {};
    if (bytes == 12)
        std::memcpy(w, data + at, 12);
    else if (bytes == 8)
        std::memcpy(w, data + at, 8);
    else
        std::memcpy(w, data + at, 4);
    return _mm_or_ps(_mm_and_ps(_mm_load_ps(w), keep), filled);
}

// The index at position `pos` of the draw as the fetch reads it (0 outside the buffer).
inline std::uint32_t ReadIndex(const std::uint8_t* data, std::uint64_t end, std::uint64_t offset,
                               std::uint32_t size, std::uint64_t pos)
{
    const std::uint64_t at = offset + pos * size;
    std::uint32_t index = 0;
    if (data && at + size <= end)
    {
        if (size == 2)
        {
            std::uint16_t v16;
            std::memcpy(&v16, data + at, 2);
            index = v16;
        }
        else
            std::memcpy(&index, data + at, 4);
    }
    return index;
}

// A term's coefficients: the kept uniform values when the draw has them, else lane 0 of the
// frame's register.
inline __m128 CoefOf(const Program::Impl& p, const Reg* frame, const float* values, const Term& t)
{
    if (values)
        return _mm_load_ps(values + std::size_t{t.coefReg - p.constBase} * 4);
    const Reg& r = frame[t.coefReg];
    return _mm_setr_ps(r.c[0][0], r.c[1][0], r.c[2][0], r.c[3][0]);
}

std::atomic<bool> gPositionBounds{true};
thread_local std::uint64_t tBoundRejected = 0;

bool Outside(const Program::Impl& p, const Reg* frame, const float* values, const PipelineState& s,
             const StageBindings& bindings, const DrawCall& call, std::uint32_t n,
             const PositionInput* inputs, const PositionLimits& limits)
{
    const Program::Impl::PositionForm& form = p.position;
    if (!form.affine || n == 0)
        return false;
    // The box of every input the form reads, over the draw's vertices, as the vertex fetch
    // reads them: indices outside the index buffer read as 0, elements not wholly inside their
    // buffer as zeros, missing components as 0, 0, 0, 1.
    constexpr std::uint32_t kMaxInputs = 4, kMaxPools = 4, kMaxPoolRows = 16;
    const std::size_t regs = form.inputRegs.size();
    if (regs > kMaxInputs || form.pools.size() > kMaxPools)
        return false;
    const __m128 signs = _mm_set1_ps(-0.0f), largest = _mm_set1_ps(1e30f);
    __m128 lo[kMaxInputs], hi[kMaxInputs], keep[kMaxInputs], missing[kMaxInputs];
    for (std::size_t k = 0; k < regs; ++k)
    {
        const InputElement* e = inputs[k].element;
        if (e && (!FloatWords(e->format) || e->slot >= kMaxVertexStreams))
            return false;
        lo[k] = _mm_set1_ps(std::numeric_limits<float>::infinity());
        hi[k] = _mm_set1_ps(-std::numeric_limits<float>::infinity());
        const std::uint32_t words = e ? WordsOf(e->format) : 0;
        keep[k] = _mm_castsi128_ps(
            _mm_setr_epi32(-1, words > 1 ? -1 : 0, words > 2 ? -1 : 0, words > 3 ? -1 : 0));
        missing[k] = _mm_setr_ps(0.0f, 0.0f, 0.0f, words > 3 ? 0.0f : 1.0f);
    }
    __m128 fine = _mm_castsi128_ps(_mm_set1_epi32(-1)); // every value finite and not huge
    const std::uint32_t indexSize = s.indexFormat == format::R16_UINT ? 2 : 4;
    const std::uint8_t* const indexData = call.indexed ? s.indexData : nullptr;
    const std::uint64_t indexEnd = s.indexSize, indexOffset = s.indexOffset;
    const std::uint32_t baseVertex = static_cast<std::uint32_t>(call.baseVertex);
    // A draw whose first vertex lands inside the clip planes and the clip rectangle is not
    // outside them: most draws on the screen are settled so from that vertex alone (an
    // estimate: a draw it lets through is still tested after shading).
    if (form.byRegister && form.pools.empty())
    {
        const std::uint32_t id =
            call.indexed
                ? ReadIndex(indexData, indexEnd, indexOffset, indexSize, call.start) + baseVertex
                : call.start;
        alignas(16) float first[kMaxInputs][4] = {};
        for (std::size_t k = 0; k < regs; ++k)
            if (const InputElement* e = inputs[k].element)
            {
                const VertexStream& vsm = s.streams[e->slot];
                const std::uint64_t stride = e->perInstance ? 0 : vsm.stride;
                _mm_store_ps(first[k],
                             ReadElement(vsm.data, vsm.size,
                                         std::uint64_t{vsm.offset} + e->offset + id * stride,
                                         WordsOf(e->format) * 4, keep[k], missing[k]));
            }
        __m128 at = _mm_setzero_ps();
        for (const Term& t : form.terms[0])
        {
            __m128 coef = CoefOf(p, frame, values, t);
            if (t.negated)
                coef = _mm_xor_ps(coef, signs);
            at = _mm_add_ps(
                at, t.input == -1 ? coef : _mm_mul_ps(_mm_set1_ps(first[t.slot][t.comp]), coef));
        }
        alignas(16) float q[4];
        _mm_store_ps(q, at);
        // In front of the eye, inside the depth planes, and on the rectangle (so inside the
        // guard band's planes too).
        if (q[3] > 2e-6f && (!limits.depthClip || (q[2] >= 0.0f && q[2] <= q[3])))
        {
            const Viewport& vp = limits.viewport;
            const float sx = (q[0] / q[3] + 1.0f) * vp.width * 0.5f + vp.x;
            const float sy = (1.0f - q[1] / q[3]) * vp.height * 0.5f + vp.y;
            if (sx > limits.left && sx < limits.right && sy > limits.top && sy < limits.bottom)
                return false;
        }
    }
    for (std::size_t k = 0; k < regs; ++k)
    {
        const InputElement* e = inputs[k].element;
        if (!e)
        {
            lo[k] = hi[k] = _mm_setzero_ps();
            continue;
        }
        const VertexStream& vsm = s.streams[e->slot];
        const std::uint8_t* const data = vsm.data;
        const std::uint64_t end = vsm.size, stride = e->perInstance ? 0 : vsm.stride;
        const std::uint64_t base = std::uint64_t{vsm.offset} + e->offset;
        const std::uint32_t bytes = WordsOf(e->format) * 4;
        __m128 l = lo[k], h = hi[k];
        const __m128 kept = keep[k], filled = missing[k];
        const auto add = [&](std::uint32_t id)
        {
            const __m128 v = ReadElement(data, end, base + id * stride, bytes, kept, filled);
            fine = _mm_and_ps(fine, _mm_cmple_ps(_mm_andnot_ps(signs, v), largest));
            l = _mm_min_ps(l, v);
            h = _mm_max_ps(h, v);
        };
        const std::uint64_t first = call.start;
        if (!call.indexed)
            for (std::uint32_t i = 0; i < n; ++i)
                add(static_cast<std::uint32_t>(first + i));
        else if (indexSize == 4 && indexData && indexOffset + (first + n) * 4 <= indexEnd)
        {
            // Every index inside the buffer (the common case).
            const std::uint8_t* from = indexData + indexOffset + first * 4;
            for (std::uint32_t i = 0; i < n; ++i)
            {
                std::uint32_t index;
                std::memcpy(&index, from + std::size_t{i} * 4, 4);
                add(index + baseVertex);
            }
        }
        else
            for (std::uint32_t i = 0; i < n; ++i)
                add(ReadIndex(indexData, indexEnd, indexOffset, indexSize, first + i) + baseVertex);
        lo[k] = l;
        hi[k] = h;
    }
    if (_mm_movemask_ps(fine) != 0xF) // NaN, infinities or huge values
        return false;
    alignas(16) float los[kMaxInputs + kMaxPools][4], his[kMaxInputs + kMaxPools][4];
    for (std::size_t k = 0; k < regs; ++k)
    {
        _mm_store_ps(los[k], lo[k]);
        _mm_store_ps(his[k], hi[k]);
    }
    // Each pool's values: its components of every row of its buffer, and zero (what a row
    // outside the buffer reads as).
    for (std::size_t k = 0; k < form.pools.size(); ++k)
    {
        const std::uint32_t slot = form.pools[k] / 16, mask = form.pools[k] % 16;
        const ConstantBufferView& cb = bindings.constantBuffers[slot];
        const std::size_t rows = cb.data ? cb.size / 16 : 0;
        if (rows > kMaxPoolRows)
            return false;
        float low = 0.0f, high = 0.0f;
        for (std::size_t r = 0; r < rows; ++r)
            for (int c = 0; c < 4; ++c)
                if (mask & (1u << c))
                {
                    float v;
                    std::memcpy(&v, cb.data + r * 16 + std::size_t(c) * 4, 4);
                    if (!(std::fabs(v) <= 1e30f))
                        return false;
                    low = std::min(low, v);
                    high = std::max(high, v);
                }
        los[regs + k][0] = low;
        his[regs + k][0] = high;
    }
    // Each position component's range over the box, widened by the rounding of the program
    // and of the sums here.
    double minOf[4], maxOf[4];
    if (form.byRegister)
    {
        // Single precision, the four components at once: these sums err by less than
        // (terms + 1) 2^-24 of the terms' magnitudes, which the room takes in as well.
        const std::vector<Term>& terms = form.terms[0];
        __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps(), size = _mm_setzero_ps();
        __m128 coefFine = _mm_castsi128_ps(_mm_set1_epi32(-1));
        for (const Term& t : terms)
        {
            __m128 coef = CoefOf(p, frame, values, t);
            coefFine = _mm_and_ps(coefFine, _mm_cmple_ps(_mm_andnot_ps(signs, coef), largest));
            if (t.negated)
                coef = _mm_xor_ps(coef, signs);
            __m128 p0 = coef, p1 = coef;
            if (t.input != -1)
            {
                p0 = _mm_mul_ps(_mm_set1_ps(los[t.slot][t.comp]), coef);
                p1 = _mm_mul_ps(_mm_set1_ps(his[t.slot][t.comp]), coef);
            }
            a = _mm_add_ps(a, _mm_min_ps(p0, p1));
            b = _mm_add_ps(b, _mm_max_ps(p0, p1));
            size = _mm_add_ps(size, _mm_max_ps(_mm_andnot_ps(signs, p0), _mm_andnot_ps(signs, p1)));
        }
        if (_mm_movemask_ps(_mm_and_ps(coefFine, _mm_cmple_ps(size, largest))) != 0xF)
            return false;
        // The room, 2 (ops + terms + 4) 2^-23 of the magnitudes, and 2^-21 more for the
        // rounding of the room's own sums here.
        const __m128 room = _mm_add_ps(_mm_mul_ps(size, _mm_load_ps(form.roomScale)),
                                       _mm_set1_ps(static_cast<float>(kTiny)));
        alignas(16) float lowest[4], highest[4];
        _mm_store_ps(lowest, _mm_sub_ps(a, room));
        _mm_store_ps(highest, _mm_add_ps(b, room));
        for (int c = 0; c < 4; ++c)
        {
            minOf[c] = lowest[c];
            maxOf[c] = highest[c];
        }
    }
    else
        for (int c = 0; c < 4; ++c)
        {
            double a = 0.0, b = 0.0, size = 0.0;
            for (const Term& t : form.terms[c])
            {
                double coef = 1.0;
                if (t.coefReg != Program::Impl::kCoefOne)
                    coef = values ? values[std::size_t{t.coefReg - p.constBase} * 4 + t.coefComp]
                                  : frame[t.coefReg].c[t.coefComp][0];
                if (!(std::fabs(coef) <= kLargest))
                    return false;
                if (t.negated)
                    coef = -coef;
                double x0 = 1.0, x1 = 1.0;
                if (t.input != -1)
                {
                    x0 = los[t.slot][t.comp];
                    x1 = his[t.slot][t.comp];
                }
                const double p0 = x0 * coef, p1 = x1 * coef;
                a += std::min(p0, p1);
                b += std::max(p0, p1);
                size += std::max(std::fabs(p0), std::fabs(p1));
            }
            if (!(size <= kLargest))
                return false;
            const double room = 2.0 * (form.ops[c] + 2) * kUnit * size + kTiny;
            minOf[c] = a - room;
            maxOf[c] = b + room;
        }
    const double x0 = minOf[0], x1 = maxOf[0], y0 = minOf[1], y1 = maxOf[1];
    const double z0 = minOf[2], z1 = maxOf[2], w0 = minOf[3], w1 = maxOf[3];
    // The sides first (what an off-screen sprite is found by): in front of the eye at every
    // vertex, and placed as the viewport places a vertex, beyond the side, with room for the
    // placement's roundings.
    if (w0 > 0.0)
    {
        const double rx0 = x0 >= 0.0 ? x0 / w1 : x0 / w0, rx1 = x1 >= 0.0 ? x1 / w0 : x1 / w1;
        const double ry0 = y0 >= 0.0 ? y0 / w1 : y0 / w0, ry1 = y1 >= 0.0 ? y1 / w0 : y1 / w1;
        const Viewport& vp = limits.viewport;
        const double hw = double(vp.width) * 0.5, hh = double(vp.height) * 0.5;
        const double sx0 = (rx0 + 1.0) * hw + vp.x, sx1 = (rx1 + 1.0) * hw + vp.x;
        const double sy0 = (1.0 - ry1) * hh + vp.y, sy1 = (1.0 - ry0) * hh + vp.y;
        const double roomX =
            16.0 * kUnit *
                ((std::max(std::fabs(rx0), std::fabs(rx1)) + 1.0) * hw + std::fabs(vp.x)) +
            kTiny;
        const double roomY =
            16.0 * kUnit *
                ((std::max(std::fabs(ry0), std::fabs(ry1)) + 1.0) * hh + std::fabs(vp.y)) +
            kTiny;
        if (std::fabs(sx0) <= kLargest && std::fabs(sx1) <= kLargest &&
            std::fabs(sy0) <= kLargest && std::fabs(sy1) <= kLargest &&
            (sx1 + roomX <= limits.left || sx0 - roomX >= limits.right ||
             sy1 + roomY <= limits.top || sy0 - roomY >= limits.bottom))
            return true;
    }
    // The clip planes, each as the shaded test computes its distance in single precision:
    // negative at every vertex, with room for that distance's two roundings.
    const double gx = limits.guardX, gy = limits.guardY;
    const auto below = [](double value, double magnitude)
    { return value + 4.0 * kUnit * magnitude + kTiny < 0.0; };
    const double ax = std::max(std::fabs(x0), std::fabs(x1));
    const double ay = std::max(std::fabs(y0), std::fabs(y1));
    const double az = std::max(std::fabs(z0), std::fabs(z1));
    const double aw = std::max(std::fabs(w0), std::fabs(w1));
    const double minW = static_cast<double>(1e-6f); // the clipper's first plane
    if (below(w1 - minW, aw + minW) || below(gx * w1 + x1, gx * aw + ax) ||
        below(gx * w1 - x0, gx * aw + ax) || below(gy * w1 + y1, gy * aw + ay) ||
        below(gy * w1 - y0, gy * aw + ay))
        return true;
    return limits.depthClip && (below(z1, az) || below(w1 - z0, aw + az));
}

} // namespace

bool PositionsOutside(const Program::Impl& p, const Reg* frame, const float* values,
                      const PipelineState& s, const StageBindings& bindings, const DrawCall& call,
                      std::uint32_t n, const PositionInput* inputs, const PositionLimits& limits)
{
    if (!Outside(p, frame, values, s, bindings, call, n, inputs, limits))
        return false;
    ++tBoundRejected;
    return true;
}

bool PositionBounds()
{
    return gPositionBounds.load(std::memory_order_relaxed);
}

void SetPositionBounds(bool on)
{
    gPositionBounds.store(on, std::memory_order_relaxed);
}

std::uint64_t BoundRejectedDrawCount()
{
    return tBoundRejected;
}

} // namespace platform::raster
