// The swap chain on the headless window, and display modes through DXGI.

#include "blend_desc.h"
#include "d3d_fixture.h"

namespace d3dtest
{
namespace
{

// These tests drive the device, context and swap chain entry points together on a window opened by
// the base fixture. Create makes all three objects in one call, a test draws into buffer 0 through
// a render target view, and Present passes the frame on to where the platform::testing hooks can
// read it back. Two tests compare the live object count with zero, so references have to be given
// back before that check. The second fixture needs no device and walks from factory to adapter to
// output to list display modes.
class SwapChain : public D3D
{
protected:
    // Create obtains the device and context along with the swap chain, so the base fixture is told
    // not to want one.
    bool WantsDevice() const override { return false; }

    // The engine's description: client size, R8G8B8A8, two buffers, flip discard.
    static DXGI_SWAP_CHAIN_DESC EngineDesc(HWND window, UINT width, UINT height)
    {
        return SwapChainDesc(window, width, height);
    }

    // Returns the HRESULT instead of asserting on it, so the same helper serves tests that expect
    // a refusal. The results land in swapChain and in the base fixture's device and context; level
    // may stay null when the caller does not need the chosen feature level.
    HRESULT Create(const DXGI_SWAP_CHAIN_DESC& sd, D3D_FEATURE_LEVEL* level = nullptr)
    {
        // The order matters: the runtime takes the first level it can support, so the highest
        // comes first. The count of 7 passed below has to follow the length of this array.
        static const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0,
                                                   D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                                   D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,
                                                   D3D_FEATURE_LEVEL_9_1};
        return D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels,
                                             7, D3D11_SDK_VERSION, &sd, &swapChain, &device, level,
                                             &context);
    }

    // The base class does not know the swap chain member. Without this reset the chain would live
    // until the fixture is destroyed, which is after D3D::TearDown has run.
    void TearDown() override
    {
        swapChain.Reset();
        D3D::TearDown();
    }

    Ptr<IDXGISwapChain> swapChain;
};

// Raw pointers are used for the views, textures and states so that the value returned by every
// Release can be checked.
TEST_F(SwapChain, EngineStartAndCleanupLeaveNoObject)
{
    HWND window = OpenWindow(400, 300);
    ASSERT_NE(window, nullptr);
    D3D_FEATURE_LEVEL level{};
    ASSERT_EQ(Create(EngineDesc(window, 400, 300), &level), S_OK);
    EXPECT_EQ(level, D3D_FEATURE_LEVEL_11_1);

    // Back-buffer view, depth buffer and view, the five states: as the engine builds them.
    ID3D11Texture2D* back = nullptr;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back)), S_OK);
    D3D11_TEXTURE2D_DESC bd{};
    back->GetDesc(&bd);
    EXPECT_EQ(bd.Width, 400u);
    EXPECT_EQ(bd.Height, 300u);
    EXPECT_EQ(bd.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(bd.BindFlags, UINT(D3D11_BIND_RENDER_TARGET));
    ID3D11RenderTargetView* rtv = nullptr;
    ASSERT_EQ(device->CreateRenderTargetView(back, nullptr, &rtv), S_OK);
    // The swap chain and the new view still use this texture, yet 0 is expected: the returned
    // count covers only references handed to the caller, not those held internally.
    EXPECT_EQ(back->Release(), 0u);

    // Same size as the back buffer, because a depth view bound together with a render target has
    // to match its dimensions.
    ID3D11Texture2D* depth =
        MakeTexture(TextureDesc(400, 300, DXGI_FORMAT_D32_FLOAT, D3D11_BIND_DEPTH_STENCIL));
    ID3D11DepthStencilView* dsv = nullptr;
    ASSERT_EQ(device->CreateDepthStencilView(depth, nullptr, &dsv), S_OK);
    D3D11_DEPTH_STENCIL_DESC dd{};
    dd.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    dd.DepthFunc = D3D11_COMPARISON_LESS;
    ID3D11DepthStencilState* dss = nullptr;
    ASSERT_EQ(device->CreateDepthStencilState(&dd, &dss), S_OK);
    const D3D11_BLEND_DESC opaqueDesc = testsupport::OpaqueBlendDesc();
    const D3D11_BLEND_DESC alphaDesc = testsupport::AlphaBlendDesc();
    ID3D11BlendState *opaque = nullptr, *alpha = nullptr;
    ASSERT_EQ(device->CreateBlendState(&opaqueDesc, &opaque), S_OK);
    ASSERT_EQ(device->CreateBlendState(&alphaDesc, &alpha), S_OK);
    // Filled by position: the single TRUE is DepthClipEnable, and the last three are scissor,
    // multisample and antialiased lines, all off.
    D3D11_RASTERIZER_DESC rd{
        D3D11_FILL_SOLID, D3D11_CULL_NONE, FALSE, 0, 0.0f, 0.0f, TRUE, FALSE, FALSE, FALSE};
    ID3D11RasterizerState *solid = nullptr, *wire = nullptr;
    ASSERT_EQ(device->CreateRasterizerState(&rd, &solid), S_OK);
    rd.FillMode = D3D11_FILL_WIREFRAME;
    ASSERT_EQ(device->CreateRasterizerState(&rd, &wire), S_OK);
    // Direct3D 11 may hand back the same object for equal state descriptions, so this shows that a
    // difference in FillMode alone gives a separate state.
    EXPECT_NE(solid, wire);

    // One frame: default states bound, clear, present.
    const D3D11_VIEWPORT vp{0, 0, 400, 300, 0, 1};
    context->RSSetState(solid);
    context->RSSetViewports(1, &vp);
    context->OMSetRenderTargets(1, &rtv, dsv);
    const float zero[4] = {0, 0, 0, 0};
    // The mask has all bits set so that no sample is dropped.
    context->OMSetBlendState(opaque, zero, 0xFFFFFFFF);
    context->OMSetDepthStencilState(dss, 1);
    const float color[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    context->ClearRenderTargetView(rtv, color);
    // D32_FLOAT has no stencil part, so only the depth value 1.0, the far end of the range, has an
    // effect here.
    context->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
    EXPECT_EQ(swapChain->Present(1, 0), S_OK);

    // The engine's clean-up order; every release hands back exactly the engine's reference.
    EXPECT_EQ(dsv->Release(), 0u);
    EXPECT_EQ(rtv->Release(), 0u);
    EXPECT_EQ(depth->Release(), 0u);
    EXPECT_EQ(opaque->Release(), 0u);
    EXPECT_EQ(alpha->Release(), 0u);
    EXPECT_EQ(dss->Release(), 0u);
    EXPECT_EQ(solid->Release(), 0u);
    EXPECT_EQ(wire->Release(), 0u);
    EXPECT_EQ(swapChain.p->Release(), 0u);
    // Released by hand through the raw member to see the count, so the pointer is cleared to keep
    // TearDown from releasing it a second time. The context and device below follow the same
    // pattern.
    swapChain.p = nullptr;
    EXPECT_EQ(context.p->Release(), 0u);
    context.p = nullptr;
    EXPECT_EQ(device.p->Release(), 0u);
    device.p = nullptr;
    // Whatever the context's bindings or the swap chain still held must have gone with them by
    // now; LiveList names what is left.
    EXPECT_EQ(t::LiveObjectCount(), 0u) << LiveList();
}

TEST_F(SwapChain, ClearedFrameReachesTheWindow)
{
    HWND window = OpenWindow(64, 48);
    ASSERT_NE(window, nullptr);
    // Each row pairs a format with a sync interval, so two passes cover both byte orders and both
    // the waiting and the immediate present.
    struct Row
    {
        DXGI_FORMAT format;
        UINT interval;
    } rows[] = {{DXGI_FORMAT_R8G8B8A8_UNORM, 0}, {DXGI_FORMAT_B8G8R8A8_UNORM, 1}};
    for (const Row& r : rows)
    {
        DXGI_SWAP_CHAIN_DESC sd = EngineDesc(window, 64, 48);
        sd.BufferDesc.Format = r.format;
        ASSERT_EQ(Create(sd), S_OK);
        Ptr<ID3D11Texture2D> back;
        ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back)),
                  S_OK);
        Ptr<ID3D11RenderTargetView> rtv;
        ASSERT_EQ(device->CreateRenderTargetView(back, nullptr, &rtv), S_OK);
        const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
        context->ClearRenderTargetView(rtv, color);

        // Read back the platform's way before presenting.
        const std::vector<std::uint8_t> pixels = ReadBack(back);
        ASSERT_EQ(pixels.size(), 64u * 48 * 4);
        // The clear colour as bytes: 0.5 * 255 = 127.5 becomes 128 and 0.25 * 255 = 63.75 becomes
        // 64. The BGRA row holds the same colour with the first and third bytes swapped.
        const std::uint8_t rgba[4] = {255, 128, 64, 255};
        const std::uint8_t bgra[4] = {64, 128, 255, 255};
        const std::uint8_t* expected = r.format == DXGI_FORMAT_R8G8B8A8_UNORM ? rgba : bgra;
        EXPECT_TRUE(std::equal(expected, expected + 4, pixels.begin()));
        EXPECT_TRUE(std::equal(expected, expected + 4, pixels.end() - 4));

        // The counter is not reset between rows, so the checks compare against its value just
        // before the present.
        const std::uint64_t before = platform::testing::PresentCount();
        EXPECT_EQ(swapChain->Present(r.interval, 0), S_OK);
        EXPECT_EQ(platform::testing::PresentCount(), before + 1);
        platform::testing::PresentedFrame frame;
        ASSERT_TRUE(platform::testing::GetLastPresentedFrame(window, &frame));
        EXPECT_EQ(frame.width, 64u);
        EXPECT_EQ(frame.height, 48u);
        EXPECT_EQ(frame.waitedForVBlank, r.interval == 1) << "interval " << r.interval;
        EXPECT_EQ(frame.sourceWasBgra, r.format == DXGI_FORMAT_B8G8R8A8_UNORM);
        // The presented frame is compared in RGBA order for both rows, so a BGRA back buffer must
        // have been converted on the way; sourceWasBgra tells which case it was.
        ASSERT_EQ(frame.rgba.size(), 64u * 48 * 4);
        for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
            ASSERT_TRUE(std::equal(rgba, rgba + 4, frame.rgba.begin() + i)) << "pixel " << i / 4;
        // This count belongs to the swap chain, which is new in each pass, so it is 1 both times
        // while PresentCount keeps rising.
        UINT count = 0;
        EXPECT_EQ(swapChain->GetLastPresentCount(&count), S_OK);
        EXPECT_EQ(count, 1u);

        // A test present shows nothing.
        EXPECT_EQ(swapChain->Present(0, DXGI_PRESENT_TEST), S_OK);
        EXPECT_EQ(platform::testing::PresentCount(), before + 1);

        // The next pass creates another flip-model chain on the same window, which DXGI allows
        // only once the earlier one is gone. The view and buffer go first because they keep the
        // chain's buffer in use.
        rtv.Reset();
        back.Reset();
        swapChain.Reset();
        context.Reset();
        device.Reset();
    }
}

TEST_F(SwapChain, TheBackBufferViewServesEveryFrame)
{
    HWND window = OpenWindow(16, 16);
    ASSERT_EQ(Create(EngineDesc(window, 16, 16)), S_OK);
    Ptr<ID3D11Texture2D> back;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back)), S_OK);
    Ptr<ID3D11RenderTargetView> rtv;
    ASSERT_EQ(device->CreateRenderTargetView(back, nullptr, &rtv), S_OK);
    // The view holds its own reference to the texture, so the test can drop this one and keep
    // drawing.
    back.Reset();
    // The view made once at start-up draws every frame, whichever buffer is shown.
    const float colors[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    // Three frames on a chain of two buffers make at least one buffer come round again, so a view
    // stuck on one buffer would show an old colour.
    for (const auto& color : colors)
    {
        context->ClearRenderTargetView(rtv, color);
        ASSERT_EQ(swapChain->Present(0, 0), S_OK);
        platform::testing::PresentedFrame frame;
        ASSERT_TRUE(platform::testing::GetLastPresentedFrame(window, &frame));
        ASSERT_EQ(frame.rgba.size(), 16u * 16 * 4);
        // The components are only 0 or 1, so the products are exactly 0 or 255 and no rounding is
        // involved.
        EXPECT_EQ(frame.rgba[0], color[0] * 255);
        EXPECT_EQ(frame.rgba[1], color[1] * 255);
        EXPECT_EQ(frame.rgba[2], color[2] * 255);
    }
}

TEST_F(SwapChain, ZeroSizeTakesTheClientArea)
{
    HWND window = OpenWindow(320, 200);
    ASSERT_EQ(Create(EngineDesc(window, 0, 0)), S_OK);
    DXGI_SWAP_CHAIN_DESC got{};
    // GetDesc must report the resolved size, not the zeros that were passed in.
    ASSERT_EQ(swapChain->GetDesc(&got), S_OK);
    EXPECT_EQ(got.BufferDesc.Width, 320u);
    EXPECT_EQ(got.BufferDesc.Height, 200u);
}

TEST_F(SwapChain, RefusedDescriptionsCreateNothing)
{
    HWND window = OpenWindow(100, 100);
    // Each row spoils one field of a description that is otherwise accepted, so a refusal can be
    // put down to that field. Flip discard needs 2 to 16 buffers and a sample count of 1, and 2 is
    // not a defined swap effect.
    struct Row
    {
        const char* name;
        void (*change)(DXGI_SWAP_CHAIN_DESC&);
    } rows[] = {
        {"no window", [](DXGI_SWAP_CHAIN_DESC& d) { d.OutputWindow = nullptr; }},
        {"one buffer with flip discard", [](DXGI_SWAP_CHAIN_DESC& d) { d.BufferCount = 1; }},
        {"17 buffers", [](DXGI_SWAP_CHAIN_DESC& d) { d.BufferCount = 17; }},
        {"format UNKNOWN",
         [](DXGI_SWAP_CHAIN_DESC& d) { d.BufferDesc.Format = DXGI_FORMAT_UNKNOWN; }},
        {"format D32_FLOAT",
         [](DXGI_SWAP_CHAIN_DESC& d) { d.BufferDesc.Format = DXGI_FORMAT_D32_FLOAT; }},
        {"four samples", [](DXGI_SWAP_CHAIN_DESC& d) { d.SampleDesc.Count = 4; }},
        {"swap effect 2", [](DXGI_SWAP_CHAIN_DESC& d) { d.SwapEffect = DXGI_SWAP_EFFECT(2); }},
    };
    for (const Row& r : rows)
    {
        DXGI_SWAP_CHAIN_DESC sd = EngineDesc(window, 100, 100);
        r.change(sd);
        EXPECT_EQ(Create(sd), DXGI_ERROR_INVALID_CALL) << r.name;
        EXPECT_EQ(swapChain.get(), nullptr) << r.name;
        EXPECT_EQ(device.get(), nullptr) << r.name;
        EXPECT_EQ(context.get(), nullptr) << r.name;
        // A device made before the description was refused has to be destroyed again, not just
        // withheld from the caller.
        EXPECT_EQ(t::LiveObjectCount(), 0u) << r.name << "\n" << LiveList();
    }
    // The control case: without it, the rows above would also pass if Create refused everything.
    EXPECT_EQ(Create(EngineDesc(window, 100, 100)), S_OK) << "the unchanged description";
}

class Dxgi : public D3D
{
protected:
    bool WantsDevice() const override { return false; }
};

TEST_F(Dxgi, DisplayModesWithTheTwoCallPattern)
{
    // The modes are given out of order and with one refresh rate of 0, so the list below comes out
    // right only if it is sorted and keeps that entry.
    platform::testing::SetVirtualDisplay(
        1280, 720, {{1280, 720, 60, 1}, {800, 600, 75, 1}, {1280, 720, 144, 1}, {800, 600, 0, 1}});

    void* raw = nullptr;
    EXPECT_EQ(CreateDXGIFactory(IID_ID3D11Device, &raw), E_NOINTERFACE);
    EXPECT_EQ(raw, nullptr);
    Ptr<IDXGIFactory> factory;
    ASSERT_EQ(CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void**>(&factory)), S_OK);
    Ptr<IDXGIAdapter> adapter, second;
    ASSERT_EQ(factory->EnumAdapters(0, &adapter), S_OK);
    // DXGI_ERROR_NOT_FOUND is what ends an enumeration loop, so one adapter and one output means
    // index 1 must give it.
    EXPECT_EQ(factory->EnumAdapters(1, &second), DXGI_ERROR_NOT_FOUND);
    EXPECT_EQ(second.get(), nullptr);
    Ptr<IDXGIOutput> output, secondOutput;
    ASSERT_EQ(adapter->EnumOutputs(0, &output), S_OK);
    EXPECT_EQ(adapter->EnumOutputs(1, &secondOutput), DXGI_ERROR_NOT_FOUND);

    UINT count = 0;
    // With a null array the call only writes the number of modes. The second call reads count as
    // the capacity of the array and fills it.
    ASSERT_EQ(output->GetDisplayModeList(DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_ENUM_MODES_INTERLACED,
                                         &count, nullptr),
              S_OK);
    ASSERT_EQ(count, 4u);
    std::vector<DXGI_MODE_DESC> modes(count);
    ASSERT_EQ(output->GetDisplayModeList(DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_ENUM_MODES_INTERLACED,
                                         &count, modes.data()),
              S_OK);
    // Ascending by size and rate, so the last mode of a size has its highest rate.
    const UINT expected[4][3] = {{800, 600, 0}, {800, 600, 75}, {1280, 720, 60}, {1280, 720, 144}};
    for (UINT i = 0; i < 4; ++i)
    {
        EXPECT_EQ(modes[i].Width, expected[i][0]) << i;
        EXPECT_EQ(modes[i].Height, expected[i][1]) << i;
        EXPECT_EQ(modes[i].RefreshRate.Numerator, expected[i][2]) << i;
        EXPECT_EQ(modes[i].RefreshRate.Denominator, 1u) << i;
        EXPECT_EQ(modes[i].Format, DXGI_FORMAT_B8G8R8A8_UNORM) << i;
    }

    // Room for 2 of the 4 modes: the call fails with DXGI_ERROR_MORE_DATA and count still reads 2,
    // so a caller has to ask again with a null array to learn the size needed.
    UINT small = 2;
    EXPECT_EQ(output->GetDisplayModeList(DXGI_FORMAT_B8G8R8A8_UNORM, 0, &small, modes.data()),
              DXGI_ERROR_MORE_DATA);
    EXPECT_EQ(small, 2u);
    EXPECT_EQ(output->GetDisplayModeList(DXGI_FORMAT_B8G8R8A8_UNORM, 0, nullptr, nullptr),
              DXGI_ERROR_INVALID_CALL);
    // Starts at 7 so that the 0 checked below must have been written by the call.
    UINT none = 7;
    EXPECT_EQ(output->GetDisplayModeList(DXGI_FORMAT_D32_FLOAT, 0, &none, nullptr), S_OK);
    EXPECT_EQ(none, 0u) << "a format the display cannot show has no modes";

    // The children keep their parents: releasing the factory first is safe.
    factory.Reset();
    Ptr<IDXGIFactory> parent;
    EXPECT_EQ(adapter->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(&parent)), S_OK);
    EXPECT_NE(parent.get(), nullptr);
}

} // namespace
} // namespace d3dtest
