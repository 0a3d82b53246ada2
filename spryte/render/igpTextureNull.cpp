/*
 * Builds a texture in the base's empty state, nothing loaded.
 */
#include <spryte/render/igpTextureNull.h>

namespace Veko
{

igpTextureNull::igpTextureNull() : igpTextureObject() {}

} // namespace Veko
