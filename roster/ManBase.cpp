/*
 * Nodes circulate between a reserve and an active list: baseAddToFront takes one from the reserve,
 * baseRemove washes it and puts it back. Each move updates the counts beside it, so the total
 * stays equal to active plus reserved. Finding and dumping walk through the list's single
 * iterator, which resets a walk the caller has in progress on that list.
 */
#include "ManBase.h"

#include "RosterTrace.h"

#include <cassert>

namespace Veko
{

ManBase::ManBase(ListBase* pActiveList, ListBase* pReserveList, int reserveNum, int reserveGrow)
    : pActive(pActiveList), pReserve(pReserveList), numActive(0), numReserved(0), numTotal(0),
      // A grow count below 1 would leave an empty reserve empty for good.
      growCount(reserveGrow > 0 ? reserveGrow : 1)
{
    assert(pActive && pReserve && pActive != pReserve);
    // The first fill needs the derived virtual table, so the derived constructor does it.
    static_cast<void>(reserveNum);
}

ManBase::~ManBase()
{
    delete pActive;
    delete pReserve;
}

// Each node goes to the front, so the last one made is the first handed out.
void ManBase::proFillReservedPool(int count)
{
    for (int i = 0; i < count; ++i)
    {
        DLink* pNode = derivedCreateNode();
        assert(pNode);
        pReserve->AddToFront(pNode);
        ++numReserved;
        ++numTotal;
    }
}

DLink* ManBase::baseAddToFront()
{
    // With a grow count of 3, an empty reserve gains 3 nodes; one becomes active and 2 stay
    // reserved.
    if (!pReserve->GetHead())
        proFillReservedPool(growCount);
    DLink* pNode = pReserve->RemoveFront();
    --numReserved;
    pActive->AddToFront(pNode);
    ++numActive;
    return pNode;
}

DLink* ManBase::baseFind(DLink* pKey)
{
    Iterator* it = pActive->GetIterator();
    for (DLink* pNode = it->First(); !it->IsDone(); pNode = it->Next())
    {
        if (pNode->Compare(pKey))
            return pNode;
    }
    return nullptr;
}

// The node must be in the active list. Afterwards its next link leads into the reserve, so a
// caller walking the active list must step past the node before removing it.
void ManBase::baseRemove(DLink* pNode)
{
    assert(pNode);
    pActive->Remove(pNode);
    --numActive;
    pNode->Wash();
    pReserve->AddToFront(pNode);
    ++numReserved;
}

void ManBase::baseDump()
{
    using RosterDetail::Trace;
    Trace("\n   ------ Manager(%p) ------\n", static_cast<void*>(this));
    Trace("   grow: %d  total: %d  active: %d  reserve: %d\n", growCount, numTotal, numActive,
          numReserved);

    Trace("   ------ Active List ------\n");
    Iterator* it = pActive->GetIterator();
    int index = 0;
    for (DLink* pNode = it->First(); !it->IsDone(); pNode = it->Next())
    {
        Trace("   %d:\n", index++);
        pNode->Dump();
    }

    Trace("   ------ Reserve List ------\n");
    it = pReserve->GetIterator();
    index = 0;
    for (DLink* pNode = it->First(); !it->IsDone(); pNode = it->Next())
    {
        Trace("   %d:\n", index++);
        pNode->Dump();
    }
}

Iterator* ManBase::baseGetActiveIterator()
{
    return pActive->GetIterator();
}

Iterator* ManBase::baseGetReserveIterator()
{
    return pReserve->GetIterator();
}

} // namespace Veko
