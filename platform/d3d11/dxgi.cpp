// DXGI factory, adapter and output: the display modes come from the window layer.

#include "dxgi_objects.h"

#if !VEKO_D3D11_WITHOUT_USER
#include "platform/surface.h"
#endif

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace platform::d3d11
{

namespace
{

// Hands out the factory, adapter and output objects and turns the window layer's display modes
// into sorted DXGI lists. A program starts at CreateDXGIFactory and walks down with EnumAdapters
// and EnumOutputs. Each step makes a new object that holds its parent, so an output keeps its
// adapter and factory in being. Swap chains come from a factory too, either one the program holds
// or a short-lived one made by CreateSwapChainForDevice. Out pointers are cleared before the
// checks that can still fail, so a failed lookup leaves null behind.
std::vector<DXGI_MODE_DESC> DisplayModes(DXGI_FORMAT format)
{
    std::vector<DXGI_MODE_DESC> modes;
#if !VEKO_D3D11_WITHOUT_USER
    // The first call only asks for the count, the second fills the array. The number of modes may
    // differ between the two, so the list is cut to the smaller value and no unfilled entry is
    // kept.
    const UINT count = platform::GetDisplayModes(nullptr, 0);
    std::vector<platform::DisplayMode> source(count);
    const UINT got = count ? platform::GetDisplayModes(source.data(), count) : 0;
    source.resize(std::min(count, got));
    for (const platform::DisplayMode& m : source)
    {
        DXGI_MODE_DESC mode{};
        mode.Width = m.width;
        mode.Height = m.height;
        mode.RefreshRate.Numerator = m.refreshNumerator;
        // A zero denominator becomes 1, because the sort below compares rates by cross-multiplying
        // and needs a real fraction on both sides.
        mode.RefreshRate.Denominator = m.refreshDenominator ? m.refreshDenominator : 1;
        mode.Format = format;
        mode.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE;
        mode.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
        modes.push_back(mode);
    }
#else
    (void)format;
#endif
    // As the platform lists them: by size, then by refresh rate, each ascending.
    std::stable_sort(modes.begin(), modes.end(),
                     [](const DXGI_MODE_DESC& a, const DXGI_MODE_DESC& b)
                     {
                         if (a.Width != b.Width)
                             return a.Width < b.Width;
                         if (a.Height != b.Height)
                             return a.Height < b.Height;
                         // Compares the fractions without dividing: 60000/1001 against 60/1 gives
                         // 60000 < 60060, so the 59.94 Hz mode comes first. The 64-bit products
                         // cannot overflow from 32-bit factors.
                         return std::uint64_t(a.RefreshRate.Numerator) * b.RefreshRate.Denominator <
                                std::uint64_t(b.RefreshRate.Numerator) * a.RefreshRate.Denominator;
                     });
    return modes;
}

// Formats that have display modes. For others GetDisplayModeList succeeds with zero modes, except
// DXGI_FORMAT_UNKNOWN, which it rejects.
bool DisplayFormat(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB ||
           format == DXGI_FORMAT_B8G8R8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB;
}

} // namespace

// ---- Factory ----------------------------------------------------------------------------------

Factory::Factory() : DxgiObject<IDXGIFactory>("IDXGIFactory", nullptr) {}

bool Factory::Answers(REFIID riid) const
{
    return riid == IID_IDXGIFactory || riid == IID_IDXGIObject;
}

HRESULT WINAPI Factory::EnumAdapters(UINT index, IDXGIAdapter** ppAdapter)
{
    if (!ppAdapter)
        return DXGI_ERROR_INVALID_CALL;
    *ppAdapter = nullptr;
    // There is one adapter, so index 1 already gives DXGI_ERROR_NOT_FOUND, which ends a program's
    // enumeration loop.
    if (index != 0)
        return DXGI_ERROR_NOT_FOUND;
    *ppAdapter = new Adapter(this);
    return S_OK;
}

HRESULT WINAPI Factory::MakeWindowAssociation(HWND WindowHandle, UINT Flags)
{
    (void)Flags;
    // Only the handle is kept, for GetWindowAssociation to return; a later call replaces it.
    association = WindowHandle;
    return S_OK;
}

HRESULT WINAPI Factory::GetWindowAssociation(HWND* pWindowHandle)
{
    if (!pWindowHandle)
        return DXGI_ERROR_INVALID_CALL;
    *pWindowHandle = association;
    return S_OK;
}

HRESULT WINAPI Factory::CreateSwapChain(IUnknown* pDevice, DXGI_SWAP_CHAIN_DESC* pDesc,
                                        IDXGISwapChain** ppSwapChain)
{
    if (ppSwapChain)
        *ppSwapChain = nullptr;
    // The cast gives null for an object that is not this layer's Device, and the call is then
    // refused.
    auto* device = dynamic_cast<Device*>(ObjectOf(pDevice));
    if (!device || !pDesc || !ppSwapChain)
        return DXGI_ERROR_INVALID_CALL;
    return CreateSwapChainFor(device, *pDesc, ppSwapChain);
}

HRESULT CreateSwapChainForDevice(Device* device, const DXGI_SWAP_CHAIN_DESC& desc,
                                 IDXGISwapChain** ppSwapChain)
{
    auto* factory = new Factory;
    const HRESULT hr = factory->CreateSwapChainFor(device, desc, ppSwapChain);
    // Drops the creating reference whether or not the swap chain was made, so the caller never has
    // a factory to release.
    factory->Release(); // the swap chain keeps its factory
    return hr;
}

// ---- Adapter ----------------------------------------------------------------------------------

Adapter::Adapter(Factory* factory) : DxgiObject<IDXGIAdapter>("IDXGIAdapter", factory) {}

bool Adapter::Answers(REFIID riid) const
{
    return riid == IID_IDXGIAdapter || riid == IID_IDXGIObject;
}

HRESULT WINAPI Adapter::EnumOutputs(UINT index, IDXGIOutput** ppOutput)
{
    if (!ppOutput)
        return DXGI_ERROR_INVALID_CALL;
    *ppOutput = nullptr;
    if (index != 0)
        return DXGI_ERROR_NOT_FOUND;
    *ppOutput = new Output(this);
    return S_OK;
}

HRESULT WINAPI Adapter::GetDesc(DXGI_ADAPTER_DESC* pDesc)
{
    if (!pDesc)
        return E_INVALIDARG;
    *pDesc = DXGI_ADAPTER_DESC{};
    const wchar_t name[] = L"Software Rasterizer";
    // The count of 20 elements includes the terminating zero. Copying by element also works where
    // wchar_t and the description's character type differ in size.
    std::copy(name, name + sizeof name / sizeof name[0], pDesc->Description);
    return S_OK;
}

// ---- Output -----------------------------------------------------------------------------------

Output::Output(Adapter* adapter) : DxgiObject<IDXGIOutput>("IDXGIOutput", adapter) {}

bool Output::Answers(REFIID riid) const
{
    return riid == IID_IDXGIOutput || riid == IID_IDXGIObject;
}

HRESULT WINAPI Output::GetDisplayModeList(DXGI_FORMAT EnumFormat, UINT Flags, UINT* pNumModes,
                                          DXGI_MODE_DESC* pDesc)
{
    if (!pNumModes || EnumFormat == DXGI_FORMAT_UNKNOWN ||
        (Flags & ~(DXGI_ENUM_MODES_INTERLACED | DXGI_ENUM_MODES_SCALING)))
        return DXGI_ERROR_INVALID_CALL;
    // Every mode is progressive, so DXGI_ENUM_MODES_INTERLACED adds none.
    const std::vector<DXGI_MODE_DESC> modes =
        DisplayFormat(EnumFormat) ? DisplayModes(EnumFormat) : std::vector<DXGI_MODE_DESC>{};
    const UINT count = UINT(modes.size());
    if (!pDesc)
    {
        *pNumModes = count;
        return S_OK;
    }
    // On entry *pNumModes is the room in pDesc, on return the number written. With 10 modes and
    // room for 4, four are copied and the result is DXGI_ERROR_MORE_DATA.
    const UINT written = std::min(*pNumModes, count);
    std::copy(modes.begin(), modes.begin() + written, pDesc);
    *pNumModes = written;
    return written < count ? DXGI_ERROR_MORE_DATA : S_OK;
}

HRESULT WINAPI Output::WaitForVBlank()
{
    // The next tick of a 60 Hz clock.
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(1000000000 / 60);
    const auto now = clock::now().time_since_epoch();
    // The period is 16,666,666 ns. At 40,000,000 ns the remainder is 6,666,668, so the sleep is
    // 9,999,998 ns; exactly on a tick it is a whole period.
    std::this_thread::sleep_for(period - now % period);
    return S_OK;
}

} // namespace platform::d3d11

using namespace platform::d3d11;

extern "C"
{

    WINAPI_EXPORT HRESULT WINAPI CreateDXGIFactory(REFIID riid, void** ppFactory)
    {
        if (!ppFactory)
            return DXGI_ERROR_INVALID_CALL;
        *ppFactory = nullptr;
        // Checked before anything is created. The three interfaces form one inheritance chain, so
        // the same IDXGIFactory pointer serves for each of them.
        if (!(riid == IID_IDXGIFactory || riid == IID_IDXGIObject || riid == IID_IUnknown))
            return E_NOINTERFACE;
        auto* factory = new Factory;
        *ppFactory = static_cast<IDXGIFactory*>(factory);
        return S_OK;
    }

} // extern "C"
