// ManBase: the base of a pool manager. It keeps an active list of nodes in use and a reserve
// list of washed nodes ready for reuse; new nodes come from the derived manager's
// derivedCreateNode, a whole grow count at a time when the reserve runs dry.
#pragma once

#include "DLink.h"
#include "Iterator.h"
#include "ListBase.h"
#include "RosterExport.h"

namespace Veko
{

class ROSTER_API ManBase
{
public:
    ManBase(const ManBase&) = delete;
    ManBase& operator=(const ManBase&) = delete;

    // Deletes the two list containers. The nodes are the derived manager's to delete (with
    // the iterators) before this runs.
    virtual ~ManBase();

protected:
    // Takes ownership of both containers. reserveNum is the size of the first reserve fill,
    // which the derived constructor performs with proFillReservedPool once its own virtual
    // table is in place; reserveGrow is how many nodes each later refill adds (at least 1).
    ManBase(ListBase* pActive, ListBase* pReserve, int reserveNum, int reserveGrow);

    // A new node of the derived manager's node class, holding no object.
    virtual DLink* derivedCreateNode() = 0;

    // Adds count new nodes (from derivedCreateNode) to the reserve.
    void proFillReservedPool(int count);

    // Moves a reserve node to the front of the active list and returns it, refilling the
    // reserve by the grow count first when it is empty.
    DLink* baseAddToFront();
    // The first active node, front to back, whose Compare(pKey) is true; null when none.
    DLink* baseFind(DLink* pKey);
    // Takes an active node out of the active list, washes it and returns it to the reserve.
    void baseRemove(DLink* pNode);
    // Prints the counts and both lists, each node through its Dump, to the debugger output.
    void baseDump();

    Iterator* baseGetActiveIterator();
    Iterator* baseGetReserveIterator();

    int baseGetActiveCount() const { return numActive; }
    int baseGetReserveCount() const { return numReserved; }
    int baseGetTotalCount() const { return numTotal; }
    int baseGetGrowCount() const { return growCount; }

private:
    ListBase* pActive;
    ListBase* pReserve;
    int numActive;
    int numReserved;
    int numTotal;
    int growCount;
};

} // namespace Veko
