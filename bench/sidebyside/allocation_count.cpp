/*
 * Replaces the global operator new and delete so that requests made through them add to one
 * counter, which AllocationsSoFar reads. Each form of new reaches one of the two helpers exactly
 * once, so no request counts twice. The deletes free the block and leave the counter alone: it is
 * a running total, and a caller compares two readings.
 */
#include "allocation_count.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace
{

// Constant-initialized, so it is ready for allocations made by static constructors.
std::atomic<std::uint64_t> gAllocations{0};

void* Allocate(std::size_t size)
{
    // Relaxed is enough, as the count orders no other memory. A request that then fails is counted
    // too.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the throwing new would take for a failure.
    return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t align)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // Rounds up: 100 bytes at alignment 64 become 163 / 64 * 64 = 128, and 0 bytes become 64.
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc wants a multiple of the alignment.
    return std::aligned_alloc(a, (std::max<std::size_t>(size, 1) + a - 1) / a * a);
}

} // namespace

std::uint64_t sidebyside::AllocationsSoFar()
{
    return gAllocations.load(std::memory_order_relaxed);
}

// Exported, so that the shared libraries the program loads allocate through them too; the
// deletes are replaced with them, so that every block goes back the way it came.
#define SIDEBYSIDE_EXPORT __attribute__((visibility("default"), noinline))

SIDEBYSIDE_EXPORT void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
SIDEBYSIDE_EXPORT void* operator new[](std::size_t size)
{
    // Counts and throws in the scalar form; counting here too would double it.
    return operator new(size);
}
SIDEBYSIDE_EXPORT void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
SIDEBYSIDE_EXPORT void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
SIDEBYSIDE_EXPORT void* operator new(std::size_t size, std::align_val_t align)
{
    if (void* p = AllocateAligned(size, align))
        return p;
    throw std::bad_alloc();
}
SIDEBYSIDE_EXPORT void* operator new[](std::size_t size, std::align_val_t align)
{
    return operator new(size, align);
}
SIDEBYSIDE_EXPORT void* operator new(std::size_t size, std::align_val_t align,
                                     const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, align);
}
SIDEBYSIDE_EXPORT void* operator new[](std::size_t size, std::align_val_t align,
                                       const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, align);
}
SIDEBYSIDE_EXPORT void operator delete(void* p) noexcept
{
    // free takes blocks of both malloc and aligned_alloc, and null, so the other deletes can
    // ignore size and alignment.
    std::free(p);
}
SIDEBYSIDE_EXPORT void operator delete[](void* p) noexcept
{
    std::free(p);
}
SIDEBYSIDE_EXPORT void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
SIDEBYSIDE_EXPORT void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
// A nothrow new expression calls this form when the constructor throws.
SIDEBYSIDE_EXPORT void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
SIDEBYSIDE_EXPORT void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
SIDEBYSIDE_EXPORT void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
SIDEBYSIDE_EXPORT void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
SIDEBYSIDE_EXPORT void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
SIDEBYSIDE_EXPORT void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
SIDEBYSIDE_EXPORT void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
SIDEBYSIDE_EXPORT void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
