// Assembler and disassembler of the shader source language (see FORMAT.md, "Source language").
#include "shader/bytecode.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform::shader
{
namespace
{

// Lower-cases through unsigned char, because std::tolower is undefined for negative values and
// plain char may be signed. Keywords, registers and types are compared in this form, while
// declared names keep the spelling of the source.
std::string Lower(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Splits a line into words at blanks and commas, keeping bracketed and parenthesised text and
// abs bars together: "mad r0, -|v0.x|, cb0[r1.x + 2], l(1, 2, 3, 4)" gives five words.
std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    for (char c : line)
    {
        // Depth counts round and square brackets together. Inside them a comma stays in the word
        // and blanks are dropped, so "cb0[r1.x + 2]" arrives as "cb0[r1.x+2]" and the operand
        // parser never has to skip blanks.
        if (c == '[' || c == '(')
            ++depth;
        if (c == ']' || c == ')')
            --depth;
        // Testing for depth <= 0 rather than == 0 keeps words splitting after a stray closing
        // bracket has taken the count below zero.
        if (depth <= 0 && (c == ' ' || c == '\t' || c == ','))
        {
            // Runs of blanks and commas yield no empty words, so "r0, r1" and "r0 r1" split alike.
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
            continue;
        }
        if (depth > 0 && (c == ' ' || c == '\t'))
            continue;
        cur.push_back(c);
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

// Reads a whole string as an unsigned 32-bit number, decimal or with a 0x prefix. Empty text, a
// sign, trailing characters and values over 32 bits all give false. After a failure v may still
// hold the digits read so far ("12ab" leaves 12), so callers must look at the result first.
bool ParseUInt(std::string_view s, std::uint32_t& v)
{
    if (s.empty())
        return false;
    int base = 10;
    // The prefix counts only when something follows it: a bare "0x" stays decimal and fails at the
    // 'x'. It has to be removed because std::from_chars does not accept it in base 16.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    {
        s.remove_prefix(2);
        base = 16;
    }
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "v3" with prefix "v" -> 3.
bool ParseReg(std::string_view s, std::string_view prefix, std::uint32_t& v)
{
    // The size test demands at least one character after the prefix. Only the text is lowered, so
    // the prefix must be passed in lower case.
    if (s.size() <= prefix.size() || Lower(s.substr(0, prefix.size())) != prefix)
        return false;
    return ParseUInt(s.substr(prefix.size()), v);
}

// Maps xyzw or rgba to 0..3, and anything else to -1, which the mask, swizzle and relative index
// parsers each turn into a failure. The two sets may be mixed, and only lower case is known.
int ComponentIndex(char c)
{
    switch (c)
    {
    case 'x':
    case 'r':
        return 0;
    case 'y':
    case 'g':
        return 1;
    case 'z':
    case 'b':
        return 2;
    case 'w':
    case 'a':
        return 3;
    default:
        return -1;
    }
}

// A write mask: components in order, each at most once.
bool ParseMask(std::string_view s, std::uint8_t& mask)
{
    mask = 0;
    int last = -1;
    if (s.empty() || s.size() > 4)
        return false;
    for (char c : s)
    {
        const int i = ComponentIndex(c);
        // One test covers three errors: a repeated component, one out of order, and an unknown
        // letter, whose -1 is never above the starting value of last. "xz" gives bits 0 and 2,
        // mask 5; "zx" is refused.
        if (i <= last)
            return false;
        mask |= static_cast<std::uint8_t>(1 << i);
        last = i;
    }
    return true;
}

// A swizzle of one to four components; a short one repeats its last component.
bool ParseSwizzle(std::string_view s, std::uint8_t& swz)
{
    if (s.empty() || s.size() > 4)
        return false;
    int comp[4];
    for (std::size_t i = 0; i < 4; ++i)
    {
        comp[i] = ComponentIndex(s[i < s.size() ? i : s.size() - 1]);
        if (comp[i] < 0)
            return false;
    }
    // Two bits per component, the first in the lowest bits: "xyzw" packs to 0 | 4 | 32 | 192 =
    // 0xE4, and "xy", widened to x, y, y, y, to 0 | 4 | 16 | 64 = 0x54.
    swz = static_cast<std::uint8_t>(comp[0] | comp[1] << 2 | comp[2] << 4 | comp[3] << 6);
    return true;
}

// An immediate component: a number with '.', 'e', "inf" or "nan" is a float, others are
// integers (decimal, negative, or 0x hex bit patterns).
bool ParseImmediate(std::string s, std::uint32_t& bits)
{
    const std::string l = Lower(s);
    // An 'e' marks a float only when there is no "0x", since it is also a hex digit: "1e3" is a
    // float, "0x3e" a bit pattern. A plain "1" is the integer with bits 1, so the float one has to
    // be written "1.0".
    const bool isFloat = l.find('.') != std::string::npos ||
                         (l.find('e') != std::string::npos && l.find("0x") == std::string::npos) ||
                         l.find("inf") != std::string::npos || l.find("nan") != std::string::npos;
    if (isFloat)
    {
        char* end = nullptr;
        const float f = std::strtof(s.c_str(), &end);
        // The whole text must be consumed, so "1.5q" is refused instead of being read as 1.5.
        if (end != s.c_str() + s.size())
            return false;
        std::memcpy(&bits, &f, 4);
        return true;
    }
    if (!l.empty() && l[0] == '-')
    {
        // The magnitude is read unsigned and negated in two's complement: "-1" becomes ~1 + 1 =
        // 0xFFFFFFFF. The limit 0x80000000 admits the lowest signed value, which maps to itself.
        std::uint32_t v = 0;
        if (!ParseUInt(l.substr(1), v) || v > 0x80000000u)
            return false;
        bits = ~v + 1;
        return true;
    }
    return ParseUInt(l, bits);
}

// Expects lower-case text, so callers lower it first. t is left alone when the name is unknown.
bool ParseComponentType(std::string_view s, ComponentType& t)
{
    if (s == "float")
        t = ComponentType::Float32;
    else if (s == "int")
        t = ComponentType::SInt32;
    else if (s == "uint")
        t = ComponentType::UInt32;
    else
        return false;
    return true;
}

const char* ComponentTypeName(ComponentType t)
{
    switch (t)
    {
    case ComponentType::SInt32:
        return "int";
    case ComponentType::UInt32:
        return "uint";
    default:
        return "float";
    }
}

// Variable types: float, float3, int4, float4x4, with an optional [N] array suffix.
bool ParseVariableType(std::string s, Variable& v)
{
    // Zero elements means "not an array", which is why an explicit [0] is refused below.
    v.elements = 0;
    const auto bracket = s.find('[');
    if (bracket != std::string::npos)
    {
        // The closing bracket is tested first, so the length size - bracket - 2 cannot wrap
        // around. For "float4[8]" it is 9 - 6 - 2 = 1, the text "8".
        if (s.back() != ']' ||
            !ParseUInt(std::string_view(s).substr(bracket + 1, s.size() - bracket - 2),
                       v.elements) ||
            v.elements == 0 || v.elements > kMaxConstantRows)
            return false;
        s.resize(bracket);
    }
    std::string base;
    std::size_t i = 0;
    // The letters form the base type and the rest gives the shape: "float3x4" splits into "float"
    // and "3x4", which is 3 rows by 4 columns.
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])))
        base.push_back(s[i++]);
    if (!ParseComponentType(base, v.baseType))
        return false;
    const std::string rest = s.substr(i);
    v.rows = 1;
    v.columns = 1;
    if (rest.empty())
        v.varClass = VariableClass::Scalar;
    else if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4')
    {
        v.varClass = VariableClass::Vector;
        v.columns = static_cast<std::uint8_t>(rest[0] - '0');
    }
    else if (rest.size() == 3 && rest[1] == 'x' && rest[0] >= '1' && rest[0] <= '4' &&
             rest[2] >= '1' && rest[2] <= '4')
    {
        // Matrices start out in row order; Var changes the class when the declaration asks for
        // column_major.
        v.varClass = VariableClass::MatrixRows;
        v.rows = static_cast<std::uint8_t>(rest[0] - '0');
        v.columns = static_cast<std::uint8_t>(rest[2] - '0');
    }
    else
        return false;
    return true;
}

// Turns source text into a Module in one pass. Run cuts the text into lines and words and sends
// each line, by its first word, to a declaration method or to InstructionLine, which append to the
// module. A faulty line is reported and skipped, so one run can report several errors. The failure
// flag is never cleared, so each source needs an Assembler of its own.
class Assembler
{
public:
    explicit Assembler(std::string& errors) : errors_(errors) {}

    // Returns true only when every line parsed and Validate accepted the module. On failure out
    // may be partly filled, which is why Assemble passes a local Module.
    bool Run(std::string_view source, Module& out)
    {
        int lineNo = 0;
        std::size_t pos = 0;
        bool haveStage = false;
        // With <=, a last line without a newline is still handled, and an empty source gives one
        // empty line. The loop ends because pos becomes size + 1 after the last line.
        while (pos <= source.size())
        {
            std::size_t end = source.find('\n', pos);
            if (end == std::string_view::npos)
                end = source.size();
            std::string_view line = source.substr(pos, end - pos);
            pos = end + 1;
            ++lineNo;
            // npos is the largest size_t, so min picks whichever comment mark comes first and
            // gives npos only when the line has neither.
            const auto comment = std::min(line.find(';'), line.find("//"));
            if (comment != std::string_view::npos)
                line = line.substr(0, comment);
            const auto words = Words(line);
            if (words.empty())
                continue;
            // Error reports line_, so it is set before any parsing of this line. Blank and
            // comment-only lines are counted in lineNo too.
            line_ = lineNo;
            const std::string head = Lower(words[0]);
            if (!haveStage)
            {
                if (!Profile(head, out))
                    Error("expected a profile such as vs_4_0 or ps_4_0 first");
                // Set even when the profile was bad, so a wrong first line is reported once and
                // the lines after it are still checked.
                haveStage = true;
                continue;
            }
            if (head == "cbuffer")
                CBuffer(words, out);
            else if (head == "var")
                Var(words, out);
            else if (head == "texture")
                TextureDecl(words, out);
            else if (head == "sampler")
                SamplerDecl(words, out);
            else if (head == "input" || head == "output")
                SignatureDecl(words, head == "input" ? out.inputs : out.outputs);
            else if (head == "temps")
            {
                if (words.size() != 2 || !ParseUInt(words[1], out.temps))
                    Error("temps takes a count");
            }
            else
                InstructionLine(words, out);
        }
        if (!haveStage)
        {
            line_ = lineNo;
            Error("empty source");
        }
        // Validation runs only on a module whose lines all parsed; otherwise skipped lines would
        // cause follow-on errors. Its message has no line number because it concerns the whole
        // module.
        if (!failed_)
        {
            std::string why;
            if (!Validate(out, &why))
            {
                errors_ += "validation: " + why + "\n";
                failed_ = true;
            }
        }
        return !failed_;
    }

private:
    // Appends to the caller's text and marks the run as failed, but does not stop it. Being void,
    // it lets the void parsers leave with "return Error(...)".
    void Error(const std::string& what)
    {
        errors_ += "line " + std::to_string(line_) + ": " + what + "\n";
        failed_ = true;
    }

    // Takes exactly six lower-case characters, such as "vs_4_0": a stage, one digit for the major
    // version and one for the minor. The length is tested first, so the fixed indices below stay
    // in range.
    bool Profile(const std::string& p, Module& m)
    {
        if (p.size() != 6 || (p.compare(0, 3, "vs_") != 0 && p.compare(0, 3, "ps_") != 0) ||
            p[4] != '_' || !std::isdigit(static_cast<unsigned char>(p[3])) ||
            !std::isdigit(static_cast<unsigned char>(p[5])))
            return false;
        m.stage = p[0] == 'v' ? Stage::Vertex : Stage::Pixel;
        m.modelMajor = static_cast<std::uint8_t>(p[3] - '0');
        m.modelMinor = static_cast<std::uint8_t>(p[5] - '0');
        return true;
    }

    // cbuffer NAME bN SIZE
    void CBuffer(const std::vector<std::string>& w, Module& m)
    {
        ConstantBuffer cb;
        if (w.size() != 4 || !ParseReg(w[2], "b", cb.reg) || !ParseUInt(w[3], cb.size))
            return Error("cbuffer takes a name, a register bN and a size in bytes");
        cb.name = w[1];
        m.constantBuffers.push_back(std::move(cb));
    }

    // var NAME OFFSET TYPE [row_major|column_major]
    void Var(const std::vector<std::string>& w, Module& m)
    {
        // A var belongs to the cbuffer declared last, so the order of lines matters: it needs a
        // cbuffer somewhere before it, though not directly before.
        if (m.constantBuffers.empty())
            return Error("var outside a cbuffer");
        Variable v;
        if (w.size() < 4 || w.size() > 5 || !ParseUInt(w[2], v.offset) ||
            !ParseVariableType(Lower(w[3]), v))
            return Error("var takes a name, a byte offset, a type and an optional order");
        if (w.size() == 5)
        {
            const std::string order = Lower(w[4]);
            if (v.varClass != VariableClass::MatrixRows ||
                (order != "row_major" && order != "column_major"))
                return Error("only matrices take row_major or column_major");
            if (order == "column_major")
                v.varClass = VariableClass::MatrixColumns;
        }
        v.name = w[1];
        // Computed from the variable's type, not read from the source. It comes after the order
        // word has settled varClass, so VariableSize sees the final class.
        v.size = VariableSize(v);
        m.constantBuffers.back().variables.push_back(std::move(v));
    }

    // texture NAME tN TYPE 2d
    void TextureDecl(const std::vector<std::string>& w, Module& m)
    {
        Binding b;
        b.kind = BindingKind::Texture;
        b.dimension = kDimensionTexture2D;
        // A scratch variable that lets the type parser read "float4"; only its component type goes
        // into the binding.
        Variable t;
        if (w.size() != 5 || !ParseReg(w[2], "t", b.reg) || !ParseVariableType(Lower(w[3]), t) ||
            t.varClass != VariableClass::Vector || t.columns != 4 || Lower(w[4]) != "2d")
            return Error("texture takes a name, a register tN, a 4-vector type and 2d");
        b.returnType = t.baseType;
        b.name = w[1];
        m.bindings.push_back(std::move(b));
    }

    // sampler NAME sN
    void SamplerDecl(const std::vector<std::string>& w, Module& m)
    {
        Binding b;
        b.kind = BindingKind::Sampler;
        if (w.size() != 3 || !ParseReg(w[2], "s", b.reg))
            return Error("sampler takes a name and a register sN");
        b.name = w[1];
        m.bindings.push_back(std::move(b));
    }

    // input|output NAME INDEX vN|oN MASK TYPE [position|vertex_id|target] [used=MASK]
    //              [noperspective|constant]
    void SignatureDecl(const std::vector<std::string>& w, std::vector<SignatureElement>& sig)
    {
        SignatureElement e;
        const bool input = Lower(w[0]) == "input";
        if (w.size() < 6 || !ParseUInt(w[2], e.semanticIndex) ||
            !ParseReg(w[3], input ? "v" : "o", e.reg) || !ParseMask(Lower(w[4]), e.mask) ||
            !ParseComponentType(Lower(w[5]), e.componentType))
            return Error(std::string(input ? "input" : "output") +
                         " takes a semantic, an index, a register, a mask and a type");
        e.semanticName = w[1];
        // Without a used= attribute, all the declared components count as used. SignatureText
        // relies on this default and writes used= only when the masks differ.
        e.usedMask = e.mask;
        // Attributes may come in any order; when two set the same field, the later one wins. An
        // unknown one drops the whole element.
        for (std::size_t i = 6; i < w.size(); ++i)
        {
            const std::string k = Lower(w[i]);
            if (k == "position")
                e.systemValue = SystemValue::Position;
            else if (k == "vertex_id")
                e.systemValue = SystemValue::VertexId;
            else if (k == "target")
                e.systemValue = SystemValue::Target;
            else if (k == "noperspective")
                e.interpolation = Interpolation::NoPerspective;
            else if (k == "constant")
                e.interpolation = Interpolation::Constant;
            else if (k == "used=none")
                e.usedMask = 0;
            else if (k.rfind("used=", 0) == 0 && ParseMask(k.substr(5), e.usedMask))
                ;
            else
                return Error("unknown signature attribute '" + w[i] + "'");
        }
        sig.push_back(std::move(e));
    }

    // Parses one word into o by peeling it from the outside in: minus sign, abs bars, then the
    // register or immediate, with its selector cut off into sel and read last. On false, o may be
    // partly filled and the caller drops the instruction.
    bool Operand_(std::string s, Operand& o, bool dest)
    {
        // The minus is removed before the bars, so "-|v0.x|" means the negated absolute value. A
        // minus just inside the bars is refused, since no register name starts with one.
        if (!s.empty() && s[0] == '-')
        {
            o.modifiers |= kModNeg;
            s.erase(0, 1);
        }
        if (s.size() >= 2 && s.front() == '|' && s.back() == '|')
        {
            o.modifiers |= kModAbs;
            s = s.substr(1, s.size() - 2);
        }
        std::string sel;
        const std::string ls = Lower(s);
        if (ls.rfind("l(", 0) == 0)
        {
            const auto close = s.rfind(')');
            if (close == std::string::npos)
                return false;
            if (close + 1 < s.size())
            {
                if (s[close + 1] != '.')
                    return false;
                sel = Lower(s.substr(close + 2));
            }
            // The text between the parentheses is split at commas by hand, as Words kept it whole.
            // "l()" gives a single empty part, which ParseImmediate refuses.
            std::vector<std::string> parts;
            std::string cur;
            for (char c : s.substr(2, close - 2))
            {
                if (c == ',')
                {
                    parts.push_back(cur);
                    cur.clear();
                }
                else
                    cur.push_back(c);
            }
            parts.push_back(cur);
            if (parts.size() != 1 && parts.size() != 4)
                return false;
            // A single value fills all four components: l(1.0) equals l(1.0, 1.0, 1.0, 1.0).
            for (int i = 0; i < 4; ++i)
                if (!ParseImmediate(parts[parts.size() == 1 ? 0 : i], o.imm[i]))
                    return false;
            o.file = File::Immediate;
        }
        else
        {
            std::string reg = s;
            const auto bracketEnd = s.find(']');
            // The search starts at the closing bracket, because a relative index has a dot of its
            // own. In "cb0[r1.x+2].xyz" the dot after r1 is passed over and the selector becomes
            // "xyz".
            const auto dot = s.find('.', bracketEnd == std::string::npos ? 0 : bracketEnd);
            if (dot != std::string::npos)
            {
                reg = s.substr(0, dot);
                sel = Lower(s.substr(dot + 1));
            }
            const std::string lr = Lower(reg);
            if (lr.rfind("cb", 0) == 0)
            {
                const auto open = lr.find('[');
                if (open == std::string::npos || lr.back() != ']' ||
                    !ParseUInt(lr.substr(2, open - 2), o.index))
                    return false;
                const std::string inner = lr.substr(open + 1, lr.size() - open - 2);
                o.file = File::Constant;
                if (!inner.empty() && inner[0] == 'r')
                {
                    // r<N>.<c> [+ <row>]
                    o.relative = true;
                    const auto plus = inner.find('+');
                    // For "r1.x+2", rel is "r1.x", giving register 1, component 0 and row offset
                    // 2. Without a plus, substr takes the whole text and index1 keeps its default.
                    // The size test allows exactly one component letter after the dot.
                    const std::string rel = inner.substr(0, plus);
                    const auto rdot = rel.find('.');
                    if (rdot == std::string::npos || rel.size() != rdot + 2 ||
                        !ParseUInt(rel.substr(1, rdot - 1), o.relReg))
                        return false;
                    const int c = ComponentIndex(rel[rdot + 1]);
                    if (c < 0)
                        return false;
                    o.relComponent = static_cast<std::uint8_t>(c);
                    if (plus != std::string::npos && !ParseUInt(inner.substr(plus + 1), o.index1))
                        return false;
                }
                else if (!ParseUInt(inner, o.index1))
                    return false;
            }
            else if (ParseReg(lr, "r", o.index))
                o.file = File::Temp;
            else if (ParseReg(lr, "v", o.index))
                o.file = File::Input;
            else if (ParseReg(lr, "o", o.index))
                o.file = File::Output;
            else if (ParseReg(lr, "t", o.index))
                o.file = File::Texture;
            else if (ParseReg(lr, "s", o.index))
                o.file = File::Sampler;
            else
                return false;
        }
        // select has two encodings: a 4-bit write mask for a destination and a packed swizzle for
        // a source. ".xz" is 0x5 as a mask, but as a source it widens to x, z, z, z and packs to
        // 0xA8. Left out, it means all components or the identity swizzle. Destinations take no
        // modifiers.
        if (dest)
        {
            if (o.modifiers)
                return false;
            o.select = 0xF;
            return sel.empty() || ParseMask(sel, o.select);
        }
        o.select = kSwizzleIdentity;
        return sel.empty() || ParseSwizzle(sel, o.select);
    }

    void InstructionLine(const std::vector<std::string>& w, Module& m)
    {
        std::string name = Lower(w[0]);
        Instruction ins;
        // The suffix is removed before the lookup, since opcode names are stored without it and
        // saturation is a flag on the instruction.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, "_sat") == 0)
        {
            ins.saturate = true;
            name.resize(name.size() - 4);
        }
        // Value 0 stands for "not found", so the search starts at 1.
        Opcode op{0};
        for (int i = 1; i < static_cast<int>(Opcode::Count_); ++i)
            if (name == OpcodeName(static_cast<Opcode>(i)))
                op = static_cast<Opcode>(i);
        if (op == Opcode{0})
            return Error("unknown instruction '" + w[0] + "'");
        ins.op = op;
        const int want = OperandCount(op);
        // The count is checked before any operand is parsed, which keeps w[k + 1] below in range.
        if (static_cast<int>(w.size()) - 1 != want)
            return Error(std::string(OpcodeName(op)) + " takes " + std::to_string(want) +
                         " operands");
        ins.operandCount = static_cast<std::uint8_t>(want);
        // Every instruction but these two writes its first operand. Disassemble makes the same
        // test, and the two must agree, or a mask would be printed or read as a swizzle.
        const bool hasDest = op != Opcode::DiscardNz && op != Opcode::Ret;
        for (int k = 0; k < want; ++k)
            if (!Operand_(w[k + 1], ins.operands[k], hasDest && k == 0))
                return Error("bad operand '" + w[k + 1] + "'");
        m.code.push_back(ins);
    }

    // Held by reference, so the caller's string must outlive the Assembler. Messages are added to
    // whatever it already holds.
    std::string& errors_;
    int line_ = 0;
    bool failed_ = false;
};

// ---- disassembly -----------------------------------------------------------------------------

const char kComp[] = "xyzw";

std::string MaskText(std::uint8_t mask)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        if (mask & (1 << i))
            s.push_back(kComp[i]);
    return s;
}

// Writes 32 bits so that ParseImmediate reads the same bits back. The type is not recorded, so the
// form is chosen by value: small integers in decimal, other finite floats as floats, the rest in
// hex. 0xFFFFFFFF gives "-1", 0x3F800000 gives "1.0" and 0x7FC00000 gives "0x7fc00000".
std::string ImmediateText(std::uint32_t bits)
{
    const auto asInt = static_cast<std::int32_t>(bits);
    if (asInt > -(1 << 24) && asInt < (1 << 24))
        return std::to_string(asInt);
    float f;
    std::memcpy(&f, &bits, 4);
    if (std::isfinite(f))
    {
        char buf[48];
        // Nine significant digits are enough to restore any 32-bit float.
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
        std::string s = buf;
        // Without a '.' or an 'e' the text would be read back as an integer: the float one prints
        // as "1" and needs the ".0".
        if (s.find_first_of(".e") == std::string::npos)
            s += ".0";
        float back = std::strtof(s.c_str(), nullptr);
        // Compares bits rather than values, so -0.0 and 0.0 count as different; a mismatch falls
        // through to the hex form.
        if (std::memcmp(&back, &bits, 4) == 0)
            return s;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", bits);
    return buf;
}

// The inverse of Operand_. Sources are written with all four swizzle components, even the
// identity; textures and samplers return early without any, and Operand_ gives those the identity.
std::string OperandText(const Operand& o, bool dest)
{
    std::string r;
    switch (o.file)
    {
    case File::Temp:
        r = "r" + std::to_string(o.index);
        break;
    case File::Input:
        r = "v" + std::to_string(o.index);
        break;
    case File::Output:
        r = "o" + std::to_string(o.index);
        break;
    case File::Texture:
        return "t" + std::to_string(o.index);
    case File::Sampler:
        return "s" + std::to_string(o.index);
    case File::Constant:
        r = "cb" + std::to_string(o.index) + "[";
        if (o.relative)
        {
            r += "r" + std::to_string(o.relReg) + "." + kComp[o.relComponent & 3];
            // A zero offset is left out, as Operand_ takes a missing one for the default. The
            // blanks around the plus are harmless because Words drops them inside brackets.
            if (o.index1)
                r += " + " + std::to_string(o.index1);
        }
        else
            r += std::to_string(o.index1);
        r += "]";
        break;
    case File::Immediate:
        r = "l(";
        for (int i = 0; i < 4; ++i)
            r += (i ? ", " : "") + ImmediateText(o.imm[i]);
        r += ")";
        break;
    default:
        return "null";
    }
    if (dest)
        return r + "." + MaskText(o.select & 0xF);
    std::string swz;
    for (int i = 0; i < 4; ++i)
        swz.push_back(kComp[(o.select >> (2 * i)) & 3]);
    r += "." + swz;
    // Bars first, then the minus, giving "-|r0.xyzw|", the only nesting Operand_ accepts.
    if (o.modifiers & kModAbs)
        r = "|" + r + "|";
    if (o.modifiers & kModNeg)
        r = "-" + r;
    return r;
}

// Writes one line per element in the word order SignatureDecl expects. Attributes at their
// defaults are left out, and an empty used mask becomes "used=none".
void SignatureText(std::string& s, const char* kind, const char* prefix,
                   const std::vector<SignatureElement>& sig)
{
    for (const auto& e : sig)
    {
        s += std::string(kind) + " " + e.semanticName + " " + std::to_string(e.semanticIndex) +
             " " + prefix + std::to_string(e.reg) + " " + MaskText(e.mask) + " " +
             ComponentTypeName(e.componentType);
        if (e.systemValue == SystemValue::Position)
            s += " position";
        else if (e.systemValue == SystemValue::VertexId)
            s += " vertex_id";
        else if (e.systemValue == SystemValue::Target)
            s += " target";
        if (e.usedMask != e.mask)
            s += " used=" + (e.usedMask ? MaskText(e.usedMask) : std::string("none"));
        if (e.interpolation == Interpolation::NoPerspective)
            s += " noperspective";
        else if (e.interpolation == Interpolation::Constant)
            s += " constant";
        s += "\n";
    }
}

std::string VariableTypeText(const Variable& v)
{
    std::string t = ComponentTypeName(v.baseType);
    if (v.varClass == VariableClass::Vector)
        t += std::to_string(v.columns);
    else if (v.varClass != VariableClass::Scalar)
        t += std::to_string(v.rows) + "x" + std::to_string(v.columns);
    // The array suffix belongs to the type word, while the matrix order follows as a word of its
    // own, the optional fifth word of a var line.
    if (v.elements)
        t += "[" + std::to_string(v.elements) + "]";
    if (v.varClass == VariableClass::MatrixRows)
        t += " row_major";
    else if (v.varClass == VariableClass::MatrixColumns)
        t += " column_major";
    return t;
}

} // namespace

// Assembles into a local module and moves it out only on success, so out is untouched when the
// source has errors. Messages are appended to errors, which is not cleared first.
bool Assemble(std::string_view source, Module& out, std::string& errors)
{
    Module m;
    Assembler a(errors);
    if (!a.Run(source, m))
        return false;
    out = std::move(m);
    return true;
}

// Serializes the module made by the overload above; bytecode is replaced only when assembly
// succeeds.
bool Assemble(std::string_view source, std::vector<std::uint8_t>& bytecode, std::string& errors)
{
    Module m;
    if (!Assemble(source, m, errors))
        return false;
    bytecode = Serialize(m);
    return true;
}

// Writes a module as source in the order the Assembler needs: the profile first, then each cbuffer
// directly followed by its variables, since a var line joins the latest cbuffer.
std::string Disassemble(const Module& m)
{
    std::string s = m.stage == Stage::Vertex ? "vs_" : "ps_";
    s += std::to_string(m.modelMajor) + "_" + std::to_string(m.modelMinor) + "\n";
    for (const auto& cb : m.constantBuffers)
    {
        s += "cbuffer " + cb.name + " b" + std::to_string(cb.reg) + " " + std::to_string(cb.size) +
             "\n";
        for (const auto& v : cb.variables)
            s += "    var " + v.name + " " + std::to_string(v.offset) + " " + VariableTypeText(v) +
                 "\n";
    }
    for (const auto& b : m.bindings)
    {
        if (b.kind == BindingKind::Texture)
            s += "texture " + b.name + " t" + std::to_string(b.reg) + " " +
                 ComponentTypeName(b.returnType) + "4 2d\n";
        else
            s += "sampler " + b.name + " s" + std::to_string(b.reg) + "\n";
    }
    SignatureText(s, "input", "v", m.inputs);
    SignatureText(s, "output", "o", m.outputs);
    s += "temps " + std::to_string(m.temps) + "\n";
    for (const auto& ins : m.code)
    {
        s += OpcodeName(ins.op);
        if (ins.saturate)
            s += "_sat";
        const bool hasDest = ins.op != Opcode::DiscardNz && ins.op != Opcode::Ret;
        // The bound of 4 limits the operands read, whatever operandCount says, as the module need
        // not come from the Assembler.
        for (int k = 0; k < ins.operandCount && k < 4; ++k)
            s += (k ? ", " : " ") + OperandText(ins.operands[k], hasDest && k == 0);
        s += "\n";
    }
    return s;
}

} // namespace platform::shader
