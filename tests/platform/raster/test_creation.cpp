// Creating programs and input layouts: malformed bytecode fails with E_INVALIDARG (and never
// crashes), and layouts are checked against the vertex program's input signature.
#include "raster_fixture.h"

#include "shaders/flat_ps.h"
#include "shaders/sprite_vs.h"

using namespace rastertest;

namespace
{

class Creation : public RasterTest
{
};

// Copies a compiled program's `n` bytes into a vector, so that a test can cut or alter them.
std::vector<std::uint8_t> Code(const unsigned char* p, unsigned long long n)
{
    return std::vector<std::uint8_t>(p, p + n);
}

} // namespace

// Each case goes to the create call of its stage and then to CreateInputLayout as the source of
// the signature. Both must return E_INVALIDARG and leave a null output pointer.
TEST_F(Creation, MalformedBytecodeIsRejected)
{
    const auto vsCode = Code(test_shaders::sprite_vs, test_shaders::sprite_vs_size);
    const auto psCode = Code(test_shaders::flat_ps, test_shaders::flat_ps_size);
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool vertex;
    };
    auto truncated = vsCode;
    // The beginning stays as it was, so only the missing rest can give the damage away.
    truncated.resize(truncated.size() / 2);
    auto flipped = vsCode;
    // Changes one bit of the ninth byte from the end; neither the length nor the beginning shows
    // it.
    flipped[flipped.size() - 9] ^= 0x10;
    const std::string text = "vs_4_0\nret\n";
    // The two swapped programs are intact bytecode: what is wrong with them is the stage they are
    // created for.
    const Case cases[] = {
        {"half of it", truncated, true},
        {"one bit flipped", flipped, true},
        {"source text instead of bytecode", std::vector<std::uint8_t>(text.begin(), text.end()),
         true},
        {"a pixel program as vertex program", psCode, true},
        {"a vertex program as pixel program", vsCode, false},
        {"four bytes of magic", {'V', 'K', 'S', 'B'}, false},
    };
    for (const Case& c : cases)
    {
        // Markers that are never dereferenced. A create call that failed without writing its
        // output would leave the 1 in place and fail the null check.
        ID3D11VertexShader* v = reinterpret_cast<ID3D11VertexShader*>(1);
        ID3D11PixelShader* p = reinterpret_cast<ID3D11PixelShader*>(1);
        const HRESULT hr =
            c.vertex ? device->CreateVertexShader(c.bytes.data(), c.bytes.size(), nullptr, &v)
                     : device->CreatePixelShader(c.bytes.data(), c.bytes.size(), nullptr, &p);
        EXPECT_EQ(hr, E_INVALIDARG) << c.what;
        EXPECT_EQ(c.vertex ? static_cast<void*>(v) : static_cast<void*>(p), nullptr) << c.what;
        ID3D11InputLayout* l = reinterpret_cast<ID3D11InputLayout*>(1);
        // For the case that passes intact vertex bytecode, the layout fails for a different
        // reason: a lone POSITION element leaves the program's TEXCOORD input without one.
        const D3D11_INPUT_ELEMENT_DESC e = {
            "POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
        EXPECT_EQ(device->CreateInputLayout(&e, 1, c.bytes.data(), c.bytes.size(), &l),
                  E_INVALIDARG)
            << c.what;
        EXPECT_EQ(l, nullptr);
    }
}

// The failing cases each depart in one point from the valid layout of the first case, so a failure
// has a single cause.
TEST_F(Creation, InputLayoutsAreCheckedAgainstTheInputSignature)
{
    // The textured-sprite transform reads POSITION (float xyz) and TEXCOORD (float xy).
    const auto code = Code(test_shaders::sprite_vs, test_shaders::sprite_vs_size);
    const auto V = D3D11_INPUT_PER_VERTEX_DATA;
    // Places an element right behind the one before it in its slot. In the second case TEXCOORD
    // lands at byte 12, after three floats, and COLOR at 12 + 8 = 20.
    const auto APPEND = D3D11_APPEND_ALIGNED_ELEMENT;
    using Elements = std::vector<D3D11_INPUT_ELEMENT_DESC>;
    struct Case
    {
        const char* what;
        Elements elements;
        HRESULT expected;
    };
    // Slots run from 0 to 31, so 32 is the first one past the end. Float elements need offsets
    // that are multiples of 4, which 2 is not, and a step rate has a meaning for per-instance data
    // only. The extra COLOR element is accepted although the program does not read it.
    const Case cases[] = {
        {"the engine's layout",
         {{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, V, 0},
          {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 3, 0, V, 0}},
         S_OK},
        {"names compare without case; appended offsets; an extra element",
         {{"position", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, V, 0},
          {"TexCoord", 0, DXGI_FORMAT_R32G32_FLOAT, 0, APPEND, V, 0},
          {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, APPEND, V, 0}},
         S_OK},
        {"an input without an element",
         {{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, V, 0}},
         E_INVALIDARG},
        {"a semantic index that does not match",
         {{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, V, 0},
          {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 3, 0, V, 0}},
         E_INVALIDARG},
        {"an integer format for a float input",
         {{"POSITION", 0, DXGI_FORMAT_R32G32B32_UINT, 0, 0, V, 0},
          {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 3, 0, V, 0}},
         E_INVALIDARG},
        {"a format that is no vertex format",
         {{"POSITION", 0, DXGI_FORMAT_D32_FLOAT, 0, 0, V, 0},
          {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 3, 0, V, 0}},
         E_INVALIDARG},
        {"input slot 32",
         {{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 32, 0, V, 0},
          {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 3, 0, V, 0}},
         E_INVALIDARG},
        {"two elements with one semantic",
         {{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, V, 0},
          {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 3, 0, V, 0},
          {"texcoord", 0, DXGI_FORMAT_R32G32_FLOAT, 3, 8, V, 0}},
         E_INVALIDARG},
        {"a misaligned offset",
         {{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 2, V, 0},
          {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 3, 0, V, 0}},
         E_INVALIDARG},
        {"a step rate on per-vertex data",
         {{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, V, 1},
          {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 3, 0, V, 0}},
         E_INVALIDARG},
        {"no semantic name",
         {{nullptr, 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, V, 0},
          {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 3, 0, V, 0}},
         E_INVALIDARG},
    };
    for (const Case& c : cases)
    {
        ID3D11InputLayout* l = nullptr;
        EXPECT_EQ(device->CreateInputLayout(c.elements.data(), UINT(c.elements.size()), code.data(),
                                            code.size(), &l),
                  c.expected)
            << c.what;
        // Success and a non-null pointer must go together, in both directions.
        EXPECT_EQ(l != nullptr, c.expected == S_OK) << c.what;
        // The layout belongs to the test; left alive, it would fail the object count in TearDown.
        if (l)
            l->Release();
    }
}
