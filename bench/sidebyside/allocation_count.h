// Counts the program's C++ heap allocations (every operator new of every thread, the engine's
// libraries included), so that a measurement can tell whether its frames allocate. Memory a C
// library takes with malloc is not counted.
#pragma once

#include <cstdint>

namespace sidebyside
{

std::uint64_t AllocationsSoFar();

} // namespace sidebyside
