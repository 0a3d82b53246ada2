// Uses both libraries through their umbrella headers only.
#include "Spryte.h"

#include <cstdio>

namespace Veko
{
SPRYTE_API const char* SpryteVersion();
}

int main()
{
    const float root = Veko::Trig::sqrt(16.0f);
    const bool equal = Veko::Util::isEqual(root, 4.0f, 0.0f);
    std::printf("outside game: spryte %s, sqrt(16) = %g\n", Veko::SpryteVersion(), root);
    return equal ? 0 : 1;
}
