// The managers' clean-up of their lists: every node of the active list, then every node of the
// reserve list, each deleted through its virtual destructor (and with it the object it holds).
#pragma once

#include "../roster/DLink.h"
#include "../roster/Iterator.h"

#include <initializer_list>

namespace Veko
{

inline void DeleteNodes(Iterator* active, Iterator* reserve)
{
    for (Iterator* it : {active, reserve})
    {
        it->First();
        while (!it->IsDone())
        {
            // Stepped past before it goes, so the walk never reads a deleted node.
            DLink* pNode = it->Curr();
            it->Next();
            delete pNode;
        }
    }
}

} // namespace Veko
