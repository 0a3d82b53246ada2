/*
 * Passes zero counts to igpMesh and leaves its buffer pointers null.
 */
#include <spryte/render/igpMeshNull.h>

namespace Veko
{

igpMeshNull::igpMeshNull() : igpMesh(0, 0) {}

igpMeshNull::~igpMeshNull() = default;

} // namespace Veko
