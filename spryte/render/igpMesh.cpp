/*
 * Holds the buffers of one shape and makes the device calls that draw it. The creator fills the
 * buffer fields through the Create functions; for a draw, ActivateMesh binds them, the Transfer
 * functions upload matrices and colour, and a Render function sets the index buffer and topology
 * and draws. Uploads may come before or after the binding, but must precede the draw that uses
 * them. The device or context is fetched anew on each call, and without one the call has no
 * effect.
 */
#include <spryte/render/igpMesh.h>

#include <cstring>

#include <tensel/Mat4.h>
#include <tensel/Vec4.h>
#include <spryte/camera/igpCamera.h>
#include <spryte/app/igpDirectXDeviceMan.h>

namespace Veko
{

namespace
{

// The fixed stride of each vertex input slot.
constexpr UINT SLOT_STRIDES[4] = {12, 16, 12, 8};

// Longest copy into the shared text buffer, terminator included.
constexpr std::size_t NAME_COPY_LIMIT = 64;

char nameBuffer[igpMesh::NAME_BUFFER_SIZE];

// Common path of the three public Create functions. The reference that the device returns passes
// to the caller, and once stored in a mesh field it is given back by the destructor.
ID3D11Buffer* CreateBuffer(UINT byteWidth, UINT bindFlags, const void* pData)
{
    ID3D11Device* pDevice = igpDirectXDeviceMan::GetDevice();
    if (!pDevice)
        return nullptr;

    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = byteWidth;
    // Default usage without CPU access means the buffer cannot be mapped, which is why Upload goes
    // through UpdateSubresource.
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = bindFlags;
    desc.CPUAccessFlags = 0;
    desc.MiscFlags = 0;
    desc.StructureByteStride = 0;

    D3D11_SUBRESOURCE_DATA initial{};
    initial.pSysMem = pData;
    initial.SysMemPitch = 0;
    initial.SysMemSlicePitch = 0;

    // The result is not examined: a failed creation leaves the buffer null, that is absent.
    ID3D11Buffer* pBuffer = nullptr;
    // Constant buffers come without data. They need a null pointer here, not a description whose
    // pSysMem is null, and their contents are undefined until the first transfer.
    pDevice->CreateBuffer(&desc, pData ? &initial : nullptr, &pBuffer);
    return pBuffer;
}

// Overwrites the whole buffer from pSource; nothing when the buffer is absent.
void Upload(ID3D11Buffer* pBuffer, const void* pSource)
{
    ID3D11DeviceContext* pContext = igpDirectXDeviceMan::GetContext();
    if (!pBuffer || !pSource || !pContext)
        return;
    // The null box selects the whole buffer, the only form this call allows for a constant buffer.
    // It reads as many bytes as the buffer holds, so pSource must supply that many: 64 for a
    // matrix buffer and 16 for a colour buffer as igpMeshProto creates them. The bytes are taken
    // during the call, so the source may change afterwards.
    pContext->UpdateSubresource(pBuffer, 0, nullptr, pSource, 0, 0);
}

// Takes the pointer by reference so that it can null the field itself; a second call then does
// nothing.
void ReleaseBuffer(ID3D11Buffer*& pBuffer)
{
    if (pBuffer)
    {
        pBuffer->Release();
        pBuffer = nullptr;
    }
}

} // namespace

igpMesh::igpMesh(unsigned int vertCount, unsigned int indexCount)
    : name(NOT_INITIALIZED), numVerts(vertCount), numIndices(indexCount), vertexBufferPos(nullptr),
      vertexBufferColor(nullptr), vertexBufferSlot2(nullptr), vertexBufferTexCoord(nullptr),
      indexBuffer(nullptr), constBufferProjection(nullptr), constBufferWorld(nullptr),
      constBufferView(nullptr), constBufferUVCorrection(nullptr), constBufferColor(nullptr),
      constBufferTriMatrix(nullptr), constBufferQuadMatrix(nullptr)
{
}

// Also covers buffers that a derived constructor created, so derived destructors have nothing to
// release.
igpMesh::~igpMesh()
{
    ReleaseBuffer(vertexBufferPos);
    ReleaseBuffer(vertexBufferColor);
    ReleaseBuffer(vertexBufferSlot2);
    ReleaseBuffer(vertexBufferTexCoord);
    ReleaseBuffer(indexBuffer);
    ReleaseBuffer(constBufferProjection);
    ReleaseBuffer(constBufferWorld);
    ReleaseBuffer(constBufferView);
    ReleaseBuffer(constBufferUVCorrection);
    ReleaseBuffer(constBufferColor);
    ReleaseBuffer(constBufferTriMatrix);
    ReleaseBuffer(constBufferQuadMatrix);
}

void igpMesh::SetName(Name newName)
{
    name = newName;
}

// There is no default case, so compilers that warn about unhandled enumerators can point out a new
// name. A value that has no enumerator, such as 4, drops through to the last line.
const char* igpMesh::NameText(Name value)
{
    switch (value)
    {
    case CUBE:
        return "Mesh::CUBE";
    case PYRAMID:
        return "Mesh::PYRAMID";
    case CRATE:
        return "Mesh::CRATE";
    case SPHERE:
        return "Mesh::SPHERE";
    case SPRITE_GAME:
        return "Mesh::SPRITE_GAME";
    case SPRITE_TRI:
        return "Mesh::SPRITE_TRI";
    case SPRITE_CIRCLE:
        return "Mesh::SPRITE_CIRCLE";
    case SPRITE_QUAD:
        return "Mesh::SPRITE_QUAD";
    case NULL_MESH:
        return "Mesh::NULL_MESH";
    case NOT_INITIALIZED:
        return "Mesh::NOT_INITIALIZED";
    }
    return "Mesh::Unknown";
}

// At most 63 characters are copied, and strncpy adds no terminator when the text fills that limit,
// hence the explicit one at index 63. The longest present text has 21 characters.
char* igpMesh::GetName() const
{
    std::strncpy(nameBuffer, NameText(name), NAME_COPY_LIMIT - 1);
    nameBuffer[NAME_COPY_LIMIT - 1] = '\0';
    return nameBuffer;
}

// Only the names count, so a search key without any buffers matches the real mesh of the same
// name. A null target matches nothing.
bool igpMesh::Compare(DLink* pTarget) const
{
    // The list hands meshes over under its node type; the pointer is the mesh itself.
    const igpMesh* pOther = reinterpret_cast<const igpMesh*>(pTarget);
    return pOther && pOther->name == name;
}

void igpMesh::Wash() {}

ID3D11Buffer* igpMesh::CreateVertexBuffer(unsigned int byteWidth, const void* pData)
{
    return CreateBuffer(byteWidth, D3D11_BIND_VERTEX_BUFFER, pData);
}

ID3D11Buffer* igpMesh::CreateIndexBuffer(unsigned int byteWidth, const void* pData)
{
    return CreateBuffer(byteWidth, D3D11_BIND_INDEX_BUFFER, pData);
}

ID3D11Buffer* igpMesh::CreateConstantBuffer(unsigned int byteWidth)
{
    return CreateBuffer(byteWidth, D3D11_BIND_CONSTANT_BUFFER, nullptr);
}

void igpMesh::ActivateMesh()
{
    ID3D11DeviceContext* pContext = igpDirectXDeviceMan::GetContext();
    if (!pContext)
        return;

    // The array index is the slot number and also picks the stride, so this order must agree with
    // SLOT_STRIDES: three floats make the 12 bytes of a position, two the 8 of a texture
    // coordinate.
    ID3D11Buffer* const slots[4] = {vertexBufferPos, vertexBufferColor, vertexBufferSlot2,
                                    vertexBufferTexCoord};
    const UINT offset = 0;
    for (UINT slot = 0; slot < 4; ++slot)
    {
        // An absent slot keeps whatever was bound there before.
        if (slots[slot])
            pContext->IASetVertexBuffers(slot, 1, &slots[slot], &SLOT_STRIDES[slot], &offset);
    }

    // These three are bound without a test: a mesh that lacks them puts null in the registers
    // instead of leaving the previous mesh's matrices there.
    pContext->VSSetConstantBuffers(0, 1, &constBufferProjection);
    pContext->VSSetConstantBuffers(1, 1, &constBufferView);
    pContext->VSSetConstantBuffers(2, 1, &constBufferWorld);

    // From here on an absent buffer leaves the register as the previous mesh set it.
    if (constBufferUVCorrection)
        pContext->VSSetConstantBuffers(3, 1, &constBufferUVCorrection);
    // The colour goes to the pixel stage, so vertex register 4 is not touched.
    if (constBufferColor)
        pContext->PSSetConstantBuffers(4, 1, &constBufferColor);
    if (constBufferTriMatrix)
        pContext->VSSetConstantBuffers(5, 1, &constBufferTriMatrix);
    if (constBufferQuadMatrix)
        pContext->VSSetConstantBuffers(6, 1, &constBufferQuadMatrix);
}

// Without a camera, view and projection keep what was last uploaded, while the world matrix is
// still written.
void igpMesh::TransferConstantBuffer(igpCamera* pCamera, const Mat4* pWorld)
{
    if (pCamera)
    {
        Upload(constBufferView, &pCamera->getViewMatrix());
        Upload(constBufferProjection, &pCamera->getProjMatrix());
    }
    Upload(constBufferWorld, pWorld);
}

void igpMesh::TransferUVCorrection(const Mat4* pUVCorrection)
{
    Upload(constBufferUVCorrection, pUVCorrection);
}

void igpMesh::TransferColor(const Vec4* pColor)
{
    Upload(constBufferColor, pColor);
}

void igpMesh::TransferTriMatrix(const Mat4* pTriMatrix)
{
    Upload(constBufferTriMatrix, pTriMatrix);
}

void igpMesh::TransferQuadMatrix(const Mat4* pQuadMatrix)
{
    Upload(constBufferQuadMatrix, pQuadMatrix);
}

namespace
{

// Index buffer and topology belong to the context and are shared by all draws, so both are set
// again each time. Vertex buffers, constant buffers and shaders must already be bound. The 32-bit
// format matches the unsigned int indices that igpMeshProto uploads.
void DrawIndexed(ID3D11Buffer* pIndexBuffer, unsigned int indexCount,
                 D3D11_PRIMITIVE_TOPOLOGY topology)
{
    ID3D11DeviceContext* pContext = igpDirectXDeviceMan::GetContext();
    if (!pContext)
        return;
    pContext->IASetIndexBuffer(pIndexBuffer, DXGI_FORMAT_R32_UINT, 0);
    pContext->IASetPrimitiveTopology(topology);
    pContext->DrawIndexed(indexCount, 0, 0);
}

} // namespace

void igpMesh::RenderIndexBuffer()
{
    DrawIndexed(indexBuffer, numIndices, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

// The strip consists of lines, not triangles: n indices give n - 1 segments, so a closed outline
// has to repeat its first index at the end.
void igpMesh::RenderIndexBufferStrip()
{
    DrawIndexed(indexBuffer, numIndices, D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP);
}

} // namespace Veko
