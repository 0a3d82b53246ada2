// Render: the four steps in which a drawable instance draws itself. SetState sets the pipeline
// state it needs, SetDataGPU binds its program and mesh and uploads its data, Draw issues the
// draw, RestoreState puts the shared state back to the frame's base (opaque blending, solid
// fill). The steps of one object run back to back before the next object starts, because the
// meshes' constant buffers are shared.
#pragma once

#include "../SpryteExport.h"

namespace Veko
{

class SPRYTE_API Render
{
protected:
    Render() = default;
    // Protected: a drawable is deleted through the public destructor of GraphicsObject.
    virtual ~Render() = default;

    Render(const Render&) = default;
    Render& operator=(const Render&) = default;

public:
    virtual void SetState() = 0;
    virtual void SetDataGPU() = 0;
    virtual void Draw() = 0;
    virtual void RestoreState() = 0;
};

} // namespace Veko
