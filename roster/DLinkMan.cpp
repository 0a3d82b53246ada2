/*
 * Nodes are chained through their own link fields, so adding and removing allocate nothing and
 * take constant time. The iterator reads the head when First is called and then follows next
 * links, so it sees changes made during a walk.
 */
#include "DLinkMan.h"

#include "DLink.h"

#include <cassert>

namespace Veko
{

Iterator::~Iterator() = default;
ListBase::~ListBase() = default;

DLinkIterator::DLinkIterator(const ListBase& owner) : list(owner), pCurr(nullptr) {}

DLink* DLinkIterator::Next()
{
    if (pCurr)
        pCurr = pCurr->GetNext();
    return pCurr;
}

bool DLinkIterator::IsDone()
{
    return pCurr == nullptr;
}

DLink* DLinkIterator::First()
{
    pCurr = list.GetHead();
    return pCurr;
}

DLink* DLinkIterator::Curr()
{
    return pCurr;
}

DLinkMan::DLinkMan() : pHead(nullptr), iterator(*this) {}

DLinkMan::~DLinkMan() = default;

void DLinkMan::AddToFront(DLink* pNode)
{
    // The pHead check catches the one linked node whose links are both null: the sole node of a
    // list.
    assert(pNode && !pNode->pNext && !pNode->pPrev && pNode != pHead);
    pNode->pPrev = nullptr;
    pNode->pNext = pHead;
    if (pHead)
        pHead->pPrev = pNode;
    pHead = pNode;
}

void DLinkMan::Remove(DLink* pNode)
{
    assert(pNode);
    if (pNode->pPrev)
        pNode->pPrev->pNext = pNode->pNext;
    else
    {
        assert(pNode == pHead);
        pHead = pNode->pNext;
    }
    if (pNode->pNext)
        pNode->pNext->pPrev = pNode->pPrev;
    // Null links are what AddToFront asserts on reuse.
    pNode->pNext = nullptr;
    pNode->pPrev = nullptr;
}

DLink* DLinkMan::RemoveFront()
{
    DLink* pNode = pHead;
    if (pNode)
        Remove(pNode);
    return pNode;
}

DLink* DLinkMan::GetHead() const
{
    return pHead;
}

Iterator* DLinkMan::GetIterator()
{
    iterator.First();
    return &iterator;
}

} // namespace Veko
