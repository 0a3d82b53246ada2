// igpMesh and igpMeshNull on a software device: buffer creation, the binding order of
// ActivateMesh, the transfers, the draws, destruction, names and comparison.

#include "MeshFixture.h"

#include <spryte/roster/DLink.h>
#include <tensel/Mat4.h>
#include <tensel/Vec3.h>
#include <tensel/Vec4.h>
#include <spryte/camera/igpCamera.h>
#include <spryte/render/igpMesh.h>
#include <spryte/render/igpMeshNull.h>

#include <array>
#include <functional>
#include <memory>
#include <new>

namespace mesh_test
{
namespace
{

using Veko::igpMesh;

// The twelve buffer fields in declared order.
std::array<ID3D11Buffer**, 12> Fields(igpMesh& m)
{
    // Hands out the addresses of the fields, not their values, so that a test can fill and clear
    // them by index and look at them again after the destructor has run.
    return {&m.vertexBufferPos,      &m.vertexBufferColor,    &m.vertexBufferSlot2,
            &m.vertexBufferTexCoord, &m.indexBuffer,          &m.constBufferProjection,
            &m.constBufferWorld,     &m.constBufferView,      &m.constBufferUVCorrection,
            &m.constBufferColor,     &m.constBufferTriMatrix, &m.constBufferQuadMatrix};
}

std::vector<float> Elements(const Veko::Mat4& m)
{
    // Lists the elements by index, which lets a matrix be compared directly with the floats read
    // back from a buffer.
    return {m.m0(), m.m1(), m.m2(),  m.m3(),  m.m4(),  m.m5(),  m.m6(),  m.m7(),
            m.m8(), m.m9(), m.m10(), m.m11(), m.m12(), m.m13(), m.m14(), m.m15()};
}

// A matrix whose sixteen elements all differ and show their position: element k holds base+k.
Veko::Mat4 Numbered(float base)
{
    // With base 200, element 13 is the second value of the last row, 213. A transposed upload
    // would put 207 there, so the numbering exposes a change of layout as well as a wrong matrix.
    return Veko::Mat4(Veko::Vec4(base + 0, base + 1, base + 2, base + 3),
                      Veko::Vec4(base + 4, base + 5, base + 6, base + 7),
                      Veko::Vec4(base + 8, base + 9, base + 10, base + 11),
                      Veko::Vec4(base + 12, base + 13, base + 14, base + 15));
}

TEST_F(MeshTest, BareMeshBindsNullToTheFirstThreeVertexRegistersOnly)
{
    igpMesh bare(3, 6);
    Veko::igpMeshNull null;
    // The two counts differ, so exchanged constructor arguments would be noticed.
    EXPECT_EQ(bare.numVerts, 3u);
    EXPECT_EQ(bare.numIndices, 6u);
    EXPECT_EQ(null.numVerts, 0u);
    EXPECT_EQ(null.numIndices, 0u);
    // The cast gives both list entries the same pointer type, which the braced list needs.
    for (igpMesh* m : {&bare, static_cast<igpMesh*>(&null)})
    {
        for (ID3D11Buffer** field : Fields(*m))
            EXPECT_EQ(*field, nullptr);
        // Registers 0 to 2 are set to null rather than skipped, so constant buffers of the mesh
        // drawn before do not stay bound there. Absent vertex buffers cause no call at all.
        EXPECT_EQ(Record([&] { m->ActivateMesh(); }),
                  (std::vector<std::string>{"VSSetConstantBuffers(0, 1, [null])",
                                            "VSSetConstantBuffers(1, 1, [null])",
                                            "VSSetConstantBuffers(2, 1, [null])"}));
    }
    EXPECT_EQ(NewBuffers(), 0u);
}

// Meshes holding some buffers only: present slots bound with their strides, absent ones
// skipped, registers 0..2 always, 3..6 only when present, in the fixed order.
TEST_F(MeshTest, ActivateBindsPresentBuffersInOrder)
{
    igpMesh m(0, 0);
    ID3D11Buffer* vb[4];
    // The temporary vector lives until the end of the statement, long enough for the call to read
    // it. Its 48 bytes are a whole number of elements for each stride expected below: 4 of 12, 3
    // of 16 and 6 of 8.
    for (ID3D11Buffer*& b : vb)
        b = igpMesh::CreateVertexBuffer(48, std::vector<std::uint8_t>(48).data());
    ID3D11Buffer* cb[7];
    for (ID3D11Buffer*& b : cb)
        b = igpMesh::CreateConstantBuffer(64);
    // Handed to the mesh field by field per case, and back before the mesh dies.
    auto clear = [&]
    {
        // Empties all twelve fields, so that no buffer of one case is still bound in the next.
        for (ID3D11Buffer** field : Fields(m))
            *field = nullptr;
    };
    // The names under which the recorder prints the buffers; the expected calls are put together
    // from them.
    const std::string V0 = R(vb[0]), V1 = R(vb[1]), V2 = R(vb[2]), V3 = R(vb[3]);
    const std::string P = R(cb[0]), W = R(cb[1]), Vw = R(cb[2]), U = R(cb[3]), C = R(cb[4]),
                      T = R(cb[5]), Q = R(cb[6]);

    struct Case
    {
        const char* what;
        std::function<void()> give;
        std::vector<std::string> expected;
    };
    // Field order and register order differ: the world matrix follows the projection among the
    // fields, but view goes to register 1 and world to register 2. Colour is the one buffer bound
    // to the pixel shader, at register 4; the others go to the vertex shader.
    const Case cases[] = {
        {"slots 1 and 2, world only",
         [&]
         {
             // No position buffer is given, so the first vertex call is for slot 1. Each buffer
             // keeps its fixed slot; they do not move up to fill a gap.
             m.vertexBufferColor = vb[1];
             m.vertexBufferSlot2 = vb[2];
             m.constBufferWorld = cb[1];
         },
         {"IASetVertexBuffers(1, 1, [" + V1 + "], [16], [0])",
          "IASetVertexBuffers(2, 1, [" + V2 + "], [12], [0])", "VSSetConstantBuffers(0, 1, [null])",
          "VSSetConstantBuffers(1, 1, [null])", "VSSetConstantBuffers(2, 1, [" + W + "])"}},
        {"all four slots, colour and quad",
         [&]
         {
             m.vertexBufferPos = vb[0];
             m.vertexBufferColor = vb[1];
             m.vertexBufferSlot2 = vb[2];
             m.vertexBufferTexCoord = vb[3];
             m.constBufferColor = cb[4];
             m.constBufferQuadMatrix = cb[6];
         },
         {"IASetVertexBuffers(0, 1, [" + V0 + "], [12], [0])",
          "IASetVertexBuffers(1, 1, [" + V1 + "], [16], [0])",
          "IASetVertexBuffers(2, 1, [" + V2 + "], [12], [0])",
          "IASetVertexBuffers(3, 1, [" + V3 + "], [8], [0])", "VSSetConstantBuffers(0, 1, [null])",
          "VSSetConstantBuffers(1, 1, [null])", "VSSetConstantBuffers(2, 1, [null])",
          "PSSetConstantBuffers(4, 1, [" + C + "])", "VSSetConstantBuffers(6, 1, [" + Q + "])"}},
        {"every constant buffer, no vertex buffer",
         [&]
         {
             // With all seven present, the constant buffer calls run through registers 0 to 6
             // without a gap.
             m.constBufferProjection = cb[0];
             m.constBufferWorld = cb[1];
             m.constBufferView = cb[2];
             m.constBufferUVCorrection = cb[3];
             m.constBufferColor = cb[4];
             m.constBufferTriMatrix = cb[5];
             m.constBufferQuadMatrix = cb[6];
         },
         {"VSSetConstantBuffers(0, 1, [" + P + "])", "VSSetConstantBuffers(1, 1, [" + Vw + "])",
          "VSSetConstantBuffers(2, 1, [" + W + "])", "VSSetConstantBuffers(3, 1, [" + U + "])",
          "PSSetConstantBuffers(4, 1, [" + C + "])", "VSSetConstantBuffers(5, 1, [" + T + "])",
          "VSSetConstantBuffers(6, 1, [" + Q + "])"}},
        {"triangle and texture-coordinate matrices",
         [&]
         {
             // Given in reverse order of their registers to show that the fields, not the order of
             // assignment, decide the calls. Nothing is bound at 4 or 6.
             m.constBufferTriMatrix = cb[5];
             m.constBufferUVCorrection = cb[3];
         },
         {"VSSetConstantBuffers(0, 1, [null])", "VSSetConstantBuffers(1, 1, [null])",
          "VSSetConstantBuffers(2, 1, [null])", "VSSetConstantBuffers(3, 1, [" + U + "])",
          "VSSetConstantBuffers(5, 1, [" + T + "])"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        clear();
        c.give();
        EXPECT_EQ(Record([&] { m.ActivateMesh(); }), c.expected);
    }
    // Must come before the releases: the destructor of the mesh releases whatever its fields still
    // hold, and these buffers would then be released twice.
    clear();
    for (ID3D11Buffer* b : vb)
        b->Release();
    for (ID3D11Buffer* b : cb)
        b->Release();
}

TEST_F(MeshTest, CreationUsesDefaultUsageAndTheBindingOfItsKind)
{
    // Twelve different bytes, of which the index buffer takes only the first 8, so the byte count
    // and not the source decides how much is copied.
    const std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case
    {
        const char* what;
        ID3D11Buffer* buffer;
        UINT byteWidth;
        UINT bindFlags;
        std::vector<std::uint8_t> contents;
    };
    // The buffers are created while this table is built, so the count of 3 can be checked before
    // the loop starts.
    const Case cases[] = {
        {"vertex", igpMesh::CreateVertexBuffer(12, data.data()), 12, D3D11_BIND_VERTEX_BUFFER,
         data},
        {"index",
         igpMesh::CreateIndexBuffer(8, data.data()),
         8,
         D3D11_BIND_INDEX_BUFFER,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"constant", igpMesh::CreateConstantBuffer(16), 16, D3D11_BIND_CONSTANT_BUFFER,
         std::vector<std::uint8_t>(16, 0)},
    };
    EXPECT_EQ(NewBuffers(), 3u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.buffer, nullptr);
        const D3D11_BUFFER_DESC d = Desc(c.buffer);
        EXPECT_EQ(d.ByteWidth, c.byteWidth);
        // The transfers write through UpdateSubresource, which Direct3D 11 does not allow on
        // dynamic or immutable buffers, so the usage has to stay DEFAULT.
        EXPECT_EQ(d.Usage, D3D11_USAGE_DEFAULT);
        EXPECT_EQ(d.BindFlags, c.bindFlags);
        EXPECT_EQ(d.CPUAccessFlags, 0u);
        EXPECT_EQ(d.MiscFlags, 0u);
        EXPECT_EQ(d.StructureByteStride, 0u);
        // CreateConstantBuffer is given no data, and its 16 bytes are expected to read as zero on
        // this device.
        EXPECT_EQ(t::ResourceBytes(c.buffer), c.contents);
        // The create functions hand ownership to the caller; without this release the live count
        // in TearDown would not match.
        c.buffer->Release();
    }
}

TEST_F(MeshTest, CreationWithoutDeviceGivesAbsentBuffer)
{
    // Empties the holder only. The fixture still has its own device pointer, and TearDown calls
    // Destroy a second time, so that call must accept an empty holder.
    Veko::igpDirectXDeviceMan::Destroy();
    const std::uint8_t data[12] = {};
    // Failure is reported as null, the same value an unused field has, so a mesh built without a
    // device simply has absent buffers.
    EXPECT_EQ(igpMesh::CreateVertexBuffer(12, data), nullptr);
    EXPECT_EQ(igpMesh::CreateIndexBuffer(12, data), nullptr);
    EXPECT_EQ(igpMesh::CreateConstantBuffer(64), nullptr);
    EXPECT_EQ(NewBuffers(), 0u);
}

// Destruction releases each held buffer exactly once (the fixture checks for over-releases
// and leftovers) and leaves every field null.
TEST_F(MeshTest, DestructionReleasesEachBufferOnceAndNullsTheFields)
{
    // Raw storage lets the test call the destructor itself. A mesh declared as a plain local would
    // be destroyed again at the end of the scope.
    alignas(igpMesh) unsigned char storage[sizeof(igpMesh)];
    igpMesh* m = new (storage) igpMesh(4, 6);
    // The addresses are collected while the mesh is alive, since Fields needs a reference to a
    // living one.
    const std::array<ID3D11Buffer**, 12> fields = Fields(*m);
    std::vector<std::uint64_t> ids;
    // Every other field holds a buffer, so absent fields are also passed over.
    for (std::size_t i = 0; i < fields.size(); i += 2)
    {
        *fields[i] = igpMesh::CreateConstantBuffer(16);
        // Identifiers are kept because a pointer to a released buffer could no longer be asked
        // whether its object is alive.
        ids.push_back(t::ObjectId(*fields[i]));
    }
    // Indices 0, 2, 4, 6, 8 and 10 were filled, which makes six buffers.
    ASSERT_EQ(NewBuffers(), 6u);

    m->~igpMesh();

    EXPECT_EQ(NewBuffers(), 0u);
    for (std::uint64_t id : ids)
        EXPECT_FALSE(t::IsAlive(id));
    EXPECT_EQ(t::OverReleaseCount(), 0u);
    for (ID3D11Buffer** field : fields)
    {
        // Starts as a value other than null, so that the check below passes only if the copy
        // brought a null.
        ID3D11Buffer* left = reinterpret_cast<ID3D11Buffer*>(1);
        std::memcpy(&left, field, sizeof(left));
        EXPECT_EQ(left, nullptr);
    }
}

TEST_F(MeshTest, TransfersOverwriteTheWholeBufferOnce)
{
    // A matrix of 16 floats needs 64 bytes and a colour of 4 floats needs 16, so each buffer is
    // exactly as large as what is sent to it.
    igpMesh m(0, 0);
    m.constBufferUVCorrection = igpMesh::CreateConstantBuffer(64);
    m.constBufferColor = igpMesh::CreateConstantBuffer(16);
    m.constBufferTriMatrix = igpMesh::CreateConstantBuffer(64);
    m.constBufferQuadMatrix = igpMesh::CreateConstantBuffer(64);

    // The bases lie 100 apart, so no element value occurs in two matrices and data sent to the
    // wrong buffer is recognised.
    const Veko::Mat4 uv = Numbered(100), tri = Numbered(200), quad = Numbered(300);
    const Veko::Vec4 color(0.25f, 0.5f, 0.75f, 1.0f);
    struct Case
    {
        const char* what;
        std::function<void()> transfer;
        ID3D11Buffer* target;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"uv", [&] { m.TransferUVCorrection(&uv); }, m.constBufferUVCorrection, Elements(uv)},
        {"colour",
         [&] { m.TransferColor(&color); },
         m.constBufferColor,
         {0.25f, 0.5f, 0.75f, 1.0f}},
        {"triangle", [&] { m.TransferTriMatrix(&tri); }, m.constBufferTriMatrix, Elements(tri)},
        {"quad", [&] { m.TransferQuadMatrix(&quad); }, m.constBufferQuadMatrix, Elements(quad)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string bytes = std::to_string(c.expected.size() * sizeof(float));
        // Exactly one call is expected. A null box means the whole buffer, and the two pitches are
        // 0 because a buffer has no rows or slices.
        EXPECT_EQ(Record(c.transfer),
                  (std::vector<std::string>{"UpdateSubresource(" + R(c.target) + ", 0, null, <" +
                                            bytes + " bytes>, 0, 0)"}));
        EXPECT_EQ(Contents<float>(c.target), c.expected);
    }
    // The matrices arrive as stored: element k of the uploaded rows is element k of the matrix.
    EXPECT_EQ(Contents<float>(m.constBufferTriMatrix)[13], 213.0f);
}

TEST_F(MeshTest, ConstantBufferTransferTakesViewAndProjectionFromTheCamera)
{
    igpMesh m(0, 0);
    m.constBufferProjection = igpMesh::CreateConstantBuffer(64);
    m.constBufferWorld = igpMesh::CreateConstantBuffer(64);
    m.constBufferView = igpMesh::CreateConstantBuffer(64);

    std::unique_ptr<Veko::igpCamera> camera =
        std::make_unique<Veko::igpCamera>(Veko::igpCamera::ORTHOGRAPHIC);
    camera->setOrthographic(-200, 200, -150, 150, 1, 1000);
    camera->setOrientAndPosition(Veko::Vec3(0, 1, 0), Veko::Vec3(3, 4, -10), Veko::Vec3(3, 4, 5));
    // Called after the projection and the orientation are set and before the matrices are read, so
    // that the expected values and the transfer see the same camera state.
    camera->updateCamera();
    const Veko::Mat4 world = Numbered(1);
    const std::vector<float> view = Elements(camera->getViewMatrix());
    const std::vector<float> proj = Elements(camera->getProjMatrix());
    // If the two were equal, an exchange of view and projection in the transfer would go
    // unnoticed.
    ASSERT_NE(view, proj);

    // The upload order is view, projection, world, which is not the register order in which
    // ActivateMesh binds them.
    EXPECT_EQ(
        Record([&] { m.TransferConstantBuffer(camera.get(), &world); }),
        (std::vector<std::string>{
            "UpdateSubresource(" + R(m.constBufferView) + ", 0, null, <64 bytes>, 0, 0)",
            "UpdateSubresource(" + R(m.constBufferProjection) + ", 0, null, <64 bytes>, 0, 0)",
            "UpdateSubresource(" + R(m.constBufferWorld) + ", 0, null, <64 bytes>, 0, 0)"}));
    // The recorded calls show only sizes, and all three are 64 bytes, so the contents are needed
    // to prove that each matrix reached its own buffer.
    EXPECT_EQ(Contents<float>(m.constBufferView), view);
    EXPECT_EQ(Contents<float>(m.constBufferProjection), proj);
    EXPECT_EQ(Contents<float>(m.constBufferWorld), Elements(world));
}

TEST_F(MeshTest, TransfersIntoAbsentBuffersDoNothing)
{
    // None of the buffer fields is set, while the camera, matrix and colour passed below are all
    // valid, so only the missing buffers can stop a transfer.
    igpMesh m(0, 0);
    Veko::igpCamera camera(Veko::igpCamera::ORTHOGRAPHIC);
    const Veko::Mat4 matrix = Numbered(0);
    const Veko::Vec4 color(1, 1, 1, 1);
    // An empty recording means that no call was made at all, not even one with a null target.
    EXPECT_EQ(Record(
                  [&]
                  {
                      m.TransferConstantBuffer(&camera, &matrix);
                      m.TransferUVCorrection(&matrix);
                      m.TransferColor(&color);
                      m.TransferTriMatrix(&matrix);
                      m.TransferQuadMatrix(&matrix);
                  }),
              std::vector<std::string>{});
}

TEST_F(MeshTest, DrawsBindTheIndexBufferThenTopologyThenDraw)
{
    // The counts differ so that the draw shows which one it uses: 5, the number of indices, must
    // appear in DrawIndexed, and 37 must not.
    igpMesh m(37, 5);
    const unsigned int indices[5] = {0, 1, 2, 3, 0};
    m.indexBuffer = igpMesh::CreateIndexBuffer(sizeof(indices), indices);
    const std::string I = R(m.indexBuffer);
    struct Case
    {
        const char* what;
        // A pointer to a member function, so that both draw methods go through the same check.
        void (igpMesh::*draw)();
        const char* topology;
    };
    // The topology numbers are those of Direct3D 11, 4 for a triangle list and 3 for a line strip.
    const Case cases[] = {
        {"triangle list", &igpMesh::RenderIndexBuffer, "4"},
        {"line strip", &igpMesh::RenderIndexBufferStrip, "3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A draw binds only the index buffer and the topology. Vertex and constant buffers come
        // from ActivateMesh, which therefore has to run before a real draw.
        EXPECT_EQ(
            Record([&] { (m.*c.draw)(); }),
            (std::vector<std::string>{"IASetIndexBuffer(" + I + ", 42, 0)",
                                      std::string("IASetPrimitiveTopology(") + c.topology + ")",
                                      "DrawIndexed(5, 0, 0)"}));
    }
}

TEST(MeshName, TextsOfEveryName)
{
    struct Case
    {
        std::int32_t value;
        const char* text;
    };
    // Written as numbers to pin the value of each name, so inserting or reordering names fails
    // here. 4 is a gap between named values; 11, -1 and 1 << 30 lie outside them.
    const Case cases[] = {
        {0, "Mesh::CUBE"},       {1, "Mesh::PYRAMID"},          {2, "Mesh::CRATE"},
        {3, "Mesh::SPHERE"},     {4, "Mesh::Unknown"},          {5, "Mesh::SPRITE_GAME"},
        {6, "Mesh::SPRITE_TRI"}, {7, "Mesh::SPRITE_CIRCLE"},    {8, "Mesh::SPRITE_QUAD"},
        {9, "Mesh::NULL_MESH"},  {10, "Mesh::NOT_INITIALIZED"}, {11, "Mesh::Unknown"},
        {-1, "Mesh::Unknown"},   {1 << 30, "Mesh::Unknown"},
    };
    Veko::igpMeshNull m;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        const auto name = static_cast<igpMesh::Name>(c.value);
        ASSERT_NE(igpMesh::NameText(name), nullptr);
        EXPECT_STREQ(igpMesh::NameText(name), c.text);
        // SetName stores the value as it is given: 4 or -1 reads back unchanged, and only its text
        // becomes Mesh::Unknown.
        m.SetName(name);
        EXPECT_EQ(m.name, name);
        EXPECT_STREQ(m.GetName(), c.text);
    }
}

TEST(MeshName, GetNameSharesOneBufferAmongAllMeshes)
{
    igpMesh crate(0, 0), sphere(0, 0);
    crate.SetName(igpMesh::CRATE);
    sphere.SetName(igpMesh::SPHERE);
    char* first = crate.GetName();
    EXPECT_STREQ(first, "Mesh::CRATE");
    // This call overwrites the text that first still points to, so a name must be copied if it is
    // needed after another mesh's GetName.
    char* second = sphere.GetName();
    EXPECT_EQ(second, first);
    EXPECT_STREQ(first, "Mesh::SPHERE");
    // Writing into the returned text leaves the static texts untouched.
    first[0] = 'X';
    // GetName fills its buffer anew on each call, so the X written above is gone. NameText returns
    // the static text, which that write never touched.
    EXPECT_STREQ(crate.GetName(), "Mesh::CRATE");
    EXPECT_STREQ(igpMesh::NameText(igpMesh::SPHERE), "Mesh::SPHERE");
}

TEST(MeshName, CompareMatchesOnNameOnly)
{
    // Vertex and index counts differ throughout, so where the meshes compare equal, the name alone
    // decided it.
    igpMesh a(4, 6), b(36, 37);
    a.SetName(igpMesh::SPRITE_GAME);
    struct Case
    {
        igpMesh::Name other;
        bool equal;
    };
    const Case cases[] = {{igpMesh::SPRITE_GAME, true},
                          {igpMesh::SPRITE_TRI, false},
                          {igpMesh::CUBE, false},
                          {igpMesh::NOT_INITIALIZED, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.other);
        // Only b changes; a stays SPRITE_GAME, and each pair is asked both ways round because the
        // answer must not depend on the order.
        b.SetName(c.other);
        EXPECT_EQ(a.Compare(reinterpret_cast<Veko::DLink*>(&b)), c.equal);
        EXPECT_EQ(b.Compare(reinterpret_cast<Veko::DLink*>(&a)), c.equal);
    }
    // A null link is answered with false instead of being read.
    EXPECT_FALSE(a.Compare(nullptr));
    // Washing a mesh leaves its name in place, unlike washing a texture node, which afterwards has
    // no name.
    a.Wash();
    EXPECT_EQ(a.name, igpMesh::SPRITE_GAME);
}

} // namespace
} // namespace mesh_test
