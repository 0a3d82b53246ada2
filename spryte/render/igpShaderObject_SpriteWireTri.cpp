/*
 * Creates the wire triangle's three device objects from embedded bytecode and hands them to the
 * base class's fields.
 */
#include <spryte/render/igpShaderObject_SpriteWireTri.h>

#include "shaders/tri_corner_vs.h"
#include "shaders/flat_tri_ps.h"

namespace Veko
{

namespace
{

constexpr D3D11_INPUT_ELEMENT_DESC kElements[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

} // namespace

igpShaderObject_SpriteWireTri::igpShaderObject_SpriteWireTri(igpShaderObject::Name shaderName)
    : igpShaderObject(shaderName)
{
    CreateVertexShader(ShaderCode::tri_corner_vs, ShaderCode::tri_corner_vs_size);
    // The byte size covers the whole table, so an element added to kElements is counted without a
    // change here.
    CreateInputLayout(ShaderCode::tri_corner_vs, ShaderCode::tri_corner_vs_size, kElements,
                      sizeof(kElements));
    CreatePixelShader(ShaderCode::flat_tri_ps, ShaderCode::flat_tri_ps_size);
}

} // namespace Veko
