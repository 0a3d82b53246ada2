// The library's version, for programs that check what they loaded.
#include <spryte/Version.h>

namespace Veko
{
SPRYTE_API const char* SpryteVersion()
{
    return SPRYTE_VERSION_STRING;
}
} // namespace Veko
