/*
 * Creates the textured sprite's three device objects from embedded bytecode and leaves their
 * release to the base class.
 */
#include <spryte/render/igpShaderObject_SpriteGame.h>

#include "shaders/sprite_vs.h"
#include "shaders/sprite_ps.h"

namespace Veko
{

namespace
{

// TEXCOORD is read from slot 3, not 1, so a mesh must bind its texture coordinates there.
constexpr D3D11_INPUT_ELEMENT_DESC kElements[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 3, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

} // namespace

igpShaderObject_SpriteGame::igpShaderObject_SpriteGame(igpShaderObject::Name shaderName)
    : igpShaderObject(shaderName)
{
    CreateVertexShader(ShaderCode::sprite_vs, ShaderCode::sprite_vs_size);
    CreateInputLayout(ShaderCode::sprite_vs, ShaderCode::sprite_vs_size, kElements,
                      sizeof(kElements));
    CreatePixelShader(ShaderCode::sprite_ps, ShaderCode::sprite_ps_size);
}

} // namespace Veko
