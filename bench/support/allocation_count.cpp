/*
 * Sends every operator new below through two helpers that tally the request and then take the
 * block from the C heap; the deletes hand it back with free. The tallies only grow, since a delete
 * subtracts nothing, so the cost of a stretch of code is the difference between two readings. The
 * per-thread tallies are plain variables without synchronisation, so both readings must come from
 * the thread being measured.
 */
#include "allocation_count.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace
{

// Constant-initialised, like the two below, so allocations made by static constructors count
// whatever the initialisation order.
std::atomic<std::uint64_t> gAllocations{0};
thread_local std::uint64_t tAllocatedBytes = 0;
thread_local std::uint64_t tAllocations = 0;

void Count(std::size_t size)
{
    // Relaxed is enough: no increment is lost, and the count orders no other memory.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    tAllocatedBytes += size;
    ++tAllocations;
}

void* Allocate(std::size_t size)
{
    // Counted before the attempt, so a request that fails is in the tallies too.
    Count(size);
    // malloc(0) may return null, which operator new would take for exhaustion and throw.
    return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t align)
{
    Count(size);
    // Rounds up to whole multiples: 100 bytes at alignment 64 become 163 / 64 * 64 = 128, and 0
    // bytes become 64. The tally keeps the size asked for.
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc wants a multiple of the alignment.
    return std::aligned_alloc(a, (std::max<std::size_t>(size, 1) + a - 1) / a * a);
}

} // namespace

std::uint64_t bench::AllocationsSoFar()
{
    return gAllocations.load(std::memory_order_relaxed);
}

std::uint64_t bench::ThreadAllocationsSoFar()
{
    return tAllocations;
}

std::uint64_t bench::ThreadAllocatedBytesSoFar()
{
    return tAllocatedBytes;
}

// Exported, so that the shared libraries the program loads allocate through them too; kept out
// of line, so that the compiler does not pair an inlined free with the operator new it sees. The
// deletes are replaced with them, so that every block goes back the way it came.
#define BENCH_EXPORT __attribute__((visibility("default"), noinline))

BENCH_EXPORT void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
BENCH_EXPORT void* operator new[](std::size_t size)
{
    // Forwards instead of calling Allocate itself, so the block is counted once.
    return operator new(size);
}
BENCH_EXPORT void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
BENCH_EXPORT void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
BENCH_EXPORT void* operator new(std::size_t size, std::align_val_t align)
{
    if (void* p = AllocateAligned(size, align))
        return p;
    throw std::bad_alloc();
}
BENCH_EXPORT void* operator new[](std::size_t size, std::align_val_t align)
{
    return operator new(size, align);
}
BENCH_EXPORT void* operator new(std::size_t size, std::align_val_t align,
                                const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, align);
}
BENCH_EXPORT void* operator new[](std::size_t size, std::align_val_t align,
                                  const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, align);
}
BENCH_EXPORT void operator delete(void* p) noexcept
{
    std::free(p);
}
BENCH_EXPORT void operator delete[](void* p) noexcept
{
    std::free(p);
}
BENCH_EXPORT void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
BENCH_EXPORT void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
BENCH_EXPORT void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
BENCH_EXPORT void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
BENCH_EXPORT void operator delete(void* p, std::align_val_t) noexcept
{
    // free also takes blocks from aligned_alloc, so the alignment is not needed here.
    std::free(p);
}
BENCH_EXPORT void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
BENCH_EXPORT void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
BENCH_EXPORT void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
BENCH_EXPORT void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
BENCH_EXPORT void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
