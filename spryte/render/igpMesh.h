// igpMesh: the GPU side of one drawable shape. Up to four vertex buffers, one index buffer and
// seven constant buffers through which every draw hands its matrices and colour to the shader
// programs. The mesh fixes the binding contract of the renderer:
//
//   vertex slot 0 positions (stride 12), 1 colours (16), 2 unused (12), 3 texture coords (8);
//   vertex-stage registers 0 projection, 1 view, 2 world, 3 texture-coordinate matrix,
//   5 triangle corners, 6 quad corners; pixel-stage register 4 colour.
//
// Matrices travel as the sixteen floats of a Mat4, row after row, untransposed; the colour as
// the four floats of a Vec4. Indices are 32-bit unsigned. Every pointer may be null, which
// means the buffer is absent. The mesh owns one reference to each buffer it holds.
#pragma once

#include <cstdint>

#include "../Platform.h"
#include "../SpryteExport.h"

namespace Veko
{

class DLink;
class Mat4;
class Vec4;
class igpCamera;

class SPRYTE_API igpMesh
{
public:
    enum Name : std::int32_t
    {
        CUBE = 0,
        PYRAMID = 1,
        CRATE = 2,
        SPHERE = 3,
        SPRITE_GAME = 5,
        SPRITE_TRI = 6,
        SPRITE_CIRCLE = 7,
        SPRITE_QUAD = 8,
        NULL_MESH = 9,
        NOT_INITIALIZED = 10
    };

    // Capacity of the text buffer that GetName shares among all meshes.
    static constexpr unsigned int NAME_BUFFER_SIZE = 128;

    // Stores the counts; every buffer pointer is null and the name is NOT_INITIALIZED until
    // the creator sets it.
    igpMesh(unsigned int numVerts, unsigned int numIndices);
    // Releases each present buffer once, in declared order, and nulls its field.
    virtual ~igpMesh();

    // The mesh owns its buffer references: it is neither copied nor assigned.
    igpMesh(const igpMesh&) = delete;
    igpMesh& operator=(const igpMesh&) = delete;

    void SetName(Name newName);
    // The name's text copied into one buffer shared by all meshes; the next call of any mesh
    // overwrites it.
    char* GetName() const;
    // The static display text of a name; "Mesh::Unknown" for values without one.
    static const char* NameText(Name value);

    // Whether the mesh behind pTarget (a mesh handed over as a list node) has this name.
    bool Compare(DLink* pTarget) const;
    // Nothing to reset.
    void Wash();

    // Each creates one buffer on the device and returns it (null when creation failed); the
    // caller stores it in a field. Vertex and index data go in as initial data.
    static ID3D11Buffer* CreateVertexBuffer(unsigned int byteWidth, const void* pData);
    static ID3D11Buffer* CreateIndexBuffer(unsigned int byteWidth, const void* pData);
    static ID3D11Buffer* CreateConstantBuffer(unsigned int byteWidth);

    // Binds the present vertex buffers to their slots, projection/view/world to vertex
    // registers 0..2 (always, null included), then whichever of the texture-coordinate,
    // colour, triangle and quad buffers are present. Binds no index buffer or topology.
    void ActivateMesh();

    // Whole-buffer uploads, one UpdateSubresource each; a transfer into an absent buffer does
    // nothing. TransferConstantBuffer writes view, projection (both from the camera) and world.
    void TransferConstantBuffer(igpCamera* pCamera, const Mat4* pWorld);
    void TransferUVCorrection(const Mat4* pUVCorrection);
    void TransferColor(const Vec4* pColor);
    void TransferTriMatrix(const Mat4* pTriMatrix);
    void TransferQuadMatrix(const Mat4* pQuadMatrix);

    // Binds the index buffer (32-bit, offset 0) and draws numIndices indices from 0, as a
    // triangle list or as a line strip.
    void RenderIndexBuffer();
    void RenderIndexBufferStrip();

    Name name;
    unsigned int numVerts;
    unsigned int numIndices;

    ID3D11Buffer* vertexBufferPos;
    ID3D11Buffer* vertexBufferColor;
    ID3D11Buffer* vertexBufferSlot2;
    ID3D11Buffer* vertexBufferTexCoord;
    ID3D11Buffer* indexBuffer;

    ID3D11Buffer* constBufferProjection;
    ID3D11Buffer* constBufferWorld;
    ID3D11Buffer* constBufferView;
    ID3D11Buffer* constBufferUVCorrection;
    ID3D11Buffer* constBufferColor;
    ID3D11Buffer* constBufferTriMatrix;
    ID3D11Buffer* constBufferQuadMatrix;
};

} // namespace Veko
