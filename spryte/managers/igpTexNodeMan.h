// igpTexNodeMan: the process-wide pool of texture objects, found by their name.
//
// All operations are static and act on the single instance. Without an instance (before
// Create, after Destroy) they do nothing harmful: Find and Add return null, and Add then leaves
// the texture with its caller; Remove and Dump do nothing.
//
// Search works through a compare node that is never in the lists: Find writes the wanted name
// into that node's placeholder texture and lets the list compare every active node with it, so
// the placeholder keeps the last name searched for.
//
// Unlike the other managers, the nodes of both lists are deleted by Destroy before it deletes
// the manager; the manager's destructor deletes only the compare node.
#pragma once

#include "../roster/ManBase.h"
#include "../SpryteExport.h"
#include "igpTexNode.h"
#include "../render/igpTextureObject.h"

namespace Veko
{

class SPRYTE_API igpTexNodeMan : public ManBase
{
public:
    // Builds the instance when there is none; otherwise does nothing and the first counts stay.
    static void Create(int reserveCount, int growCount);
    // Deletes every node and texture of both lists, then the instance; the instance pointer is
    // null afterwards. Does nothing without an instance.
    static void Destroy();

    // Gives the texture the name and the ownership of it to a node at the front of the active
    // list, and returns that node. A null texture adds nothing and gives null.
    static igpTexNode* Add(igpTextureObject::Name name, igpTextureObject* texture);
    // The active node whose texture carries the name, or null.
    static igpTexNode* Find(igpTextureObject::Name name);
    // Takes an active node out of the list and deletes its texture; null does nothing.
    static void Remove(igpTexNode* node);
    // Prints both lists through each node's Dump.
    static void Dump();

    igpTexNodeMan(const igpTexNodeMan&) = delete;
    igpTexNodeMan& operator=(const igpTexNodeMan&) = delete;

protected:
    DLink* derivedCreateNode() override;

private:
    igpTexNodeMan(int reserveNum, int reserveGrow);
    ~igpTexNodeMan() override;

    static igpTexNodeMan* privGetInstance();

    igpTexNode* pCompareNode;

    static igpTexNodeMan* pInstance;
};

} // namespace Veko
