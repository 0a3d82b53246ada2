// Shaders, input layouts and draws: what the rasterizer module implements. Until it does,
// shader and layout objects keep their bytecode and element descriptors unchecked, and draws
// are recorded but draw nothing.

#include "device.h"
#include "recorder.h"

namespace platform::d3d11
{

HRESULT WINAPI Device::CreateVertexShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                          ID3D11ClassLinkage* pClassLinkage,
                                          ID3D11VertexShader** ppVertexShader)
{
    if (ppVertexShader)
        *ppVertexShader = nullptr;
    if (!pShaderBytecode || BytecodeLength == 0 || pClassLinkage)
        return E_INVALIDARG;
    if (!ppVertexShader)
        return S_FALSE;
    *ppVertexShader = new VertexShader(this, pShaderBytecode, BytecodeLength);
    return S_OK;
}

HRESULT WINAPI Device::CreatePixelShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                         ID3D11ClassLinkage* pClassLinkage,
                                         ID3D11PixelShader** ppPixelShader)
{
    if (ppPixelShader)
        *ppPixelShader = nullptr;
    if (!pShaderBytecode || BytecodeLength == 0 || pClassLinkage)
        return E_INVALIDARG;
    if (!ppPixelShader)
        return S_FALSE;
    *ppPixelShader = new PixelShader(this, pShaderBytecode, BytecodeLength);
    return S_OK;
}

HRESULT WINAPI Device::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* pInputElementDescs,
                                         UINT NumElements,
                                         const void* pShaderBytecodeWithInputSignature,
                                         SIZE_T BytecodeLength, ID3D11InputLayout** ppInputLayout)
{
    if (ppInputLayout)
        *ppInputLayout = nullptr;
    if ((NumElements && !pInputElementDescs) || NumElements > 32 ||
        !pShaderBytecodeWithInputSignature || BytecodeLength == 0)
        return E_INVALIDARG;
    if (!ppInputLayout)
        return S_FALSE;
    *ppInputLayout = new InputLayout(this, pInputElementDescs, NumElements);
    return S_OK;
}

void WINAPI DeviceContext::DrawIndexed(UINT IndexCount, UINT StartIndexLocation,
                                       INT BaseVertexLocation)
{
    if (RecorderOn())
        CallRecord("DrawIndexed")
            .Uint(IndexCount)
            .Uint(StartIndexLocation)
            .Int(BaseVertexLocation)
            .Commit();
}

void WINAPI DeviceContext::Draw(UINT VertexCount, UINT StartVertexLocation)
{
    if (RecorderOn())
        CallRecord("Draw").Uint(VertexCount).Uint(StartVertexLocation).Commit();
}

} // namespace platform::d3d11
