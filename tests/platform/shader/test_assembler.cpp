// The source language: what it encodes, and the errors it reports with their lines.
#include "shader/bytecode.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform::shader;

namespace
{

// Copies the float's bytes instead of converting its value, so an expected immediate is compared
// as a bit pattern: 1.5f gives 0x3FC00000, not 1.
std::uint32_t Bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

} // namespace

// One mad carries a write mask, a short swizzle, both modifiers, three spellings of immediate and
// a relative row, so each field can be checked on a single instruction. The module is then printed
// and assembled again to show that the text form loses nothing.
TEST(ShaderAssembler, OperandsEncodeSwizzlesModifiersImmediatesAndRelativeRows)
{
    const char* src = R"(vs_5_0
cbuffer rows b3 64
    var table 0 float4[4]
input SV_VertexID 0 v0 x uint vertex_id
output SV_Position 0 o0 xyzw float position
temps 1
mad_sat r0.yw, -|v0.x|, l(1.5, -2, 0x7fc00000, -0.0), cb3[r0.w + 2].zx
mov o0, cb3[1]
)";
    Module m;
    std::string errors;
    ASSERT_TRUE(Assemble(src, m, errors)) << errors;
    EXPECT_EQ(m.modelMajor, 5);
    // Declarations add no instructions, so just mad and mov count. This must stop the test on
    // failure because m.code[0] is read next.
    ASSERT_EQ(m.code.size(), 2u);
    const Instruction& mad = m.code[0];
    EXPECT_EQ(mad.op, Opcode::Mad);
    EXPECT_TRUE(mad.saturate);
    EXPECT_EQ(mad.operands[0].file, File::Temp);
    // A destination's select is a mask with one bit per component: y is bit 1 and w is bit 3, so 2
    // + 8 = 0xA. A source's select holds four 2-bit component numbers instead, lowest bits first.
    EXPECT_EQ(mad.operands[0].select, 0xA); // y, w
    EXPECT_EQ(mad.operands[1].file, File::Input);
    EXPECT_EQ(mad.operands[1].select, 0x00); // .x repeats: xxxx
    EXPECT_EQ(mad.operands[1].modifiers, kModNeg | kModAbs);
    EXPECT_EQ(mad.operands[2].file, File::Immediate);
    EXPECT_EQ(mad.operands[2].imm[0], Bits(1.5f));
    EXPECT_EQ(mad.operands[2].imm[1], 0xFFFFFFFEu); // integer -2
    EXPECT_EQ(mad.operands[2].imm[2], 0x7FC00000u); // raw bits
    EXPECT_EQ(mad.operands[2].imm[3], 0x80000000u); // float -0.0
    // For cb3[r0.w + 2], index is the buffer slot, index1 the fixed row offset, and relReg with
    // relComponent name the register component added to it at run time.
    const Operand& rel = mad.operands[3];
    EXPECT_EQ(rel.file, File::Constant);
    EXPECT_TRUE(rel.relative);
    EXPECT_EQ(rel.relReg, 0u);
    EXPECT_EQ(rel.relComponent, 3);
    EXPECT_EQ(rel.index, 3u);
    EXPECT_EQ(rel.index1, 2u);
    EXPECT_EQ(rel.select, 2 | 0 << 2 | 0 << 4 | 0 << 6); // zxxx
    // Buffers are listed in order of declaration, so the one bound to b3 is entry 0. Four float4
    // elements of 16 bytes make the 64.
    EXPECT_EQ(m.constantBuffers[0].variables[0].elements, 4u);
    EXPECT_EQ(m.constantBuffers[0].variables[0].size, 64u);

    // The disassembly keeps every detail.
    Module again;
    ASSERT_TRUE(Assemble(Disassemble(m), again, errors)) << errors;
    EXPECT_EQ(Serialize(again), Serialize(m));
}

TEST(ShaderAssembler, ErrorsNameTheirLine)
{
    struct Case
    {
        const char* source;
        // Errors found while reading the text start with their line, counted from 1 with blank and
        // comment lines included; those found by checking the whole module start with
        // "validation:" instead.
        const char* expected; // beginning of the first error
    };
    const Case cases[] = {
        {"", "line 1: empty source"},
        {"mov r0, r1\n", "line 1: expected a profile"},
        {"ps_4_0\ntemps 1\nfrobnicate r0, r0\n", "line 3: unknown instruction"},
        {"ps_4_0\ntemps 1\nadd r0, r0\n", "line 3: add takes 3 operands"},
        {"ps_4_0\ntemps 1\nmov r0.yx, r0\n", "line 3: bad operand 'r0.yx'"},
        {"ps_4_0\ntemps 1\nmov -r0, r0\n", "line 3: bad operand '-r0'"},
        {"ps_4_0\ntemps 1\nmov r0, l(1, 2)\n", "line 3: bad operand 'l(1,2)'"},
        {"ps_4_0\n\n; comment\ninput A 0 q0 xy float\n", "line 4: input takes"},
        {"ps_4_0\ninput A 0 v0 xy float shiny\n", "line 2: unknown signature attribute"},
        {"ps_4_0\nvar x 0 float4\n", "line 2: var outside a cbuffer"},
        {"ps_4_0\ntemps 1\nmov r1, r0\n", "validation: temp register not declared"},
        {"ps_4_0\ntemps 1\ninput A 0 v0 xy float\nmov v0, r0\n", "validation: write to an input"},
        {"ps_4_0\ntemps 1\nmov r0, cb0[0]\n", "validation: constant buffer not declared"},
        {"ps_4_0\ncbuffer c b0 16\ntemps 1\nmov r0, cb0[1]\n",
         "validation: constant row outside its buffer"},
        {"ps_4_0\noutput COLOR 0 o0 xyzw float\n", "validation: pixel outputs must be render"},
        {"vs_4_0\ninput SV_VertexID 0 v0 x float vertex_id\n",
         "validation: vertex id must be one uint component"},
        {"ps_4_0\ntemps 1\nsample r0, r0, t0, s0\n", "validation: sample needs a declared texture"},
        {"ps_4_0\ninput A 0 v0 xy float\ninput a 0 v1 xy float\n",
         "validation: duplicate semantic"},
    };
    for (const Case& c : cases)
    {
        Module m;
        std::string errors;
        EXPECT_FALSE(Assemble(c.source, m, errors)) << c.source;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test and the rest of the message may change freely.
        EXPECT_EQ(errors.rfind(c.expected, 0), 0u) << "source:\n"
                                                   << c.source << "errors:\n"
                                                   << errors;
    }
}
