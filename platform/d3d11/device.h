// The software device: creates and validates resources, views, states, shaders and input
// layouts, and owns its immediate context.
//
// Lifetime: children hold internal references on the device, the context is owned by the
// device. When the program has released both the device and its context, the context drops
// its bindings; the device (with its context) is destroyed once no child holds it any more.
// Every reference to the device or its context is also counted in one word (`lifetime`), and
// only the result of a thread's own change of that word decides: of threads that let go of
// the last references at once, exactly one sees the program's count reach zero (and has the
// context drop its bindings) and exactly one sees the last reference go (and destroys).
#pragma once

#include "context.h"
#include "objects.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform::d3d11
{

class Device final : public Com<ID3D11Device>
{
public:
    Device(D3D_FEATURE_LEVEL level, UINT flags);

    HRESULT WINAPI CreateBuffer(const D3D11_BUFFER_DESC* pDesc,
                                const D3D11_SUBRESOURCE_DATA* pInitialData,
                                ID3D11Buffer** ppBuffer) override;
    HRESULT WINAPI CreateTexture2D(const D3D11_TEXTURE2D_DESC* pDesc,
                                   const D3D11_SUBRESOURCE_DATA* pInitialData,
                                   ID3D11Texture2D** ppTexture2D) override;
    HRESULT WINAPI CreateShaderResourceView(ID3D11Resource* pResource,
                                            const D3D11_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                            ID3D11ShaderResourceView** ppSRView) override;
    HRESULT WINAPI CreateRenderTargetView(ID3D11Resource* pResource,
                                          const D3D11_RENDER_TARGET_VIEW_DESC* pDesc,
                                          ID3D11RenderTargetView** ppRTView) override;
    HRESULT WINAPI CreateDepthStencilView(ID3D11Resource* pResource,
                                          const D3D11_DEPTH_STENCIL_VIEW_DESC* pDesc,
                                          ID3D11DepthStencilView** ppDepthStencilView) override;
    // pipeline.cpp: shaders and input layouts.
    HRESULT WINAPI CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* pInputElementDescs,
                                     UINT NumElements,
                                     const void* pShaderBytecodeWithInputSignature,
                                     SIZE_T BytecodeLength,
                                     ID3D11InputLayout** ppInputLayout) override;
    HRESULT WINAPI CreateVertexShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                      ID3D11ClassLinkage* pClassLinkage,
                                      ID3D11VertexShader** ppVertexShader) override;
    HRESULT WINAPI CreatePixelShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                     ID3D11ClassLinkage* pClassLinkage,
                                     ID3D11PixelShader** ppPixelShader) override;
    // states.cpp
    HRESULT WINAPI CreateBlendState(const D3D11_BLEND_DESC* pBlendStateDesc,
                                    ID3D11BlendState** ppBlendState) override;
    HRESULT WINAPI CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* pDepthStencilDesc,
                                           ID3D11DepthStencilState** ppDepthStencilState) override;
    HRESULT WINAPI CreateRasterizerState(const D3D11_RASTERIZER_DESC* pRasterizerDesc,
                                         ID3D11RasterizerState** ppRasterizerState) override;
    HRESULT WINAPI CreateSamplerState(const D3D11_SAMPLER_DESC* pSamplerDesc,
                                      ID3D11SamplerState** ppSamplerState) override;

    HRESULT WINAPI GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) override;
    HRESULT WINAPI SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) override;
    HRESULT WINAPI SetPrivateDataInterface(REFGUID guid, const IUnknown* pData) override;
    D3D_FEATURE_LEVEL WINAPI GetFeatureLevel() override { return featureLevel; }
    UINT WINAPI GetCreationFlags() override { return creationFlags; }
    void WINAPI GetImmediateContext(ID3D11DeviceContext** ppImmediateContext) override;

    DeviceContext* Context() const { return context; }
    // Largest texture side at this feature level.
    UINT MaxTextureDimension() const;
    // Called by the context after either of its counts changed.
    void ContextCountsChanged(int publicDelta, int internalDelta)
    {
        ChangeLifetime(publicDelta, internalDelta);
    }

    // State objects are shared as on the platform: creating a state equal to a live one gives
    // that object with one more reference. States register here and leave when destroyed.
    // Any thread may create and release states: the list is looked at under a lock, and a
    // state whose last reference is gone is never handed out again, even while it still waits
    // in the list for its destructor.
    void ForgetState(const Object* state);

    // Whether this device draws with the GL executor (gl_device.cpp) instead of the software
    // rasterizer; chosen once, at creation.
    bool UsesGl() const { return gl; }
    void ChooseExecutor(D3D_DRIVER_TYPE driverType); // gl_device.cpp
    // The device's own GL context (a gl::Device) on the GL executor.
    void* GlDevice() const { return glDevice.get(); }

protected:
    bool Answers(REFIID riid) const override;
    void CountsChanged(int publicDelta, int internalDelta) override
    {
        ChangeLifetime(publicDelta, internalDelta);
    }

private:
    ~Device() override;

    D3D_FEATURE_LEVEL featureLevel;
    UINT creationFlags;
    template <class T, class Desc>
    HRESULT CreateState(const Desc& desc, T** out);

    // Changes `lifetime` and acts on the result (see the top of this file).
    void ChangeLifetime(int programDelta, int layerDelta);
    // The program let go of the device and its context: the context drops its bindings.
    void TearDown();

    // Program references to the device and to its context (upper half), and the layer's
    // references to the device and its context (lower half: the children's, the context's own
    // reference on the device, and one held by a thread while the context drops its bindings).
    // The device goes when only the context's own reference is left.
    static constexpr std::uint64_t kProgramRef = std::uint64_t{1} << 32;
    std::atomic<std::uint64_t> lifetime{kProgramRef};
    // Held while the context drops its bindings (a device the program takes up again through a
    // child and lets go of once more may be torn down by two threads at once).
    std::mutex teardownLock;
    DeviceContext* context = nullptr;
    bool gl = false;
    std::shared_ptr<void> glDevice;
    std::mutex statesLock;
    std::vector<Object*> states;
};

// Writes a validation message to the debugger output, as the platform's debug layer does
// ("D3D11 ERROR: ID3D11Device::CreateBuffer: ...").
void ReportError(const char* method, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

} // namespace platform::d3d11

// ---- Child template members (need the complete Device) ----------------------------------------

namespace platform::d3d11
{

template <class I>
Child<I>::Child(const char* type, Device* owner) : Com<I>(type), device(owner)
{
}

template <class I>
void WINAPI Child<I>::GetDevice(ID3D11Device** ppDevice)
{
    if (!ppDevice)
        return;
    Device* owner = device.Get();
    if (owner)
        owner->AddRefPublic();
    *ppDevice = owner;
}

} // namespace platform::d3d11
