// Iterator: walks a Roster list front to back.
#pragma once

#include "RosterExport.h"

namespace Veko
{

class DLink;

class ROSTER_API Iterator
{
public:
    // Moves to the next node and returns it (null past the end).
    virtual DLink* Next() = 0;
    // True once the iterator has passed the last node.
    virtual bool IsDone() = 0;
    // Goes back to the first node and returns it (null for an empty list).
    virtual DLink* First() = 0;
    // The node the iterator stands on (null when done).
    virtual DLink* Curr() = 0;
    virtual ~Iterator();
};

} // namespace Veko
