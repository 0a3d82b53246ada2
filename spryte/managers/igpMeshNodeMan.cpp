/*
 * Keeps the meshes in pooled list nodes and looks them up by name. The static calls fetch the
 * single instance and leave the list work to ManBase, which gets its nodes from derivedCreateNode.
 * A lookup runs through igpMeshNode::Compare, with the compare node as the key.
 */
#include <spryte/managers/igpMeshNodeMan.h>

#include <spryte/roster/DLinkMan.h>
#include <spryte/managers/DeleteNodes.h>
#include <spryte/render/igpMeshNull.h>

namespace Veko
{

igpMeshNodeMan* igpMeshNodeMan::pInstance = nullptr;

void igpMeshNodeMan::Create(int reserveCount, int growCount)
{
    if (!pInstance)
        pInstance = new igpMeshNodeMan(reserveCount, growCount);
}

void igpMeshNodeMan::Destroy()
{
    delete pInstance;
    pInstance = nullptr;
}

igpMeshNode* igpMeshNodeMan::Add(igpMesh::Name name, igpMesh* mesh)
{
    igpMeshNodeMan* pMan = privGetInstance();
    if (!pMan || !mesh)
        return nullptr;
    auto* pNode = static_cast<igpMeshNode*>(pMan->baseAddToFront());
    // Set renames the mesh, so whatever name it carried before is lost.
    pNode->Set(name, mesh);
    return pNode;
}

igpMeshNode* igpMeshNodeMan::Find(igpMesh::Name name)
{
    igpMeshNodeMan* pMan = privGetInstance();
    if (!pMan)
        return nullptr;
    pMan->pCompareNode->pMesh->name = name;
    return static_cast<igpMeshNode*>(pMan->baseFind(pMan->pCompareNode));
}

void igpMeshNodeMan::Remove(igpMeshNode* node)
{
    igpMeshNodeMan* pMan = privGetInstance();
    if (pMan && node)
        pMan->baseRemove(node);
}

void igpMeshNodeMan::Dump()
{
    if (igpMeshNodeMan* pMan = privGetInstance())
        pMan->baseDump();
}

DLink* igpMeshNodeMan::derivedCreateNode()
{
    return new igpMeshNode();
}

igpMeshNodeMan::igpMeshNodeMan(int reserveNum, int reserveGrow)
    : ManBase(new DLinkMan(), new DLinkMan(), reserveNum, reserveGrow), pCompareNode(nullptr)
{
    // Called here, not in ManBase's constructor, where derivedCreateNode would not yet resolve to
    // this class.
    proFillReservedPool(reserveNum);

    igpMesh* pPlaceholder = new igpMeshNull();
    pPlaceholder->name = igpMesh::NULL_MESH;
    pCompareNode = new igpMeshNode();
    pCompareNode->pMesh = pPlaceholder;
}

igpMeshNodeMan::~igpMeshNodeMan()
{
    delete pCompareNode;
    pCompareNode = nullptr;

    // Has to run in this destructor: ManBase's own destructor comes afterwards, and the iterators
    // are obtained from it.
    DeleteNodes(baseGetActiveIterator(), baseGetReserveIterator());
}

igpMeshNodeMan* igpMeshNodeMan::privGetInstance()
{
    return pInstance;
}

} // namespace Veko
