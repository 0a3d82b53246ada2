/*
 * A new node starts with both links null, and Dump traces its address and its neighbours'
 * addresses.
 */
#include "DLink.h"

#include "RosterTrace.h"

namespace Veko
{

DLink::DLink() : pNext(nullptr), pPrev(nullptr) {}

DLink::~DLink() = default;

void DLink::Dump()
{
    RosterDetail::Trace("      DLink(%p) next: %p prev: %p\n", static_cast<void*>(this),
                        static_cast<void*>(pNext), static_cast<void*>(pPrev));
}

} // namespace Veko
