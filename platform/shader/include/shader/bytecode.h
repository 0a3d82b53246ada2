// Shader programs of the software device: the in-memory form of a program, the binary container
// it travels in ("VKSB" bytecode), its parser/validator, the assembler of its source language and
// the disassembler. The layout of the container is documented in platform/shader/FORMAT.md.
//
// Parse() is the only entry point that reads untrusted bytes; it checks every offset, count and
// register number and never reads outside the buffer it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::shader
{

inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr std::uint32_t kMaxSignatureElements = 32;
inline constexpr std::uint32_t kMaxRegisters = 32;       // input and output registers v#, o#
inline constexpr std::uint32_t kMaxTemps = 64;           // r#
inline constexpr std::uint32_t kMaxConstantBuffers = 14; // cb0 .. cb13
inline constexpr std::uint32_t kMaxConstantRows = 4096;  // 16-byte rows per constant buffer
inline constexpr std::uint32_t kMaxTextures = 128;       // t#
inline constexpr std::uint32_t kMaxSamplers = 16;        // s#
inline constexpr std::uint32_t kMaxInstructions = 65536;
inline constexpr std::uint32_t kMaxName = 63; // characters of a name

enum class Stage : std::uint8_t
{
    Vertex = 1,
    Pixel = 2,
};

// System values, numbered as the platform numbers them.
enum class SystemValue : std::uint32_t
{
    None = 0,
    Position = 1,
    VertexId = 6,
    Target = 64,
};

enum class ComponentType : std::uint32_t
{
    UInt32 = 1,
    SInt32 = 2,
    Float32 = 3,
};

enum class Interpolation : std::uint8_t
{
    Linear = 0,        // perspective-correct
    NoPerspective = 1, // linear in screen space
    Constant = 2,      // the first vertex's value
};

struct SignatureElement
{
    std::string semanticName;
    std::uint32_t semanticIndex = 0;
    SystemValue systemValue = SystemValue::None;
    ComponentType componentType = ComponentType::Float32;
    std::uint32_t reg = 0;
    std::uint8_t mask = 0xF;     // components the element occupies (bit 0 = x)
    std::uint8_t usedMask = 0xF; // inputs: components the program reads; outputs: written
    Interpolation interpolation = Interpolation::Linear;
};

enum class VariableClass : std::uint8_t
{
    Scalar = 0,
    Vector = 1,
    MatrixRows = 2,    // row-major matrix: each 16-byte row holds one matrix row
    MatrixColumns = 3, // column-major matrix
};

struct Variable
{
    std::string name;
    std::uint32_t offset = 0; // bytes from the start of the buffer
    std::uint32_t size = 0;   // bytes
    VariableClass varClass = VariableClass::Vector;
    ComponentType baseType = ComponentType::Float32;
    std::uint8_t rows = 1;
    std::uint8_t columns = 4;
    std::uint32_t elements = 0; // array length, 0 for a single value
};

struct ConstantBuffer
{
    std::string name;
    std::uint32_t reg = 0;  // b#
    std::uint32_t size = 0; // bytes, a multiple of 16
    std::vector<Variable> variables;
};

enum class BindingKind : std::uint32_t
{
    Texture = 2,
    Sampler = 3,
};

inline constexpr std::uint32_t kDimensionNone = 0;
inline constexpr std::uint32_t kDimensionTexture2D = 4;

struct Binding
{
    std::string name;
    BindingKind kind = BindingKind::Texture;
    std::uint32_t reg = 0;
    std::uint32_t count = 1;
    std::uint32_t dimension = kDimensionNone;          // textures: kDimensionTexture2D
    ComponentType returnType = ComponentType::Float32; // textures: sampled type; samplers: float
};

// Instructions. The numbers are part of the bytecode format.
enum class Opcode : std::uint8_t
{
    Mov = 1,
    Movc, // dst = a != 0 ? b : c (per component, integer test)
    Add,
    Mul,
    Mad,
    Div,
    Dp2,
    Dp3,
    Dp4,
    Min,
    Max,
    Rcp,
    Rsq,
    Sqrt,
    Frc,
    RoundNi, // floor
    RoundPi, // ceil
    RoundZ,  // truncate
    RoundNe, // nearest even
    Exp,     // 2^x
    Log,     // log2
    Lt,      // float compares give 0xFFFFFFFF or 0
    Ge,
    Eq,
    Ne,
    ILt,
    IGe,
    IEq,
    INe,
    ULt,
    UGe,
    IAdd,
    IMul,
    INeg,
    And,
    Or,
    Xor,
    Not,
    IShl,
    IShr,
    UShr,
    IMin,
    IMax,
    UMin,
    UMax,
    IToF,
    UToF,
    FToI,
    FToU,
    Sample,    // dst, coordinate, texture, sampler
    DiscardNz, // discard the pixel where a.x != 0
    Ret,
    Count_
};

// Register files of operands.
enum class File : std::uint8_t
{
    Null = 0,
    Temp = 1,      // r#
    Input = 2,     // v#
    Output = 3,    // o#
    Constant = 4,  // cb#[row]
    Immediate = 5, // l(a, b, c, d)
    Texture = 6,   // t#
    Sampler = 7,   // s#
};

inline constexpr std::uint8_t kModNeg = 1;
inline constexpr std::uint8_t kModAbs = 2;

struct Operand
{
    File file = File::Null;
    // Destinations: write mask (bit 0 = x). Sources: swizzle, two bits per component, x first.
    std::uint8_t select = 0;
    std::uint8_t modifiers = 0; // kModNeg | kModAbs, sources only
    bool relative = false;      // constants only: row = index1 + r[relReg].<relComponent>
    std::uint8_t relComponent = 0;
    std::uint32_t index = 0;  // register number, constant buffer slot
    std::uint32_t index1 = 0; // constant row
    std::uint32_t relReg = 0; // temp register of a relative row
    std::uint32_t imm[4] = {0, 0, 0, 0};
};

inline constexpr std::uint8_t kSwizzleIdentity = 0xE4; // .xyzw

struct Instruction
{
    Opcode op = Opcode::Ret;
    bool saturate = false;
    std::uint8_t operandCount = 0;
    Operand operands[4];
};

struct Module
{
    Stage stage = Stage::Vertex;
    std::uint8_t modelMajor = 4;
    std::uint8_t modelMinor = 0;
    std::vector<SignatureElement> inputs;
    std::vector<SignatureElement> outputs;
    std::vector<ConstantBuffer> constantBuffers;
    std::vector<Binding> bindings;
    std::uint32_t temps = 0;
    std::vector<Instruction> code;

    const SignatureElement* FindInput(std::string_view name, std::uint32_t index) const;
    const SignatureElement* FindOutput(std::string_view name, std::uint32_t index) const;
    const ConstantBuffer* FindConstantBuffer(std::uint32_t reg) const;
    const Binding* FindBinding(BindingKind kind, std::uint32_t reg) const;
};

// Bytes a variable of this type occupies under the 16-byte row packing of constant buffers.
std::uint32_t VariableSize(const Variable& v);

// Number of operands each opcode takes (destination first), 0 for unknown codes.
int OperandCount(Opcode op);
const char* OpcodeName(Opcode op);

// Reads and validates bytecode. On failure returns false and, when `error` is given, a short
// reason. Never reads outside [data, data + size).
bool Parse(const void* data, std::size_t size, Module& out, std::string* error = nullptr);

// Checks the rules a module must satisfy (register ranges, declared resources, operand kinds).
// Parse() runs it; the assembler runs it before it serialises.
bool Validate(const Module& module, std::string* error = nullptr);

// Encodes a module as bytecode (deterministic: equal modules give equal bytes).
std::vector<std::uint8_t> Serialize(const Module& module);

// Assembles source text. On failure returns false with "line N: message" lines in `errors`.
bool Assemble(std::string_view source, Module& out, std::string& errors);
bool Assemble(std::string_view source, std::vector<std::uint8_t>& bytecode, std::string& errors);

// Source text that assembles back to the same module.
std::string Disassemble(const Module& module);

// Case-insensitive comparison of semantic names, as the platform matches them.
bool SemanticEquals(std::string_view a, std::string_view b);

} // namespace platform::shader
