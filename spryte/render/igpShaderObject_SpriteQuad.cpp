/*
 * Creates the solid quad's three device objects from embedded bytecode, with a layout of positions
 * alone.
 */
#include <spryte/render/igpShaderObject_SpriteQuad.h>

#include "shaders/corner_vs.h"
#include "shaders/flat_quad_ps.h"

namespace Veko
{

namespace
{

constexpr D3D11_INPUT_ELEMENT_DESC kElements[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

} // namespace

igpShaderObject_SpriteQuad::igpShaderObject_SpriteQuad(igpShaderObject::Name shaderName)
    : igpShaderObject(shaderName)
{
    CreateVertexShader(ShaderCode::corner_vs, ShaderCode::corner_vs_size);
    // Direct3D matches the layout with the input signature inside this bytecode, so both calls
    // take corner_vs.
    CreateInputLayout(ShaderCode::corner_vs, ShaderCode::corner_vs_size, kElements,
                      sizeof(kElements));
    CreatePixelShader(ShaderCode::flat_quad_ps, ShaderCode::flat_quad_ps_size);
}

} // namespace Veko
