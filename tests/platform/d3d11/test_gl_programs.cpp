// Every instruction of the bytecode on both executors, bit for bit: a pixel program computes
// one instruction from three constant rows (so that no compiler folds it) and writes one byte
// of each of the result's four components as a colour (shifted, masked, converted and scaled
// by 1/255, which the UNORM conversion turns back into the byte exactly); four draws give the
// four bytes. The GL executor's GLSL must give the software device's bits, except where GLSL
// allows its functions a few units in the last place (division, reciprocal, square roots,
// exp2, log2).

#include "d3d_fixture.h"

#include "shader/bytecode.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace d3dtest
{
namespace
{

// Each test walks the same table of cases. For one executor, RunOn uploads a case's rows as the
// constant buffer, has PixelProgram wrap the case's instruction, and draws it four times into four
// neighbouring pixels. It then joins the bytes of those pixels back into 32-bit words. Result i *
// 4 + c belongs to component c of table entry i, so the tests index the results and the table
// together. One test compares the two executors through Ulps or bit equality, the other checks the
// roundings against the C library.
struct Case
{
    // May be several lines separated by newlines, as in the last case. r1 and r2 are free as
    // scratch registers, since r1 is overwritten only after this code has run.
    const char* code;       // the instruction, writing r0 from cb0[0], cb0[1], cb0[2]
    // Elements 0 to 3 are cb0[0], 4 to 7 are cb0[1] and 8 to 11 are cb0[2]. Holding bits rather
    // than floats lets one array carry integers, a NaN and a negative zero unchanged.
    std::uint32_t rows[12]; // the three rows' bits
    // Zero asks for identical bits, so even +0 against -0 fails. Any other value sends the pair
    // through Ulps, which accepts two NaNs or two zeros of either sign as equal.
    int ulps = 0;           // allowed difference of float results
};

// Keeps the exact encoding, sign of zero included: F(-0.0f) is 0x80000000, while a numeric
// conversion to an integer would give 0.
constexpr std::uint32_t F(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}

// A quiet NaN: all exponent bits and the top mantissa bit are set.
const std::uint32_t kNaN = 0x7FC00000u;

// Float rows: ordinary values, a negative zero, large values.
#define FLOATS                                                                                     \
    F(1.5f), F(-2.25f), F(3.0e9f), F(-0.0f), F(0.75f), F(4.0f), F(-7.5f), F(2.0f), F(2.0f),        \
        F(-1.0f), F(0.5f), F(8.0f)
// Integer rows: small, negative, the sign bit, shifts of 33 and -1.
#define INTS                                                                                       \
    5u, 0xFFFFFFF0u, 0x80000000u, 123456u, 3u, 33u, 7u, 0xFFFFFFFFu, 0u, 1u, 0xFFFFFFFFu, 9u

// The position of an entry decides which pixels it is drawn to, so entries can be added anywhere.
// Each ROUNDING_CASES adds three entries, and the rounding test counts them. Their operands
// include ties (2.5 goes to 2 under round_ne), values that round to -0, an infinity, and floats
// near the end of fractional precision: 8388609 has no fraction left, and -4194304.5 has a half as
// its last bit.
const Case kCases[] = {
    {"mov r0, cb0[0]", {FLOATS}},
    {"mov r0, -|cb0[0].wzyx|", {FLOATS}},
    {"mov_sat r0, cb0[0]", {F(-1.0f), F(0.5f), F(2.0f), kNaN, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"movc r0, cb0[0], cb0[1], cb0[2]",
     {0u, 1u, 0x80000000u, 0u, F(1.5f), F(-2.25f), F(3.0e9f), F(-0.0f), F(0.75f), F(4.0f), F(-7.5f),
      F(2.0f)}},
    {"add r0, cb0[0], cb0[1]", {FLOATS}},
    {"add_sat r0, cb0[0], -cb0[1]", {FLOATS}},
    {"mul r0, cb0[0], cb0[1]", {FLOATS}},
    {"mad r0, cb0[0], cb0[1], cb0[2]", {FLOATS}},
    {"div r0, cb0[0], cb0[1]", {FLOATS}, 3},
    {"dp2 r0, cb0[0], cb0[1]", {FLOATS}},
    {"dp3 r0, cb0[0], cb0[1]", {FLOATS}},
    {"dp4 r0, cb0[0], cb0[1]", {FLOATS}},
    {"min r0, cb0[0], cb0[1]",
     {F(1.5f), kNaN, F(-0.0f), F(3.0f), kNaN, F(2.0f), F(0.0f), F(-3.0f), 0, 0, 0, 0}},
    {"max r0, cb0[0], cb0[1]",
     {F(1.5f), kNaN, F(-0.0f), F(3.0f), kNaN, F(2.0f), F(0.0f), F(-3.0f), 0, 0, 0, 0}},
    {"rcp r0, cb0[0]", {FLOATS}, 3},
    {"rsq r0, cb0[1]", {FLOATS}, 3},
    {"sqrt r0, cb0[1]", {FLOATS}, 3},
    {"frc r0, cb0[0]", {FLOATS}},
#define ROUNDING_CASES(op)                                                                         \
    {op " r0, cb0[0]", {F(1.5f), F(-2.5f), F(2.5f), F(-0.25f), 0, 0, 0, 0, 0, 0, 0, 0}},           \
        {op " r0, cb0[0]", {F(-0.5f), F(0.5f), F(-0.0f), F(0.25f), 0, 0, 0, 0, 0, 0, 0, 0}},       \
    {                                                                                              \
        op " r0, cb0[0]",                                                                          \
        {                                                                                          \
            F(-1.5f), F(8388609.0f), F(-std::numeric_limits<float>::infinity()), F(-4194304.5f),   \
                0, 0, 0, 0, 0, 0, 0, 0                                                             \
        }                                                                                          \
    }
    ROUNDING_CASES("round_ni"),
    ROUNDING_CASES("round_pi"),
    ROUNDING_CASES("round_z"),
    ROUNDING_CASES("round_ne"),
    {"exp r0, cb0[2]", {FLOATS}, 3},
    {"log r0, cb0[1]",
     {F(0.75f), F(4.0f), F(7.5f), F(2.0f), F(0.75f), F(4.0f), F(7.5f), F(2.0f), 0, 0, 0, 0},
     3},
    {"lt r0, cb0[0], cb0[1]", {FLOATS}},
    {"ge r0, cb0[0], cb0[1]",
     {F(1.0f), kNaN, F(-0.0f), F(3.0f), F(1.0f), F(1.0f), F(0.0f), F(4.0f), 0, 0, 0, 0}},
    {"eq r0, cb0[0], cb0[1]",
     {F(1.0f), kNaN, F(-0.0f), F(3.0f), F(1.0f), kNaN, F(0.0f), F(4.0f), 0, 0, 0, 0}},
    {"ne r0, cb0[0], cb0[1]",
     {F(1.0f), kNaN, F(-0.0f), F(3.0f), F(1.0f), kNaN, F(0.0f), F(4.0f), 0, 0, 0, 0}},
    {"ilt r0, cb0[0], cb0[1]", {INTS}},
    {"ige r0, cb0[0], cb0[1]", {INTS}},
    {"ieq r0, cb0[0], cb0[0].xxzz", {INTS}},
    {"ine r0, cb0[0], cb0[0].xxzz", {INTS}},
    {"ult r0, cb0[0], cb0[1]", {INTS}},
    {"uge r0, cb0[0], cb0[1]", {INTS}},
    {"iadd r0, cb0[0], cb0[1]", {INTS}},
    {"imul r0, cb0[0], cb0[1]", {INTS}},
    {"ineg r0, cb0[0]", {INTS}},
    {"and r0, cb0[0], cb0[1]", {INTS}},
    {"or r0, cb0[0], cb0[1]", {INTS}},
    {"xor r0, cb0[0], cb0[1]", {INTS}},
    {"not r0, cb0[0]", {INTS}},
    {"ishl r0, cb0[0], cb0[1]", {INTS}},
    {"ishr r0, cb0[0], cb0[1]", {INTS}},
    {"ushr r0, cb0[0], cb0[1]", {INTS}},
    {"imin r0, cb0[0], cb0[1]", {INTS}},
    {"imax r0, cb0[0], cb0[1]", {INTS}},
    {"umin r0, cb0[0], cb0[1]", {INTS}},
    {"umax r0, cb0[0], cb0[1]", {INTS}},
    {"itof r0, cb0[0]", {INTS}},
    {"utof r0, cb0[0]", {INTS}},
    {"ftoi r0, cb0[0]", {F(-3.75f), F(3.0e9f), F(-3.0e9f), kNaN, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"ftou r0, cb0[0]", {F(3.75f), F(5.0e9f), F(-3.0f), kNaN, 0, 0, 0, 0, 0, 0, 0, 0}},
    // A row picked by a temp: rows 2 and 1, then one past the buffer (zero).
    {"mov r2, l(2, 1, 3, 0)\nmov r0.xy, cb0[r2.x + 0].xyxx\nmov r0.z, cb0[r2.y + 0].w\n"
     "mov r0.w, cb0[r2.z + 0].x",
     {FLOATS}},
};

// Appends the byte extraction to the case's code; `shift` is 0, 8, 16 or 24. For r0.x = 0x3FC00000
// (1.5f) and shift 16, the ushr gives 0x3FC0, the mask leaves 0xC0 = 192, and 192 * 0.003921569 is
// about 0.75294, which is stored as byte 192 again.
std::string PixelProgram(const Case& c, int shift)
{
    // The 48 bytes declared for b0 are the three rows, so an index of 3 reads past the buffer. The
    // three temps are r0 for the result, r1 for the extraction below and r2 for a case that needs
    // an index.
    return std::string("ps_4_0\n"
                       "cbuffer Rows b0 48\n"
                       "input SV_POSITION 0 v0 xyzw float position used=none\n"
                       "output SV_TARGET 0 o0 xyzw float target\n"
                       "temps 3\n") +
           c.code + "\nushr r1, r0, l(" + std::to_string(shift) + ", " + std::to_string(shift) +
           ", " + std::to_string(shift) + ", " + std::to_string(shift) +
           ")\n"
           "and r1, r1, l(255, 255, 255, 255)\n"
           "utof r1, r1\n"
           "mul o0, r1, l(0.003921569, 0.003921569, 0.003921569, 0.003921569)\n"
           "ret\n";
}

// Sets z to 0 and w to 1, so the corners of the vertex buffer are clip space positions as they
// stand.
const char* const kVertexProgram = "vs_4_0\n"
                                   "input POSITION 0 v0 xy float\n"
                                   "output SV_Position 0 o0 xyzw float position\n"
                                   "mov o0.xy, v0.xyxx\n"
                                   "mov o0.zw, l(0, 0, 0, 1.0)\n"
                                   "ret\n";

// Uses EXPECT because a function that returns a value cannot contain a googletest ASSERT. A
// program that fails to assemble is therefore reported with its source, and the run continues with
// whatever is in `code`.
std::vector<std::uint8_t> Assembled(const std::string& source)
{
    std::vector<std::uint8_t> code;
    std::string errors;
    EXPECT_TRUE(platform::shader::Assemble(source, code, errors)) << errors << "\n" << source;
    return code;
}

// Case 18, for example, lies in row 18 / 16 = 1 and starts at pixel 18 % 16 * 4 = 8. The viewport
// and the readback in RunOn both rely on this arrangement and must change together.
constexpr UINT kPerRow = 16; // cases per row of the target, four pixels each
constexpr UINT kW = kPerRow * 4;

// Every case's four result components as bits, drawn on the executor.
std::vector<std::uint32_t> RunOn(const char* executor, std::string& kind)
{
    Ptr<ID3D11Device> device;
    Ptr<ID3D11DeviceContext> context;
    EXPECT_EQ(CreateDeviceOn(executor, &device, &context), S_OK);
    // The caller then gets an empty vector and an untouched `kind`, so it has to check `kind`
    // before it indexes the results.
    if (!device)
        return {};
    // Asks the device what it really runs on instead of trusting the name requested; the tests
    // compare the two to find out whether GL is available.
    kind = platform::d3d11_testing::DeviceExecutor(device);

    const std::size_t count = sizeof kCases / sizeof kCases[0];
    // Rounds up so that a partly filled last row still fits: 33 cases give (33 + 15) / 16 = 3
    // rows.
    const UINT height = UINT((count + kPerRow - 1) / kPerRow);
    Ptr<ID3D11Texture2D> target;
    // The target is not cleared. Each pixel read back below has been written by its own draw, and
    // unused pixels at the end of the last row are not looked at.
    const D3D11_TEXTURE2D_DESC td =
        TextureDesc(kW, height, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    EXPECT_EQ(device->CreateTexture2D(&td, nullptr, &target), S_OK);
    Ptr<ID3D11RenderTargetView> rtv;
    EXPECT_EQ(device->CreateRenderTargetView(target, nullptr, &rtv), S_OK);
    const std::vector<std::uint8_t> vsCode = Assembled(kVertexProgram);
    Ptr<ID3D11VertexShader> vs;
    EXPECT_EQ(device->CreateVertexShader(vsCode.data(), vsCode.size(), nullptr, &vs), S_OK);
    const D3D11_INPUT_ELEMENT_DESC element{
        "POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
    Ptr<ID3D11InputLayout> layout;
    EXPECT_EQ(device->CreateInputLayout(&element, 1, vsCode.data(), vsCode.size(), &layout), S_OK);
    // The edge from (-1, 3) to (3, -1) passes through the corner (1, 1), so one triangle fills the
    // whole clip square and no inner edge can cross a pixel.
    const float corners[6] = {-1, -1, -1, 3, 3, -1}; // covers the viewport
    const D3D11_BUFFER_DESC vbd = BufferDesc(sizeof corners, D3D11_BIND_VERTEX_BUFFER);
    const D3D11_SUBRESOURCE_DATA vbInit{corners, 0, 0};
    Ptr<ID3D11Buffer> vb;
    EXPECT_EQ(device->CreateBuffer(&vbd, &vbInit, &vb), S_OK);
    // Two floats per vertex, matching the R32G32_FLOAT element.
    const UINT stride = 8, offset = 0;
    context->IASetVertexBuffers(0, 1, &vb.p, &stride, &offset);
    context->IASetInputLayout(layout);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vs, nullptr, 0);
    context->OMSetRenderTargets(1, &rtv.p, nullptr);
    D3D11_RASTERIZER_DESC rd{};
    rd.FillMode = D3D11_FILL_SOLID;
    // With culling off, the winding of the triangle does not matter.
    rd.CullMode = D3D11_CULL_NONE;
    rd.DepthClipEnable = TRUE;
    Ptr<ID3D11RasterizerState> rs;
    EXPECT_EQ(device->CreateRasterizerState(&rd, &rs), S_OK);
    context->RSSetState(rs);

    for (std::size_t i = 0; i < count; ++i)
    {
        // 48 bytes is exactly the size of Case::rows, and the size that the pixel program declares
        // for b0.
        const D3D11_BUFFER_DESC cbd = BufferDesc(48, D3D11_BIND_CONSTANT_BUFFER);
        const D3D11_SUBRESOURCE_DATA cbInit{kCases[i].rows, 0, 0};
        Ptr<ID3D11Buffer> cb;
        EXPECT_EQ(device->CreateBuffer(&cbd, &cbInit, &cb), S_OK);
        context->PSSetConstantBuffers(0, 1, &cb.p);
        for (int byte = 0; byte < 4; ++byte)
        {
            const std::vector<std::uint8_t> psCode = Assembled(PixelProgram(kCases[i], 8 * byte));
            Ptr<ID3D11PixelShader> ps;
            EXPECT_EQ(device->CreatePixelShader(psCode.data(), psCode.size(), nullptr, &ps), S_OK);
            context->PSSetShader(ps, nullptr, 0);
            // A viewport of one pixel confines the big triangle to the slot of this case and byte.
            // Case 18 with byte 2 lands at x = 2 * 4 + 2 = 10, y = 1.
            const D3D11_VIEWPORT vp{float(i % kPerRow * 4 + byte), float(i / kPerRow), 1, 1, 0, 1};
            context->RSSetViewports(1, &vp);
            context->Draw(3, 0);
        }
    }
    const std::vector<std::uint8_t> bytes = platform::d3d11_testing::ResourceBytes(target);
    // Starts at zero because the bytes are ORed in one at a time.
    std::vector<std::uint32_t> results(count * 4, 0);
    for (std::size_t i = 0; i < count; ++i)
        for (int byte = 0; byte < 4; ++byte)
        {
            // The same slot as the viewport above, as a linear index: case 18 with byte 2 is 1 *
            // 64 + 8 + 2 = 74, so its R, G, B and A are bytes 296 to 299. This takes the rows to
            // be packed without padding.
            const std::size_t pixel = (i / kPerRow) * kW + i % kPerRow * 4 + std::size_t(byte);
            // Channel c of the pixel carries component c. Bytes 0x00, 0x00, 0xC0, 0x3F from the
            // four draws join to 0x3FC00000. Widening to 32 unsigned bits before the shift keeps
            // byte 3 from being shifted into the sign of an int.
            for (int c = 0; c < 4; ++c)
                results[i * 4 + std::size_t(c)] |= std::uint32_t(bytes[pixel * 4 + std::size_t(c)])
                                                   << (8 * byte);
        }
    return results;
}

// Distance in units in the last place between two floats of the same sign (large otherwise).
std::int64_t Ulps(std::uint32_t a, std::uint32_t b)
{
    if (std::isnan(std::bit_cast<float>(a)) && std::isnan(std::bit_cast<float>(b)))
        return 0; // NaN either way (which NaN is not promised)
    // With different signs only +0 against -0 counts as equal; any other pair gets a distance that
    // no allowance reaches.
    if ((a ^ b) & 0x80000000u)
        return (a & 0x7FFFFFFFu) == 0 && (b & 0x7FFFFFFFu) == 0 ? 0 : INT64_MAX;
    // Floats of one sign are ordered like their bit patterns, so neighbours differ by 1: 1.0f is
    // 0x3F800000 and the next float 0x3F800001. The subtraction is done in 64 bits so that it
    // cannot wrap.
    return std::llabs(std::int64_t(a) - std::int64_t(b));
}

class GlPrograms : public D3D
{
protected:
    // The tests create one device per executor through RunOn instead.
    bool WantsDevice() const override { return false; }
};

TEST_F(GlPrograms, EveryInstructionGivesTheSoftwareDevicesBits)
{
    std::string softwareKind, glKind;
    const std::vector<std::uint32_t> software = RunOn("software", softwareKind);
    const std::vector<std::uint32_t> gl = RunOn("opengl", glKind);
    // Must come before any indexing: if no software device could be made, the kind is empty and so
    // is the result vector.
    ASSERT_EQ(softwareKind, "software");
    if (glKind != "opengl")
        GTEST_SKIP() << "no OpenGL 3.3 core context here (needs EGL and Mesa)";
    ASSERT_EQ(software.size(), gl.size());
    for (std::size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i)
        for (int c = 0; c < 4; ++c)
        {
            const std::uint32_t s = software[i * 4 + std::size_t(c)];
            const std::uint32_t g = gl[i * 4 + std::size_t(c)];
            // The exact branch compares integers, not floats, because a float comparison would
            // accept +0 for -0 and would reject two identical NaNs.
            if (kCases[i].ulps == 0)
                EXPECT_EQ(s, g) << kCases[i].code << ", component "
                                << "xyzw"[c] << ": software " << std::bit_cast<float>(s) << ", GL "
                                << std::bit_cast<float>(g);
            else
                EXPECT_LE(Ulps(s, g), kCases[i].ulps)
                    << kCases[i].code << ", component "
                    << "xyzw"[c] << ": software " << std::bit_cast<float>(s) << ", GL "
                    << std::bit_cast<float>(g);
        }
}

// Comparing the executors with each other cannot show an error they share, so the roundings also
// get a reference independent of both.
TEST_F(GlPrograms, RoundingsGiveTheIeeeResultsWithTheSignOfZero)
{
    // The four roundings against the C library's (nearbyint rounds to nearest even in the
    // default mode): a negative operand that rounds to zero gives -0 on both executors.
    struct Rule
    {
        // The trailing space makes the prefix match a whole mnemonic.
        const char* op;
        float (*round)(float);
    };
    // Captureless lambdas convert to the plain function pointer and pick the float overloads of
    // the library functions.
    const Rule rules[] = {{"round_ni ", [](float x) { return std::floor(x); }},
                          {"round_pi ", [](float x) { return std::ceil(x); }},
                          {"round_z ", [](float x) { return std::trunc(x); }},
                          {"round_ne ", [](float x) { return std::nearbyint(x); }}};
    for (const char* executor : {"software", "opengl"})
    {
        std::string kind;
        const std::vector<std::uint32_t> results = RunOn(executor, kind);
        if (kind != executor)
            continue; // no GL here: the software device alone
        int checked = 0;
        for (std::size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i)
            for (const Rule& rule : rules)
                if (std::string(kCases[i].code).rfind(rule.op, 0) == 0)
                    for (int c = 0; c < 4; ++c, ++checked)
                    {
                        // The rounding cases read cb0[0] without a swizzle, so component c of the
                        // result comes from rows[c].
                        const float operand = std::bit_cast<float>(kCases[i].rows[c]);
                        // Compares bits so that the sign of zero counts: round_z of -0.5 has to
                        // give 0x80000000, not 0.
                        EXPECT_EQ(results[i * 4 + std::size_t(c)], F(rule.round(operand)))
                            << executor << ": " << rule.op << operand << " gives "
                            << std::bit_cast<float>(results[i * 4 + std::size_t(c)]);
                    }
        // Four roundings with three entries of four components each, 48 in all. Without this
        // count, a changed mnemonic that matched no entry would let the test pass unchecked.
        EXPECT_EQ(checked, 4 * 3 * 4);
    }
}

} // namespace
} // namespace d3dtest
