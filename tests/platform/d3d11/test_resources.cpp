// Buffers and textures keep their bytes; updates, clears, copies and mapping.

#include "d3d_fixture.h"

#include <cmath>
#include <limits>

namespace d3dtest
{
namespace
{

using Resources = D3D;

// Copies an object's memory into a vector, so that it compares directly with what ReadBack
// returns. The size is in bytes, not elements.
std::vector<std::uint8_t> Bytes(const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(p, p + size);
}

// Follows a buffer from its initial data through whole and partial updates, then checks that a
// refused update leaves each byte alone.
TEST_F(Resources, BufferKeepsItsDataAndUpdatesOverwriteIt)
{
    const float positions[] = {-0.5f, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f, -0.5f, 0, -0.5f, -0.5f, 0};
    const D3D11_BUFFER_DESC vd = BufferDesc(sizeof positions, D3D11_BIND_VERTEX_BUFFER);
    const D3D11_SUBRESOURCE_DATA init{positions, 0, 0};
    Ptr<ID3D11Buffer> vertices;
    ASSERT_EQ(device->CreateBuffer(&vd, &init, &vertices), S_OK);
    EXPECT_EQ(ReadBack(vertices), Bytes(positions, sizeof positions));

    // A constant buffer starts zeroed and is overwritten whole, as each draw's upload does.
    const D3D11_BUFFER_DESC cd = BufferDesc(64, D3D11_BIND_CONSTANT_BUFFER);
    Ptr<ID3D11Buffer> constants;
    ASSERT_EQ(device->CreateBuffer(&cd, nullptr, &constants), S_OK);
    EXPECT_EQ(ReadBack(constants), std::vector<std::uint8_t>(64, 0));
    float first[16], second[16];
    for (int i = 0; i < 16; ++i)
    {
        // The two arrays, 0 to 15 and 100 to 115, share no value, so anything left over from the
        // first upload shows in the second comparison.
        first[i] = float(i);
        second[i] = float(100 + i);
    }
    context->UpdateSubresource(constants, 0, nullptr, first, 0, 0);
    EXPECT_EQ(ReadBack(constants), Bytes(first, 64));
    context->UpdateSubresource(constants, 0, nullptr, second, 0, 0);
    EXPECT_EQ(ReadBack(constants), Bytes(second, 64));

    // A box writes bytes [left, right) only.
    const D3D11_BOX box{4, 0, 0, 12, 1, 1};
    // The box fields run left, top, front, right, bottom, back. Left 4 and right 12 make 8 bytes,
    // the second and third floats of the buffer.
    const std::uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    context->UpdateSubresource(constants, 0, &box, eight, 0, 0);
    std::vector<std::uint8_t> expected = Bytes(second, 64);
    std::copy(eight, eight + 8, expected.begin() + 4);
    EXPECT_EQ(ReadBack(constants), expected);

    // Refused updates change nothing: a box beyond the end, a subresource other than 0.
    const D3D11_BOX beyond{60, 0, 0, 68, 1, 1};
    // 60 to 68 passes the 64-byte end. The first four bytes would fit, but the update is refused
    // as a whole.
    context->UpdateSubresource(constants, 0, &beyond, eight, 0, 0);
    // A buffer has the single subresource 0. The source here differs from the stored content, so
    // an accepted update would show.
    context->UpdateSubresource(constants, 1, nullptr, first, 0, 0);
    EXPECT_EQ(ReadBack(constants), expected);
}

TEST_F(Resources, TextureRegionUpdateAndReadback)
{
    // 4 x 3 texture, every texel 0x11 bytes; then a 2 x 2 region at (1, 1) from rows 12 bytes
    // apart (8 bytes of texels, 4 of padding).
    std::vector<std::uint8_t> initial(4 * 3 * 4, 0x11);
    // The pitch is 4 texels x 4 bytes = 16, rows with no gap between them.
    const D3D11_SUBRESOURCE_DATA init{initial.data(), 16, 0};
    Ptr<ID3D11Texture2D> texture(MakeTexture(
        TextureDesc(4, 3, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE), &init));
    ASSERT_TRUE(texture);
    EXPECT_EQ(ReadBack(texture), initial);

    // The 0xEE bytes stand where the pitch must skip; one of them in the texture means that the
    // rows were read as if packed.
    const std::uint8_t region[] = {1, 2,  3,  4,  5,  6,  7,  8,  0xEE, 0xEE, 0xEE, 0xEE,
                                   9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE};
    // Columns 1 and 2, rows 1 and 2: right and bottom are exclusive.
    const D3D11_BOX box{1, 1, 0, 3, 3, 1};
    context->UpdateSubresource(texture, 0, &box, region, 12, 0);

    std::vector<std::uint8_t> expected = initial;
    // Texel (x, y) starts at byte (y * 4 + x) * 4, so the region's rows land at 20 and 36. The
    // second row is taken from offset 12, past the padding.
    std::copy(region, region + 8, expected.begin() + (1 * 4 + 1) * 4);
    std::copy(region + 12, region + 20, expected.begin() + (2 * 4 + 1) * 4);
    EXPECT_EQ(ReadBack(texture), expected);
    EXPECT_EQ(t::ResourceBytes(texture), expected);

    // A pitch shorter than the region's rows would read past the caller's rows: refused.
    context->UpdateSubresource(texture, 0, &box, region, 4, 0);
    // With a pitch of 4 the second row would start at the value 5 instead of 9, so an accepted
    // update would change the texture.
    EXPECT_EQ(ReadBack(texture), expected);
}

TEST_F(Resources, ClearsWriteUnormTexelsInTheFormatsByteOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The colour is given as red, green, blue, alpha whatever the format; the texel is the
    // expected bytes in memory order.
    struct Row
    {
        DXGI_FORMAT format;
        float color[4];
        std::uint8_t texel[4];
    } rows[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, {1.0f, 0.5f, 0.0f, 0.25f}, {255, 128, 0, 64}},
        {DXGI_FORMAT_B8G8R8A8_UNORM, {1.0f, 0.5f, 0.0f, 0.25f}, {0, 128, 255, 64}},
        // NaN to 0, clamping above 1, -0, and rounding to nearest (191.25 to 191)
        {DXGI_FORMAT_R8G8B8A8_UNORM, {nan, 1.5f, -0.0f, 0.75f}, {0, 255, 0, 191}},
        {DXGI_FORMAT_R8G8B8A8_UNORM,
         {-1.0f, 1.0f / 255.0f, 0.4999f / 255.0f, 1.0f},
         {0, 1, 0, 255}},
    };
    for (const Row& r : rows)
    {
        Ptr<ID3D11Texture2D> target(
            MakeTexture(TextureDesc(3, 2, r.format, D3D11_BIND_RENDER_TARGET)));
        Ptr<ID3D11RenderTargetView> view;
        ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, &view), S_OK);
        context->ClearRenderTargetView(view, r.color);
        const std::vector<std::uint8_t> pixels = ReadBack(target);
        // 3 x 2 texels of 4 bytes; the check also keeps the indexing below within the vector.
        ASSERT_EQ(pixels.size(), 24u);
        for (int i = 0; i < 6; ++i)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(pixels[i * 4 + c], r.texel[c])
                    << "format " << r.format << " texel " << i << " channel " << c;
    }

    Ptr<ID3D11Texture2D> depth(
        MakeTexture(TextureDesc(2, 2, DXGI_FORMAT_D32_FLOAT, D3D11_BIND_DEPTH_STENCIL)));
    Ptr<ID3D11DepthStencilView> dsv;
    ASSERT_EQ(device->CreateDepthStencilView(depth, nullptr, &dsv), S_OK);
    // D32_FLOAT has no stencil part, so asking for both clears must still write the depth.
    context->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
    std::vector<std::uint8_t> bytes = ReadBack(depth);
    ASSERT_EQ(bytes.size(), 16u);
    for (int i = 0; i < 4; ++i)
    {
        float d;
        std::memcpy(&d, bytes.data() + i * 4, 4);
        EXPECT_EQ(d, 1.0f);
    }
    // 0.25 differs from the stored 1.0, so a depth write made without the depth flag would be
    // seen.
    context->ClearDepthStencilView(dsv, D3D11_CLEAR_STENCIL, 0.25f, 0); // depth untouched
    bytes = ReadBack(depth);
    float d;
    std::memcpy(&d, bytes.data(), 4);
    EXPECT_EQ(d, 1.0f);
}

// Checks which kinds of Map each usage and CPU access allow, then that bytes written through a
// mapping stay in the buffer.
TEST_F(Resources, MapFollowsUsageAndCpuAccess)
{
    Ptr<ID3D11Texture2D> gpuOnly(
        MakeTexture(TextureDesc(2, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE)));
    Ptr<ID3D11Texture2D> staging(MakeTexture(TextureDesc(
        2, 2, DXGI_FORMAT_R8G8B8A8_UNORM, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ)));
    const D3D11_BUFFER_DESC dd =
        BufferDesc(64, D3D11_BIND_VERTEX_BUFFER, D3D11_USAGE_DYNAMIC, D3D11_CPU_ACCESS_WRITE);
    Ptr<ID3D11Buffer> dynamic;
    ASSERT_EQ(device->CreateBuffer(&dd, nullptr, &dynamic), S_OK);

    D3D11_MAPPED_SUBRESOURCE m{};
    EXPECT_EQ(context->Map(gpuOnly, 0, D3D11_MAP_READ, 0, &m), E_INVALIDARG);
    // m starts zeroed, and after the refusal it must still offer no pointer.
    EXPECT_EQ(m.pData, nullptr);
    EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_WRITE, 0, &m), E_INVALIDARG) << "no CPU write";
    EXPECT_EQ(context->Map(dynamic, 0, D3D11_MAP_READ, 0, &m), E_INVALIDARG);

    ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &m), S_OK);
    EXPECT_NE(m.pData, nullptr);
    // 2 texels x 4 bytes: the mapped rows have no padding.
    EXPECT_EQ(m.RowPitch, 8u);
    EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &m), E_INVALIDARG) << "mapped twice";
    // Ends the one mapping that succeeded; the refused second Map needs no Unmap of its own.
    context->Unmap(staging, 0);

    ASSERT_EQ(context->Map(dynamic, 0, D3D11_MAP_WRITE_DISCARD, 0, &m), S_OK);
    // After a discard the old content is undefined, so all 64 bytes are written before they are
    // compared. The pointer is valid only until Unmap.
    std::memset(m.pData, 0x5A, 64);
    context->Unmap(dynamic, 0);
    EXPECT_EQ(t::ResourceBytes(dynamic), std::vector<std::uint8_t>(64, 0x5A));
}

// CopyResource returns nothing, so a refusal is seen from the destination keeping its initial
// zeros.
TEST_F(Resources, CopyResourceNeedsMatchingResources)
{
    // In little-endian memory each value is the bytes FF 00 00 FF, opaque red. They are not all
    // zero, so a copy that went through would be noticed.
    const std::uint32_t red[4] = {0xff0000ff, 0xff0000ff, 0xff0000ff, 0xff0000ff};
    const D3D11_SUBRESOURCE_DATA init{red, 8, 0};
    Ptr<ID3D11Texture2D> source(MakeTexture(
        TextureDesc(2, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE), &init));
    // Same size and same bytes per texel as the source; only the channel order differs, and that
    // alone must stop the copy.
    Ptr<ID3D11Texture2D> otherFormat(
        MakeTexture(TextureDesc(2, 2, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_SHADER_RESOURCE)));
    Ptr<ID3D11Texture2D> otherSize(
        MakeTexture(TextureDesc(2, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE)));
    context->CopyResource(otherFormat, source);
    context->CopyResource(otherSize, source);
    EXPECT_EQ(t::ResourceBytes(otherFormat), std::vector<std::uint8_t>(16, 0));
    EXPECT_EQ(t::ResourceBytes(otherSize), std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(ReadBack(source), Bytes(red, 16));
}

} // namespace
} // namespace d3dtest
