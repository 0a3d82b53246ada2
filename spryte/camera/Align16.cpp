/*
 * Requests 16-byte alignment for single objects and arrays, and passes the same alignment on
 * release, because C++ requires an aligned allocation to be freed by the matching aligned delete.
 */
#include <spryte/camera/Align16.h>

#include <new>

namespace Veko
{

void* Align16::operator new(std::size_t size)
{
    return ::operator new(size, std::align_val_t(Alignment));
}

void* Align16::operator new[](std::size_t size)
{
    return ::operator new[](size, std::align_val_t(Alignment));
}

void Align16::operator delete(void* p) noexcept
{
    ::operator delete(p, std::align_val_t(Alignment));
}

void Align16::operator delete[](void* p) noexcept
{
    ::operator delete[](p, std::align_val_t(Alignment));
}

} // namespace Veko
