// Engine: window, device and frame loop.

#include <spryte/app/Engine.h>
#include "EngineState.h"
#include <spryte/app/igpDirectXDeviceMan.h>

#include "platform/warning.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace Veko
{

namespace EngineState
{
// Zero-filled, so Quit reads false until WM_QUIT is stored here.
MSG message{};

namespace
{
// On the thread that runs games only.
std::vector<const void*> running;
} // namespace

// Compares addresses only and never follows the pointer, so it also works for an engine already
// deleted.
bool IsRunning(const void* engine)
{
    return std::find(running.begin(), running.end(), engine) != running.end();
}

// Unmarking takes out every entry with that address. A list, not one pointer, lets different games
// be marked at once.
void MarkRunning(const void* engine, bool on)
{
    if (on)
        running.push_back(engine);
    else
        running.erase(std::remove(running.begin(), running.end(), engine), running.end());
}
} // namespace EngineState

namespace
{

constexpr const char* WINDOW_CLASS_NAME = "EngineWindowClass";

// Takes the pointer by reference and nulls it, so a null or already released pointer is skipped.
// That lets proCleanup and the failure paths call it on whatever was made so far.
template <typename T>
void ReleaseAndClear(T*& p)
{
    if (p)
    {
        p->Release();
        p = nullptr;
    }
}

// Shows the refresh-rate query's message box, then throws its exception object (a pointer,
// which the catcher deletes).
[[noreturn]] void FailRefreshQuery(const char* boxText, const char* exceptionText)
{
    MessageBoxA(nullptr, boxText, "Query Refresh Rate", MB_OK);
    throw new std::runtime_error(exceptionText);
}

} // namespace

// The handles start null because privIsReady and proCleanup tell by null what was never created.
// The name buffer is allocated before proSetWindowName writes to it.
Engine::Engine(const char* name, int w, int h)
    : hWnd(nullptr), pDevice(nullptr), pContext(nullptr), pSwapChain(nullptr),
      pRenderTargetView(nullptr), pDepthStencilView(nullptr), pDepthStencilBuffer(nullptr),
      pBlendStateOpaque(nullptr), pBlendStateAlpha(nullptr), pDepthStencilState(nullptr),
      pRasterStateSolid(nullptr), pRasterStateWireframe(nullptr), viewport{}, clearColor{},
      pWindowName(new char[WINDOW_NAME_SIZE]), width(w), height(h), gameTimer()
{
    gameTimer.Tic();
    proSetWindowName(name);
}

Engine::~Engine() = default;

bool Engine::Quit()
{
    return EngineState::message.message == WM_QUIT;
}

// Takes the game through start, loading, frames, unloading and teardown. Each way out after
// Initialize has begun ends in privPostUnLoadContent, which deletes this object, so nothing after
// that call may touch a member; the scope object keeps just the address.
void Engine::Run()
{
    if (EngineState::IsRunning(this))
    {
        platform::Warn("Run called from inside the same game's run: ignored");
        return;
    }
    // For the length of the run, whichever way it ends (the game is deleted by then; only its
    // address is kept).
    struct RunScope
    {
        const void* engine;
        explicit RunScope(const void* e) : engine(e)
        {
            EngineState::MarkRunning(engine, true);
            EngineState::InstallStopSignals();
        }
        ~RunScope()
        {
            EngineState::RestoreStopSignals();
            EngineState::MarkRunning(engine, false);
        }
    } scope(this);

    try
    {
        Initialize();
    }
    catch (...)
    {
        privTearDownAfterThrow(false);
        throw;
    }
    try
    {
        privPostInitialize();
    }
    catch (...)
    {
        // The refresh-rate query threw: release what was made, then let the exception go on
        // to the game program.
        privPostUnLoadContent();
        throw;
    }
    // Failed window or device creation comes back as an error code, not an exception, and shows
    // here as a null member.
    if (!privIsReady())
    {
        // No window or no device (the message box has been shown): nothing can be loaded or
        // drawn. The teardown releases what was made and deletes the game.
        privPostUnLoadContent();
        return;
    }

    bool contentLoaded = false;
    try
    {
        privPreLoadContent();
        LoadContent();
        // Set only once LoadContent has returned: if it throws halfway, UnloadContent is not
        // called on half-loaded content. A throw from privPostLoadContent or from a frame does
        // unload.
        contentLoaded = true;
        privPostLoadContent();

        // Quit is looked at between frames only: the frame whose pump took WM_QUIT completes.
        while (!Quit())
        {
            privPreUpdate();
            Update();
            privPreRender();
            Render();
            privPostRender();
        }
    }
    catch (...)
    {
        // Thrown out of a hook: the game unloads what it loaded, the engine releases
        // everything as after a failed start, and the exception goes on unchanged.
        privTearDownAfterThrow(contentLoaded);
        throw;
    }

    try
    {
        UnloadContent();
    }
    catch (...)
    {
        // False, because UnloadContent has already been tried and must not run a second time.
        privTearDownAfterThrow(false);
        throw;
    }
    privPostUnLoadContent();
}

// The way out for exceptions from Initialize and the game's hooks. The caller rethrows afterwards,
// so the original exception reaches the game program.
void Engine::privTearDownAfterThrow(bool unload)
{
    if (unload)
    {
        // The first exception is the one the game program gets; one out of the unload
        // itself would only hide it.
        try
        {
            UnloadContent();
        }
        catch (...)
        {
        }
    }
    // Copied to a local because the next call deletes the object that holds hWnd.
    const HWND window = hWnd;
    privPostUnLoadContent(); // deletes this game
    // The window of a run that cannot go on: closed after the swap chain that showed it.
    if (window && IsWindow(window))
        DestroyWindow(window);
}

// The window comes first because the swap chain needs its handle. Returns 0 on success and -1
// after a message box; a failed refresh-rate query throws through here instead.
int Engine::wWinMain(HINSTANCE hInstance, HINSTANCE, wchar_t*, int nCmdShow)
{
    if (InitApplication(hInstance, nCmdShow) != 0)
    {
        MessageBoxA(nullptr, "Failed to create applicaiton window.", "Error", MB_OK);
        return -1;
    }
    if (InitDirectX(hInstance, 1) != 0)
    {
        MessageBoxA(nullptr, "Failed to create DirectX device and swap chain.", "Error", MB_OK);
        return -1;
    }
    return 0;
}

// Checks the size, registers the class, then creates and shows the window. On failure hWnd stays
// null, which is what privIsReady looks for.
int Engine::InitApplication(HINSTANCE hInstance, int nCmdShow)
{
    if (width < 1 || height < 1)
    {
        platform::Warn("window size %d x %d refused: width and height must be at least 1 pixel",
                       width, height);
        return -1;
    }

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(WNDCLASSEXA);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &Engine::WndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = nullptr;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Windows takes a system colour index plus one here, so that index 0 is not mistaken for a
    // null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = WINDOW_CLASS_NAME;
    wc.hIconSm = nullptr;
    if (RegisterClassExA(&wc) == 0)
        return -1;

    // The frame around the client area must still be a size a window can have.
    RECT rect = {0, 0, width, height};
    // Turns the wanted client size into the outer size; left and top usually go negative. The
    // differences are computed in 64 bits: a right edge of 2147483647 and a left edge of -8 give
    // 2147483655, which a 32-bit int cannot hold and the check below refuses.
    const bool adjusted = AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE) != FALSE;
    const long long outerWidth = static_cast<long long>(rect.right) - rect.left;
    const long long outerHeight = static_cast<long long>(rect.bottom) - rect.top;
    if (!adjusted || outerWidth > INT_MAX || outerHeight > INT_MAX)
    {
        platform::Warn("window size %d x %d refused: with its frame it is larger than a window "
                       "can be",
                       width, height);
        return -1;
    }

    hWnd = CreateWindowExA(0, WINDOW_CLASS_NAME, pWindowName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, static_cast<int>(outerWidth),
                           static_cast<int>(outerHeight), nullptr, nullptr, hInstance, nullptr);
    if (!hWnd)
        return -1;

    // The display may not hold the size asked for; the window is then smaller than what the
    // standard camera assumes, and the scene is squeezed.
    RECT client{};
    if (GetClientRect(hWnd, &client) &&
        (client.right - client.left != width || client.bottom - client.top != height))
        platform::Warn("window size %d x %d does not fit the display: the window's client area "
                       "is %ld x %ld, while the camera keeps %d x %d",
                       width, height, static_cast<long>(client.right - client.left),
                       static_cast<long>(client.bottom - client.top), width, height);

    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);
    return 0;
}

// Creates the device, swap chain, views and states in dependency order and stops at the first
// failure with -1. What was made stays in the members for proCleanup, and what was not made stays
// null, so privIsReady fails.
int Engine::InitDirectX(HINSTANCE, int vsync)
{
    // Everything follows the measured client area, not the requested width and height.
    RECT client{};
    GetClientRect(hWnd, &client);
    const unsigned clientWidth = static_cast<unsigned>(client.right - client.left);
    const unsigned clientHeight = static_cast<unsigned>(client.bottom - client.top);

    const DXGI_RATIONAL refresh = QueryRefreshRate(clientWidth, clientHeight, vsync);

    DXGI_SWAP_CHAIN_DESC swapChainDesc{};
    swapChainDesc.BufferDesc.Width = clientWidth;
    swapChainDesc.BufferDesc.Height = clientHeight;
    swapChainDesc.BufferDesc.RefreshRate = refresh;
    swapChainDesc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    swapChainDesc.BufferDesc.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    swapChainDesc.BufferDesc.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
    swapChainDesc.SampleDesc.Count = 1;
    swapChainDesc.SampleDesc.Quality = 0;
    swapChainDesc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    // The flip swap effect needs at least two buffers and does not allow multisampling, hence the
    // sample count of 1.
    swapChainDesc.BufferCount = 2;
    swapChainDesc.OutputWindow = hWnd;
    swapChainDesc.Windowed = TRUE;
    swapChainDesc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    swapChainDesc.Flags = 0;

    // Ordered from highest to lowest, since the first level the hardware supports is the one
    // chosen.
    const D3D_FEATURE_LEVEL featureLevels[] = {
        D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
        D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,
        D3D_FEATURE_LEVEL_9_1,
    };
    D3D_FEATURE_LEVEL featureLevel{};
    HRESULT hr = D3D11CreateDeviceAndSwapChain(
        nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, featureLevels,
        static_cast<UINT>(sizeof featureLevels / sizeof featureLevels[0]), D3D11_SDK_VERSION,
        &swapChainDesc, &pSwapChain, &pDevice, &featureLevel, &pContext);
    if (FAILED(hr))
        return -1;

    // A device that cannot make its views or states is as unusable as no device: each failure
    // here fails the whole start, and the teardown releases what was made.
    ID3D11Texture2D* pBackBuffer = nullptr;
    hr = pSwapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&pBackBuffer));
    if (FAILED(hr) || !pBackBuffer)
        return -1;
    hr = pDevice->CreateRenderTargetView(pBackBuffer, nullptr, &pRenderTargetView);
    // GetBuffer added a reference and the view holds its own, so this one is dropped whether or
    // not the view was made.
    pBackBuffer->Release();
    if (FAILED(hr))
        return -1;

    // Must match the back buffer in size and sample count, because both are bound together as one
    // target set.
    D3D11_TEXTURE2D_DESC depthDesc{};
    depthDesc.Width = clientWidth;
    depthDesc.Height = clientHeight;
    depthDesc.MipLevels = 1;
    depthDesc.ArraySize = 1;
    depthDesc.Format = DXGI_FORMAT_D32_FLOAT;
    depthDesc.SampleDesc.Count = 1;
    depthDesc.SampleDesc.Quality = 0;
    depthDesc.Usage = D3D11_USAGE_DEFAULT;
    depthDesc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    depthDesc.CPUAccessFlags = 0;
    depthDesc.MiscFlags = 0;
    if (FAILED(pDevice->CreateTexture2D(&depthDesc, nullptr, &pDepthStencilBuffer)))
        return -1;
    if (FAILED(pDevice->CreateDepthStencilView(pDepthStencilBuffer, nullptr, &pDepthStencilView)))
        return -1;

    // Depth testing is off: drawing order alone decides what is visible.
    D3D11_DEPTH_STENCIL_DESC depthStencilDesc{};
    depthStencilDesc.DepthEnable = FALSE;
    depthStencilDesc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    depthStencilDesc.DepthFunc = D3D11_COMPARISON_LESS;
    depthStencilDesc.StencilEnable = FALSE;
    depthStencilDesc.StencilReadMask = 0;
    depthStencilDesc.StencilWriteMask = 0;
    if (FAILED(pDevice->CreateDepthStencilState(&depthStencilDesc, &pDepthStencilState)))
        return -1;

    D3D11_BLEND_DESC opaqueDesc{};
    opaqueDesc.AlphaToCoverageEnable = FALSE;
    opaqueDesc.IndependentBlendEnable = FALSE;
    // The zeroed description would write no colour channel at all, so the mask is set even with
    // blending off.
    opaqueDesc.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    if (FAILED(pDevice->CreateBlendState(&opaqueDesc, &pBlendStateOpaque)))
        return -1;

    // Mixes source and target by the source's alpha: red 1.0 at alpha 0.25 over red 0.5 gives 0.25
    // * 1.0 + 0.75 * 0.5 = 0.625. The alpha channel uses the same factors, so 0.25 over 1.0 gives
    // 0.8125.
    D3D11_BLEND_DESC alphaDesc{};
    alphaDesc.AlphaToCoverageEnable = FALSE;
    alphaDesc.IndependentBlendEnable = FALSE;
    alphaDesc.RenderTarget[0].BlendEnable = TRUE;
    alphaDesc.RenderTarget[0].SrcBlend = D3D11_BLEND_SRC_ALPHA;
    alphaDesc.RenderTarget[0].DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    alphaDesc.RenderTarget[0].BlendOp = D3D11_BLEND_OP_ADD;
    alphaDesc.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
    alphaDesc.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
    alphaDesc.RenderTarget[0].BlendOpAlpha = D3D11_BLEND_OP_ADD;
    alphaDesc.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    if (FAILED(pDevice->CreateBlendState(&alphaDesc, &pBlendStateAlpha)))
        return -1;

    D3D11_RASTERIZER_DESC rasterDesc{};
    rasterDesc.FillMode = D3D11_FILL_SOLID;
    // Without culling, either winding is drawn, so geometry mirrored by a negative scale still
    // shows.
    rasterDesc.CullMode = D3D11_CULL_NONE;
    rasterDesc.FrontCounterClockwise = FALSE;
    rasterDesc.DepthBias = 0;
    rasterDesc.DepthBiasClamp = 0.0f;
    rasterDesc.SlopeScaledDepthBias = 0.0f;
    rasterDesc.DepthClipEnable = TRUE;
    rasterDesc.ScissorEnable = FALSE;
    rasterDesc.MultisampleEnable = FALSE;
    rasterDesc.AntialiasedLineEnable = FALSE;
    if (FAILED(pDevice->CreateRasterizerState(&rasterDesc, &pRasterStateSolid)))
        return -1;
    rasterDesc.FillMode = D3D11_FILL_WIREFRAME;
    if (FAILED(pDevice->CreateRasterizerState(&rasterDesc, &pRasterStateWireframe)))
        return -1;

    // Stored only; proSetDefaultTargetMode applies it.
    viewport.TopLeftX = 0.0f;
    viewport.TopLeftY = 0.0f;
    viewport.Width = static_cast<float>(clientWidth);
    viewport.Height = static_cast<float>(clientHeight);
    viewport.MinDepth = 0.0f;
    viewport.MaxDepth = 1.0f;

    igpDirectXDeviceMan::Create(pDevice, pContext);
    return 0;
}

// Returns the rate as numerator over denominator, or 0/1 when vsync is 0 or no listed mode has
// exactly the given size. If 800 x 600 is listed at 60/1 and later at 75/1, the result is 75/1.
DXGI_RATIONAL Engine::QueryRefreshRate(unsigned screenWidth, unsigned screenHeight, int vsync)
{
    DXGI_RATIONAL result = {0, 1};
    if (vsync == 0)
        return result;

    // Whatever was obtained is released before a failure throws.
    IDXGIFactory* pFactory = nullptr;
    if (FAILED(CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void**>(&pFactory))))
    {
        ReleaseAndClear(pFactory);
        FailRefreshQuery("Could not create DXGIFactory instance.", "Failed to create DXGIFactory.");
    }

    IDXGIAdapter* pAdapter = nullptr;
    if (FAILED(pFactory->EnumAdapters(0, &pAdapter)))
    {
        ReleaseAndClear(pAdapter);
        ReleaseAndClear(pFactory);
        FailRefreshQuery("Failed to enumerate adapters.", "Failed to enumerate adapters.");
    }

    IDXGIOutput* pOutput = nullptr;
    if (FAILED(pAdapter->EnumOutputs(0, &pOutput)))
    {
        ReleaseAndClear(pOutput);
        ReleaseAndClear(pAdapter);
        ReleaseAndClear(pFactory);
        FailRefreshQuery("Failed to enumerate adapter outputs.",
                         "Failed to enumerate adapter outputs.");
    }

    UINT count = 0;
    DXGI_MODE_DESC* pModes = nullptr;
    // Called twice: with a null array it reports only the count, then it fills an array of that
    // length.
    HRESULT hr = pOutput->GetDisplayModeList(DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_ENUM_MODES_INTERLACED,
                                             &count, nullptr);
    if (SUCCEEDED(hr))
    {
        // A count of 0 still allocates one element; the search loop then runs zero times and the
        // result stays 0/1.
        pModes = new DXGI_MODE_DESC[count > 0 ? count : 1];
        hr = pOutput->GetDisplayModeList(DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_ENUM_MODES_INTERLACED,
                                         &count, pModes);
    }
    if (FAILED(hr))
    {
        delete[] pModes;
        ReleaseAndClear(pOutput);
        ReleaseAndClear(pAdapter);
        ReleaseAndClear(pFactory);
        FailRefreshQuery("Failed to query display mode list.",
                         "Failed to query display mode list.");
    }

    // The last mode of exactly this size wins.
    for (UINT i = 0; i < count; ++i)
    {
        if (pModes[i].Width == screenWidth && pModes[i].Height == screenHeight)
            result = pModes[i].RefreshRate;
    }

    delete[] pModes;
    ReleaseAndClear(pOutput);
    ReleaseAndClear(pAdapter);
    ReleaseAndClear(pFactory);
    return result;
}

// Static, so it has no engine object to reach. It asks for the end by posting WM_QUIT, which Quit
// sees once the message is in EngineState::message; nothing is torn down here.
LRESULT CALLBACK Engine::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    // Closing the window leads here too, since the default handling of WM_CLOSE destroys it.
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
    {
        PAINTSTRUCT paint;
        // The empty pair marks the window as painted; without it Windows would keep sending
        // WM_PAINT.
        BeginPaint(hWnd, &paint);
        EndPaint(hWnd, &paint);
        return 0;
    }
    case WM_CHAR:
        if (wParam == 27) // Escape
            PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hWnd, message, wParam, lParam);
    }
}

// Stores the size for InitApplication to use; a window that already exists is not resized.
void Engine::proSetWidthHeight(int w, int h)
{
    width = w;
    height = h;
}

void Engine::proSetClearColor(float red, float green, float blue, float alpha)
{
    clearColor[0] = red;
    clearColor[1] = green;
    clearColor[2] = blue;
    clearColor[3] = alpha;
}

// Zeroing the whole buffer first supplies the terminator for any length and leaves an empty name
// for null. The name is read when the window is created, so later calls do not change the title.
// The buffer must still exist: proCleanup deletes it.
void Engine::proSetWindowName(const char* name)
{
    std::memset(pWindowName, 0, WINDOW_NAME_SIZE);
    if (!name)
        return;
    // Longer names are cut to what the buffer holds before its terminator.
    const std::size_t length = strnlen(name, WINDOW_NAME_SIZE - 1);
    std::memcpy(pWindowName, name, length);
}

// A flip-model Present unbinds the back buffer, so the targets must be bound again before each
// frame's drawing. The call also puts the solid rasterizer state and opaque blending back after a
// draw that changed them.
void Engine::proSetDefaultTargetMode()
{
    static const float blendFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    pContext->RSSetState(pRasterStateSolid);
    pContext->RSSetViewports(1, &viewport);
    pContext->OMSetRenderTargets(1, &pRenderTargetView, pDepthStencilView);
    pContext->OMSetBlendState(pBlendStateOpaque, blendFactor, 0xFFFFFFFF);
    pContext->OMSetDepthStencilState(pDepthStencilState, 1);
}

// Clears the colour target as well as depth and stencil. 1.0 is the far end of the viewport's
// depth range.
void Engine::proClearDepthStencilBuffer()
{
    pContext->ClearRenderTargetView(pRenderTargetView, clearColor);
    pContext->ClearDepthStencilView(pDepthStencilView, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL,
                                    1.0f, 0);
}

void Engine::proPresent(bool vsync)
{
    pSwapChain->Present(vsync ? 1 : 0, 0);
}

// Each pointer is nulled as it goes, so a second call does nothing and a partial start can be
// cleaned up too. The device goes last, after the objects made from it.
void Engine::proCleanup()
{
    delete[] pWindowName;
    pWindowName = nullptr;

    ReleaseAndClear(pDepthStencilView);
    ReleaseAndClear(pRenderTargetView);
    ReleaseAndClear(pDepthStencilBuffer);
    ReleaseAndClear(pBlendStateOpaque);
    ReleaseAndClear(pBlendStateAlpha);
    ReleaseAndClear(pDepthStencilState);
    ReleaseAndClear(pRasterStateSolid);
    ReleaseAndClear(pRasterStateWireframe);
    ReleaseAndClear(pSwapChain);
    ReleaseAndClear(pContext);
    ReleaseAndClear(pDevice);
}

// True only after a complete start: a creation that failed or was never reached leaves its member
// null, and one null is enough to refuse the run.
bool Engine::privIsReady() const
{
    return hWnd && pDevice && pContext && pSwapChain && pRenderTargetView && pDepthStencilView &&
           pDepthStencilBuffer && pBlendStateOpaque && pBlendStateAlpha && pDepthStencilState &&
           pRasterStateSolid && pRasterStateWireframe;
}

} // namespace Veko
