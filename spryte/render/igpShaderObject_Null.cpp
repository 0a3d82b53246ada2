/*
 * Joins the empty vertex and pixel bytecode through a two-slot layout; the base class keeps the
 * three device objects and releases them.
 */
#include <spryte/render/igpShaderObject_Null.h>

#include "shaders/empty_vs.h"
#include "shaders/empty_ps.h"

namespace Veko
{

namespace
{

// Both offsets are 0 because positions and colours arrive in separate vertex buffers.
constexpr D3D11_INPUT_ELEMENT_DESC kElements[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R32G32B32_FLOAT, 1, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

} // namespace

igpShaderObject_Null::igpShaderObject_Null(igpShaderObject::Name shaderName)
    : igpShaderObject(shaderName)
{
    CreateVertexShader(ShaderCode::empty_vs, ShaderCode::empty_vs_size);
    CreateInputLayout(ShaderCode::empty_vs, ShaderCode::empty_vs_size, kElements,
                      sizeof(kElements));
    CreatePixelShader(ShaderCode::empty_ps, ShaderCode::empty_ps_size);
}

} // namespace Veko
