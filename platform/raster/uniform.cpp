// The uniform part of a vertex program on one value per component. Every lane of a uniform
// register holds the same value, so one IEEE operation per component gives each lane's bits;
// the operations, their order and the NaN and signed-zero rules are those of the lane
// interpreter (program.cpp).
#include "exec.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace platform::raster
{

using shader::Opcode;

namespace
{

// Uniform registers the scalar form keeps on the stack; programs with more run on lanes.
constexpr std::uint32_t kMaxScalarRegs = 256;

struct Value
{
    float c[4];
};

inline float ScalarMin(float a, float b)
{
    return (a < b || b != b) ? a : b;
}

inline float ScalarMax(float a, float b)
{
    return (a > b || b != b) ? a : b;
}

inline float ScalarSaturate(float v)
{
    v = v > 0.0f ? v : 0.0f; // NaN -> 0
    return v < 1.0f ? v : 1.0f;
}

} // namespace

bool ScalarUniformOp(const DecodedIns& ins)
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

void PlanScalarUniform(Program::Impl& p)
{
    p.uniformScalar = false;
    p.uniformRead.clear();
    if (p.uniformCode.empty() || p.frameSize - p.uniformBase > kMaxScalarRegs)
        return;
    for (const DecodedIns& ins : p.uniformCode)
        if (!ScalarUniformOp(ins))
            return;
    for (const DecodedIns& ins : p.groupCode)
        for (int k = 0; k < ins.nsrc; ++k)
        {
            const DecodedSrc& s = ins.src[k];
            // A relative source's index register may be uniform too.
            const std::uint32_t reg = s.reg;
            if (reg >= p.uniformBase && reg < p.frameSize &&
                std::find(p.uniformRead.begin(), p.uniformRead.end(), reg) == p.uniformRead.end())
                p.uniformRead.push_back(reg);
        }
    p.uniformScalar = true;
}

void ExecuteUniformScalar(const Program::Impl& p, Reg* frame)
{
    Value regs[kMaxScalarRegs];
    const std::uint32_t base = p.uniformBase;
    const auto fetch = [&](const DecodedSrc& s, float out[4])
    {
        // Constant rows and immediates are spread over the lanes: lane 0 holds the value.
        for (int c = 0; c < 4; ++c)
            out[c] = s.reg >= base ? regs[s.reg - base].c[s.swz[c]] : frame[s.reg].c[s.swz[c]][0];
        if (s.mods & shader::kModAbs)
            for (int c = 0; c < 4; ++c)
                out[c] = std::bit_cast<float>(std::bit_cast<std::uint32_t>(out[c]) & 0x7FFFFFFFu);
        if (s.mods & shader::kModNeg)
            for (int c = 0; c < 4; ++c)
                out[c] = -out[c];
    };
    for (const DecodedIns& ins : p.uniformCode)
    {
        float a[4] = {}, b[4] = {}, m[4] = {}, r[4];
        if (ins.nsrc > 0)
            fetch(ins.src[0], a);
        if (ins.nsrc > 1)
            fetch(ins.src[1], b);
        if (ins.nsrc > 2)
            fetch(ins.src[2], m);
        switch (ins.op)
        {
        case Opcode::Mov:
            for (int k = 0; k < 4; ++k)
                r[k] = a[k];
            break;
        case Opcode::Add:
            for (int k = 0; k < 4; ++k)
                r[k] = a[k] + b[k];
            break;
        case Opcode::Mul:
            for (int k = 0; k < 4; ++k)
                r[k] = a[k] * b[k];
            break;
        case Opcode::Mad:
            for (int k = 0; k < 4; ++k)
                r[k] = a[k] * b[k] + m[k];
            break;
        case Opcode::Dp2:
        case Opcode::Dp3:
        case Opcode::Dp4:
        {
            const int n = ins.op == Opcode::Dp2 ? 2 : ins.op == Opcode::Dp3 ? 3 : 4;
            float sum = a[0] * b[0];
            for (int k = 1; k < n; ++k)
                sum += a[k] * b[k];
            for (int k = 0; k < 4; ++k)
                r[k] = sum;
            break;
        }
        case Opcode::Min:
            for (int k = 0; k < 4; ++k)
                r[k] = ScalarMin(a[k], b[k]);
            break;
        default: // Max: PlanScalarUniform admits nothing else
            for (int k = 0; k < 4; ++k)
                r[k] = ScalarMax(a[k], b[k]);
            break;
        }
        Value& d = regs[ins.dst - base];
        for (int k = 0; k < 4; ++k)
            d.c[k] = ins.sat ? ScalarSaturate(r[k]) : r[k];
    }
    for (const std::uint32_t reg : p.uniformRead)
        for (int k = 0; k < 4; ++k)
            frame[reg].c[k] = Splat(regs[reg - base].c[k]);
}

} // namespace platform::raster
