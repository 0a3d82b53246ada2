/*
 * Ties a mesh's lifetime to its list node and lets the list match nodes by mesh name.
 */
#include <spryte/managers/igpMeshNode.h>

#include "DiagOut.h"

namespace Veko
{

igpMeshNode::igpMeshNode() : DLink(), pMesh(nullptr) {}

void igpMeshNode::Set(igpMesh::Name name, igpMesh* mesh)
{
    // A mesh already held is overwritten, not deleted, so the node must be empty; mesh must not be
    // null, since its name is written at once.
    pMesh = mesh;
    pMesh->name = name;
}

igpMesh* igpMeshNode::GetMesh()
{
    return pMesh;
}

void igpMeshNode::Wash()
{
    delete pMesh;
    pMesh = nullptr;
}

char* igpMeshNode::GetName()
{
    return pMesh ? pMesh->GetName() : nullptr;
}

bool igpMeshNode::Compare(DLink* pTarget)
{
    // The cast is unchecked: pTarget must be another igpMeshNode.
    const igpMesh* pOther = static_cast<igpMeshNode*>(pTarget)->pMesh;
    return pMesh && pOther && pMesh->name == pOther->name;
}

void igpMeshNode::Dump()
{
    DiagOut("      MeshNode(%p)\n", static_cast<void*>(this));
    const char* text = "null";
    if (pMesh)
    {
        DiagOut("      Mesh(%p) \n", static_cast<void*>(pMesh));
        text = igpMesh::NameText(pMesh->name);
    }
    DiagOut("      Name: %s \n", text);
    DLink::Dump();
}

igpMeshNode::~igpMeshNode()
{
    delete pMesh;
    pMesh = nullptr;
}

} // namespace Veko
