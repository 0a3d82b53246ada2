// DXGI objects: the factory, its one adapter and that adapter's one output (the display the
// window layer reports), and the swap chain that presents a device's back buffer to a window.
#pragma once

#include "device.h"
#include "object.h"

namespace platform::d3d11
{

// DXGI-object part: private data and the parent.
template <class I>
class DxgiObject : public Com<I>
{
public:
    HRESULT WINAPI SetPrivateData(REFGUID Name, UINT DataSize, const void* pData) override
    {
        return this->privateData.Set(Name, DataSize, pData);
    }
    HRESULT WINAPI SetPrivateDataInterface(REFGUID Name, const IUnknown* pUnknown) override
    {
        return this->privateData.SetInterface(Name, pUnknown);
    }
    HRESULT WINAPI GetPrivateData(REFGUID Name, UINT* pDataSize, void* pData) override
    {
        return this->privateData.Get(Name, pDataSize, pData);
    }
    HRESULT WINAPI GetParent(REFIID riid, void** ppParent) override
    {
        if (!ppParent)
            return DXGI_ERROR_INVALID_CALL;
        *ppParent = nullptr;
        if (!parent)
            return E_NOINTERFACE;
        return parent->Unknown()->QueryInterface(riid, ppParent);
    }

protected:
    DxgiObject(const char* type, Object* parentObject) : Com<I>(type), parent(parentObject) {}

private:
    InternalRef<Object> parent;
};

class Factory final : public DxgiObject<IDXGIFactory>
{
public:
    Factory();
    HRESULT WINAPI EnumAdapters(UINT Adapter, IDXGIAdapter** ppAdapter) override;
    HRESULT WINAPI MakeWindowAssociation(HWND WindowHandle, UINT Flags) override;
    HRESULT WINAPI GetWindowAssociation(HWND* pWindowHandle) override;
    HRESULT WINAPI CreateSwapChain(IUnknown* pDevice, DXGI_SWAP_CHAIN_DESC* pDesc,
                                   IDXGISwapChain** ppSwapChain) override;

    // Validates the description and creates the swap chain (DXGI_ERROR_INVALID_CALL when the
    // description is unusable).
    HRESULT CreateSwapChainFor(Device* device, const DXGI_SWAP_CHAIN_DESC& desc,
                               IDXGISwapChain** ppSwapChain);

protected:
    bool Answers(REFIID riid) const override;

private:
    HWND association = nullptr;
};

class Adapter final : public DxgiObject<IDXGIAdapter>
{
public:
    explicit Adapter(Factory* factory);
    HRESULT WINAPI EnumOutputs(UINT Output, IDXGIOutput** ppOutput) override;
    HRESULT WINAPI GetDesc(DXGI_ADAPTER_DESC* pDesc) override;

protected:
    bool Answers(REFIID riid) const override;
};

class Output final : public DxgiObject<IDXGIOutput>
{
public:
    explicit Output(Adapter* adapter);
    HRESULT WINAPI GetDisplayModeList(DXGI_FORMAT EnumFormat, UINT Flags, UINT* pNumModes,
                                      DXGI_MODE_DESC* pDesc) override;
    HRESULT WINAPI WaitForVBlank() override;

protected:
    bool Answers(REFIID riid) const override;
};

// Two or more buffers; buffer 0 is always the one drawn into. Present shows buffer 0 and
// then rotates the buffers' storage, as the flip model does.
class SwapChain final : public DxgiObject<IDXGISwapChain>
{
public:
    SwapChain(Factory* factory, Device* device, const DXGI_SWAP_CHAIN_DESC& desc);
    HRESULT WINAPI GetDevice(REFIID riid, void** ppDevice) override;
    HRESULT WINAPI Present(UINT SyncInterval, UINT Flags) override;
    HRESULT WINAPI GetBuffer(UINT Buffer, REFIID riid, void** ppSurface) override;
    HRESULT WINAPI GetDesc(DXGI_SWAP_CHAIN_DESC* pDesc) override;
    HRESULT WINAPI GetLastPresentCount(UINT* pLastPresentCount) override;

    DXGI_SWAP_CHAIN_DESC desc;

protected:
    bool Answers(REFIID riid) const override;

private:
    ~SwapChain() override;
    InternalRef<Device> device;
    std::vector<InternalRef<Texture2D>> buffers;
    UINT presentCount = 0;
    // The GL executor's surface on the window (gl_present.cpp), made at the first present.
    // True when the frame was shown from GL (`shown`: the window took it); false leaves it to
    // the window layer's frame path.
    bool PresentGl(Texture2D& back, bool vsync, bool& shown);
    // The flip model's rotation on the GL executor: the GL copies move with the bytes.
    void RotateWithGl();
    std::shared_ptr<void> glWindow;
    bool glWindowTried = false;
};

// Creates a factory and through it a swap chain for the device (D3D11CreateDeviceAndSwapChain).
HRESULT CreateSwapChainForDevice(Device* device, const DXGI_SWAP_CHAIN_DESC& desc,
                                 IDXGISwapChain** ppSwapChain);

} // namespace platform::d3d11
