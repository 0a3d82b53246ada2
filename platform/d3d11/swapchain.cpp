// The swap chain: back buffers of the device, presented to the window through the window layer.

#include "dxgi_objects.h"
#include "format.h"
#include "frame_capture.h"

#if !VEKO_D3D11_WITHOUT_USER
#include "platform/surface.h"
#include "winapi/user32.h"
#endif

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform::d3d11
{

namespace
{

// Creates swap chains from a checked description and runs their presentation. CreateSwapChainFor
// fills in a missing size and refuses what cannot work, so the constructor can build one texture
// per buffer without further checks. The program draws into the texture it gets from GetBuffer,
// and Present shows buffer 0, either straight from GL or by handing its pixels to the window
// layer. Afterwards the storage rotates among the buffers under the flip and discard effects, so
// index 0 is again the one to draw into.
constexpr UINT kKnownUsage = DXGI_USAGE_SHADER_INPUT | DXGI_USAGE_RENDER_TARGET_OUTPUT |
                             DXGI_USAGE_BACK_BUFFER | DXGI_USAGE_SHARED | DXGI_USAGE_READ_ONLY |
                             DXGI_USAGE_DISCARD_ON_PRESENT | DXGI_USAGE_UNORDERED_ACCESS;

bool FlipModel(DXGI_SWAP_EFFECT effect)
{
    return effect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL || effect == DXGI_SWAP_EFFECT_FLIP_DISCARD;
}

} // namespace

// ppSwapChain must not be null: it is cleared before the first check, so each refusal leaves it
// null. The checks run on a filled-in copy, and nothing is allocated until all of them have
// passed.
HRESULT Factory::CreateSwapChainFor(Device* device, const DXGI_SWAP_CHAIN_DESC& given,
                                    IDXGISwapChain** ppSwapChain)
{
    static const char* method = "IDXGIFactory::CreateSwapChain";
    *ppSwapChain = nullptr;
    // The copy receives the final size and goes to the SwapChain, so GetDesc later reports the
    // real dimensions instead of the zeros the caller may have passed.
    DXGI_SWAP_CHAIN_DESC desc = given;
    if (!desc.OutputWindow)
    {
        ReportError(method, "OutputWindow is null");
        return DXGI_ERROR_INVALID_CALL;
    }
#if !VEKO_D3D11_WITHOUT_USER
    if (!IsWindow(desc.OutputWindow))
    {
        ReportError(method, "OutputWindow is not a window");
        return DXGI_ERROR_INVALID_CALL;
    }
    if (desc.BufferDesc.Width == 0 || desc.BufferDesc.Height == 0)
    {
        // A zero size takes the window's client area, as on the platform.
        RECT client{};
        // Only the missing dimension is taken from the window: 0 x 480 on a 640 x 300 client area
        // becomes 640 x 480. An empty client area gives 1, since a texture cannot have a zero
        // side.
        GetClientRect(desc.OutputWindow, &client);
        if (desc.BufferDesc.Width == 0)
            desc.BufferDesc.Width = UINT(std::max<LONG>(client.right - client.left, 1));
        if (desc.BufferDesc.Height == 0)
            desc.BufferDesc.Height = UINT(std::max<LONG>(client.bottom - client.top, 1));
    }
#endif
    // When built without the window layer nothing has filled in a zero size, so it is refused here
    // together with sizes above the device's limit.
    if (desc.BufferDesc.Width == 0 || desc.BufferDesc.Height == 0 ||
        desc.BufferDesc.Width > device->MaxTextureDimension() ||
        desc.BufferDesc.Height > device->MaxTextureDimension())
    {
        ReportError(method, "buffer size %u x %u is not possible", desc.BufferDesc.Width,
                    desc.BufferDesc.Height);
        return DXGI_ERROR_INVALID_CALL;
    }
    if (!IsColorFormat(desc.BufferDesc.Format))
    {
        ReportError(method, "buffer format %u is not supported (R8G8B8A8_UNORM, B8G8R8A8_UNORM)",
                    UINT(desc.BufferDesc.Format));
        return DXGI_ERROR_INVALID_CALL;
    }
    if (desc.SampleDesc.Count != 1 || desc.SampleDesc.Quality != 0)
    {
        ReportError(method, "SampleDesc %u/%u: only single sampling is supported",
                    desc.SampleDesc.Count, desc.SampleDesc.Quality);
        return DXGI_ERROR_INVALID_CALL;
    }
    if (desc.BufferUsage & ~kKnownUsage)
    {
        ReportError(method, "BufferUsage 0x%x has unknown bits", desc.BufferUsage);
        return DXGI_ERROR_INVALID_CALL;
    }
    // The flip effects need at least two buffers, one being shown while another is drawn into; the
    // older effects accept a single one.
    switch (desc.SwapEffect)
    {
    case DXGI_SWAP_EFFECT_DISCARD:
    case DXGI_SWAP_EFFECT_SEQUENTIAL:
        if (desc.BufferCount < 1 || desc.BufferCount > 16)
        {
            ReportError(method, "BufferCount %u is outside 1..16", desc.BufferCount);
            return DXGI_ERROR_INVALID_CALL;
        }
        break;
    case DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL:
    case DXGI_SWAP_EFFECT_FLIP_DISCARD:
        if (desc.BufferCount < 2 || desc.BufferCount > 16)
        {
            ReportError(method, "BufferCount %u is outside 2..16 for a flip-model swap chain",
                        desc.BufferCount);
            return DXGI_ERROR_INVALID_CALL;
        }
        break;
    default:
        ReportError(method, "SwapEffect %u is not valid", UINT(desc.SwapEffect));
        return DXGI_ERROR_INVALID_CALL;
    }
    *ppSwapChain = new SwapChain(this, device, desc);
    return S_OK;
}

// The buffers are ordinary single-level textures whose bind flags follow BufferUsage. A chain
// created without the render target usage therefore gets buffers without the render target flag.
SwapChain::SwapChain(Factory* factory, Device* owner, const DXGI_SWAP_CHAIN_DESC& d)
    : DxgiObject<IDXGISwapChain>("IDXGISwapChain", factory), desc(d), device(owner)
{
    D3D11_TEXTURE2D_DESC t{};
    t.Width = d.BufferDesc.Width;
    t.Height = d.BufferDesc.Height;
    t.MipLevels = 1;
    t.ArraySize = 1;
    t.Format = d.BufferDesc.Format;
    t.SampleDesc = {1, 0};
    t.Usage = D3D11_USAGE_DEFAULT;
    t.BindFlags = 0;
    if (d.BufferUsage & DXGI_USAGE_RENDER_TARGET_OUTPUT)
        t.BindFlags |= D3D11_BIND_RENDER_TARGET;
    if (d.BufferUsage & DXGI_USAGE_SHADER_INPUT)
        t.BindFlags |= D3D11_BIND_SHADER_RESOURCE;
    for (UINT i = 0; i < d.BufferCount; ++i)
    {
        // The order matters: the list must hold the texture before the creation reference is
        // dropped, or the release would leave it without a holder.
        auto* texture = new Texture2D(owner, t);
        buffers.emplace_back(texture);
        texture->ReleasePublic(); // only the swap chain holds it until GetBuffer
    }
}

SwapChain::~SwapChain() = default;

bool SwapChain::Answers(REFIID riid) const
{
    return riid == IID_IDXGISwapChain || riid == IID_IDXGIDeviceSubObject ||
           riid == IID_IDXGIObject;
}

HRESULT WINAPI SwapChain::GetDevice(REFIID riid, void** ppDevice)
{
    if (!ppDevice)
        return DXGI_ERROR_INVALID_CALL;
    return device->QueryInterface(riid, ppDevice);
}

// Under the discard effect only buffer 0 can be reached; the other effects allow each index below
// BufferCount. QueryInterface adds the reference that the caller has to release.
HRESULT WINAPI SwapChain::GetBuffer(UINT index, REFIID riid, void** ppSurface)
{
    if (!ppSurface)
        return DXGI_ERROR_INVALID_CALL;
    *ppSurface = nullptr;
    const bool onlyFirst = desc.SwapEffect == DXGI_SWAP_EFFECT_DISCARD;
    if (index >= buffers.size() || (onlyFirst && index != 0))
    {
        ReportError("IDXGISwapChain::GetBuffer", "buffer %u cannot be accessed", index);
        return DXGI_ERROR_INVALID_CALL;
    }
    return buffers[index]->QueryInterface(riid, ppSurface);
}

HRESULT WINAPI SwapChain::GetDesc(DXGI_SWAP_CHAIN_DESC* pDesc)
{
    if (!pDesc)
        return DXGI_ERROR_INVALID_CALL;
    *pDesc = desc;
    return S_OK;
}

HRESULT WINAPI SwapChain::GetLastPresentCount(UINT* pLastPresentCount)
{
    if (!pLastPresentCount)
        return DXGI_ERROR_INVALID_CALL;
    *pLastPresentCount = presentCount;
    return S_OK;
}

// A refused interval or a test call returns before anything is drawn, saved or counted. Otherwise
// the order is fixed: show the frame, save it, wait, count it, rotate the buffers.
HRESULT WINAPI SwapChain::Present(UINT SyncInterval, UINT Flags)
{
    if (SyncInterval > 4)
    {
        ReportError("IDXGISwapChain::Present", "SyncInterval %u is above 4", SyncInterval);
        return DXGI_ERROR_INVALID_CALL;
    }
    if (Flags & DXGI_PRESENT_TEST)
        return S_OK; // only asks whether the window is visible
    Texture2D& back = *buffers[0].Get();
    // Stays false unless PresentGl or the window layer reports the frame as shown, and then
    // decides the return value.
    bool shown = false;
    // On the GL executor with a real window the frame goes from GL straight to the window.
    const bool fromGl = PresentGl(back, SyncInterval > 0, shown);
    // The frame's pending draws are executed before it is shown (or saved): all of them
    // except, when shown from GL, the read-back of the frame, done only if it is saved.
    if (DeviceContext* context = device->Context(); context && (!fromGl || FrameWillBeSaved()))
    {
        // The draws must run before the read-back, or the pixels handed to the window and to
        // CaptureFrame would lack them.
        context->FlushPending();
        SyncFromGl(back);
    }
#if !VEKO_D3D11_WITHOUT_USER
    if (!fromGl)
        shown = platform::PresentToWindow(
            desc.OutputWindow, back.pixels.data(), back.Width(), back.Height(), back.rowPitch,
            back.Format() == DXGI_FORMAT_B8G8R8A8_UNORM, SyncInterval > 0);
#endif
    // Has to come before the rotation below, while buffer 0 still holds the frame just presented.
    CaptureFrame(back);
    // Further intervals wait for further blanks of the (simulated) 60 Hz display.
    for (UINT i = 1; i < SyncInterval; ++i)
    {
        using clock = std::chrono::steady_clock;
        // A period is 16,666,666 ns. If the clock stands 10,000,000 ns into one, the sleep lasts
        // the remaining 6,666,666 ns. An interval of 3 passes here twice, an interval of 1 not at
        // all.
        const auto period = std::chrono::nanoseconds(1000000000 / 60);
        const auto now = clock::now().time_since_epoch();
        std::this_thread::sleep_for(period - now % period);
    }
    // Counts frames that were not visible too, but not test calls.
    ++presentCount;
    // The shown buffer goes to the back of the queue; buffer 0 is the next one to draw into.
    // Its contents are those of an older frame (undefined to the program under the discard
    // effects).
    if ((FlipModel(desc.SwapEffect) || desc.SwapEffect == DXGI_SWAP_EFFECT_DISCARD) &&
        buffers.size() > 1 && device->UsesGl())
        RotateWithGl();
    else if ((FlipModel(desc.SwapEffect) || desc.SwapEffect == DXGI_SWAP_EFFECT_DISCARD) &&
             buffers.size() > 1)
    {
        // Only the pixel storage moves, so a texture the program got from GetBuffer(0) stays valid
        // as buffer 0. With storages A, B, C the steps give B, A, C and then B, C, A: the shown A
        // ends up last.
        for (std::size_t i = 1; i < buffers.size(); ++i)
            std::swap(buffers[i - 1]->pixels, buffers[i]->pixels);
        for (const auto& buffer : buffers)
            buffer->contents = NewContents();
        NoteStorageMoved();
    }
    // DXGI_STATUS_OCCLUDED is a success code, so a caller testing with SUCCEEDED goes on as usual.
    return shown ? S_OK : DXGI_STATUS_OCCLUDED;
}

} // namespace platform::d3d11
