// Bytecode: the engine's programs read back from their embedded bytecode, and malformed
// bytecode rejected without a crash.
#include "shader/bytecode.h"

#include "shaders/corner_vs.h"
#include "shaders/empty_ps.h"
#include "shaders/empty_vs.h"
#include "shaders/flat_ps.h"
#include "shaders/line_transform_vs.h"
#include "shaders/tri_corner_vs.h"
#include "shaders/sprite_ps.h"
#include "shaders/sprite_vs.h"
#include "shaders/transform_vs.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform::shader;

namespace
{

// A failed parse is reported with EXPECT because ASSERT needs a function that returns void. The
// caller then still gets whatever Parse left in the module, so tests that index into a list check
// its size or pointer with ASSERT first.
Module Load(const unsigned char* code, unsigned long long size)
{
    Module m;
    std::string error;
    EXPECT_TRUE(Parse(code, size, m, &error)) << error;
    return m;
}

// One expected signature row, filled positionally by the tables below, so the order of the fields
// matters. In the two masks bit 0 is the first component: 0x7 is three components and 0xF four.
// The first mask is what the signature declares and the second what the program uses, so 0x7 with
// 0x0 is a declared input that is not used.
struct Sig
{
    const char* name;
    std::uint32_t index, reg;
    std::uint8_t mask, used;
    SystemValue sv;
    ComponentType type;
};

// Compares by position, so a signature with the right elements in the wrong order fails. It
// returns nothing, so the ASSERT on the size can leave it before got is indexed past its end. That
// ASSERT ends only this helper, and the calling test goes on with its next check.
void ExpectSignature(const std::vector<SignatureElement>& got, std::initializer_list<Sig> want)
{
    ASSERT_EQ(got.size(), want.size());
    std::size_t i = 0;
    for (const Sig& w : want)
    {
        const SignatureElement& e = got[i++];
        // Names the row in each failure message. Rows such as the four MONKEY outputs share a
        // name, and there the index comparison tells which one failed.
        SCOPED_TRACE(w.name);
        EXPECT_EQ(e.semanticName, w.name);
        EXPECT_EQ(e.semanticIndex, w.index);
        EXPECT_EQ(e.reg, w.reg);
        EXPECT_EQ(e.mask, w.mask);
        EXPECT_EQ(e.usedMask, w.used);
        EXPECT_EQ(e.systemValue, w.sv);
        EXPECT_EQ(e.componentType, w.type);
    }
}

// Short names that keep each row of the signature tables on one line.
constexpr auto F = ComponentType::Float32;
constexpr auto U = ComponentType::UInt32;
constexpr auto None = SystemValue::None;

// The 32-bit FNV-1a hash: each byte is xored in first and the product taken after, and swapping
// the two would give another hash. The product wraps modulo 2^32, which unsigned arithmetic
// defines. With no bytes the result is the starting value.
std::uint32_t Fnv(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

// Rewrites the checksum so that a deliberate corruption reaches the deeper checks.
void Reseal(std::vector<std::uint8_t>& b)
{
    // The size field ends at byte 12 and the checksum at byte 16, so a shorter buffer has no room
    // for them and is left as it is.
    if (b.size() < 16)
        return;
    // The total size goes to offset 8 and the checksum to offset 12. The hash starts at byte 16,
    // past both, so writing either field does not change it.
    const std::uint32_t size = static_cast<std::uint32_t>(b.size());
    std::memcpy(b.data() + 8, &size, 4);
    const std::uint32_t h = Fnv(b.data() + 16, b.size() - 16);
    std::memcpy(b.data() + 12, &h, 4);
}

// Looks a chunk up in the table that starts at byte 24, with four entries of 12 bytes: a
// four-character code, then the offset, then the size. The buffer must hold the whole table, 24 +
// 4 * 12 = 72 bytes, as nothing here checks its length. The result counts from the start of the
// bytecode. A real chunk cannot begin at 0, where the header is, so 0 means not found.
std::uint32_t ChunkOffset(const std::vector<std::uint8_t>& b, const char* code)
{
    for (int i = 0; i < 4; ++i)
        if (std::memcmp(b.data() + 24 + 12 * i, code, 4) == 0)
        {
            std::uint32_t off;
            std::memcpy(&off, b.data() + 24 + 12 * i + 4, 4);
            return off;
        }
    return 0;
}

// Overwrites four bytes in the machine's byte order. memcpy is used because the offset need not be
// aligned for a 32-bit store. The caller must keep at + 4 within the buffer, as there is no check
// here.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

} // namespace

TEST(ShaderBytecode, EngineProgramsCarryTheirSignaturesInOrder)
{
    // Kept for the whole test, as the plain transform is also the yardstick for line_transform_vs
    // further down.
    const Module plain = Load(test_shaders::transform_vs, test_shaders::transform_vs_size);
    EXPECT_EQ(plain.stage, Stage::Vertex);
    ExpectSignature(plain.inputs, {{"POSITION", 0, 0, 0x7, 0x7, None, F}});
    ExpectSignature(plain.outputs, {{"SV_Position", 0, 0, 0xF, 0xF, SystemValue::Position, F}});

    // This program declares a position but works from the vertex number: POSITION keeps its mask
    // 0x7 while its used mask is 0. The reader has to keep the two masks apart, and has to keep an
    // element even when nothing reads it.
    const Module corner = Load(test_shaders::corner_vs, test_shaders::corner_vs_size);
    ExpectSignature(corner.inputs, {{"POSITION", 0, 0, 0x7, 0x0, None, F},
                                    {"SV_VertexID", 0, 1, 0x1, 0x1, SystemValue::VertexId, U}});

    const Module tri = Load(test_shaders::tri_corner_vs, test_shaders::tri_corner_vs_size);
    // The pointer is checked with ASSERT because the next two lines dereference it. Buffer AA5 is
    // found at 5 here, while in corner_vs the buffer of that name has register 6, so a name does
    // not settle the register.
    ASSERT_NE(tri.FindConstantBuffer(5), nullptr);
    EXPECT_EQ(tri.FindConstantBuffer(5)->name, "AA5");
    EXPECT_EQ(tri.FindConstantBuffer(5)->variables[0].name, "triMatrix");
    EXPECT_EQ(tri.FindConstantBuffer(6), nullptr);

    // Differs from the plain transform in its shader model, 5.0 against 4. The number of inputs
    // and the length of the code must come out equal; their contents are not compared here.
    const Module line = Load(test_shaders::line_transform_vs, test_shaders::line_transform_vs_size);
    EXPECT_EQ(line.modelMajor, 5);
    EXPECT_EQ(line.modelMinor, 0);
    EXPECT_EQ(plain.modelMajor, 4);
    EXPECT_EQ(line.inputs.size(), plain.inputs.size());
    EXPECT_EQ(line.code.size(), plain.code.size());

    // The outputs checked here line up register by register with the inputs of sprite_ps below:
    // TEXCOORD in 0, the position in 1 and MONKEY 0 to 3 in 2 to 5. A change to one table normally
    // needs the same change in the other.
    const Module spriteVs = Load(test_shaders::sprite_vs, test_shaders::sprite_vs_size);
    ExpectSignature(spriteVs.inputs,
                    {{"POSITION", 0, 0, 0x7, 0x7, None, F}, {"TEXCOORD", 0, 1, 0x3, 0x3, None, F}});
    ExpectSignature(spriteVs.outputs, {{"TEXCOORD", 0, 0, 0x3, 0x3, None, F},
                                       {"SV_Position", 0, 1, 0xF, 0xF, SystemValue::Position, F},
                                       {"MONKEY", 0, 2, 0xF, 0xF, None, F},
                                       {"MONKEY", 1, 3, 0xF, 0xF, None, F},
                                       {"MONKEY", 2, 4, 0xF, 0xF, None, F},
                                       {"MONKEY", 3, 5, 0xF, 0xF, None, F}});

    // The position is spelled SV_POSITION here and SV_Position in the vertex program. Names are
    // compared exactly as stored, yet both spellings must give the same system value. The used
    // masks are narrower than the declared ones: MONKEY 0, 1 and 3 use two of four components, and
    // MONKEY 2 and the position use none.
    const Module spritePs = Load(test_shaders::sprite_ps, test_shaders::sprite_ps_size);
    EXPECT_EQ(spritePs.stage, Stage::Pixel);
    ExpectSignature(spritePs.inputs, {{"TEXCOORD", 0, 0, 0x3, 0x3, None, F},
                                      {"SV_POSITION", 0, 1, 0xF, 0x0, SystemValue::Position, F},
                                      {"MONKEY", 0, 2, 0xF, 0x3, None, F},
                                      {"MONKEY", 1, 3, 0xF, 0x3, None, F},
                                      {"MONKEY", 2, 4, 0xF, 0x0, None, F},
                                      {"MONKEY", 3, 5, 0xF, 0x3, None, F}});
    ExpectSignature(spritePs.outputs, {{"SV_TARGET", 0, 0, 0xF, 0xF, SystemValue::Target, F}});

    const Module flat = Load(test_shaders::flat_ps, test_shaders::flat_ps_size);
    ExpectSignature(flat.outputs, {{"SV_TARGET", 0, 0, 0xF, 0xF, SystemValue::Target, F}});

    using Code = std::pair<const unsigned char*, unsigned long long>;
    // The pair type is spelled out because a range-for cannot deduce an element type from nested
    // braces alone.
    for (auto [code, size] : {Code{test_shaders::empty_vs, test_shaders::empty_vs_size},
                              Code{test_shaders::empty_ps, test_shaders::empty_ps_size}})
    {
        // A program with no inputs, outputs or buffers still has to parse, and its lists must come
        // back empty.
        const Module empty = Load(code, size);
        EXPECT_TRUE(empty.inputs.empty());
        EXPECT_TRUE(empty.outputs.empty());
        EXPECT_TRUE(empty.constantBuffers.empty());
    }
}

TEST(ShaderBytecode, ReflectionNamesBuffersVariablesTexturesAndSamplers)
{
    const Module corner = Load(test_shaders::corner_vs, test_shaders::corner_vs_size);
    // The size is settled first because the loop below indexes four buffers.
    ASSERT_EQ(corner.constantBuffers.size(), 4u);
    // The three arrays run in parallel, one entry per buffer in the order the module lists them.
    // The last buffer is fourth in the list but sits in register 6, so position and register must
    // not be mixed up.
    const char* names[] = {"AA0", "AA1", "AA2", "AA5"};
    const char* vars[] = {"projectionMatrix", "viewMatrix", "worldMatrix", "quadMatrix"};
    const std::uint32_t regs[] = {0, 1, 2, 6};
    for (int i = 0; i < 4; ++i)
    {
        const ConstantBuffer& cb = corner.constantBuffers[i];
        EXPECT_EQ(cb.name, names[i]);
        EXPECT_EQ(cb.reg, regs[i]);
        // A matrix of 4 rows by 4 columns of 4-byte floats takes 4 * 4 * 4 = 64 bytes, and it
        // fills its buffer exactly, so the buffer and its variable have the same size.
        EXPECT_EQ(cb.size, 64u);
        ASSERT_EQ(cb.variables.size(), 1u);
        const Variable& v = cb.variables[0];
        EXPECT_EQ(v.name, vars[i]);
        EXPECT_EQ(v.offset, 0u);
        EXPECT_EQ(v.size, 64u);
        EXPECT_EQ(v.varClass, VariableClass::MatrixRows);
        EXPECT_EQ(v.baseType, ComponentType::Float32);
        EXPECT_EQ(v.rows, 4);
        EXPECT_EQ(v.columns, 4);
    }

    const Module ps = Load(test_shaders::sprite_ps, test_shaders::sprite_ps_size);
    ASSERT_EQ(ps.constantBuffers.size(), 1u);
    EXPECT_EQ(ps.constantBuffers[0].name, "AA4");
    EXPECT_EQ(ps.constantBuffers[0].reg, 4u);
    EXPECT_EQ(ps.constantBuffers[0].size, 16u);
    EXPECT_EQ(ps.constantBuffers[0].variables[0].name, "InColorX");
    EXPECT_EQ(ps.constantBuffers[0].variables[0].varClass, VariableClass::Vector);
    EXPECT_EQ(ps.constantBuffers[0].variables[0].size, 16u);
    // Texture and sampler are both looked up at register 0. They do not clash because the lookup
    // also takes the kind of binding.
    const Binding* tex = ps.FindBinding(BindingKind::Texture, 0);
    const Binding* samp = ps.FindBinding(BindingKind::Sampler, 0);
    // Both pointers are dereferenced below, so a missing binding has to end the test here.
    ASSERT_TRUE(tex && samp);
    EXPECT_EQ(tex->name, "mainTexture");
    EXPECT_EQ(tex->dimension, kDimensionTexture2D);
    EXPECT_EQ(tex->returnType, ComponentType::Float32);
    EXPECT_EQ(samp->name, "aSampler");
}

TEST(ShaderBytecode, DisassemblyAssemblesBackToTheSameBytes)
{
    // The programs cover both stages, with and without textures, so the round trip passes through
    // matrices, vectors, samplers and system values.
    const std::pair<const unsigned char*, unsigned long long> all[] = {
        {test_shaders::transform_vs, test_shaders::transform_vs_size},
        {test_shaders::corner_vs, test_shaders::corner_vs_size},
        {test_shaders::sprite_vs, test_shaders::sprite_vs_size},
        {test_shaders::sprite_ps, test_shaders::sprite_ps_size},
        {test_shaders::flat_ps, test_shaders::flat_ps_size}};
    for (auto [code, size] : all)
    {
        const Module m = Load(code, size);
        std::vector<std::uint8_t> again;
        std::string errors;
        // On failure the assembler's own messages are printed, and the ASSERT ends the test at the
        // first program that does not assemble.
        ASSERT_TRUE(Assemble(Disassemble(m), again, errors)) << errors;
        // The comparison takes in the whole file, header and checksum included, so equal meaning
        // is not enough: chunk order, offsets and names must also come out the same.
        EXPECT_EQ(again, std::vector<std::uint8_t>(code, code + size));
    }
}

TEST(ShaderBytecode, EveryTruncationAndEveryFlippedByteIsRejected)
{
    // The pixel program is used as it carries signatures, a constant buffer, a texture and a
    // sampler, so the cuts and flips land in many kinds of record.
    const std::vector<std::uint8_t> good(test_shaders::sprite_ps,
                                         test_shaders::sprite_ps + test_shaders::sprite_ps_size);
    Module m;
    // Stops one short of the full length, since the complete program is valid. A length of 0 is
    // included.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(Parse(good.data(), n, m)) << "prefix of " << n << " bytes";
    for (std::size_t i = 0; i < good.size(); ++i)
    {
        // A fresh copy for each round keeps exactly one byte wrong at a time.
        std::vector<std::uint8_t> bad = good;
        // Xor with a value other than zero changes the byte whatever it held, for example 0x00
        // becomes 0x5A. The checksum is deliberately not rewritten: a flip from byte 16 on no
        // longer matches it, and the bytes before that have to be caught by the header checks.
        bad[i] ^= 0x5A;
        EXPECT_FALSE(Parse(bad.data(), bad.size(), m)) << "byte " << i;
    }
    // The length is not zero, so the null pointer itself has to be noticed before anything is
    // read.
    EXPECT_FALSE(Parse(nullptr, 100, m));
}

// Each case breaks one thing in a good program, makes the checksum match again and expects Parse
// to give the exact reason. Comparing the reason shows that the intended check refused the input
// and not another one that happened to fire earlier.
TEST(ShaderBytecode, CorruptionsBehindAValidChecksumAreRejected)
{
    // The offsets in the table below are worked out for this program, above all its four constant
    // buffers. Another program here would move the fields they aim at.
    const std::vector<std::uint8_t> good(test_shaders::corner_vs,
                                         test_shaders::corner_vs + test_shaders::corner_vs_size);
    // The signature chunk holds a count and then, from byte 4, its elements. Within an element the
    // cases use the name offset at 0, the system value at 8, the register at 16 and the mask at
    // 20.
    const std::uint32_t isgn = ChunkOffset(good, "ISGN");
    // Here the buffer count comes first and the buffer records start at byte 12, 20 bytes each.
    // With four buffers the first variable record is at 12 + 4 * 20 = 92, its size at 100 and its
    // array length at 108.
    const std::uint32_t rdef = ChunkOffset(good, "RDEF");
    // The code chunk opens with the temp, instruction and word counts, so the first instruction is
    // at byte 12: opcode, operand count, length and reserved bits take one byte each. Its first
    // operand starts at 16 and that operand's register is at 20.
    const std::uint32_t shex = ChunkOffset(good, "SHEX");
    // A missing chunk gives 0, and the cases would then write over the header instead of the field
    // they name.
    ASSERT_TRUE(isgn && rdef && shex);

    // A plain function pointer is enough because the lambdas capture nothing. Each is handed all
    // three chunk offsets so that the table has one signature, and leaves unnamed those it does
    // not use.
    struct Case
    {
        const char* what;
        // Compared in full with the text Parse reports, so rewording a message there means
        // changing it here too.
        const char* reason;
        void (*mutate)(std::vector<std::uint8_t>&, std::uint32_t isgn, std::uint32_t rdef,
                       std::uint32_t shex);
    };
    // The header cases use fixed offsets: version at 4, chunk count at 20, the first table entry's
    // offset at 28 and size at 32, and the second entry's code at 36. Many values are huge on
    // purpose. A chunk size of 0xFFFFFFF0 added to an offset of 72 would wrap in 32 bits to 56 and
    // look as if it fitted, so the bounds check must hold up against such sums.
    const Case cases[] = {
        {"version", "unsupported bytecode version",
         [](auto& b, auto, auto, auto) { Put32(b, 4, 2); }},
        {"chunk count", "bytecode needs exactly four chunks",
         [](auto& b, auto, auto, auto) { Put32(b, 20, 0xFFFFFFFF); }},
        {"chunk offset past the end", "chunk outside the bytecode",
         [](auto& b, auto, auto, auto) { Put32(b, 28, 0x7FFFFFF0); }},
        {"chunk size past the end", "chunk outside the bytecode",
         [](auto& b, auto, auto, auto) { Put32(b, 32, 0xFFFFFFF0); }},
        {"chunk offset inside the header", "chunk outside the bytecode",
         [](auto& b, auto, auto, auto) { Put32(b, 28, 8); }},
        {"repeated chunk", "unknown or repeated chunk",
         [](auto& b, auto, auto, auto) { std::memcpy(b.data() + 36, "ISGN", 4); }},
        {"signature count", "too many signature elements",
         [](auto& b, auto i, auto, auto) { Put32(b, i, 0x40000000); }},
        {"signature name offset", "bad semantic name",
         [](auto& b, auto i, auto, auto) { Put32(b, i + 4, 0xFFFFFF00); }},
        {"signature register", "signature register out of range",
         [](auto& b, auto i, auto, auto) { Put32(b, i + 4 + 16, 99); }},
        {"signature mask", "bad signature mask",
         [](auto& b, auto i, auto, auto) { b[i + 4 + 20] = 0x30; }},
        {"signature system value", "unknown system value",
         [](auto& b, auto i, auto, auto) { Put32(b, i + 4 + 8, 12345); }},
        {"unterminated name", "bad semantic name",
         [](auto& b, auto i, auto, auto)
         {
             // The stored name offset counts from the start of the signature chunk, hence i + off
             // below.
             std::uint32_t off;
             std::memcpy(&off, b.data() + i + 4, 4);
             // Filling up to the end of the buffer leaves no zero byte after the name for a search
             // to stop at. Whatever follows the name is overwritten too, so the bad name must be
             // the first thing reported.
             for (std::size_t k = i + off; k < b.size(); ++k)
                 b[k] = 'A';
         }},
        {"buffer count", "too many resources",
         [](auto& b, auto, auto r, auto) { Put32(b, r, 1000); }},
        {"buffer size", "bad constant buffer size",
         [](auto& b, auto, auto r, auto) { Put32(b, r + 12 + 8, 17); }},
        {"buffer variables", "constant buffer variables out of range",
         [](auto& b, auto, auto r, auto) { Put32(b, r + 12 + 16, 50); }},
        {"variable size", "variable size does not match its type",
         [](auto& b, auto, auto r, auto) { Put32(b, r + 12 + 4 * 20 + 8, 48); }},
        {"variable array length", "variable size does not match its type",
         [](auto& b, auto, auto r, auto) { Put32(b, r + 12 + 4 * 20 + 16, 0xFFFFFFFF); }},
        {"temp count", "too many temp registers",
         [](auto& b, auto, auto, auto s) { Put32(b, s, 1000); }},
        {"instruction count", "too many instructions",
         [](auto& b, auto, auto, auto s) { Put32(b, s + 4, 0xFFFFFFFF); }},
        {"word count", "code words truncated",
         [](auto& b, auto, auto, auto s) { Put32(b, s + 8, 0x3FFFFFFF); }},
        {"opcode", "unknown opcode", [](auto& b, auto, auto, auto s) { b[s + 12] = 0xEE; }},
        {"operand count", "too many operands",
         [](auto& b, auto, auto, auto s) { b[s + 13] = 0x05; }},
        {"reserved instruction bits", "reserved instruction bits set",
         [](auto& b, auto, auto, auto s) { b[s + 15] = 1; }},
        {"instruction length", "instruction length mismatch",
         [](auto& b, auto, auto, auto s) { b[s + 14] = 9; }},
        {"relative component of a plain operand", "relative component without relative addressing",
         [](auto& b, auto, auto, auto s) { b[s + 17] |= 0x80; }},
        {"destination register file", "write to an input",
         [](auto& b, auto, auto, auto s) { b[s + 16] = (b[s + 16] & 0xF0) | 2; }},
        {"destination register", "temp register not declared",
         [](auto& b, auto, auto, auto s) { Put32(b, s + 20, 63); }},
    };
    Module m;
    // The control for the whole table: if an untouched program failed after resealing, the cases
    // would say nothing about their corruptions.
    std::vector<std::uint8_t> resealed = good;
    Reseal(resealed);
    ASSERT_TRUE(Parse(resealed.data(), resealed.size(), m)) << "resealing alone must not break it";
    for (const Case& c : cases)
    {
        // Starts from the good bytes again so that corruptions do not pile up from case to case.
        std::vector<std::uint8_t> bad = good;
        c.mutate(bad, isgn, rdef, shex);
        // Has to come after the mutation. Otherwise the checksum would be stale and would hide the
        // deeper check under test.
        Reseal(bad);
        std::string error;
        EXPECT_FALSE(Parse(bad.data(), bad.size(), m, &error)) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
    }
}

TEST(ShaderBytecode, ModulesTheSourceLanguageCannotSpellAreInvalid)
{
    // Whatever validates must also disassemble and assemble back to the same bytes, so fields
    // the source language has no words for must hold their only values.
    const Module good = Load(test_shaders::sprite_ps, test_shaders::sprite_ps_size);
    // Shows that the unchanged module is valid, so each refusal below comes from the single field
    // that was altered.
    ASSERT_TRUE(Validate(good));
    // Returns a reference so that the caller edits the module itself; without the spelled-out
    // return type the lambda would hand back a copy. The fallback only gives every path a result
    // and needs at least one binding.
    auto sampler = [](Module& m) -> Binding&
    {
        for (Binding& b : m.bindings)
            if (b.kind == BindingKind::Sampler)
                return b;
        return m.bindings.front();
    };
    Module m = good;
    // The dimension describes a texture, so a sampler that carries one could not be written in the
    // source language.
    sampler(m).dimension = kDimensionTexture2D;
    EXPECT_FALSE(Validate(m));
    m = good;
    sampler(m).returnType = ComponentType::UInt32;
    EXPECT_FALSE(Validate(m));
    m = good;
    // The variable takes 16 bytes as parsed, so 12 no longer agrees with its type.
    m.constantBuffers[0].variables[0].size = 12;
    EXPECT_FALSE(Validate(m));
    m = good;
    m.constantBuffers[0].variables[0].rows = 2; // a vector has one row
    EXPECT_FALSE(Validate(m));
}
