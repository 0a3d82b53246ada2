// igpMeshProto: one of the four built-in sprite meshes, built from its prototype name. The
// geometry lives in the library; no file is read.
//
//   "SpriteGameMesh.m.proto.veko"    unit square, positions and texture coordinates, 4/6
//   "SpriteTriMesh.m.proto.veko"     eight placeholder corners, line strip 0 1 2 0, 8/4
//   "SpriteQuadMesh.m.proto.veko"    eight placeholder corners, triangles 0 1 2 2 3 0, 8/6
//   "SpriteCircleMesh.m.proto.veko"  36 points on the unit circle, line strip back to 0, 36/37
//
// Each holds all seven constant buffers. Names compare exactly (case included); any other name
// leaves an empty mesh with no buffers.
#pragma once

#include "../SpryteExport.h"
#include "igpMesh.h"

namespace Veko
{

class SPRYTE_API igpMeshProto : public igpMesh
{
public:
    explicit igpMeshProto(const char* const pName);
    ~igpMeshProto() override;

    igpMeshProto(const igpMeshProto&) = delete;
    igpMeshProto& operator=(const igpMeshProto&) = delete;
};

} // namespace Veko
