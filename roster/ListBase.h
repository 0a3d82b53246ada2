// ListBase: the list container interface a manager keeps its active and reserve nodes in.
// A container links nodes; it never owns or deletes them.
#pragma once

#include "RosterExport.h"

namespace Veko
{

class DLink;
class Iterator;

class ROSTER_API ListBase
{
public:
    virtual ~ListBase();

    virtual void AddToFront(DLink* pNode) = 0;
    // Unlinks a node that is in this list.
    virtual void Remove(DLink* pNode) = 0;
    // Unlinks and returns the first node, or null for an empty list.
    virtual DLink* RemoveFront() = 0;
    virtual DLink* GetHead() const = 0;
    // The list's own iterator, reset to the first node. Valid while the list lives.
    virtual Iterator* GetIterator() = 0;
};

} // namespace Veko
