// igpMeshNull: a mesh with no vertices, no indices and no buffers; the stand-in where a mesh
// is needed but none is real, such as the mesh manager's search key.
#pragma once

#include "../SpryteExport.h"
#include "igpMesh.h"

namespace Veko
{

class SPRYTE_API igpMeshNull : public igpMesh
{
public:
    igpMeshNull();
    ~igpMeshNull() override;

    igpMeshNull(const igpMeshNull&) = delete;
    igpMeshNull& operator=(const igpMeshNull&) = delete;
};

} // namespace Veko
