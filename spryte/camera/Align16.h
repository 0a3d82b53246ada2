// Align16: base of every engine class that holds SIMD math values by value. Its class-level
// allocation functions go through the aligned allocator with an alignment of 16 bytes, so a
// derived object put on the heap has its vectors and matrices on 16-byte boundaries.
#pragma once

#include "../SpryteExport.h"

#include <cstddef>

namespace Veko
{

class SPRYTE_API Align16
{
public:
    static constexpr std::size_t Alignment = 16;

    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* p) noexcept;
    static void operator delete[](void* p) noexcept;

    // Construction in storage the caller provides (class-level operators hide the global one).
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};

} // namespace Veko
