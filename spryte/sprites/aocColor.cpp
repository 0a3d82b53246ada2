#include <spryte/sprites/aocColor.h>

namespace Veko
{

// Out of line so that the library holds the one vtable and type information of the class.
aocColor::~aocColor() = default;

} // namespace Veko
