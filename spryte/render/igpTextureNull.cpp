#include "igpTextureNull.h"

namespace Veko
{

igpTextureNull::igpTextureNull() : igpTextureObject() {}

} // namespace Veko
