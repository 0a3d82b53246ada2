// Bytecode to GLSL 330. Registers are untyped 32-bit values, so every register is a uvec4 of
// bits and each instruction reinterprets its sources as its operation needs: floats through
// uintBitsToFloat, integers as they are. Modifiers (negate, absolute value) act on the sign
// bit, as the software device applies them. Constant buffers are std140 blocks of uvec4 rows
// (the platform's 16-byte rows); a relative row outside the buffer reads zero.

#include "program.h"

#include <atomic>
#include <cstdio>
#include <set>
#include <sstream>

namespace platform::gl
{

using shader::File;
using shader::Opcode;

namespace
{

// Counts successful translations over the whole process. Translators on different threads may
// share it; relaxed order is enough because a serial has to be unique, not to publish other data.
std::atomic<std::uint64_t> serials{0};

// Starts the names of uniforms, samplers and row helpers. GL merges uniforms of one name across
// the stages of a linked program, so buffer 0 of the vertex stage and buffer 0 of the pixel stage
// must be named apart.
const char* Prefix(shader::Stage stage)
{
    return stage == shader::Stage::Vertex ? "vs" : "ps";
}

// Helpers every shader carries: the platform's saturate (NaN to 0), min/max that pass on the
// first operand when the second is NaN, and the clamping float to integer conversions.
const char* const kHelpers = R"(uvec4 fb(vec4 v) { return floatBitsToUint(v); }
vec4 bf(uvec4 v) { return uintBitsToFloat(v); }
uvec4 mask(bvec4 b) { return uvec4(b) * 0xFFFFFFFFu; }
uvec4 pick(uvec4 m, uvec4 a, uvec4 b) { return (a & m) | (b & ~m); }
vec4 sat(vec4 v) {
    v = bf(pick(mask(greaterThan(v, vec4(0.0))), fb(v), uvec4(0u)));
    return bf(pick(mask(lessThan(v, vec4(1.0))), fb(v), fb(vec4(1.0))));
}
vec4 vmin(vec4 a, vec4 b) { return bf(pick(mask(lessThan(a, b)) | mask(isnan(b)), fb(a), fb(b))); }
vec4 vmax(vec4 a, vec4 b) { return bf(pick(mask(greaterThan(a, b)) | mask(isnan(b)), fb(a), fb(b))); }
uvec4 ftoi(vec4 v) {
    uvec4 r;
    for (int k = 0; k < 4; ++k) {
        float x = v[k];
        r[k] = isnan(x) ? 0u : x >= 2147483648.0 ? 0x7FFFFFFFu
             : x <= -2147483648.0 ? 0x80000000u : uint(int(x));
    }
    return r;
}
uvec4 ftou(vec4 v) {
    uvec4 r;
    for (int k = 0; k < 4; ++k) {
        float x = v[k];
        r[k] = !(x > 0.0) ? 0u : x >= 4294967296.0 ? 0xFFFFFFFFu : uint(x);
    }
    return r;
}
)";

// Turns one module into GLSL text. Run walks the code, Instruction makes one statement per opcode
// from the strings Source gives, and Write adds destination, mask and saturation. Use an instance
// for one Run, since the sampler pairs it gathers are not cleared.
class Translator
{
public:
    // Keeps a reference, so the module must outlive the translator.
    explicit Translator(const shader::Module& module) : m(module) {}

    // Builds declarations and statements in separate streams, because the samplers to declare are
    // known only once the code has been walked. On failure it returns before `out` is touched.
    bool Run(Program& out, std::string* error)
    {
        std::ostringstream decl;
        const char* p = Prefix(m.stage);
        for (const shader::ConstantBuffer& cb : m.constantBuffers)
        {
            // The array length is the size in 16-byte rows: 64 bytes give uvec4[4].
            decl << "layout(std140) uniform " << BlockName(m.stage, cb.reg) << " { uvec4 " << p
                 << "_cb" << cb.reg << "[" << cb.size / 16 << "]; };\n";
            // The row helper tests `off` by itself first because base + off is a 32-bit sum that
            // can wrap: with base 2, an `off` of 0xFFFFFFFF would come out as row 1. With 4 rows
            // and base 2, off 1 reads row 3 and off 2 reads zero.
            decl << "uvec4 " << p << "_cbrow" << cb.reg << "(uint base, uint off) { return off < "
                 << cb.size / 16 << "u && base + off < " << cb.size / 16 << "u ? " << p << "_cb"
                 << cb.reg << "[base + off] : uvec4(0u); }\n";
        }
        std::ostringstream body;
        for (const shader::Instruction& ins : m.code)
        {
            // Translation ends at the first Ret. No GLSL return is written, since the code that
            // VertexSource and PixelSource put after the body must still run to hand the outputs
            // on.
            if (ins.op == Opcode::Ret)
                break;
            std::string line;
            if (!Instruction(ins, line, error))
                return false;
            body << "    " << line << "\n";
        }
        // The set gives the pairs sorted and without duplicates, so the declarations and
        // samplePairs have the same order, whatever order the code samples in.
        for (const auto& pair : pairs)
        {
            decl << "uniform sampler2D " << SamplerName(m.stage, pair.first, pair.second) << ";\n";
            out.samplePairs.push_back(pair);
        }
        // The composing functions read the signatures and the number of temps from the program's
        // module.
        out.module = m;
        out.declaration = kHelpers + decl.str();
        out.body = body.str();
        // fetch_add returns the value before the addition, so the first program gets serial 1 and
        // none gets 0 here.
        out.serial = serials.fetch_add(1, std::memory_order_relaxed) + 1;
        return true;
    }

private:
    // Two bits pick each component, x in the lowest pair: 0xE4 (11 10 01 00) gives .xyzw and 0x00
    // gives .xxxx.
    static std::string Swizzle(std::uint8_t select)
    {
        std::string s = ".";
        for (int k = 0; k < 4; ++k)
            s += "xyzw"[(select >> (2 * k)) & 3];
        return s;
    }

    // One bit for each component, x lowest: 0x5 gives .xz. At least one bit must be set, as a bare
    // dot is not GLSL.
    static std::string Mask(std::uint8_t mask)
    {
        std::string s = ".";
        for (int k = 0; k < 4; ++k)
            if (mask & (1 << k))
                s += "xyzw"[k];
        return s;
    }

    // A source as a uvec4 of bits, swizzled, with its modifiers.
    std::string Source(const shader::Operand& o)
    {
        std::string s;
        const char* p = Prefix(m.stage);
        switch (o.file)
        {
        // Registers are locals of main, named by file letter and index, so the swizzle can be
        // appended directly.
        case File::Temp:
            s = "r" + std::to_string(o.index) + Swizzle(o.select);
            break;
        case File::Input:
            s = "v" + std::to_string(o.index) + Swizzle(o.select);
            break;
        case File::Output:
            s = "o" + std::to_string(o.index) + Swizzle(o.select);
            break;
        // `index` is the buffer and `index1` the row. A relative operand adds a register component
        // to the row at run time, so it goes through the row helper: buffer 1, row 4 plus r0.x in
        // a vertex shader becomes vs_cbrow1(4u, r0.x).
        case File::Constant:
            if (o.relative)
                s = std::string(p) + "_cbrow" + std::to_string(o.index) + "(" +
                    std::to_string(o.index1) + "u, r" + std::to_string(o.relReg) + "." +
                    "xyzw"[o.relComponent & 3] + ")" + Swizzle(o.select);
            else
                s = std::string(p) + "_cb" + std::to_string(o.index) + "[" +
                    std::to_string(o.index1) + "]" + Swizzle(o.select);
            break;
        case File::Immediate:
        {
            char buffer[96];
            std::uint32_t v[4];
            // The swizzle is applied here, while translating, so the constant needs no suffix.
            for (int k = 0; k < 4; ++k)
                v[k] = o.imm[(o.select >> (2 * k)) & 3];
            // Hexadecimal bits keep a float immediate exact, including -0 and NaN patterns, which
            // decimal text might not. The text is 57 characters long, well within the buffer.
            std::snprintf(buffer, sizeof buffer, "uvec4(0x%08Xu, 0x%08Xu, 0x%08Xu, 0x%08Xu)", v[0],
                          v[1], v[2], v[3]);
            s = buffer;
            break;
        }
        // Other operand files read as zero bits. Instruction also passes Sample's texture and
        // sampler operands through here, but does not use the text it gets for them.
        default:
            s = "uvec4(0u)";
            break;
        }
        // The absolute value must come before the negation so that both together give -|x|: 1.0
        // (0x3F800000) becomes 0xBF800000. The other way round the negation would be lost.
        if (o.modifiers & shader::kModAbs)
            s = "(" + s + " & uvec4(0x7FFFFFFFu))";
        if (o.modifiers & shader::kModNeg)
            s = "(" + s + " ^ uvec4(0x80000000u))";
        return s;
    }

    // Writes the statement for one instruction into `line`. Most cases set `r`, an expression for
    // all four components, and leave the store to Write; those that need another shape fill `line`
    // and return early.
    bool Instruction(const shader::Instruction& ins, std::string& line, std::string* error)
    {
        const int n = ins.operandCount;
        std::string u[4], f[4], i[4];
        // Operand 0 is the destination, so sources start at 1. Each is prepared in three views of
        // the same bits: unsigned, float and signed. Operands the instruction lacks stay empty
        // strings, and k < 4 keeps within the arrays.
        for (int k = 1; k < n && k < 4; ++k)
        {
            u[k] = Source(ins.operands[k]);
            f[k] = "bf(" + u[k] + ")";
            i[k] = "ivec4(" + u[k] + ")";
        }
        std::string r; // the result as a uvec4 of bits
        bool isFloat = false;
        switch (ins.op)
        {
        case Opcode::Mov:
            // Copies raw bits without a trip through float, so integers and NaN patterns arrive
            // unchanged.
            r = u[1];
            isFloat = true;
            break;
        case Opcode::Movc:
            // The condition is tested as bits for each component, so -0.0 (0x80000000) counts as
            // true.
            r = "pick(mask(notEqual(" + u[1] + ", uvec4(0u))), " + u[2] + ", " + u[3] + ")";
            break;
        case Opcode::Add:
            r = "fb(" + f[1] + " + " + f[2] + ")";
            isFloat = true;
            break;
        case Opcode::Mul:
            r = "fb(" + f[1] + " * " + f[2] + ")";
            isFloat = true;
            break;
        case Opcode::Mad:
            r = "fb(" + f[1] + " * " + f[2] + " + " + f[3] + ")";
            isFloat = true;
            break;
        case Opcode::Div:
            r = "fb(" + f[1] + " / " + f[2] + ")";
            isFloat = true;
            break;
        case Opcode::Dp2:
        case Opcode::Dp3:
        case Opcode::Dp4:
        {
            // The sum is built from the left in brackets to fix the order of the additions, which
            // affects rounding. Dp3 gives ((a.x * b.x) + a.y * b.y) + a.z * b.z, and vec4()
            // spreads the result to all components.
            const int count = ins.op == Opcode::Dp2 ? 2 : ins.op == Opcode::Dp3 ? 3 : 4;
            std::string sum = "a.x * b.x";
            for (int k = 1; k < count; ++k)
                sum = "(" + sum + ") + a." + "xyzw"[k] + " * b." + "xyzw"[k];
            // A block scope keeps a and b local to the instruction.
            line = "{ vec4 a = " + f[1] + "; vec4 b = " + f[2] + "; uvec4 t = fb(vec4(" + sum +
                   ")); " + Write(ins, "t", true) + " }";
            return true;
        }
        case Opcode::Min:
            r = "fb(vmin(" + f[1] + ", " + f[2] + "))";
            isFloat = true;
            break;
        case Opcode::Max:
            r = "fb(vmax(" + f[1] + ", " + f[2] + "))";
            isFloat = true;
            break;
        case Opcode::Rcp:
            r = "fb(vec4(1.0) / " + f[1] + ")";
            isFloat = true;
            break;
        case Opcode::Rsq:
            r = "fb(vec4(1.0) / sqrt(" + f[1] + "))";
            isFloat = true;
            break;
        case Opcode::Sqrt:
            r = "fb(sqrt(" + f[1] + "))";
            isFloat = true;
            break;
        case Opcode::Frc:
            // The result is measured from the next lower integer, also below zero: -0.25 - (-1.0)
            // gives 0.75.
            r = "fb(" + f[1] + " - floor(" + f[1] + "))";
            isFloat = true;
            break;
        case Opcode::RoundNi:
            r = "fb(floor(" + f[1] + "))";
            isFloat = true;
            break;
        case Opcode::RoundPi:
            // Rounds up by way of floor: 1.2 becomes -floor(-1.2) = 2.0.
            r = "fb(-floor(-" + f[1] + "))";
            isFloat = true;
            break;
        case Opcode::RoundZ:
            r = "fb(trunc(" + f[1] + "))";
            isFloat = true;
            break;
        case Opcode::RoundNe:
            // A zero result keeps the operand's sign (-0.25 gives -0), whatever GLSL's gives.
            r = "(fb(roundEven(" + f[1] + ")) | (fb(" + f[1] + ") & uvec4(0x80000000u)))";
            isFloat = true;
            break;
        case Opcode::Exp:
            r = "fb(exp2(" + f[1] + "))";
            isFloat = true;
            break;
        case Opcode::Log:
            r = "fb(log2(" + f[1] + "))";
            isFloat = true;
            break;
        case Opcode::Lt:
            // Comparisons yield 0xFFFFFFFF or 0 in each component, not a GLSL bool, so And, Or and
            // Not can combine the results and Movc or DiscardNz can test them.
            r = "mask(lessThan(" + f[1] + ", " + f[2] + "))";
            break;
        case Opcode::Ge:
            r = "mask(greaterThanEqual(" + f[1] + ", " + f[2] + "))";
            break;
        case Opcode::Eq:
            r = "mask(equal(" + f[1] + ", " + f[2] + "))";
            break;
        case Opcode::Ne:
            r = "mask(notEqual(" + f[1] + ", " + f[2] + "))";
            break;
        case Opcode::ILt:
            // Order depends on the sign, hence the ivec4 view: 0xFFFFFFFF is -1 here and below 0,
            // but is the largest value for ULt. IEq and INe need no such view, since equality of
            // bits is the same for both.
            r = "mask(lessThan(" + i[1] + ", " + i[2] + "))";
            break;
        case Opcode::IGe:
            r = "mask(greaterThanEqual(" + i[1] + ", " + i[2] + "))";
            break;
        case Opcode::IEq:
            r = "mask(equal(" + u[1] + ", " + u[2] + "))";
            break;
        case Opcode::INe:
            r = "mask(notEqual(" + u[1] + ", " + u[2] + "))";
            break;
        case Opcode::ULt:
            r = "mask(lessThan(" + u[1] + ", " + u[2] + "))";
            break;
        case Opcode::UGe:
            r = "mask(greaterThanEqual(" + u[1] + ", " + u[2] + "))";
            break;
        case Opcode::IAdd:
            // Unsigned arithmetic wraps modulo 2^32, and the low 32 bits of a sum or product are
            // the same for signed operands, so IAdd and IMul serve both.
            r = "(" + u[1] + " + " + u[2] + ")";
            break;
        case Opcode::IMul:
            r = "(" + u[1] + " * " + u[2] + ")";
            break;
        case Opcode::INeg:
            // Subtracting from zero gives the two's complement: 1 becomes 0xFFFFFFFF, and
            // 0x80000000 stays as it is.
            r = "(uvec4(0u) - " + u[1] + ")";
            break;
        case Opcode::And:
            r = "(" + u[1] + " & " + u[2] + ")";
            break;
        case Opcode::Or:
            r = "(" + u[1] + " | " + u[2] + ")";
            break;
        case Opcode::Xor:
            r = "(" + u[1] + " ^ " + u[2] + ")";
            break;
        case Opcode::Not:
            r = "(~" + u[1] + ")";
            break;
        case Opcode::IShl:
            // GLSL leaves shifts by 32 or more undefined, so only the low five bits of the count
            // are used: 33 shifts by 1.
            r = "(" + u[1] + " << (" + u[2] + " & uvec4(31u)))";
            break;
        case Opcode::IShr:
            // Shifting an ivec4 copies the sign bit in: 0x80000000 by 4 gives 0xF8000000, where
            // UShr gives 0x08000000.
            r = "uvec4(" + i[1] + " >> ivec4(" + u[2] + " & uvec4(31u)))";
            break;
        case Opcode::UShr:
            r = "(" + u[1] + " >> (" + u[2] + " & uvec4(31u)))";
            break;
        case Opcode::IMin:
            r = "uvec4(min(" + i[1] + ", " + i[2] + "))";
            break;
        case Opcode::IMax:
            r = "uvec4(max(" + i[1] + ", " + i[2] + "))";
            break;
        case Opcode::UMin:
            r = "min(" + u[1] + ", " + u[2] + ")";
            break;
        case Opcode::UMax:
            r = "max(" + u[1] + ", " + u[2] + ")";
            break;
        case Opcode::IToF:
            // The vec4 constructor converts the value, unlike bf, which relabels the bits: integer
            // 5 becomes 5.0, stored as 0x40A00000.
            r = "fb(vec4(" + i[1] + "))";
            isFloat = true;
            break;
        case Opcode::UToF:
            r = "fb(vec4(" + u[1] + "))";
            isFloat = true;
            break;
        case Opcode::FToI:
            // Goes through the helper because GLSL's own conversion is undefined out of range.
            // Within range it truncates: -1.9 gives -1, stored as 0xFFFFFFFF, while FToU gives 0
            // for it.
            r = "ftoi(" + f[1] + ")";
            break;
        case Opcode::FToU:
            r = "ftou(" + f[1] + ")";
            break;
        case Opcode::Sample:
        {
            // The bytecode names texture and sampler separately, but a GLSL 330 sampler2D joins
            // them, so each distinct pair used becomes a uniform of its own. Recording the pair
            // here is what makes Run declare it.
            const std::uint32_t t = ins.operands[2].index, s = ins.operands[3].index;
            pairs.insert({t, s});
            const std::string name = SamplerName(m.stage, t, s);
            // Level 0 only; the vertex stage has no derivatives to pick a level from.
            r = m.stage == shader::Stage::Vertex
                    ? "fb(textureLod(" + name + ", " + f[1] + ".xy, 0.0))"
                    : "fb(texture(" + name + ", " + f[1] + ".xy))";
            isFloat = true;
            break;
        }
        case Opcode::DiscardNz:
            // Operand 0 is a source here, not a destination, so the loop above has not prepared it
            // and Write is not used. Its swizzle decides which component lands in .x and is
            // tested.
            line = "if (" + Source(ins.operands[0]) + ".x != 0u) discard;";
            return true;
        // An opcode with no case fails the whole translation; the caller may pass a null `error`.
        default:
            if (error)
                *error = std::string("opcode ") + shader::OpcodeName(ins.op) + " has no GLSL form";
            return false;
        }
        line = Write(ins, r, isFloat);
        return true;
    }

    // dst.mask = result.mask, saturated when the instruction says so (float results only:
    // the bytecode saturates the float value).
    std::string Write(const shader::Instruction& ins, const std::string& result, bool isFloat)
    {
        // A destination's `select` is a write mask of four bits, not a swizzle as in a source.
        const shader::Operand& d = ins.operands[0];
        const std::string dst =
            (d.file == File::Output ? "o" : "r") + std::to_string(d.index) + Mask(d.select);
        // Saturation clamps the bits as a float, whatever the operation (as the software
        // device does).
        (void)isFloat;
        // The sat helper also turns NaN into 0. It works on all four components before the mask is
        // applied.
        const std::string value = ins.saturate ? "fb(sat(bf(" + result + ")))" : result;
        // The mask stands on both sides so that components keep their places and the rest of the
        // register is left alone: r1.xz = (value).xz; does not change r1.y or r1.w.
        return dst + " = (" + value + ")" + Mask(d.select) + ";";
    }

    const shader::Module& m;
    // Texture and sampler indices, filled by Instruction and read by Run after the code has been
    // walked.
    std::set<std::pair<std::uint32_t, std::uint32_t>> pairs;
};

} // namespace

// Run declares the block under this name, so code that looks the block up in GL has to build the
// name here too: register 2 of a pixel shader is ps_block2.
std::string BlockName(shader::Stage stage, std::uint32_t reg)
{
    return std::string(Prefix(stage)) + "_block" + std::to_string(reg);
}

// Serves both the uniform's declaration and its use in a Sample, which must agree: texture 1 with
// sampler 0 in a pixel shader is ps_t1_s0.
std::string SamplerName(shader::Stage stage, std::uint32_t texture, std::uint32_t sampler)
{
    return std::string(Prefix(stage)) + "_t" + std::to_string(texture) + "_s" +
           std::to_string(sampler);
}

// Gives a complete program or null, never a partly filled one.
std::shared_ptr<const Program> Translate(const shader::Module& module, std::string* error)
{
    auto program = std::make_shared<Program>();
    Translator t(module);
    if (!t.Run(*program, error))
        return nullptr;
    return program;
}

namespace
{

bool IsIntegerType(shader::ComponentType t)
{
    return t != shader::ComponentType::Float32;
}

// The registers a signature names, each declared once.
std::set<std::uint32_t> Registers(const std::vector<shader::SignatureElement>& elements)
{
    // Several elements can share a register with different masks, and declaring the same GLSL
    // variable twice would not compile.
    std::set<std::uint32_t> regs;
    for (const auto& e : elements)
        regs.insert(e.reg);
    return regs;
}

// Declares the registers as locals at the top of main, before any line that uses them. They start
// at zero so that a component nothing writes has a defined value.
void Registers(std::ostringstream& s, const Program& p)
{
    for (std::uint32_t reg : Registers(p.module.inputs))
        s << "    uvec4 v" << reg << " = uvec4(0u);\n";
    for (std::uint32_t reg : Registers(p.module.outputs))
        s << "    uvec4 o" << reg << " = uvec4(0u);\n";
    for (std::uint32_t k = 0; k < p.module.temps; ++k)
        s << "    uvec4 r" << k << " = uvec4(0u);\n";
}

// As Translator::Mask but without the dot: 0x3 gives xy.
std::string Components(std::uint8_t mask)
{
    std::string s;
    for (int k = 0; k < 4; ++k)
        if (mask & (1 << k))
            s += "xyzw"[k];
    return s;
}

// GLSL requires integer inputs of a pixel shader to be flat, so the type is tested before the
// requested interpolation. Both stages take the qualifier from the pixel program's element, which
// keeps the two declarations equal.
const char* Qualifier(const shader::SignatureElement& e)
{
    if (IsIntegerType(e.componentType) || e.interpolation == shader::Interpolation::Constant)
        return "flat";
    if (e.interpolation == shader::Interpolation::NoPerspective)
        return "noperspective";
    return "smooth";
}

} // namespace

// Composes the whole shader: attributes, varyings, then a main that loads the input registers,
// runs the translated body and copies the output registers out. Without a pixel program no
// varyings are written.
std::string VertexSource(const Program& vs, const Program* ps)
{
    std::ostringstream s;
    s << "#version 330 core\n" << vs.declaration;
    // Clip space to GL's: x and y scaled and offset by the viewport's place in the target
    // (identity for a viewport covering the target); with `depthToGl` z from 0..w to -w..w.
    s << "uniform vec4 spryteViewport;\nuniform float spryteDepthToGl;\n";
    for (const auto& e : vs.module.inputs)
    {
        // System values come from GL built-ins, so they take no attribute location.
        if (e.systemValue != shader::SystemValue::None)
            continue;
        // The attribute's type has to match the way its data is fed: GL fetches integer attributes
        // unconverted, and signed and unsigned ones need different GLSL types.
        const char* type = e.componentType == shader::ComponentType::Float32  ? "vec4"
                           : e.componentType == shader::ComponentType::SInt32 ? "ivec4"
                                                                              : "uvec4";
        s << "layout(location = " << e.reg << ") in " << type << " a" << e.reg << ";\n";
    }
    // Varyings follow the pixel program's inputs and are named by position in that list, not by
    // register. PixelSource numbers them the same way, so inputs sharing a register still get
    // separate varyings. Position is left out because the pixel stage takes it from gl_FragCoord.
    if (ps)
        for (std::size_t k = 0; k < ps->module.inputs.size(); ++k)
        {
            const auto& e = ps->module.inputs[k];
            if (e.systemValue == shader::SystemValue::Position)
                continue;
            s << Qualifier(e) << " out " << (IsIntegerType(e.componentType) ? "uvec4" : "vec4")
              << " vary" << k << ";\n";
        }
    s << "void main()\n{\n";
    Registers(s, vs);
    for (const auto& e : vs.module.inputs)
    {
        // Loading just the components in the mask leaves the others at zero and does not disturb
        // another element in the same register.
        const std::string c = Components(e.mask);
        if (e.systemValue == shader::SystemValue::VertexId)
            s << "    v" << e.reg << ".x = uint(gl_VertexID);\n";
        else if (e.systemValue == shader::SystemValue::None)
            s << "    v" << e.reg << "." << c << " = "
              << (e.componentType == shader::ComponentType::Float32 ? "floatBitsToUint" : "uvec4")
              << "(a" << e.reg << ")." << c << ";\n";
    }
    s << vs.body;
    if (ps)
        for (std::size_t k = 0; k < ps->module.inputs.size(); ++k)
        {
            const auto& e = ps->module.inputs[k];
            if (e.systemValue == shader::SystemValue::Position)
                continue;
            // Stages are matched by semantic name and index, so the two programs may use different
            // registers for one value. An input that the vertex program does not write receives
            // zeros.
            const shader::SignatureElement* out =
                vs.module.FindOutput(e.semanticName, e.semanticIndex);
            std::string value = "uvec4(0u)";
            if (out)
                value = std::string("o").append(std::to_string(out->reg));
            s << "    vary" << k << " = ";
            // Float varyings must be passed as floats, because interpolating their bit patterns as
            // integers would give meaningless values.
            if (IsIntegerType(e.componentType))
                s << value << ";\n";
            else
                s << "uintBitsToFloat(" << value << ");\n";
        }
    for (const auto& e : vs.module.outputs)
        if (e.systemValue == shader::SystemValue::Position)
        {
            // The offsets are multiplied by w because GL divides by w afterwards. With scale 0.5
            // and offset -0.5, x/w from -1 to 1 lands in -1 to 0, the left half. For depth, 2z - w
            // takes z = 0 to -w and z = w to w.
            s << "    vec4 p = uintBitsToFloat(o" << e.reg << ");\n"
              << "    gl_Position = vec4(p.x * spryteViewport.x + p.w * spryteViewport.y,\n"
              << "                       p.y * spryteViewport.z + p.w * spryteViewport.w,\n"
              << "                       spryteDepthToGl != 0.0 ? 2.0 * p.z - p.w : p.z, p.w);\n";
        }
    s << "}\n";
    return s.str();
}

// Needs no vertex program: the varyings' names, types and qualifiers follow from its own inputs,
// by the same rules as in VertexSource.
std::string PixelSource(const Program& ps)
{
    std::ostringstream s;
    s << "#version 330 core\n" << ps.declaration;
    for (std::size_t k = 0; k < ps.module.inputs.size(); ++k)
    {
        const auto& e = ps.module.inputs[k];
        if (e.systemValue == shader::SystemValue::Position)
            continue;
        s << Qualifier(e) << " in " << (IsIntegerType(e.componentType) ? "uvec4" : "vec4")
          << " vary" << k << ";\n";
    }
    // Only target 0 is written. A program without it declares no colour output, but its body still
    // runs, so discards take effect.
    const shader::SignatureElement* target = nullptr;
    for (const auto& e : ps.module.outputs)
        if (e.systemValue == shader::SystemValue::Target && e.semanticIndex == 0)
            target = &e;
    if (target)
        s << "layout(location = 0) out vec4 spryteColour;\n";
    s << "void main()\n{\n";
    Registers(s, ps);
    for (std::size_t k = 0; k < ps.module.inputs.size(); ++k)
    {
        const auto& e = ps.module.inputs[k];
        const std::string c = Components(e.mask);
        // gl_FragCoord.w holds 1/w, so the reciprocal restores the clip-space w: for w = 4 GL
        // gives 0.25, and the register receives 4.0.
        if (e.systemValue == shader::SystemValue::Position)
            s << "    v" << e.reg << "." << c
              << " = floatBitsToUint(vec4(gl_FragCoord.xyz, 1.0 / gl_FragCoord.w))." << c << ";\n";
        else
            s << "    v" << e.reg << "." << c << " = "
              << (IsIntegerType(e.componentType) ? "vary" + std::to_string(k)
                                                 : "floatBitsToUint(vary" + std::to_string(k) + ")")
              << "." << c << ";\n";
    }
    s << ps.body;
    // The colour is copied after the body so that it takes the register's final value, with the
    // bits read as floats.
    if (target)
        s << "    spryteColour = uintBitsToFloat(o" << target->reg << ");\n";
    s << "}\n";
    return s.str();
}

} // namespace platform::gl
