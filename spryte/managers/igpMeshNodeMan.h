// igpMeshNodeMan: the process-wide pool of meshes, found by their name.
//
// All operations are static and act on the single instance. Without an instance (before
// Create, after Destroy) they do nothing harmful: Find and Add return null, and Add then leaves
// the mesh with its caller; Remove and Dump do nothing.
//
// Search works through a compare node that is never in the lists: Find writes the wanted name
// into that node's placeholder mesh and lets the list compare every active node with it, so
// the placeholder keeps the last name searched for.
#pragma once

#include "../roster/ManBase.h"
#include "../SpryteExport.h"
#include "../render/igpMesh.h"
#include "igpMeshNode.h"

namespace Veko
{

class SPRYTE_API igpMeshNodeMan : public ManBase
{
public:
    // Builds the instance when there is none; otherwise does nothing and the first counts stay.
    static void Create(int reserveCount, int growCount);
    // Deletes the instance with every node and mesh it holds; the instance pointer is null
    // afterwards. Does nothing without an instance.
    static void Destroy();

    // Gives the mesh the name and the ownership of it to a node at the front of the active
    // list, and returns that node. A null mesh adds nothing and gives null.
    static igpMeshNode* Add(igpMesh::Name name, igpMesh* mesh);
    // The active node whose mesh carries the name, or null.
    static igpMeshNode* Find(igpMesh::Name name);
    // Takes an active node out of the list and deletes its mesh; null does nothing.
    static void Remove(igpMeshNode* node);
    // Prints both lists through each node's Dump.
    static void Dump();

    igpMeshNodeMan(const igpMeshNodeMan&) = delete;
    igpMeshNodeMan& operator=(const igpMeshNodeMan&) = delete;

protected:
    DLink* derivedCreateNode() override;

private:
    igpMeshNodeMan(int reserveNum, int reserveGrow);
    ~igpMeshNodeMan() override;

    static igpMeshNodeMan* privGetInstance();

    igpMeshNode* pCompareNode;

    static igpMeshNodeMan* pInstance;
};

} // namespace Veko
