// VertexPos: one vertex of a mesh's position stream.
#pragma once

#include "../SpryteExport.h"
#include "Vec3f.h"

#include <cstddef>

namespace Veko
{

struct SPRYTE_API VertexPos
{
    VertexPos() : Position() {}
    VertexPos(const VertexPos&) = default;
    VertexPos& operator=(const VertexPos&) = default;
    ~VertexPos() = default;

    Vec3f Position;
};

// 12 bytes a vertex, no padding: meshes upload arrays of these as they are.
static_assert(sizeof(VertexPos) == 12);
static_assert(offsetof(VertexPos, Position) == 0);

} // namespace Veko
