/*
 * Creates the wire box's three device objects from embedded bytecode; the base class owns them
 * from then on.
 */
#include <spryte/render/igpShaderObject_SpriteWireBox.h>

#include "shaders/transform_vs.h"
#include "shaders/flat_box_ps.h"

namespace Veko
{

namespace
{

constexpr D3D11_INPUT_ELEMENT_DESC kElements[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

} // namespace

igpShaderObject_SpriteWireBox::igpShaderObject_SpriteWireBox(igpShaderObject::Name shaderName)
    : igpShaderObject(shaderName)
{
    CreateVertexShader(ShaderCode::transform_vs, ShaderCode::transform_vs_size);
    // kElements must stay an array: sizeof then gives one descriptor's bytes, hence an element
    // count of 1.
    CreateInputLayout(ShaderCode::transform_vs, ShaderCode::transform_vs_size, kElements,
                      sizeof(kElements));
    CreatePixelShader(ShaderCode::flat_box_ps, ShaderCode::flat_box_ps_size);
}

} // namespace Veko
