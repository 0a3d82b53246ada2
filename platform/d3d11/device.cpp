// The device object, its lifetime with the immediate context, and the creation entry points.

#include "device.h"
#include "dxgi_objects.h"
#include "registry.h"

#include "platform/warning.h"
#include "winapi/kernel32.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace platform::d3d11
{

namespace
{

// The game author sees the first error of each call on standard error too; a call that fails
// every frame would otherwise flood it (the debugger output keeps them all).
void WarnOncePerMethod(const char* method, const char* message)
{
    // Both statics are shared by all threads and devices. The key is the method name alone, so a
    // second, different message from the same method is held back here too.
    static std::mutex lock;
    static std::set<std::string> warned;
    {
        // The guard's block ends before Warn is called, so the lock is not held while the message
        // is written.
        std::lock_guard<std::mutex> hold(lock);
        if (!warned.insert(method).second)
            return;
    }
    platform::Warn("device error: %s: %s (later errors of this call only on the debugger output)",
                   method, message);
}

} // namespace

// `fmt` and its arguments follow printf rules. Text that does not fit the fixed buffers is cut
// off, not overrun, because vsnprintf and snprintf always terminate within the given size.
void ReportError(const char* method, const char* fmt, ...)
{
    char message[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    // A full message takes 511 characters and the fixed text 16, which leaves 112 for the method
    // name before the closing newline would be cut.
    char text[640];
    std::snprintf(text, sizeof text, "D3D11 ERROR: %s: %s\n", method, message);
    OutputDebugStringA(text);
    WarnOncePerMethod(method, message);
}

Device::Device(D3D_FEATURE_LEVEL level, UINT flags)
    : Com<ID3D11Device>("ID3D11Device"), featureLevel(level), creationFlags(flags)
{
    // Before the context takes its reference on the device, which `lifetime` counts too.
    ForwardCounts();
    context = new DeviceContext(this);
}

// The context is not deleted here: ChangeLifetime has destroyed it and cleared the pointer before
// it calls Destroy.
Device::~Device() = default;

bool Device::Answers(REFIID riid) const
{
    return riid == IID_ID3D11Device;
}

// `lifetime` packs two counts into one atomic word: program references in the upper 32 bits, the
// layer's own in the lower 32. One exchange therefore changes both and sees both, and just one
// thread can observe the step that takes the program count to zero.
void Device::ChangeLifetime(int programDelta, int layerDelta)
{
    // A negative change becomes a large unsigned number, and adding it wraps around to the right
    // difference.
    const std::uint64_t delta =
        static_cast<std::uint64_t>(std::int64_t{programDelta} * std::int64_t(kProgramRef)) +
        static_cast<std::uint64_t>(std::int64_t{layerDelta});
    // Only holders of a reference add one, so an increase never decides anything.
    if (programDelta >= 0 && layerDelta >= 0)
    {
        lifetime.fetch_add(delta);
        return;
    }
    std::uint64_t before = lifetime.load();
    std::uint64_t now = 0;
    bool tearDown = false;
    do
    {
        // A failed exchange reloads `before`, so `now` and `tearDown` have to be worked out afresh
        // on each pass.
        now = before + delta;
        // The change that leaves no program reference takes one of the layer's with it, so
        // that the device outlives the context's dropping its bindings (which releases
        // children, and with them their references on the device).
        tearDown = (before >> 32) != 0 && (now >> 32) == 0;
        // Example: one program reference and the context's own one. Dropping the program's leaves
        // 0 and 1, raised here to 0 and 2. TearDown later takes off the extra one, the count
        // reaches 1, and the block at the end destroys the device.
        if (tearDown)
            now += 1;
    } while (!lifetime.compare_exchange_weak(before, now));
    if (tearDown)
    {
        // TearDown's own ChangeLifetime call may already have destroyed this object, so no member
        // may be touched after it returns.
        TearDown();
        return;
    }
    // Only the context's own reference is left: nothing can reach the device any more. (The
    // context's destruction then takes the count to zero, which nothing acts on.)
    if (now == 1)
    {
        // The context goes first, while the device it refers to still exists. Its last release
        // re-enters this function with the count going from 1 to 0, which matches neither test.
        context->DestroyWithDevice();
        context = nullptr;
        Destroy();
    }
}

void Device::TearDown()
{
    {
        // The guard has its own block because the ChangeLifetime call below can destroy the
        // device. The unlock must come before that.
        std::lock_guard<std::mutex> hold(teardownLock);
        context->DropState();
    }
    // If other layer references remain, this does not reach 1, and whichever later release does
    // reach it destroys the device.
    ChangeLifetime(0, -1); // the reference taken for the teardown
}

// The caller gets a counted reference and must release it. The context's counts are part of the
// device's, so holding the context alone keeps the device alive.
void WINAPI Device::GetImmediateContext(ID3D11DeviceContext** ppImmediateContext)
{
    if (!ppImmediateContext)
        return;
    context->AddRefPublic();
    *ppImmediateContext = context;
}

HRESULT WINAPI Device::GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData)
{
    return privateData.Get(guid, pDataSize, pData);
}

HRESULT WINAPI Device::SetPrivateData(REFGUID guid, UINT DataSize, const void* pData)
{
    return privateData.Set(guid, DataSize, pData);
}

HRESULT WINAPI Device::SetPrivateDataInterface(REFGUID guid, const IUnknown* pData)
{
    return privateData.SetInterface(guid, pData);
}

// The limit follows the level the device was created at: a program that asked for 9_3 gets 4096
// although higher levels are supported. Levels 11_0 and 11_1 take the default branch.
UINT Device::MaxTextureDimension() const
{
    switch (featureLevel)
    {
    case D3D_FEATURE_LEVEL_9_1:
    case D3D_FEATURE_LEVEL_9_2:
        return 2048;
    case D3D_FEATURE_LEVEL_9_3:
        return 4096;
    case D3D_FEATURE_LEVEL_10_0:
    case D3D_FEATURE_LEVEL_10_1:
        return 8192;
    default:
        return D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION;
    }
}

namespace
{

bool KnownFeatureLevel(D3D_FEATURE_LEVEL level)
{
    switch (level)
    {
    case D3D_FEATURE_LEVEL_9_1:
    case D3D_FEATURE_LEVEL_9_2:
    case D3D_FEATURE_LEVEL_9_3:
    case D3D_FEATURE_LEVEL_10_0:
    case D3D_FEATURE_LEVEL_10_1:
    case D3D_FEATURE_LEVEL_11_0:
    case D3D_FEATURE_LEVEL_11_1:
        return true;
    }
    return false;
}

// Creation fails if a bit outside this mask is set, 0x4 for instance. Accepted bits are passed on
// to the Device.
constexpr UINT kKnownCreateFlags = 0x1 | 0x2 | 0x8 | 0x20 | 0x40 | 0x80 | 0x100 | 0x800;

template <class T>
void ClearOut(T** out)
{
    if (out)
        *out = nullptr;
}

// Shared body of both entry points. Arguments are checked in full before anything is created, and
// the output pointers are filled after the last step that can fail.
HRESULT CreateDeviceCommon(IDXGIAdapter* pAdapter, D3D_DRIVER_TYPE DriverType, HMODULE Software,
                           UINT Flags, const D3D_FEATURE_LEVEL* pFeatureLevels, UINT FeatureLevels,
                           UINT SDKVersion, const DXGI_SWAP_CHAIN_DESC* pSwapChainDesc,
                           IDXGISwapChain** ppSwapChain, ID3D11Device** ppDevice,
                           D3D_FEATURE_LEVEL* pFeatureLevel,
                           ID3D11DeviceContext** ppImmediateContext)
{
    const char* method =
        ppSwapChain || pSwapChainDesc ? "D3D11CreateDeviceAndSwapChain" : "D3D11CreateDevice";
    // Cleared ahead of the checks, so each failure return leaves null in the outputs the caller
    // passed.
    ClearOut(ppSwapChain);
    ClearOut(ppDevice);
    ClearOut(ppImmediateContext);
    if (pFeatureLevel)
        *pFeatureLevel = D3D_FEATURE_LEVEL(0);

    HRESULT forced = S_OK;
    // A forced failure wins over argument errors, and nothing is reported for it here.
    if (TakeForcedCreationFailure(&forced))
        return forced;

    if (SDKVersion != D3D11_SDK_VERSION)
    {
        ReportError(method, "SDKVersion %u is not D3D11_SDK_VERSION (7)", SDKVersion);
        return E_INVALIDARG;
    }
    if (pAdapter)
    {
        if (DriverType != D3D_DRIVER_TYPE_UNKNOWN)
        {
            ReportError(method, "an adapter was given, so DriverType must be UNKNOWN");
            return E_INVALIDARG;
        }
        // The adapter must be one of this layer's own objects; a foreign implementation of the
        // interface is refused.
        if (!dynamic_cast<Adapter*>(ObjectOf(pAdapter)))
            return E_INVALIDARG;
    }
    else
    {
        switch (DriverType)
        {
        case D3D_DRIVER_TYPE_HARDWARE:
        case D3D_DRIVER_TYPE_WARP:
        case D3D_DRIVER_TYPE_REFERENCE:
            break;
        case D3D_DRIVER_TYPE_SOFTWARE:
            // A missing module is the caller's error, while a given one still ends in
            // "unsupported".
            if (!Software)
            {
                ReportError(method, "DriverType SOFTWARE needs a software module");
                return E_INVALIDARG;
            }
            return DXGI_ERROR_UNSUPPORTED;
        case D3D_DRIVER_TYPE_NULL:
            return DXGI_ERROR_UNSUPPORTED;
        default:
            ReportError(method, "DriverType %u is not valid without an adapter", DriverType);
            return E_INVALIDARG;
        }
    }
    // SOFTWARE without an adapter has already returned above, and an adapter requires UNKNOWN, so
    // a module that gets this far is refused.
    if (Software && DriverType != D3D_DRIVER_TYPE_SOFTWARE)
    {
        ReportError(method, "Software must be null unless DriverType is SOFTWARE");
        return E_INVALIDARG;
    }
    if (Flags & ~kKnownCreateFlags)
    {
        ReportError(method, "Flags 0x%x hold unknown bits", Flags);
        return E_INVALIDARG;
    }

    // Highest first, because the first entry is the one used. 11_1 is absent, so a program gets it
    // just by asking for it.
    static const D3D_FEATURE_LEVEL kDefaultLevels[] = {
        D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
        D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1};
    const D3D_FEATURE_LEVEL* levels = pFeatureLevels;
    UINT count = FeatureLevels;
    // With a null list the value of FeatureLevels is ignored.
    if (!levels)
    {
        levels = kDefaultLevels;
        count = UINT(sizeof kDefaultLevels / sizeof kDefaultLevels[0]);
    }
    else if (count == 0)
    {
        ReportError(method, "pFeatureLevels is given with FeatureLevels 0");
        return E_INVALIDARG;
    }
    // The whole list is checked, so a bad second entry fails the call even though the first would
    // be chosen.
    for (UINT i = 0; i < count; ++i)
    {
        if (!KnownFeatureLevel(levels[i]))
        {
            ReportError(method, "feature level 0x%x is not valid", levels[i]);
            return E_INVALIDARG;
        }
    }
    // This device supports every level, so the first one asked for is the one it runs at.
    const D3D_FEATURE_LEVEL level = levels[0];

    // The reverse is accepted: a description without ppSwapChain creates no swap chain.
    if (ppSwapChain && !pSwapChainDesc)
    {
        ReportError(method, "ppSwapChain is given without a swap-chain description");
        return E_INVALIDARG;
    }
    if (!ppDevice && !ppImmediateContext && !ppSwapChain)
    {
        // Only asked whether creation would succeed.
        if (pFeatureLevel)
            *pFeatureLevel = level;
        return S_FALSE;
    }

    // The reference that comes with creation is held until the end, where it is either handed to
    // the caller or released.
    Device* device = new Device(level, Flags);
    // With an adapter DriverType is UNKNOWN, so HARDWARE stands in for it.
    device->ChooseExecutor(pAdapter ? D3D_DRIVER_TYPE_HARDWARE : DriverType);
    if (ppSwapChain)
    {
        IDXGISwapChain* swapChain = nullptr;
        const HRESULT hr = CreateSwapChainForDevice(device, *pSwapChainDesc, &swapChain);
        if (FAILED(hr))
        {
            device->Release(); // the context goes with it
            return hr;
        }
        *ppSwapChain = swapChain;
    }
    // This must come before the Release below: when ppDevice is null, the context's reference is
    // what keeps the device from being torn down there.
    if (ppImmediateContext)
        device->GetImmediateContext(ppImmediateContext);
    if (pFeatureLevel)
        *pFeatureLevel = level;
    if (ppDevice)
        *ppDevice = device;
    else
        device->Release();
    return S_OK;
}

} // namespace

} // namespace platform::d3d11

using namespace platform::d3d11;

extern "C"
{

    WINAPI_EXPORT HRESULT WINAPI
    D3D11CreateDevice(IDXGIAdapter* pAdapter, D3D_DRIVER_TYPE DriverType, HMODULE Software,
                      UINT Flags, const D3D_FEATURE_LEVEL* pFeatureLevels, UINT FeatureLevels,
                      UINT SDKVersion, ID3D11Device** ppDevice, D3D_FEATURE_LEVEL* pFeatureLevel,
                      ID3D11DeviceContext** ppImmediateContext)
    {
        // The two nulls stand for the swap-chain description and output, so that step is skipped
        // and errors carry this function's name.
        return CreateDeviceCommon(pAdapter, DriverType, Software, Flags, pFeatureLevels,
                                  FeatureLevels, SDKVersion, nullptr, nullptr, ppDevice,
                                  pFeatureLevel, ppImmediateContext);
    }

    WINAPI_EXPORT HRESULT WINAPI D3D11CreateDeviceAndSwapChain(
        IDXGIAdapter* pAdapter, D3D_DRIVER_TYPE DriverType, HMODULE Software, UINT Flags,
        const D3D_FEATURE_LEVEL* pFeatureLevels, UINT FeatureLevels, UINT SDKVersion,
        const DXGI_SWAP_CHAIN_DESC* pSwapChainDesc, IDXGISwapChain** ppSwapChain,
        ID3D11Device** ppDevice, D3D_FEATURE_LEVEL* pFeatureLevel,
        ID3D11DeviceContext** ppImmediateContext)
    {
        return CreateDeviceCommon(pAdapter, DriverType, Software, Flags, pFeatureLevels,
                                  FeatureLevels, SDKVersion, pSwapChainDesc, ppSwapChain, ppDevice,
                                  pFeatureLevel, ppImmediateContext);
    }

} // extern "C"
