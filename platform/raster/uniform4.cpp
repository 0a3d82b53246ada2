// The uniform part of a vertex program with a register's four components in one 4-lane
// vector. Every lane of a uniform register holds the same value, so one operation per
// component gives each lane's bits: the operations, their order and the NaN and signed-zero
// rules are those of the lane interpreter (program.cpp).
#include "exec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace platform::raster
{

using shader::Opcode;

namespace
{

// Uniform registers whose values ExecuteUniform4 keeps on the stack; more run on lanes.
constexpr std::uint32_t kMaxRegs = 256;

bool Takes(const DecodedIns& ins)
{
    switch (ins.op)
    {
    case Opcode::Mov:
    case Opcode::Add:
    case Opcode::Mul:
    case Opcode::Mad:
    case Opcode::Dp2:
    case Opcode::Dp3:
    case Opcode::Dp4:
    case Opcode::Min:
    case Opcode::Max:
        break;
    default:
        return false;
    }
    for (int k = 0; k < ins.nsrc; ++k)
        if (ins.src[k].kind != SrcKind::Frame)
            return false;
    return ins.mask == 0xF;
}

// m ? a : b per lane, m all ones or all zeros.
inline __m128 Pick(__m128 m, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
}

inline __m128 Saturate(__m128 v)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    v = Pick(_mm_cmpgt_ps(v, zero), v, zero); // NaN -> 0
    return Pick(_mm_cmplt_ps(v, one), v, one);
}

inline __m128 Fetch(const Program::Impl::Uniform4Src& s, const float* values)
{
    const __m128 signs = _mm_set1_ps(-0.0f);
    const float* from = values + s.at;
    __m128 v;
    if (s.shape == 0)
        v = _mm_load_ps(from);
    else if (s.shape == 1)
        v = _mm_set1_ps(from[s.swz[0]]);
    else
        v = _mm_setr_ps(from[s.swz[0]], from[s.swz[1]], from[s.swz[2]], from[s.swz[3]]);
    if (s.mods != 0) [[unlikely]]
    {
        if (s.mods & shader::kModAbs)
            v = _mm_andnot_ps(signs, v);
        if (s.mods & shader::kModNeg)
            v = _mm_xor_ps(signs, v);
    }
    return v;
}

// Any instruction PlanUniform4 takes.
void RunGeneral(const Program::Impl::Uniform4Ins& ins, float* values)
{
    const __m128 a = Fetch(ins.src[0], values);
    const __m128 b = ins.nsrc > 1 ? Fetch(ins.src[1], values) : _mm_setzero_ps();
    __m128 r;
    switch (ins.op)
    {
    case Opcode::Mov:
        r = a;
        break;
    case Opcode::Add:
        r = _mm_add_ps(a, b);
        break;
    case Opcode::Mul:
        r = _mm_mul_ps(a, b);
        break;
    case Opcode::Mad:
        r = _mm_add_ps(_mm_mul_ps(a, b), Fetch(ins.src[2], values));
        break;
    case Opcode::Dp2:
    case Opcode::Dp3:
    case Opcode::Dp4:
    {
        // The products one by one, summed in order as the lanes do.
        alignas(16) float prod[4];
        _mm_store_ps(prod, _mm_mul_ps(a, b));
        const int n = ins.op == Opcode::Dp2 ? 2 : ins.op == Opcode::Dp3 ? 3 : 4;
        float sum = prod[0];
        for (int k = 1; k < n; ++k)
            sum += prod[k];
        r = _mm_set1_ps(sum);
        break;
    }
    case Opcode::Min:
        r = Pick(_mm_or_ps(_mm_cmplt_ps(a, b), _mm_cmpunord_ps(b, b)), a, b);
        break;
    default: // Max: PlanUniform4 takes nothing else
        r = Pick(_mm_or_ps(_mm_cmpgt_ps(a, b), _mm_cmpunord_ps(b, b)), a, b);
        break;
    }
    _mm_store_ps(values + ins.dst, ins.sat ? Saturate(r) : r);
}

// A source without modifiers of shape 0 (as it is) or 1 (one component for all).
template <int Shape>
inline __m128 Plain(const Program::Impl::Uniform4Src& s, const float* values)
{
    if constexpr (Shape == 0)
        return _mm_load_ps(values + s.at);
    else
        return _mm_set1_ps(values[s.at + s.swz[0]]);
}

// The transforms' moves, sums, products and multiply-adds without saturation: the general
// handler's operations with the shapes fixed.
template <Opcode Op, int A, int B, int C>
void RunPlain(const Program::Impl::Uniform4Ins& ins, float* values)
{
    const __m128 a = Plain<A>(ins.src[0], values);
    __m128 r;
    if constexpr (Op == Opcode::Mov)
        r = a;
    else if constexpr (Op == Opcode::Add)
        r = _mm_add_ps(a, Plain<B>(ins.src[1], values));
    else if constexpr (Op == Opcode::Mul)
        r = _mm_mul_ps(a, Plain<B>(ins.src[1], values));
    else
        r = _mm_add_ps(_mm_mul_ps(a, Plain<B>(ins.src[1], values)), Plain<C>(ins.src[2], values));
    _mm_store_ps(values + ins.dst, r);
}

using Handler = void (*)(const Program::Impl::Uniform4Ins&, float*);

template <Opcode Op>
constexpr Handler kPlain[2][2][2] = {
    {{RunPlain<Op, 0, 0, 0>, RunPlain<Op, 0, 0, 1>},
     {RunPlain<Op, 0, 1, 0>, RunPlain<Op, 0, 1, 1>}},
    {{RunPlain<Op, 1, 0, 0>, RunPlain<Op, 1, 0, 1>},
     {RunPlain<Op, 1, 1, 0>, RunPlain<Op, 1, 1, 1>}},
};

// mul d0, a.c0, b0; mad d1, a.c1, b1, d0; mad d2, a.c2, b2, d1; mad d3, a.c3, b3, d2: a
// row vector times a matrix (the transforms' products), kept in registers from one
// instruction to the next instead of going through the values; every result is stored as the
// instructions store it, and the operations and their order are theirs.
void RunRowTimesMatrix(const Program::Impl::Uniform4Ins& ins, float* values)
{
    const Program::Impl::Uniform4Ins* in = &ins;
    __m128 r = _mm_mul_ps(Plain<1>(in[0].src[0], values), Plain<0>(in[0].src[1], values));
    _mm_store_ps(values + in[0].dst, r);
    for (int k = 1; k < 4; ++k)
    {
        r = _mm_add_ps(_mm_mul_ps(Plain<1>(in[k].src[0], values), Plain<0>(in[k].src[1], values)),
                       r);
        _mm_store_ps(values + in[k].dst, r);
    }
}

// Whether instructions [i, i + 4) form a row times a matrix that RunRowTimesMatrix may run:
// plain sources, each multiply-add adding the result before it, and no source among the
// results the group writes before reading it.
bool RowTimesMatrix(const std::vector<Program::Impl::Uniform4Ins>& code, std::size_t i)
{
    if (i + 4 > code.size())
        return false;
    for (std::size_t k = 0; k < 4; ++k)
    {
        const Program::Impl::Uniform4Ins& ins = code[i + k];
        if (ins.op != (k == 0 ? Opcode::Mul : Opcode::Mad) || ins.sat)
            return false;
        const auto& a = ins.src[0];
        const auto& b = ins.src[1];
        if (a.mods || a.shape != 1 || b.mods || b.shape != 0)
            return false;
        if (k > 0 &&
            (ins.src[2].mods || ins.src[2].shape != 0 || ins.src[2].at != code[i + k - 1].dst))
            return false;
        for (std::size_t j = 0; j < k; ++j)
        {
            const std::uint32_t written = code[i + j].dst;
            if (a.at == written || b.at == written)
                return false;
        }
    }
    return true;
}

Handler PickHandler(const Program::Impl::Uniform4Ins& ins)
{
    if (ins.sat)
        return RunGeneral;
    int shape[3] = {0, 0, 0};
    for (int k = 0; k < ins.nsrc; ++k)
    {
        if (ins.src[k].mods != 0 || ins.src[k].shape > 1)
            return RunGeneral;
        shape[k] = ins.src[k].shape;
    }
    switch (ins.op)
    {
    case Opcode::Mov:
        return kPlain<Opcode::Mov>[shape[0]][0][0];
    case Opcode::Add:
        return kPlain<Opcode::Add>[shape[0]][shape[1]][0];
    case Opcode::Mul:
        return kPlain<Opcode::Mul>[shape[0]][shape[1]][0];
    case Opcode::Mad:
        return kPlain<Opcode::Mad>[shape[0]][shape[1]][shape[2]];
    default:
        return RunGeneral;
    }
}

} // namespace

void PlanUniform4(Program::Impl& p)
{
    p.uniform4Code.clear();
    p.uniformConsts.clear();
    p.uniformRead.clear();
    if (p.uniformCode.empty() || p.frameSize - p.constBase > kMaxRegs)
        return;
    if (!std::all_of(p.uniformCode.begin(), p.uniformCode.end(), Takes))
        return;
    for (const DecodedIns& ins : p.uniformCode)
    {
        Program::Impl::Uniform4Ins u{};
        u.op = ins.op;
        u.sat = ins.sat;
        u.nsrc = ins.nsrc;
        u.dst = (ins.dst - p.constBase) * 4;
        for (int k = 0; k < ins.nsrc; ++k)
        {
            const DecodedSrc& from = ins.src[k];
            if (from.reg < p.constBase)
            {
                p.uniform4Code.clear(); // not uniform (never so after the split): on lanes
                p.uniformConsts.clear();
                return;
            }
            Program::Impl::Uniform4Src& to = u.src[k];
            to.at = (from.reg - p.constBase) * 4;
            to.mods = from.mods;
            bool same = true, identity = true;
            for (int c = 0; c < 4; ++c)
            {
                to.swz[c] = from.swz[c];
                same = same && from.swz[c] == from.swz[0];
                identity = identity && from.swz[c] == c;
            }
            to.shape = identity ? 0 : same ? 1 : 2;
            if (from.reg < p.uniformBase &&
                std::find(p.uniformConsts.begin(), p.uniformConsts.end(), from.reg) ==
                    p.uniformConsts.end())
                p.uniformConsts.push_back(from.reg);
        }
        u.run = PickHandler(u);
        p.uniform4Code.push_back(u);
    }
    for (std::size_t i = 0; i < p.uniform4Code.size(); ++i)
        if (RowTimesMatrix(p.uniform4Code, i))
        {
            p.uniform4Code[i].run = RunRowTimesMatrix;
            p.uniform4Code[i].span = 4;
            i += 3;
        }
    p.constGroupRead.assign(p.constants.size(), 0);
    for (const DecodedIns& ins : p.groupCode)
        for (int k = 0; k < ins.nsrc; ++k)
        {
            // A relative source's index register may be uniform too.
            const std::uint32_t reg = ins.src[k].reg;
            if (reg >= p.uniformBase && reg < p.frameSize &&
                std::find(p.uniformRead.begin(), p.uniformRead.end(), reg) == p.uniformRead.end())
                p.uniformRead.push_back(reg);
            if (reg >= p.constBase && reg < p.immBase)
                p.constGroupRead[reg - p.constBase] = 1;
        }
}

void ExecuteUniform4(const Program::Impl& p, Reg* frame)
{
    alignas(16) float values[kMaxRegs * 4];
    // Constant rows and immediates are spread over the lanes: lane 0 holds each component.
    for (const std::uint32_t reg : p.uniformConsts)
    {
        const Reg& r = frame[reg];
        _mm_store_ps(values + (reg - p.constBase) * 4,
                     _mm_setr_ps(r.c[0][0], r.c[1][0], r.c[2][0], r.c[3][0]));
    }
    RunUniform4(p, values);
    SplatUniform4(p, values, frame);
}

void PrepareImmediates4(const Program::Impl& p, float* values)
{
    for (std::size_t i = 0; i < p.immediates.size(); ++i)
        std::memcpy(values + (p.immBase - p.constBase + i) * 4, p.immediates[i].data(), 16);
}

void RunUniform4(const Program::Impl& p, float* values)
{
    const Program::Impl::Uniform4Ins* code = p.uniform4Code.data();
    for (std::size_t i = 0, n = p.uniform4Code.size(); i < n; i += code[i].span)
        code[i].run(code[i], values);
}

void SplatUniform4(const Program::Impl& p, const float* values, Reg* frame)
{
    for (const std::uint32_t reg : p.uniformRead)
    {
        const __m128 v = _mm_load_ps(values + (reg - p.constBase) * 4);
        Reg& r = frame[reg];
        const __m128 c[4] = {_mm_shuffle_ps(v, v, 0x00), _mm_shuffle_ps(v, v, 0x55),
                             _mm_shuffle_ps(v, v, 0xAA), _mm_shuffle_ps(v, v, 0xFF)};
        for (int k = 0; k < 4; ++k)
        {
            std::memcpy(&r.c[k], &c[k], 16);
            std::memcpy(reinterpret_cast<char*>(&r.c[k]) + 16, &c[k], 16);
        }
    }
}

} // namespace platform::raster
