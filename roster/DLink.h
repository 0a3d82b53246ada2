// DLink: the base of every node a Roster list holds. A node sits in at most one list at a time.
#pragma once

#include "RosterExport.h"

namespace Veko
{

class ROSTER_API DLink
{
public:
    DLink();
    DLink(const DLink&) = delete;
    DLink& operator=(const DLink&) = delete;

    // Returns the node to its fresh state; called when the node goes back to the reserve.
    virtual void Wash() = 0;
    virtual char* GetName() = 0;
    // True when this node matches the search key.
    virtual bool Compare(DLink* pTarget) = 0;
    // Prints the node's links; derived nodes print their own lines first, then call this.
    virtual void Dump();
    virtual ~DLink();

    DLink* GetNext() const { return pNext; }
    DLink* GetPrev() const { return pPrev; }

private:
    friend class DLinkMan;

    DLink* pNext;
    DLink* pPrev;
};

} // namespace Veko
