// igpMeshNode: the mesh manager's list node. It owns the one mesh it holds: washing or
// deleting the node deletes the mesh.
#pragma once

#include "../roster/DLink.h"
#include "../SpryteExport.h"
#include "../render/igpMesh.h"

namespace Veko
{

class SPRYTE_API igpMeshNode : public DLink
{
public:
    igpMeshNode();
    igpMeshNode(const igpMeshNode&) = delete;
    igpMeshNode& operator=(const igpMeshNode&) = delete;

    // Takes ownership of mesh and gives it the name.
    void Set(igpMesh::Name name, igpMesh* mesh);
    igpMesh* GetMesh();

    // Deletes the mesh, if any; the node is then empty.
    void Wash() override;
    // The mesh's GetName text (shared buffer of the meshes), or null without a mesh.
    char* GetName() override;
    // True when both nodes hold a mesh and the two meshes carry the same name.
    bool Compare(DLink* pTarget) override;
    // The node's address, its mesh's address and name text, then the links.
    void Dump() override;
    ~igpMeshNode() override;

    igpMesh* pMesh;
};

} // namespace Veko
