/*
 * Creates the wire line's three device objects from embedded bytecode, with positions as the one
 * vertex input.
 */
#include <spryte/render/igpShaderObject_SpriteWireLine.h>

#include "shaders/line_transform_vs.h"
#include "shaders/flat_line_ps.h"

namespace Veko
{

namespace
{

constexpr D3D11_INPUT_ELEMENT_DESC kElements[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

} // namespace

igpShaderObject_SpriteWireLine::igpShaderObject_SpriteWireLine(igpShaderObject::Name shaderName)
    : igpShaderObject(shaderName)
{
    CreateVertexShader(ShaderCode::line_transform_vs, ShaderCode::line_transform_vs_size);
    // The layout needs the bytecode of the vertex program it will run with; changing one call
    // means changing the other.
    CreateInputLayout(ShaderCode::line_transform_vs, ShaderCode::line_transform_vs_size, kElements,
                      sizeof(kElements));
    CreatePixelShader(ShaderCode::flat_line_ps, ShaderCode::flat_line_ps_size);
}

} // namespace Veko
