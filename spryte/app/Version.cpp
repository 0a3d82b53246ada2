// The library's version, for programs that check what they loaded.
#include "DiagOut.h"
#include "SpryteExport.h"

namespace Veko
{
SPRYTE_API const char* SpryteVersion()
{
    return "4.16";
}
} // namespace Veko
