// DLinkMan: a doubly linked list of DLink nodes.
#pragma once

#include "Iterator.h"
#include "ListBase.h"
#include "RosterExport.h"

namespace Veko
{

// Has no position until First is called: a new iterator is already done, and Next on it stays
// null.
class ROSTER_API DLinkIterator : public Iterator
{
public:
    explicit DLinkIterator(const ListBase& list);

    DLink* Next() override;
    bool IsDone() override;
    DLink* First() override;
    DLink* Curr() override;

private:
    // Held by reference, so the iterator must not outlive the list.
    const ListBase& list;
    DLink* pCurr;
};

class ROSTER_API DLinkMan : public ListBase
{
public:
    DLinkMan();
    DLinkMan(const DLinkMan&) = delete;
    DLinkMan& operator=(const DLinkMan&) = delete;
    ~DLinkMan() override;

    void AddToFront(DLink* pNode) override;
    void Remove(DLink* pNode) override;
    DLink* RemoveFront() override;
    DLink* GetHead() const override;
    Iterator* GetIterator() override;

private:
    DLink* pHead;
    // One iterator serves all callers: a second GetIterator call restarts the first caller's walk.
    DLinkIterator iterator;
};

} // namespace Veko
