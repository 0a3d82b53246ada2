/*
 * Overrides the four steps with empty bodies, so Render on such an object issues no device call,
 * while the base class still owns and frees its world matrix.
 */
#include <spryte/render/GraphicsObject_Null.h>

namespace Veko
{

GraphicsObject_Null::GraphicsObject_Null(igpMesh* mesh, igpShaderObject* shaderObj)
    : GraphicsObject(mesh, shaderObj)
{
}

GraphicsObject_Null::~GraphicsObject_Null() = default;

void GraphicsObject_Null::SetState() {}

void GraphicsObject_Null::SetDataGPU() {}

void GraphicsObject_Null::Draw() {}

void GraphicsObject_Null::RestoreState() {}

} // namespace Veko
