// Counts the program's C++ heap allocations: linking this object into a program replaces the
// global allocation functions (exported, so that the engine's libraries allocate through them
// too). Memory a C library takes with malloc is not counted.
#pragma once

#include <cstdint>

namespace bench
{

// Blocks asked for so far by every thread of the program.
std::uint64_t AllocationsSoFar();

// Blocks and bytes asked for so far by the calling thread alone.
std::uint64_t ThreadAllocationsSoFar();
std::uint64_t ThreadAllocatedBytesSoFar();

} // namespace bench
