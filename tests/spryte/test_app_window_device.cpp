// The window class, the window and the Direct3D objects the engine makes, as the game sees them
// in LoadContent.

#include "AppTestSupport.h"
#include "blend_desc.h"

#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/Platform.h>

#include <exception>

namespace
{

using namespace spryte_test;
namespace ut = platform::testing;
namespace d3dt = platform::d3d11_testing;
using Veko::Engine;

// Field by field: the descriptions have padding bytes that copies need not keep.
bool SameTarget(const D3D11_RENDER_TARGET_BLEND_DESC& a, const D3D11_RENDER_TARGET_BLEND_DESC& b)
{
    return a.BlendEnable == b.BlendEnable && a.SrcBlend == b.SrcBlend &&
           a.DestBlend == b.DestBlend && a.BlendOp == b.BlendOp &&
           a.SrcBlendAlpha == b.SrcBlendAlpha && a.DestBlendAlpha == b.DestBlendAlpha &&
           a.BlendOpAlpha == b.BlendOpAlpha && a.RenderTargetWriteMask == b.RenderTargetWriteMask;
}

// Compares the eight targets even when IndependentBlendEnable is off and Direct3D would use the
// first one alone, so a stray value in an unused target counts as a difference.
bool SameBlend(const D3D11_BLEND_DESC& a, const D3D11_BLEND_DESC& b)
{
    if (a.AlphaToCoverageEnable != b.AlphaToCoverageEnable ||
        a.IndependentBlendEnable != b.IndependentBlendEnable)
        return false;
    // Eight is the number of render targets a Direct3D 11 blend description holds.
    for (int i = 0; i < 8; ++i)
        if (!SameTarget(a.RenderTarget[i], b.RenderTarget[i]))
            return false;
    return true;
}

bool SameStencilOp(const D3D11_DEPTH_STENCILOP_DESC& a, const D3D11_DEPTH_STENCILOP_DESC& b)
{
    return a.StencilFailOp == b.StencilFailOp && a.StencilDepthFailOp == b.StencilDepthFailOp &&
           a.StencilPassOp == b.StencilPassOp && a.StencilFunc == b.StencilFunc;
}

// The stencil masks and both faces are compared even with StencilEnable off, so the expected
// description has to give them the values the engine passes.
bool SameDepthStencil(const D3D11_DEPTH_STENCIL_DESC& a, const D3D11_DEPTH_STENCIL_DESC& b)
{
    return a.DepthEnable == b.DepthEnable && a.DepthWriteMask == b.DepthWriteMask &&
           a.DepthFunc == b.DepthFunc && a.StencilEnable == b.StencilEnable &&
           a.StencilReadMask == b.StencilReadMask && a.StencilWriteMask == b.StencilWriteMask &&
           SameStencilOp(a.FrontFace, b.FrontFace) && SameStencilOp(a.BackFace, b.BackFace);
}

// The two floating-point fields are compared exactly, which fits values that are handed through
// and not computed.
bool SameRaster(const D3D11_RASTERIZER_DESC& a, const D3D11_RASTERIZER_DESC& b)
{
    return a.FillMode == b.FillMode && a.CullMode == b.CullMode &&
           a.FrontCounterClockwise == b.FrontCounterClockwise && a.DepthBias == b.DepthBias &&
           a.DepthBiasClamp == b.DepthBiasClamp &&
           a.SlopeScaledDepthBias == b.SlopeScaledDepthBias &&
           a.DepthClipEnable == b.DepthClipEnable && a.ScissorEnable == b.ScissorEnable &&
           a.MultisampleEnable == b.MultisampleEnable &&
           a.AntialiasedLineEnable == b.AntialiasedLineEnable;
}

// Ends the run in the first frame.
void QuitAtOnce(ScriptedGame& game)
{
    // The checks run in LoadContent, before the first Update, so one frame is enough. Tests that
    // use this must leave onUpdate alone, or the run goes on to its frame limit.
    game.onUpdate = [](ScriptedGame&) { PostQuitMessage(0); };
}

// Inspects the class and the window from inside LoadContent, while both exist; the message boxes
// are looked at after the run, so that one raised during teardown is caught too.
void CheckWindowClassAndWindow()
{
    ScriptedGame game;
    QuitAtOnce(game);
    game.onLoadContent = [](ScriptedGame& g)
    {
        ut::RegisteredClass rc;
        // A failed ASSERT leaves just this lambda; the run carries on and still ends through
        // onUpdate.
        ASSERT_TRUE(ut::GetRegisteredClass("EngineWindowClass", &rc));
        EXPECT_EQ(rc.className, "EngineWindowClass");
        // 80 bytes is the size of WNDCLASSEXA in a 64-bit build: four 4-byte fields and eight
        // 8-byte ones.
        EXPECT_EQ(rc.wc.cbSize, 80u);
        // CS_VREDRAW (1) and CS_HREDRAW (2) together.
        EXPECT_EQ(rc.wc.style, 3u);
        EXPECT_EQ(rc.wc.lpfnWndProc, &Engine::WndProc);
        EXPECT_EQ(rc.wc.cbClsExtra, 0);
        EXPECT_EQ(rc.wc.cbWndExtra, 0);
        EXPECT_EQ(rc.wc.hInstance, GetModuleHandleA(nullptr));
        EXPECT_EQ(rc.wc.hIcon, nullptr);
        EXPECT_EQ(rc.wc.hCursor, LoadCursorA(nullptr, IDC_ARROW));
        // A class background may be a system colour index plus one in place of a brush handle:
        // COLOR_WINDOW is 5, hence 6.
        EXPECT_EQ(reinterpret_cast<INT_PTR>(rc.wc.hbrBackground), 6);
        EXPECT_EQ(rc.menuName, "");
        EXPECT_EQ(rc.wc.hIconSm, nullptr);

        HWND window = g.Engine().hWnd;
        ASSERT_NE(window, nullptr);
        // Compares the whole list, so a second window left open would fail as well.
        EXPECT_EQ(ut::LiveWindows(), std::vector<HWND>{window});
        ut::WindowInfo info;
        ASSERT_TRUE(ut::GetWindowInfo(window, &info));
        // The expected outer size comes from the same Win32 call on a 400 x 300 client area, so
        // the test does not depend on the width of borders or title bar.
        RECT frame = {0, 0, 400, 300};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        EXPECT_EQ(info.className, "EngineWindowClass");
        EXPECT_EQ(info.title, "Default");
        // The remaining bits are WS_OVERLAPPEDWINDOW. WS_VISIBLE is masked out because showing the
        // window sets it; visibility has its own check below.
        EXPECT_EQ(info.style & ~WS_VISIBLE, 0x00CF0000u);
        EXPECT_EQ(info.exStyle, 0u);
        EXPECT_EQ(info.instance, GetModuleHandleA(nullptr));
        EXPECT_EQ(info.requestedX, CW_USEDEFAULT);
        EXPECT_EQ(info.requestedY, CW_USEDEFAULT);
        EXPECT_EQ(info.requestedWidth, frame.right - frame.left);
        EXPECT_EQ(info.requestedHeight, frame.bottom - frame.top);
        EXPECT_GT(info.requestedWidth, 400); // the frame was added
        EXPECT_EQ(info.clientWidth, 400);
        EXPECT_EQ(info.clientHeight, 300);
        EXPECT_TRUE(info.visible);
        EXPECT_EQ(info.lastShowCommand, SW_SHOWDEFAULT);
        EXPECT_GE(info.paintMessages, 1u); // UpdateWindow painted through WndProc

        EXPECT_EQ(g.GetScreenWidth(), 400.0f);
        EXPECT_EQ(g.GetScreenHeight(), 300.0f);
    };
    game.Run();
    EXPECT_TRUE(ut::RecordedMessageBoxes().empty());
}

TEST(EngineWindow, ClassAndWindowCarryTheirValues)
{
    RUN_ISOLATED(CheckWindowClassAndWindow());
}

// Reads the descriptions back from the objects themselves, so the checks cover what was created
// and not what the engine holds in its own variables.
void CheckDeviceObjects()
{
    ScriptedGame game;
    QuitAtOnce(game);
    game.onLoadContent = [](ScriptedGame& g)
    {
        Veko::igpGame& e = g.Engine();
        ASSERT_NE(e.pSwapChain, nullptr);
        // The holder must give out the very pointers the engine keeps, not a second device or
        // context.
        EXPECT_EQ(Veko::igpDirectXDeviceMan::GetDevice(), e.pDevice);
        EXPECT_EQ(Veko::igpDirectXDeviceMan::GetContext(), e.pContext);

        DXGI_SWAP_CHAIN_DESC sc{};
        ASSERT_TRUE(SUCCEEDED(e.pSwapChain->GetDesc(&sc)));
        EXPECT_EQ(sc.BufferDesc.Width, 400u);
        EXPECT_EQ(sc.BufferDesc.Height, 300u);
        EXPECT_EQ(sc.BufferDesc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
        EXPECT_EQ(sc.BufferDesc.ScanlineOrdering, 0u);
        EXPECT_EQ(sc.BufferDesc.Scaling, 0u);
        EXPECT_EQ(sc.SampleDesc.Count, 1u);
        EXPECT_EQ(sc.SampleDesc.Quality, 0u);
        // DXGI_USAGE_RENDER_TARGET_OUTPUT, which the render target view checked at the end relies
        // on.
        EXPECT_EQ(sc.BufferUsage, 0x20u);
        EXPECT_EQ(sc.BufferCount, 2u);
        EXPECT_EQ(sc.OutputWindow, e.hWnd);
        EXPECT_EQ(sc.Windowed, TRUE);
        // DXGI_SWAP_EFFECT_FLIP_DISCARD. The flip model needs at least two buffers and does not
        // allow multisampling, so this value goes together with the BufferCount of 2 and the
        // sample count of 1 above.
        EXPECT_EQ(sc.SwapEffect, 4u);
        EXPECT_EQ(sc.Flags, 0u);

        D3D11_TEXTURE2D_DESC depth{};
        e.pDepthStencilBuffer->GetDesc(&depth);
        EXPECT_EQ(depth.Width, 400u);
        EXPECT_EQ(depth.Height, 300u);
        EXPECT_EQ(depth.MipLevels, 1u);
        EXPECT_EQ(depth.ArraySize, 1u);
        EXPECT_EQ(depth.Format, DXGI_FORMAT_D32_FLOAT);
        EXPECT_EQ(depth.SampleDesc.Count, 1u);
        EXPECT_EQ(depth.SampleDesc.Quality, 0u);
        EXPECT_EQ(depth.Usage, D3D11_USAGE_DEFAULT);
        // D3D11_BIND_DEPTH_STENCIL; without this flag no depth-stencil view could be made on the
        // texture.
        EXPECT_EQ(depth.BindFlags, 0x40u);
        EXPECT_EQ(depth.CPUAccessFlags, 0u);
        EXPECT_EQ(depth.MiscFlags, 0u);

        D3D11_DEPTH_STENCIL_DESC ds{};
        e.pDepthStencilState->GetDesc(&ds);
        // Starts from zeros, so the stencil masks, operations and functions are expected to be 0
        // as well. Depth testing is off, yet the write mask and the comparison must still carry
        // their values.
        D3D11_DEPTH_STENCIL_DESC dsWant{};
        dsWant.DepthEnable = FALSE;
        dsWant.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
        dsWant.DepthFunc = D3D11_COMPARISON_LESS;
        EXPECT_TRUE(SameDepthStencil(ds, dsWant)) << "depth-stencil state";

        D3D11_BLEND_DESC opaque{};
        e.pBlendStateOpaque->GetDesc(&opaque);
        const D3D11_BLEND_DESC opaqueWant = testsupport::OpaqueBlendDesc();
        EXPECT_TRUE(SameBlend(opaque, opaqueWant)) << "opaque blend state";

        D3D11_BLEND_DESC alpha{};
        e.pBlendStateAlpha->GetDesc(&alpha);
        const D3D11_BLEND_DESC alphaWant = testsupport::AlphaBlendDesc();
        EXPECT_TRUE(SameBlend(alpha, alphaWant)) << "alpha blend state";

        D3D11_RASTERIZER_DESC rasterWant{};
        rasterWant.FillMode = D3D11_FILL_SOLID;
        rasterWant.CullMode = D3D11_CULL_NONE;
        rasterWant.DepthClipEnable = TRUE;
        D3D11_RASTERIZER_DESC raster{};
        e.pRasterStateSolid->GetDesc(&raster);
        EXPECT_TRUE(SameRaster(raster, rasterWant)) << "solid raster state";
        // The same expectation with one field changed: the two raster states may differ in their
        // fill mode and in nothing else.
        rasterWant.FillMode = D3D11_FILL_WIREFRAME;
        e.pRasterStateWireframe->GetDesc(&raster);
        EXPECT_TRUE(SameRaster(raster, rasterWant)) << "wireframe state";

        EXPECT_EQ(e.viewport.TopLeftX, 0.0f);
        EXPECT_EQ(e.viewport.TopLeftY, 0.0f);
        EXPECT_EQ(e.viewport.Width, 400.0f);
        EXPECT_EQ(e.viewport.Height, 300.0f);
        EXPECT_EQ(e.viewport.MinDepth, 0.0f);
        EXPECT_EQ(e.viewport.MaxDepth, 1.0f);

        // The render target views back buffer 0.
        ID3D11Resource* viewed = nullptr;
        e.pRenderTargetView->GetResource(&viewed);
        ID3D11Texture2D* backBuffer = nullptr;
        e.pSwapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&backBuffer));
        // Compared by object id because the two pointers have different interface types.
        EXPECT_EQ(d3dt::ObjectId(viewed), d3dt::ObjectId(backBuffer));
        // GetResource and GetBuffer each added a reference; keeping them would hold the back
        // buffer alive past the teardown.
        viewed->Release();
        backBuffer->Release();
    };
    game.Run();
}

TEST(EngineDevice, SwapChainDepthBufferStatesAndViewport)
{
    RUN_ISOLATED(CheckDeviceObjects());
}

// A display smaller than the window clips the client area: the device follows the measured
// area, the stored size stays as asked.
void CheckSmallDisplay()
{
    // Has to be set before Run, because the window is created and its client area measured during
    // the run.
    ut::SetVirtualDisplay(320, 200, {{320, 200, 60, 1}});
    ScriptedGame game;
    QuitAtOnce(game);
    game.onLoadContent = [](ScriptedGame& g)
    {
        Veko::igpGame& e = g.Engine();
        ut::WindowInfo info;
        ASSERT_TRUE(ut::GetWindowInfo(e.hWnd, &info));
        // Makes sure the display really clipped the window. With a client area of 400 x 300 the
        // checks below could not tell the measured size from the requested one.
        ASSERT_LT(info.clientWidth, 400);
        ASSERT_LT(info.clientHeight, 300);
        EXPECT_EQ(e.viewport.Width, static_cast<float>(info.clientWidth));
        EXPECT_EQ(e.viewport.Height, static_cast<float>(info.clientHeight));
        DXGI_SWAP_CHAIN_DESC sc{};
        e.pSwapChain->GetDesc(&sc);
        EXPECT_EQ(sc.BufferDesc.Width, static_cast<UINT>(info.clientWidth));
        EXPECT_EQ(sc.BufferDesc.Height, static_cast<UINT>(info.clientHeight));
        D3D11_TEXTURE2D_DESC depth{};
        e.pDepthStencilBuffer->GetDesc(&depth);
        EXPECT_EQ(depth.Width, static_cast<UINT>(info.clientWidth));
        EXPECT_EQ(depth.Height, static_cast<UINT>(info.clientHeight));
        // The requested size must survive in the game's getters and the engine's fields, although
        // the device objects use the smaller one.
        EXPECT_EQ(g.GetScreenWidth(), 400.0f);
        EXPECT_EQ(g.GetScreenHeight(), 300.0f);
        EXPECT_EQ(e.width, 400);
        EXPECT_EQ(e.height, 300);
    };
    game.Run();
}

TEST(EngineDevice, ViewportFollowsMeasuredClientArea)
{
    RUN_ISOLATED(CheckSmallDisplay());
}

// The refresh rate in the swap chain: the last mode of exactly the client size, else 0/1.
struct RefreshCase
{
    const char* what;
    // Order matters: of several modes with the client size, the one listed last is expected.
    std::vector<platform::DisplayMode> modes;
    UINT numerator, denominator;
};

// Runs one game on a display that offers the modes of the case and reads the rate back from the
// swap chain. The 1920 x 1080 desktop leaves room for the window, so the client size stays 400 x
// 300.
void CheckRefreshRate(const RefreshCase& c)
{
    ut::SetVirtualDisplay(1920, 1080, c.modes);
    ScriptedGame game;
    QuitAtOnce(game);
    game.onLoadContent = [&c](ScriptedGame& g)
    {
        DXGI_SWAP_CHAIN_DESC sc{};
        g.Engine().pSwapChain->GetDesc(&sc);
        EXPECT_EQ(sc.BufferDesc.RefreshRate.Numerator, c.numerator) << c.what;
        EXPECT_EQ(sc.BufferDesc.RefreshRate.Denominator, c.denominator) << c.what;
        // Starting the engine makes one query, and that query one factory.
        EXPECT_EQ(CreateDxgiFactoryCalls(), 1);
    };
    game.Run();
}

TEST(EngineDevice, RefreshRateOfTheLastModeOfTheClientSize)
{
    // In the third case 60000/1001 matches first and 75/1 replaces it; the 400 x 200 mode after it
    // has the right width but not the height, so 75/1 stays. Where no mode matches both, 0/1 is
    // expected.
    const RefreshCase cases[] = {
        {"no mode of 400 x 300", {{1920, 1080, 60, 1}, {640, 480, 75, 1}}, 0, 1},
        {"one mode", {{1920, 1080, 60, 1}, {400, 300, 50, 1}}, 50, 1},
        {"the last of several wins",
         {{400, 300, 60000, 1001}, {1920, 1080, 60, 1}, {400, 300, 75, 1}, {400, 200, 90, 1}},
         75,
         1},
        {"width alone is not enough", {{400, 1080, 60, 1}, {1920, 300, 60, 1}}, 0, 1},
    };
    for (const RefreshCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A run of its own for each case, as CheckRefreshRate expects a factory count of exactly 1
        // and PreparePlatform does not reset that count.
        RUN_ISOLATED(CheckRefreshRate(c));
    }
}

// Calls the query directly, first with vsync 0 and then with 1. The start has already made its own
// query, so the factory count is compared with the value on entry and not with 0.
void CheckQueryWithoutVsync()
{
    ScriptedGame game;
    QuitAtOnce(game);
    game.onLoadContent = [](ScriptedGame& g)
    {
        const int before = CreateDxgiFactoryCalls();
        const std::size_t live = d3dt::LiveObjectCount();
        const DXGI_RATIONAL r = g.Engine().QueryRefreshRate(400, 300, 0);
        EXPECT_EQ(r.Numerator, 0u);
        EXPECT_EQ(r.Denominator, 1u);
        EXPECT_EQ(CreateDxgiFactoryCalls(), before); // DXGI untouched
        EXPECT_EQ(d3dt::LiveObjectCount(), live);
        // With vsync, the same query asks DXGI and releases all it took.
        ut::SetVirtualDisplay(1920, 1080, {{400, 300, 30, 1}});
        // The display was changed in mid-run, so a result of 30 shows that the modes are read at
        // the time of the call and not remembered from the start.
        const DXGI_RATIONAL v = g.Engine().QueryRefreshRate(400, 300, 1);
        EXPECT_EQ(v.Numerator, 30u);
        EXPECT_EQ(CreateDxgiFactoryCalls(), before + 1);
        // Back at the count taken on entry: the factory, adapter and output of this query are gone
        // again.
        EXPECT_EQ(d3dt::LiveObjectCount(), live);
    };
    game.Run();
}

TEST(EngineDevice, QueryWithoutVsyncLeavesDxgiAlone)
{
    RUN_ISOLATED(CheckQueryWithoutVsync());
}

// The query's DXGI calls with their arguments, and what it releases, in order: on success and
// at each failing step (which releases what it obtained before it throws).
struct QueryCallsCase
{
    const char* what;
    DxgiFailure failure;
    std::vector<std::string> calls;
};

// Takes the start's query and then one query per case, and compares the recorded calls. The first
// case has to be the one that succeeds, because the start's query is checked against it before a
// failure is set.
void CheckQueryCalls(const std::vector<QueryCallsCase>& cases)
{
    // Three modes, so the entries call must pass 3 as its count.
    ut::SetVirtualDisplay(1920, 1080, {{1920, 1080, 60, 1}, {640, 480, 60, 1}, {400, 300, 75, 1}});
    ScriptedGame game;
    QuitAtOnce(game);
    game.onLoadContent = [&cases](ScriptedGame& g)
    {
        // The start's own query, with vsync 1 from wWinMain.
        EXPECT_EQ(DxgiLog(), cases[0].calls) << "the start's query";
        for (const QueryCallsCase& c : cases)
        {
            SCOPED_TRACE(c.what);
            // Set and cleared for each case, so the log and the message boxes hold what this one
            // query did and nothing from the case before.
            SetDxgiFailure(c.failure);
            ClearDxgiLog();
            ut::ClearRecordedMessageBoxes();
            bool threw = false;
            try
            {
                g.Engine().QueryRefreshRate(400, 300, 1);
            }
            catch (std::exception* e)
            {
                threw = true;
                // The engine throws a pointer to a heap object, so the handler catches
                // std::exception* and has to delete it.
                delete e;
            }
            EXPECT_EQ(threw, c.failure != DxgiFailure::None);
            // A failing step shows one message box before the exception reaches the caller; a
            // query that succeeds shows none.
            EXPECT_EQ(ut::RecordedMessageBoxes().size(), threw ? 1u : 0u);
            EXPECT_EQ(DxgiLog(), c.calls);
        }
        // The failure setting outlasts the loop, so it is put back before the run continues.
        SetDxgiFailure(DxgiFailure::None);
    };
    game.Run();
}

TEST(EngineDevice, RefreshRateQueryCallsAndReleases)
{
    // 87 is DXGI_FORMAT_B8G8R8A8_UNORM. The query calls GetDisplayModeList twice: with 0 and null
    // to learn the count, then with that count and an array to fill.
    const std::string factory = "CreateDXGIFactory(IDXGIFactory)", adapters = "EnumAdapters(0)",
                      outputs = "EnumOutputs(0)", count = "GetDisplayModeList(87, 1, 0, null)",
                      entries = "GetDisplayModeList(87, 1, 3, entries)",
                      releaseOutput = "Release IDXGIOutput",
                      releaseAdapter = "Release IDXGIAdapter",
                      releaseFactory = "Release IDXGIFactory";
    // A failing step has obtained nothing itself, so what the earlier steps got is released in
    // reverse order. With no output, for instance, the adapter goes first and then the factory;
    // with no factory there is nothing to release.
    const std::vector<QueryCallsCase> cases = {
        {"all succeed",
         DxgiFailure::None,
         {factory, adapters, outputs, count, entries, releaseOutput, releaseAdapter,
          releaseFactory}},
        {"no factory", DxgiFailure::CreateFactory, {factory}},
        {"no adapter", DxgiFailure::EnumAdapters, {factory, adapters, releaseFactory}},
        {"no output",
         DxgiFailure::EnumOutputs,
         {factory, adapters, outputs, releaseAdapter, releaseFactory}},
        {"no mode count",
         DxgiFailure::ModeCount,
         {factory, adapters, outputs, count, releaseOutput, releaseAdapter, releaseFactory}},
        {"no mode entries",
         DxgiFailure::ModeEntries,
         {factory, adapters, outputs, count, entries, releaseOutput, releaseAdapter,
          releaseFactory}},
    };
    RUN_ISOLATED(CheckQueryCalls(cases));
}

// The window procedure, called directly.
void CheckWindowProcedure()
{
    ScriptedGame game;
    QuitAtOnce(game);
    game.onLoadContent = [](ScriptedGame& g)
    {
        HWND w = g.Engine().hWnd;
        MSG m{};
        // Empties the queue, so a message found further down must come from the calls under test.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        {
        }
        // Characters other than Escape are answered with 0 and post nothing.
        for (WPARAM c : {WPARAM('a'), WPARAM('q'), WPARAM(13), WPARAM(26), WPARAM(28)})
            EXPECT_EQ(Engine::WndProc(w, WM_CHAR, c, 0), 0);
        // 26 and 28 are the neighbours of Escape's code 27, so a range test in place of an exact
        // one would post a quit message and be caught here.
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));

        // WM_PAINT validates without drawing.
        InvalidateRect(w, nullptr, FALSE);
        EXPECT_EQ(Engine::WndProc(w, WM_PAINT, 0, 0), 0);
        // WM_PAINT keeps being generated while part of the window is invalid, so finding none
        // shows that the handler validated it.
        EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));

        // Other messages get the default handling.
        EXPECT_EQ(Engine::WndProc(w, WM_NCCREATE, 0, 0), DefWindowProcA(w, WM_NCCREATE, 0, 0));

        // Escape asks to quit.
        EXPECT_EQ(Engine::WndProc(w, WM_CHAR, 27, 0), 0);
        // Looks without removing: the quit message has to stay in the queue for the engine's own
        // loop.
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(m.message, WM_QUIT);
    };
    game.Run();
    EXPECT_EQ(game.frame, 1); // the quit posted in LoadContent ends the run after frame 1
}

TEST(EngineWindow, WindowProcedure)
{
    RUN_ISOLATED(CheckWindowProcedure());
}

} // namespace

namespace
{

// An engine of the test's own, to reach the protected operations. It makes no Direct3D object;
// its clean-up frees only its name buffer.
class BareEngine : public Veko::Engine
{
public:
    BareEngine() : Engine("bare", 1, 1) {}
    // The clean-up releases the Direct3D objects the engine still points to, so a borrowed pointer
    // has to be null again before this runs.
    ~BareEngine() override { proCleanup(); }

    void Initialize() override {}
    void LoadContent() override {}
    void UnloadContent() override {}
    void Update() override {}
    void Render() override {}

    using Engine::proPresent;

private:
    void privPostInitialize() override {}
    void privPreLoadContent() override {}
    void privPostLoadContent() override {}
    void privPreUpdate() override {}
    void privPreRender() override {}
    void privPostRender() override {}
    void privPostUnLoadContent() override {}
};

// Presents through an engine of the test's own, because proPresent is protected in the game's. The
// two share the game's swap chain, so the frames arrive in the game's window and can be looked up
// there.
void CheckPresentSyncInterval()
{
    ScriptedGame game;
    QuitAtOnce(game);
    game.onLoadContent = [](ScriptedGame& g)
    {
        BareEngine bare;
        // Copied without AddRef, so bare owns no reference and must not release the chain.
        bare.pSwapChain = g.Engine().pSwapChain; // borrowed, handed back below
        ut::PresentedFrame frame;
        // Goes back to false after true, so a setting that stuck from the call before would be
        // noticed.
        for (bool vsync : {false, true, false})
        {
            bare.proPresent(vsync);
            ASSERT_TRUE(ut::GetLastPresentedFrame(g.Engine().hWnd, &frame));
            EXPECT_EQ(frame.waitedForVBlank, vsync);
        }
        // No frame has been presented yet in LoadContent, so the count is just the three calls of
        // the loop.
        EXPECT_EQ(ut::PresentCount(), 3u);
        // Must come before bare goes out of scope at the end of this lambda: its destructor cleans
        // up and would release the chain the game still uses.
        bare.pSwapChain = nullptr;
    };
    game.Run();
}

TEST(EngineDevice, PresentSyncIntervalFollowsVsync)
{
    RUN_ISOLATED(CheckPresentSyncInterval());
}

} // namespace
