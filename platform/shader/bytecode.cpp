// Bytecode container: encoding, decoding and validation. See FORMAT.md for the layout.
#include "shader/bytecode.h"

#include <cstring>

namespace platform::shader
{
namespace
{

// Converts shader modules between a flat byte container and the in-memory Module, and checks that
// a Module is consistent. Parse tests the header, length and checksum, finds the four chunks,
// decodes each through a bounds-checked Reader into a local Module, runs Validate on it and only
// then hands it to the caller. The read functions check layout alone and cast raw numbers to
// enums, so Validate must follow them before the values are relied on. Serialize goes the other
// way, appending to one growing buffer and patching sizes, offsets and the checksum once they are
// known. Reader and writer must agree field by field, and both copy 32-bit values in host byte
// order.
constexpr std::uint32_t kHeaderSize = 24;
constexpr std::uint32_t kChunkEntrySize = 12;
constexpr std::uint32_t kSignatureRecord = 24;
constexpr std::uint32_t kBufferRecord = 20;
constexpr std::uint32_t kVariableRecord = 24;
constexpr std::uint32_t kBindingRecord = 24;

// The tags have no terminating NUL, so they must be compared and copied with an explicit length of
// 4 and never passed to a string function.
constexpr char kISGN[4] = {'I', 'S', 'G', 'N'};
constexpr char kOSGN[4] = {'O', 'S', 'G', 'N'};
constexpr char kRDEF[4] = {'R', 'D', 'E', 'F'};
constexpr char kSHEX[4] = {'S', 'H', 'E', 'X'};

// The operand count includes the destination: "add" has 3, one register written and two read.
struct OpInfo
{
    const char* name;
    int operands;
};

// Indexed directly by opcode value, so the rows must stay in the order of the Opcode enum. Row 0
// is a placeholder that keeps "mov" at index 1; opcode 0 itself is rejected by both ReadCode and
// Validate.
constexpr OpInfo kOps[] = {
    {"", 0},       {"mov", 2},        {"movc", 4},     {"add", 3},     {"mul", 3},
    {"mad", 4},    {"div", 3},        {"dp2", 3},      {"dp3", 3},     {"dp4", 3},
    {"min", 3},    {"max", 3},        {"rcp", 2},      {"rsq", 2},     {"sqrt", 2},
    {"frc", 2},    {"round_ni", 2},   {"round_pi", 2}, {"round_z", 2}, {"round_ne", 2},
    {"exp", 2},    {"log", 2},        {"lt", 3},       {"ge", 3},      {"eq", 3},
    {"ne", 3},     {"ilt", 3},        {"ige", 3},      {"ieq", 3},     {"ine", 3},
    {"ult", 3},    {"uge", 3},        {"iadd", 3},     {"imul", 3},    {"ineg", 2},
    {"and", 3},    {"or", 3},         {"xor", 3},      {"not", 2},     {"ishl", 3},
    {"ishr", 3},   {"ushr", 3},       {"imin", 3},     {"imax", 3},    {"umin", 3},
    {"umax", 3},   {"itof", 2},       {"utof", 2},     {"ftoi", 2},    {"ftou", 2},
    {"sample", 4}, {"discard_nz", 1}, {"ret", 0},
};
// Catches an opcode added without a row or the reverse, but not two rows in the wrong order.
static_assert(sizeof(kOps) / sizeof(kOps[0]) == static_cast<std::size_t>(Opcode::Count_));

// 32-bit FNV-1a: the byte is mixed in before the multiplication, and the product wraps modulo 2^32
// by design. Parse and Serialize must hash the same byte range with it.
std::uint32_t Fnv1a(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i)
    {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

// ---- reading ---------------------------------------------------------------------------------

// A bounds-checked view of one chunk.
struct Reader
{
    const std::uint8_t* data;
    std::uint32_t size;

    bool U32(std::uint32_t at, std::uint32_t& v) const
    {
        // Testing `at > size` first keeps the subtraction from wrapping, and subtracting avoids
        // `at + 4`, which could overflow for an offset near the 32-bit limit. With size 10 and at
        // 7, only 3 bytes remain and the read fails, leaving v untouched.
        if (at > size || size - at < 4)
            return false;
        // The copy goes through memcpy because `at` need not be aligned for a 32-bit load.
        std::memcpy(&v, data + at, 4);
        return true;
    }
    bool U8(std::uint32_t at, std::uint8_t& v) const
    {
        if (at >= size)
            return false;
        v = data[at];
        return true;
    }
    // A NUL-terminated name at `at`, inside the chunk, of at most kMaxName characters.
    bool Name(std::uint32_t at, std::string& s) const
    {
        if (at >= size)
            return false;
        std::uint32_t end = at;
        while (end < size && data[end] != 0)
        {
            // Tested before `end` advances, so a name of exactly kMaxName characters still passes
            // if a NUL follows, while one character more fails.
            if (end - at >= kMaxName)
                return false;
            ++end;
        }
        // The chunk ended before a NUL was found. An empty name does get through here and is
        // turned down later by ValidName.
        if (end >= size)
            return false;
        s.assign(reinterpret_cast<const char*>(data + at), end - at);
        return true;
    }
    // Room for `count` records of `record` bytes from `at`, without overflow.
    bool Fits(std::uint32_t at, std::uint32_t count, std::uint32_t record) const
    {
        if (at > size)
            return false;
        // The product is formed in 64 bits. In 32 bits, 0x20000000 records of 24 bytes would wrap
        // to 0 and appear to fit.
        return static_cast<std::uint64_t>(count) * record <= size - at;
    }
};

// Returns false in every case so that a check can report and leave in one statement. A null
// `error` is allowed and just drops the message.
bool Fail(std::string* error, const char* what)
{
    if (error)
        *error = what;
    return false;
}

// Decodes an element count followed by fixed 24-byte records. Each record holds the offset of its
// name, counted from the start of the chunk, so the text may lie anywhere inside it.
bool ReadSignature(const Reader& r, std::vector<SignatureElement>& out, std::string* error)
{
    std::uint32_t count = 0;
    if (!r.U32(0, count))
        return Fail(error, "signature chunk truncated");
    // The count is capped and matched against the chunk size before `reserve`, so a corrupt count
    // cannot trigger a huge allocation.
    if (count > kMaxSignatureElements)
        return Fail(error, "too many signature elements");
    if (!r.Fits(4, count, kSignatureRecord))
        return Fail(error, "signature records truncated");
    out.clear();
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t at = 4 + i * kSignatureRecord;
        std::uint32_t nameOff = 0, semIndex = 0, sysValue = 0, compType = 0, reg = 0;
        std::uint8_t mask = 0, used = 0, interp = 0;
        // The results of these reads can be ignored because Fits has already shown that every
        // record lies inside the chunk. The last byte of the record, at +23, is padding that
        // WriteSignature sets to zero.
        r.U32(at, nameOff);
        r.U32(at + 4, semIndex);
        r.U32(at + 8, sysValue);
        r.U32(at + 12, compType);
        r.U32(at + 16, reg);
        r.U8(at + 20, mask);
        r.U8(at + 21, used);
        r.U8(at + 22, interp);
        SignatureElement e;
        if (!r.Name(nameOff, e.semanticName))
            return Fail(error, "bad semantic name");
        e.semanticIndex = semIndex;
        // The casts check nothing; ValidateSignature tests the resulting enum values later.
        e.systemValue = static_cast<SystemValue>(sysValue);
        e.componentType = static_cast<ComponentType>(compType);
        e.reg = reg;
        e.mask = mask;
        e.usedMask = used;
        e.interpolation = static_cast<Interpolation>(interp);
        out.push_back(std::move(e));
    }
    return true;
}

// Decodes three counts and then three tables placed back to back: buffers, variables, bindings. A
// buffer names its variables as a range in the shared variable table, which is why that table is
// decoded first.
bool ReadResources(const Reader& r, Module& m, std::string* error)
{
    std::uint32_t cbCount = 0, varCount = 0, bindCount = 0;
    if (!r.U32(0, cbCount) || !r.U32(4, varCount) || !r.U32(8, bindCount))
        return Fail(error, "resource chunk truncated");
    // The counts are bounded before they are multiplied into offsets and before `vars` is sized
    // from them. 4096 variables come to 98304 bytes of records.
    if (cbCount > kMaxConstantBuffers || varCount > 4096 || bindCount > kMaxTextures + kMaxSamplers)
        return Fail(error, "too many resources");
    // Each table starts where the one before it ends. With 2 buffers and 3 variables, the buffers
    // start at 12, the variables at 12 + 40 = 52 and the bindings at 52 + 72 = 124.
    const std::uint32_t cbAt = 12;
    const std::uint32_t varAt = cbAt + cbCount * kBufferRecord;
    const std::uint32_t bindAt = varAt + varCount * kVariableRecord;
    if (!r.Fits(cbAt, cbCount, kBufferRecord) || !r.Fits(varAt, varCount, kVariableRecord) ||
        !r.Fits(bindAt, bindCount, kBindingRecord))
        return Fail(error, "resource records truncated");

    std::vector<Variable> vars(varCount);
    for (std::uint32_t i = 0; i < varCount; ++i)
    {
        const std::uint32_t at = varAt + i * kVariableRecord;
        std::uint32_t nameOff = 0;
        std::uint8_t cls = 0, base = 0, rows = 0, cols = 0;
        Variable& v = vars[i];
        r.U32(at, nameOff);
        r.U32(at + 4, v.offset);
        r.U32(at + 8, v.size);
        r.U8(at + 12, cls);
        r.U8(at + 13, base);
        r.U8(at + 14, rows);
        r.U8(at + 15, cols);
        // The record has one more word, at +20, which is not read; WriteResources fills it with
        // zero.
        r.U32(at + 16, v.elements);
        if (!r.Name(nameOff, v.name))
            return Fail(error, "bad variable name");
        v.varClass = static_cast<VariableClass>(cls);
        v.baseType = static_cast<ComponentType>(base);
        v.rows = rows;
        v.columns = cols;
    }

    m.constantBuffers.clear();
    // Marks the variables already claimed by a buffer. Since each can be claimed once, the buffers
    // together never copy more than varCount variables, however their ranges are written.
    std::vector<bool> taken(varCount, false);
    for (std::uint32_t i = 0; i < cbCount; ++i)
    {
        const std::uint32_t at = cbAt + i * kBufferRecord;
        std::uint32_t nameOff = 0, first = 0, count = 0;
        ConstantBuffer cb;
        r.U32(at, nameOff);
        r.U32(at + 4, cb.reg);
        r.U32(at + 8, cb.size);
        r.U32(at + 12, first);
        r.U32(at + 16, count);
        if (!r.Name(nameOff, cb.name))
            return Fail(error, "bad constant buffer name");
        // Checking `first` first keeps `varCount - first` from wrapping, and the pair of tests
        // keeps `first + count` in range for the loop. With 5 variables and first 3, count may be
        // at most 2; first 5 with count 0 is a valid empty buffer.
        if (first > varCount || count > varCount - first)
            return Fail(error, "constant buffer variables out of range");
        for (std::uint32_t k = first; k < first + count; ++k)
        {
            if (taken[k])
                return Fail(error, "variable shared by two constant buffers");
            taken[k] = true;
            cb.variables.push_back(vars[k]);
        }
        m.constantBuffers.push_back(std::move(cb));
    }

    m.bindings.clear();
    for (std::uint32_t i = 0; i < bindCount; ++i)
    {
        const std::uint32_t at = bindAt + i * kBindingRecord;
        std::uint32_t nameOff = 0, kind = 0, ret = 0;
        Binding b;
        r.U32(at, nameOff);
        r.U32(at + 4, kind);
        r.U32(at + 8, b.reg);
        r.U32(at + 12, b.count);
        r.U32(at + 16, b.dimension);
        r.U32(at + 20, ret);
        if (!r.Name(nameOff, b.name))
            return Fail(error, "bad binding name");
        b.kind = static_cast<BindingKind>(kind);
        b.returnType = static_cast<ComponentType>(ret);
        m.bindings.push_back(std::move(b));
    }
    return true;
}

// Decodes the instruction stream: temp count, instruction count, word count, then the words. Only
// the encoding is checked here; whether the operands suit the opcode and refer to declared
// registers is left to Validate.
bool ReadCode(const Reader& r, Module& m, std::string* error)
{
    std::uint32_t temps = 0, count = 0, words = 0;
    if (!r.U32(0, temps) || !r.U32(4, count) || !r.U32(8, words))
        return Fail(error, "code chunk truncated");
    if (count > kMaxInstructions)
        return Fail(error, "too many instructions");
    if (!r.Fits(12, words, 4))
        return Fail(error, "code words truncated");
    m.temps = temps;
    m.code.clear();
    m.code.reserve(count);
    std::uint32_t pos = 12;
    // Cannot wrap or pass the chunk's end, because Fits has just shown that `words * 4` bytes are
    // available from offset 12.
    const std::uint32_t end = 12 + words * 4;
    // Reads the next code word and moves on. The limit is the declared word count and not the
    // chunk size, so bytes behind the code are never taken for instructions.
    auto word = [&](std::uint32_t& w) -> bool
    {
        if (pos >= end || end - pos < 4)
            return false;
        r.U32(pos, w);
        pos += 4;
        return true;
    };
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t start = pos;
        std::uint32_t token = 0;
        if (!word(token))
            return Fail(error, "instruction truncated");
        Instruction ins;
        // Token layout: opcode in bits 0-7, operand count in 8-10, saturate in 11, length in words
        // in 16-23, and the rest must be zero. An "add" on three plain temps is 0x00070303: opcode
        // 3, 3 operands, and 1 + 3 * 2 = 7 words.
        const std::uint32_t op = token & 0xFF;
        if (op == 0 || op >= static_cast<std::uint32_t>(Opcode::Count_))
            return Fail(error, "unknown opcode");
        ins.op = static_cast<Opcode>(op);
        ins.operandCount = static_cast<std::uint8_t>((token >> 8) & 0x7);
        ins.saturate = (token >> 11) & 1;
        const std::uint32_t length = (token >> 16) & 0xFF;
        if (token & 0xFF00F000u)
            return Fail(error, "reserved instruction bits set");
        // The three-bit field can hold up to 7, so this keeps the loop below from reaching operand
        // index 4 or beyond.
        if (ins.operandCount > 4)
            return Fail(error, "too many operands");
        for (int k = 0; k < ins.operandCount; ++k)
        {
            std::uint32_t t = 0;
            if (!word(t))
                return Fail(error, "operand truncated");
            Operand& o = ins.operands[k];
            // Operand layout: register file in bits 0-3, select in 4-11, modifiers in 12-13, the
            // relative flag in 14 and its component in 15-16. The index or immediate words that
            // follow depend on the file, so the reader and WriteCode must treat each file alike.
            o.file = static_cast<File>(t & 0xF);
            o.select = static_cast<std::uint8_t>((t >> 4) & 0xFF);
            o.modifiers = static_cast<std::uint8_t>((t >> 12) & 0x3);
            o.relative = (t >> 14) & 1;
            o.relComponent = static_cast<std::uint8_t>((t >> 15) & 0x3);
            if (t >> 17)
                return Fail(error, "reserved operand bits set");
            switch (o.file)
            {
            // Takes no further words. It decodes here, but Validate accepts no instruction with
            // such an operand.
            case File::Null:
                break;
            case File::Temp:
            case File::Input:
            case File::Output:
            case File::Texture:
            case File::Sampler:
                if (!word(o.index))
                    return Fail(error, "operand truncated");
                break;
            case File::Constant:
                // The two index words are always present, while the third exists only with
                // relative addressing, so a constant operand takes 3 or 4 words including its own
                // token. The short-circuit order is the order of the words in the stream.
                if (!word(o.index) || !word(o.index1) || (o.relative && !word(o.relReg)))
                    return Fail(error, "operand truncated");
                break;
            case File::Immediate:
                for (auto& v : o.imm)
                    if (!word(v))
                        return Fail(error, "operand truncated");
                break;
            default:
                return Fail(error, "unknown register file");
            }
        }
        // The stated length must match the words really consumed, the token included. This catches
        // a stream whose operands were encoded with a different size than the reader expects.
        if (pos - start != length * 4)
            return Fail(error, "instruction length mismatch");
        m.code.push_back(ins);
    }
    // Together with the per-instruction check, this makes the instruction count and the word count
    // describe exactly the same code.
    if (pos != end)
        return Fail(error, "trailing code words");
    return true;
}

// ---- validation ------------------------------------------------------------------------------

bool ValidName(const std::string& s)
{
    if (s.empty() || s.size() > kMaxName)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const char c = s[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        // A digit is accepted anywhere but in front, so "tex0" passes and "0tex" fails. The
        // explicit ASCII ranges keep the result independent of the locale.
        if (!alpha && !(digit && i > 0))
            return false;
    }
    return true;
}

bool ValidType(ComponentType t)
{
    return t == ComponentType::UInt32 || t == ComponentType::SInt32 || t == ComponentType::Float32;
}

// Checks one signature, input or output, of the given stage. Every element is tested alone and
// then against those before it, for shared register components and for repeated semantics.
bool ValidateSignature(const std::vector<SignatureElement>& sig, Stage stage, bool input,
                       std::string* error)
{
    if (sig.size() > kMaxSignatureElements)
        return Fail(error, "too many signature elements");
    // One component mask per register, indexed only after the range check on `reg`. Elements may
    // share a register if their masks are disjoint: 0x3 and 0xC fit together, while 0x3 and 0x6
    // collide on bit 0x2.
    std::uint8_t occupied[kMaxRegisters] = {};
    for (std::size_t i = 0; i < sig.size(); ++i)
    {
        const SignatureElement& e = sig[i];
        if (!ValidName(e.semanticName))
            return Fail(error, "bad semantic name");
        if (e.reg >= kMaxRegisters)
            return Fail(error, "signature register out of range");
        // The used components must be a subset of the declared ones: with mask 0x3, a usedMask of
        // 0x4 is refused.
        if (e.mask == 0 || e.mask > 0xF || (e.usedMask & ~e.mask) != 0)
            return Fail(error, "bad signature mask");
        if (!ValidType(e.componentType))
            return Fail(error, "bad component type");
        if (e.interpolation > Interpolation::Constant)
            return Fail(error, "bad interpolation mode");
        if (occupied[e.reg] & e.mask)
            return Fail(error, "signature elements overlap");
        occupied[e.reg] |= e.mask;
        // Names are compared without regard to case, so "TEXCOORD" 0 and "texcoord" 0 count as the
        // same semantic. This keeps lookups through FindInput and FindOutput unambiguous.
        for (std::size_t k = 0; k < i; ++k)
            if (sig[k].semanticIndex == e.semanticIndex &&
                SemanticEquals(sig[k].semanticName, e.semanticName))
                return Fail(error, "duplicate semantic");
        switch (e.systemValue)
        {
        case SystemValue::None:
            if (stage == Stage::Pixel && !input)
                return Fail(error, "pixel outputs must be render targets");
            break;
        case SystemValue::Position:
            if (stage == Stage::Vertex && input)
                return Fail(error, "position is not a vertex input");
            if (e.mask != 0xF || e.componentType != ComponentType::Float32)
                return Fail(error, "position must be float xyzw");
            break;
        case SystemValue::VertexId:
            if (stage != Stage::Vertex || !input)
                return Fail(error, "vertex id is a vertex input only");
            // `mask & (mask - 1)` clears the lowest set bit, so zero means a single component: 0x4
            // & 0x3 is 0, but 0x6 & 0x5 leaves 0x4. A mask of zero was already refused above.
            if (e.componentType != ComponentType::UInt32 || (e.mask & (e.mask - 1)) != 0)
                return Fail(error, "vertex id must be one uint component");
            break;
        case SystemValue::Target:
            if (stage != Stage::Pixel || input)
                return Fail(error, "render targets are pixel outputs only");
            if (e.reg != e.semanticIndex || e.reg >= 8)
                return Fail(error, "render target register must equal its index (< 8)");
            break;
        default:
            return Fail(error, "unknown system value");
        }
    }
    return true;
}

// Merges the masks of the elements packed into one register. ValidateOperand reads a result of 0
// as "not declared", which holds because ValidateSignature refuses empty masks.
std::uint8_t RegisterMask(const std::vector<SignatureElement>& sig, std::uint32_t reg)
{
    std::uint8_t m = 0;
    for (const auto& e : sig)
        if (e.reg == reg)
            m |= e.mask;
    return m;
}

bool ValidateResources(const Module& m, std::string* error)
{
    if (m.constantBuffers.size() > kMaxConstantBuffers)
        return Fail(error, "too many constant buffers");
    for (std::size_t i = 0; i < m.constantBuffers.size(); ++i)
    {
        const ConstantBuffer& cb = m.constantBuffers[i];
        if (!ValidName(cb.name))
            return Fail(error, "bad constant buffer name");
        if (cb.reg >= kMaxConstantBuffers)
            return Fail(error, "constant buffer register out of range");
        // Sizes are whole 16-byte rows. ValidateOperand relies on this when it divides the size by
        // 16 to get the number of rows.
        if (cb.size == 0 || cb.size % 16 != 0 || cb.size > kMaxConstantRows * 16)
            return Fail(error, "bad constant buffer size");
        // Registers must be unique because FindConstantBuffer returns the first match, and a
        // second buffer on the same register could not be reached.
        for (std::size_t k = 0; k < i; ++k)
            if (m.constantBuffers[k].reg == cb.reg)
                return Fail(error, "two constant buffers share a register");
        for (const Variable& v : cb.variables)
        {
            if (!ValidName(v.name))
                return Fail(error, "bad variable name");
            if (v.varClass > VariableClass::MatrixColumns || !ValidType(v.baseType) || v.rows < 1 ||
                v.rows > 4 || v.columns < 1 || v.columns > 4)
                return Fail(error, "bad variable type");
            // The order matters: rows and columns were bounded above and `elements` is capped here
            // before VariableSize multiplies them. The stored size is redundant and must equal the
            // computed one.
            if ((v.varClass == VariableClass::Scalar && (v.rows != 1 || v.columns != 1)) ||
                (v.varClass == VariableClass::Vector && v.rows != 1) ||
                v.elements > kMaxConstantRows || v.size != VariableSize(v))
                return Fail(error, "variable size does not match its type");
            // Written as a subtraction so that a large offset plus size cannot wrap. In a 64-byte
            // buffer, a variable at offset 48 may take at most 16 bytes.
            if (v.offset > cb.size || v.size > cb.size - v.offset)
                return Fail(error, "variable outside its constant buffer");
        }
    }
    for (std::size_t i = 0; i < m.bindings.size(); ++i)
    {
        const Binding& b = m.bindings[i];
        if (!ValidName(b.name))
            return Fail(error, "bad binding name");
        if (b.count != 1)
            return Fail(error, "binding arrays are not supported");
        if (b.kind == BindingKind::Texture)
        {
            if (b.reg >= kMaxTextures || b.dimension != kDimensionTexture2D ||
                !ValidType(b.returnType))
                return Fail(error, "bad texture binding");
        }
        else if (b.kind == BindingKind::Sampler)
        {
            if (b.reg >= kMaxSamplers)
                return Fail(error, "sampler register out of range");
            if (b.dimension != kDimensionNone || b.returnType != ComponentType::Float32)
                return Fail(error, "bad sampler binding");
        }
        else
            return Fail(error, "unknown binding kind");
        // Textures and samplers number their registers separately, so texture 0 and sampler 0 can
        // coexist, but two textures on register 0 cannot.
        for (std::size_t k = 0; k < i; ++k)
            if (m.bindings[k].kind == b.kind && m.bindings[k].reg == b.reg)
                return Fail(error, "two bindings share a register");
    }
    return true;
}

// Checks one operand against the declarations of the module, which must have passed
// ValidateSignature and ValidateResources already. `dest` says whether the instruction writes
// through the operand.
bool ValidateOperand(const Module& m, const Operand& o, bool dest, std::string* error)
{
    if (o.relative && o.file != File::Constant)
        return Fail(error, "relative addressing on a register that is not a constant");
    if (!o.relative && o.relComponent != 0)
        return Fail(error, "relative component without relative addressing");
    if (dest)
    {
        if (o.modifiers != 0)
            return Fail(error, "modifier on a destination");
        // For a destination, `select` is a write mask in the low four bits, at least one of which
        // must be set. 0x7 passes; 0x0 and 0x17 do not.
        if ((o.select & 0xF) == 0 || (o.select & 0xF0) != 0)
            return Fail(error, "bad write mask");
    }
    if (o.modifiers > (kModNeg | kModAbs))
        return Fail(error, "bad modifier");
    switch (o.file)
    {
    case File::Temp:
        if (o.index >= m.temps)
            return Fail(error, "temp register not declared");
        return true;
    case File::Input:
        if (dest)
            return Fail(error, "write to an input");
        if (o.index >= kMaxRegisters || RegisterMask(m.inputs, o.index) == 0)
            return Fail(error, "input register not declared");
        return true;
    case File::Output:
        if (!dest)
            return Fail(error, "read of an output");
        if (o.index >= kMaxRegisters || RegisterMask(m.outputs, o.index) == 0)
            return Fail(error, "output register not declared");
        return true;
    case File::Constant:
    {
        if (dest)
            return Fail(error, "write to a constant");
        // A fixed row is tested against this buffer's own size: 64 bytes give rows 0 to 3.
        const ConstantBuffer* cb = m.FindConstantBuffer(o.index);
        if (!cb)
            return Fail(error, "constant buffer not declared");
        if (o.relative)
        {
            // With relative addressing the final row depends on a value in a temp register,
            // unknown here. So only the temp, its component and the base row are checked, the
            // latter against the general row limit and not the size of this buffer.
            if (o.relReg >= m.temps || o.relComponent > 3 || o.index1 >= kMaxConstantRows)
                return Fail(error, "bad relative constant index");
        }
        else if (o.index1 >= cb->size / 16)
            return Fail(error, "constant row outside its buffer");
        return true;
    }
    case File::Immediate:
        if (dest)
            return Fail(error, "write to an immediate");
        return true;
    // Null, Texture and Sampler operands end up here. Textures and samplers are legal only in
    // "sample", where Validate handles them without calling this function.
    default:
        return Fail(error, "bad operand register file");
    }
}

} // namespace

// ---- public ----------------------------------------------------------------------------------

int OperandCount(Opcode op)
{
    // A value outside the table gives 0 and does not read past kOps, so callers may pass an opcode
    // they have not checked.
    const auto i = static_cast<std::size_t>(op);
    return i < static_cast<std::size_t>(Opcode::Count_) ? kOps[i].operands : 0;
}

const char* OpcodeName(Opcode op)
{
    // An unknown opcode yields an empty string and not null. The pointer refers to a string
    // literal, so it stays valid and must not be freed.
    const auto i = static_cast<std::size_t>(op);
    return i < static_cast<std::size_t>(Opcode::Count_) ? kOps[i].name : "";
}

// Folds only ASCII letters, by subtracting 32 ('p' is 112, 'P' is 80), so the result does not
// depend on the locale. Other bytes must match exactly.
bool SemanticEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// Returns null if nothing matches. The pointer leads into the `inputs` vector, so it must not be
// kept across a change to that vector or the end of the module.
const SignatureElement* Module::FindInput(std::string_view name, std::uint32_t index) const
{
    for (const auto& e : inputs)
        if (e.semanticIndex == index && SemanticEquals(e.semanticName, name))
            return &e;
    return nullptr;
}

const SignatureElement* Module::FindOutput(std::string_view name, std::uint32_t index) const
{
    for (const auto& e : outputs)
        if (e.semanticIndex == index && SemanticEquals(e.semanticName, name))
            return &e;
    return nullptr;
}

// Searches by register number, which need not be the buffer's position in the vector. The lifetime
// rule of FindInput applies to the result.
const ConstantBuffer* Module::FindConstantBuffer(std::uint32_t reg) const
{
    for (const auto& cb : constantBuffers)
        if (cb.reg == reg)
            return &cb;
    return nullptr;
}

const Binding* Module::FindBinding(BindingKind kind, std::uint32_t reg) const
{
    for (const auto& b : bindings)
        if (b.kind == kind && b.reg == reg)
            return &b;
    return nullptr;
}

// Bytes a variable occupies under the 16-byte row packing of constant buffers.
std::uint32_t VariableSize(const Variable& v)
{
    // `regs` is the number of 16-byte rows one element spans and `last` the bytes used in the
    // final one. A MatrixRows variable of 3 rows and 3 columns has regs 3 and last 12, giving 2 *
    // 16 + 12 = 44 bytes.
    std::uint32_t regs = 1, last = 4u * v.columns;
    if (v.varClass == VariableClass::MatrixRows)
    {
        regs = v.rows;
        last = 4u * v.columns;
    }
    else if (v.varClass == VariableClass::MatrixColumns)
    {
        regs = v.columns;
        last = 4u * v.rows;
    }
    const std::uint32_t one = (regs - 1) * 16 + last;
    // Every array element but the last is padded to whole rows, so an array of 4 scalars takes 3 *
    // 16 + 4 = 52 bytes. `elements` 0 means no array and gives the same size as an array of one.
    return v.elements == 0 ? one : (v.elements - 1) * regs * 16 + one;
}

// Stops at the first problem and describes it in `error`, which is left alone on success.
// Signatures and resources come before the code because the operand checks look registers up in
// them.
bool Validate(const Module& m, std::string* error)
{
    if (m.stage != Stage::Vertex && m.stage != Stage::Pixel)
        return Fail(error, "unknown stage");
    if (m.modelMajor < 4 || m.modelMajor > 5 || m.modelMinor > 1)
        return Fail(error, "unsupported shader model");
    if (!ValidateSignature(m.inputs, m.stage, true, error) ||
        !ValidateSignature(m.outputs, m.stage, false, error) || !ValidateResources(m, error))
        return false;
    if (m.temps > kMaxTemps)
        return Fail(error, "too many temp registers");
    if (m.code.size() > kMaxInstructions)
        return Fail(error, "too many instructions");
    for (const Instruction& ins : m.code)
    {
        if (ins.op == Opcode{0} || ins.op >= Opcode::Count_)
            return Fail(error, "unknown opcode");
        // Also bounds the loop below: no row of kOps has more than 4 operands. ReadCode limits the
        // count too, but a Module built in memory comes here without passing through it.
        if (ins.operandCount != OperandCount(ins.op))
            return Fail(error, "wrong operand count");
        // These two opcodes only read or take nothing; all others write through operand 0.
        const bool hasDest = ins.op != Opcode::DiscardNz && ins.op != Opcode::Ret;
        if (ins.saturate && !hasDest)
            return Fail(error, "saturate without a destination");
        for (int k = 0; k < ins.operandCount; ++k)
        {
            const Operand& o = ins.operands[k];
            // Operands 2 and 3 of "sample" name a texture and a sampler, register files that
            // ValidateOperand refuses, so they are checked here and skipped. Operands 0 and 1 take
            // the ordinary path.
            if (ins.op == Opcode::Sample && k == 2)
            {
                if (o.file != File::Texture || o.select != kSwizzleIdentity || o.modifiers ||
                    o.relative || o.relComponent || !m.FindBinding(BindingKind::Texture, o.index))
                    return Fail(error, "sample needs a declared texture");
                continue;
            }
            if (ins.op == Opcode::Sample && k == 3)
            {
                if (o.file != File::Sampler || o.select != kSwizzleIdentity || o.modifiers ||
                    o.relative || o.relComponent || !m.FindBinding(BindingKind::Sampler, o.index))
                    return Fail(error, "sample needs a declared sampler");
                continue;
            }
            if (!ValidateOperand(m, o, hasDest && k == 0, error))
                return false;
        }
    }
    return true;
}

// Leaves `out` untouched on any failure. The decoded module copies everything it needs, names
// included, so `data` may be released after the call.
bool Parse(const void* data, std::size_t size, Module& out, std::string* error)
{
    if (!data)
        return Fail(error, "no bytecode");
    if (size < kHeaderSize)
        return Fail(error, "bytecode too short");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (std::memcmp(bytes, "VKSB", 4) != 0)
        return Fail(error, "not shader bytecode");
    std::uint32_t version = 0, total = 0, checksum = 0, chunks = 0;
    std::memcpy(&version, bytes + 4, 4);
    std::memcpy(&total, bytes + 8, 4);
    std::memcpy(&checksum, bytes + 12, 4);
    std::memcpy(&chunks, bytes + 20, 4);
    if (version != kFormatVersion)
        return Fail(error, "unsupported bytecode version");
    // The stored total has 32 bits, so equality also proves that the size fits in 32 bits, which
    // the chunk offsets below depend on.
    if (total != size)
        return Fail(error, "bytecode size mismatch");
    // The hash starts at byte 16, behind the checksum field itself. The four words before it are
    // each compared directly.
    if (Fnv1a(bytes + 16, size - 16) != checksum)
        return Fail(error, "bytecode checksum mismatch");
    if (bytes[19] != 0)
        return Fail(error, "reserved header byte set");
    if (chunks != 4)
        return Fail(error, "bytecode needs exactly four chunks");
    // Dividing the remaining bytes avoids multiplying an untested count. Four entries of 12 bytes
    // after the 24-byte header put the end of the table at byte 72.
    if ((size - kHeaderSize) / kChunkEntrySize < chunks)
        return Fail(error, "chunk table truncated");

    Module m;
    m.stage = static_cast<Stage>(bytes[16]);
    m.modelMajor = bytes[17];
    m.modelMinor = bytes[18];

    // The position in this array is also the index into `seen` and `readers`, so it must match the
    // reader calls below. The entries in the table itself may come in any order.
    const char* const kinds[4] = {kISGN, kOSGN, kRDEF, kSHEX};
    bool seen[4] = {};
    Reader readers[4] = {};
    const std::uint32_t tableEnd = kHeaderSize + chunks * kChunkEntrySize;
    for (std::uint32_t i = 0; i < chunks; ++i)
    {
        const std::uint8_t* entry = bytes + kHeaderSize + i * kChunkEntrySize;
        std::uint32_t offset = 0, length = 0;
        std::memcpy(&offset, entry + 4, 4);
        std::memcpy(&length, entry + 8, 4);
        int kind = -1;
        for (int k = 0; k < 4; ++k)
            if (std::memcmp(entry, kinds[k], 4) == 0)
                kind = k;
        // With exactly four entries, no unknown tag and no repeat, all four kinds must be present,
        // so every reader is filled when the loop ends.
        if (kind < 0 || seen[kind])
            return Fail(error, "unknown or repeated chunk");
        // `offset > size` is tested before the subtraction so that it cannot wrap. Chunks must
        // start on a multiple of 4 and behind the table.
        if (offset < tableEnd || offset % 4 != 0 || offset > size || length > size - offset)
            return Fail(error, "chunk outside the bytecode");
        seen[kind] = true;
        readers[kind] = Reader{bytes + offset, length};
    }
    if (!ReadSignature(readers[0], m.inputs, error) ||
        !ReadSignature(readers[1], m.outputs, error) || !ReadResources(readers[2], m, error) ||
        !ReadCode(readers[3], m, error))
        return false;
    if (!Validate(m, error))
        return false;
    out = std::move(m);
    return true;
}

// ---- writing ---------------------------------------------------------------------------------

namespace
{

struct Writer
{
    std::vector<std::uint8_t> bytes;
    void U32(std::uint32_t v)
    {
        // The position is kept as an index because `resize` may move the storage.
        const auto at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &v, 4);
    }
    void U8(std::uint8_t v) { bytes.push_back(v); }
    // Overwrites a word that was reserved earlier. The four bytes at `at` must already exist, as
    // nothing is checked here.
    void Patch(std::size_t at, std::uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    void Align()
    {
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
};

// Strings of one chunk, appended after its records; offsets are relative to the chunk.
struct Strings
{
    // Holds positions and not pointers, since the buffer can be reallocated between Add and Flush.
    // The list is not cleared by Flush, so each chunk needs its own Strings object.
    std::vector<std::pair<std::size_t, std::string>> pending; // patch position, text
    void Add(Writer& w, const std::string& s)
    {
        pending.emplace_back(w.bytes.size(), s);
        w.U32(0);
    }
    void Flush(Writer& w, std::size_t chunkStart)
    {
        for (auto& [at, text] : pending)
        {
            // The offset is taken before the text is appended, so it points at the first
            // character. In a signature with one element, the first name lands at 4 + 24 = 28.
            w.Patch(at, static_cast<std::uint32_t>(w.bytes.size() - chunkStart));
            w.bytes.insert(w.bytes.end(), text.begin(), text.end());
            w.U8(0);
        }
        w.Align();
    }
};

// Must write the fields in the order ReadSignature expects: five words and four bytes make one
// 24-byte record. `start` is taken before the count because name offsets are measured from there.
void WriteSignature(Writer& w, const std::vector<SignatureElement>& sig)
{
    const std::size_t start = w.bytes.size();
    Strings s;
    w.U32(static_cast<std::uint32_t>(sig.size()));
    for (const auto& e : sig)
    {
        s.Add(w, e.semanticName);
        w.U32(e.semanticIndex);
        w.U32(static_cast<std::uint32_t>(e.systemValue));
        w.U32(static_cast<std::uint32_t>(e.componentType));
        w.U32(e.reg);
        w.U8(e.mask);
        w.U8(e.usedMask);
        w.U8(static_cast<std::uint8_t>(e.interpolation));
        w.U8(0);
    }
    s.Flush(w, start);
}

void WriteResources(Writer& w, const Module& m)
{
    const std::size_t start = w.bytes.size();
    Strings s;
    // The total goes into the chunk header ahead of the tables, so the variables have to be
    // counted in a pass of their own.
    std::uint32_t vars = 0;
    for (const auto& cb : m.constantBuffers)
        vars += static_cast<std::uint32_t>(cb.variables.size());
    w.U32(static_cast<std::uint32_t>(m.constantBuffers.size()));
    w.U32(vars);
    w.U32(static_cast<std::uint32_t>(m.bindings.size()));
    // Running index into the shared variable table. Buffers with 2 and 3 variables get first 0 and
    // 2, which is right only because the loop below writes the variables in the same buffer order.
    std::uint32_t first = 0;
    for (const auto& cb : m.constantBuffers)
    {
        s.Add(w, cb.name);
        w.U32(cb.reg);
        w.U32(cb.size);
        w.U32(first);
        w.U32(static_cast<std::uint32_t>(cb.variables.size()));
        first += static_cast<std::uint32_t>(cb.variables.size());
    }
    for (const auto& cb : m.constantBuffers)
        for (const auto& v : cb.variables)
        {
            s.Add(w, v.name);
            w.U32(v.offset);
            w.U32(v.size);
            w.U8(static_cast<std::uint8_t>(v.varClass));
            w.U8(static_cast<std::uint8_t>(v.baseType));
            w.U8(v.rows);
            w.U8(v.columns);
            w.U32(v.elements);
            // Fills the record up to 24 bytes, the stride ReadResources uses.
            w.U32(0);
        }
    for (const auto& b : m.bindings)
    {
        s.Add(w, b.name);
        w.U32(static_cast<std::uint32_t>(b.kind));
        w.U32(b.reg);
        w.U32(b.count);
        w.U32(b.dimension);
        w.U32(static_cast<std::uint32_t>(b.returnType));
    }
    s.Flush(w, start);
}

// Inverse of ReadCode. Two kinds of value are known only afterwards and are reserved as zero
// first: the word count of the whole stream and the token of each instruction.
void WriteCode(Writer& w, const Module& m)
{
    w.U32(m.temps);
    w.U32(static_cast<std::uint32_t>(m.code.size()));
    const std::size_t wordsAt = w.bytes.size();
    w.U32(0);
    const std::size_t codeStart = w.bytes.size();
    for (const Instruction& ins : m.code)
    {
        const std::size_t at = w.bytes.size();
        w.U32(0);
        for (int k = 0; k < ins.operandCount && k < 4; ++k)
        {
            const Operand& o = ins.operands[k];
            // The shifts must match those in ReadCode. A relative operand with component 2, for
            // example, adds 0x4000 and 0x10000.
            w.U32(static_cast<std::uint32_t>(o.file) | (std::uint32_t{o.select} << 4) |
                  (std::uint32_t{o.modifiers} << 12) | (std::uint32_t{o.relative} << 14) |
                  (std::uint32_t{o.relComponent} << 15));
            switch (o.file)
            {
            case File::Temp:
            case File::Input:
            case File::Output:
            case File::Texture:
            case File::Sampler:
                w.U32(o.index);
                break;
            case File::Constant:
                w.U32(o.index);
                w.U32(o.index1);
                if (o.relative)
                    w.U32(o.relReg);
                break;
            case File::Immediate:
                for (auto v : o.imm)
                    w.U32(v);
                break;
            default:
                break;
            }
        }
        // Counts the token itself, as ReadCode does when it compares lengths. A "mov" between two
        // temps gives 1 + 2 + 2 = 5 words.
        const auto length = static_cast<std::uint32_t>((w.bytes.size() - at) / 4);
        w.Patch(at, static_cast<std::uint32_t>(ins.op) |
                        (static_cast<std::uint32_t>(ins.operandCount) << 8) |
                        (std::uint32_t{ins.saturate} << 11) | (length << 16));
    }
    w.Patch(wordsAt, static_cast<std::uint32_t>((w.bytes.size() - codeStart) / 4));
}

} // namespace

// Writes the module as given, without running Validate. The header and an empty chunk table come
// first, then the chunks, and the missing values are patched in on the way.
std::vector<std::uint8_t> Serialize(const Module& m)
{
    Writer w;
    w.bytes.insert(w.bytes.end(), {'V', 'K', 'S', 'B'});
    w.U32(kFormatVersion);
    w.U32(0); // total size
    w.U32(0); // checksum
    w.U8(static_cast<std::uint8_t>(m.stage));
    w.U8(m.modelMajor);
    w.U8(m.modelMinor);
    w.U8(0);
    w.U32(4);
    const char* const kinds[4] = {kISGN, kOSGN, kRDEF, kSHEX};
    // The header written so far is 24 bytes, so this equals kHeaderSize, where Parse looks for the
    // table.
    const std::size_t table = w.bytes.size();
    for (int i = 0; i < 4; ++i)
    {
        w.bytes.insert(w.bytes.end(), kinds[i], kinds[i] + 4);
        w.U32(0);
        w.U32(0);
    }
    for (int i = 0; i < 4; ++i)
    {
        const std::size_t start = w.bytes.size();
        switch (i)
        {
        case 0:
            WriteSignature(w, m.inputs);
            break;
        case 1:
            WriteSignature(w, m.outputs);
            break;
        case 2:
            WriteResources(w, m);
            break;
        default:
            WriteCode(w, m);
            break;
        }
        // Padding after every chunk keeps the next start on a multiple of 4, as Parse demands. It
        // runs before the length is patched, so the length includes the padding.
        w.Align();
        w.Patch(table + i * kChunkEntrySize + 4, static_cast<std::uint32_t>(start));
        w.Patch(table + i * kChunkEntrySize + 8,
                static_cast<std::uint32_t>(w.bytes.size() - start));
    }
    w.Patch(8, static_cast<std::uint32_t>(w.bytes.size()));
    // The checksum has to come last, because it covers everything from byte 16 on, including the
    // chunk table patched in the loop. The total size at byte 8 lies outside that range.
    w.Patch(12, Fnv1a(w.bytes.data() + 16, w.bytes.size() - 16));
    // A member of a local object is not moved implicitly on return, so without the explicit move
    // the whole buffer would be copied.
    return std::move(w.bytes);
}

} // namespace platform::shader
