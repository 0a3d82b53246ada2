// GraphicsObject: one drawable instance. Ties a shared mesh and a shared shader object (both
// owned by their managers) to its own world matrix, and carries the parts of the four steps
// that every concrete kind shares: binding the program and the mesh, the camera upload, the
// indexed draw and the pipeline states of the running game.
//
// Without a running game (igpGameMan holds none) the state steps set nothing. Without a current
// camera in the camera manager SetDataGPU uploads nothing and Draw draws nothing, so an object
// never draws with the matrices another object left in the shared buffers; the state steps
// still run and still return the pipeline to its base.
#pragma once

#include "../Platform.h"
#include "Render.h"
#include "../SpryteExport.h"

#include "../../tensel/Mat4.h"
#include "../sprites/Vec2f.h"

namespace Veko
{

class aocColor;
class igpCamera;
class igpMesh;
class igpShaderObject;

class SPRYTE_API GraphicsObject : public Render
{
public:
    // Stores both pointers and allocates the world matrix as the identity.
    GraphicsObject(igpMesh* mesh, igpShaderObject* shaderObj);
    // Frees the world matrix; mesh and shader object are left alone.
    ~GraphicsObject() override;

    // The object owns its world matrix: it is neither copied nor assigned.
    GraphicsObject(const GraphicsObject&) = delete;
    GraphicsObject& operator=(const GraphicsObject&) = delete;

    // SetState, SetDataGPU, Draw, RestoreState, in this order.
    void Render();

    // The owned world matrix.
    Mat4& GetWorld();
    // Copies m into the owned world matrix.
    void SetWorld(const Mat4& m);
    igpMesh* GetMesh() const;

    // Shared, not owned.
    igpMesh* pMesh;
    // Owned, 16-byte aligned; the identity at construction.
    Mat4* pWorld;
    // Shared, not owned.
    igpShaderObject* pShaderObj;

protected:
    // Binds the shader object (vertex shader, input layout, pixel shader) and the mesh, then
    // uploads the current camera's view and projection and the world matrix moved by
    // (-width/2, -height/2, 0) of that camera, so that world positions count in pixels from
    // the bottom-left corner of the window. Returns false, having done nothing, when there is
    // no current camera.
    bool proSetDataCommon();
    // Index buffer (32-bit, offset 0), the topology and DrawIndexed(numIndices, 0, 0); nothing
    // when there is no current camera.
    void proDrawIndexed(D3D11_PRIMITIVE_TOPOLOGY topology);

    // The colour as red, green, blue, alpha to the mesh's colour buffer.
    void proTransferColor(const aocColor& color);

    // A corner matrix for the corner programs: row k is (corner k x, corner k y, 0, 0), set
    // element by element on a zero matrix, so the uploaded values are exactly these.
    static Mat4 proCornerMatrix(const Vec2f& c0, const Vec2f& c1, const Vec2f& c2, const Vec2f& c3);

    // The running game's fixed states; blend states go with factor (0, 0, 0, 0) and sample
    // mask 0xFFFFFFFF. Each does nothing without a running game.
    static void proSetOpaqueBlend();
    static void proSetAlphaBlend();
    static void proSetSolidRaster();
    static void proSetWireframeRaster();
};

// The matrices live on the heap with their natural 16-byte alignment.
static_assert(alignof(Mat4) == 16);

} // namespace Veko
