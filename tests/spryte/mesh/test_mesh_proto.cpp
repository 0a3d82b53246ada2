// The four built-in sprite meshes: counts, buffers, their sizes and contents, and names that
// match none of them.

#include "MeshFixture.h"

#include <spryte/render/igpMeshProto.h>

#include <cmath>
#include <numeric>

namespace mesh_test
{
namespace
{

using Veko::igpMesh;
using Veko::igpMeshProto;

// Names are matched whole: OtherNamesLeaveAnEmptyMesh shows that a change of case, a space at
// either end, or a missing or added suffix selects no prototype.
constexpr const char* GAME = "SpriteGameMesh.m.proto.veko";
constexpr const char* TRI = "SpriteTriMesh.m.proto.veko";
constexpr const char* QUAD = "SpriteQuadMesh.m.proto.veko";
constexpr const char* CIRCLE = "SpriteCircleMesh.m.proto.veko";

// Dereferences the buffer unchecked, so callers assert that it is non-null first.
UINT Width(ID3D11Buffer* buffer)
{
    D3D11_BUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    return desc.ByteWidth;
}

TEST_F(MeshTest, PrototypesHaveTheirCountsAndBuffers)
{
    // The sizes follow from the counts: 12 bytes a position (three floats), 8 a texture coordinate
    // (two floats), 4 an index. For GAME that is 4 * 12 = 48, 4 * 8 = 32 and 6 * 4 = 24. The
    // buffer count is seven constant buffers plus positions and indices, and one more where there
    // are texture coordinates: 10 for GAME, 9 for the others.
    struct Case
    {
        const char* name;
        unsigned int verts, indices;
        UINT posBytes, texBytes, indexBytes; // texBytes 0: no texture-coordinate buffer
        std::size_t buffers;
        // Empty means the indices are not compared here; the circle's 37 are checked in its own
        // test.
        std::vector<unsigned int> indexData;
    };
    const Case cases[] = {
        {GAME, 4, 6, 48, 32, 24, 10, {0, 1, 2, 2, 3, 0}},
        {TRI, 8, 4, 96, 0, 16, 9, {0, 1, 2, 0}},
        {QUAD, 8, 6, 96, 0, 24, 9, {0, 1, 2, 2, 3, 0}},
        {CIRCLE, 36, 37, 432, 0, 148, 9, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            igpMeshProto m(c.name);
            EXPECT_EQ(NewBuffers(), c.buffers);
            EXPECT_EQ(m.numVerts, c.verts);
            EXPECT_EQ(m.numIndices, c.indices);
            EXPECT_EQ(m.vertexBufferColor, nullptr);
            EXPECT_EQ(m.vertexBufferSlot2, nullptr);
            // ASSERT rather than EXPECT, since the next lines dereference these pointers. A
            // failure leaves the whole test, so the remaining cases are not run.
            ASSERT_NE(m.vertexBufferPos, nullptr);
            ASSERT_NE(m.indexBuffer, nullptr);
            EXPECT_EQ(Width(m.vertexBufferPos), c.posBytes);
            EXPECT_EQ(Width(m.indexBuffer), c.indexBytes);
            EXPECT_EQ(Desc(m.vertexBufferPos).BindFlags, UINT(D3D11_BIND_VERTEX_BUFFER));
            EXPECT_EQ(Desc(m.indexBuffer).BindFlags, UINT(D3D11_BIND_INDEX_BUFFER));
            if (c.texBytes)
            {
                ASSERT_NE(m.vertexBufferTexCoord, nullptr);
                EXPECT_EQ(Width(m.vertexBufferTexCoord), c.texBytes);
            }
            else
            {
                EXPECT_EQ(m.vertexBufferTexCoord, nullptr);
            }
            if (!c.indexData.empty())
            {
                EXPECT_EQ(Contents<unsigned int>(m.indexBuffer), c.indexData);
            }

            // Direct3D 11 wants constant buffer widths in multiples of 16 bytes, a rule that both
            // 64 and 16 keep.
            const std::pair<ID3D11Buffer*, UINT> constants[] = {
                {m.constBufferProjection, 64}, {m.constBufferView, 64},
                {m.constBufferWorld, 64},      {m.constBufferUVCorrection, 64},
                {m.constBufferColor, 16},      {m.constBufferTriMatrix, 64},
                {m.constBufferQuadMatrix, 64}};
            for (const auto& [buffer, bytes] : constants)
            {
                ASSERT_NE(buffer, nullptr);
                EXPECT_EQ(Width(buffer), bytes);
                EXPECT_EQ(Desc(buffer).BindFlags, UINT(D3D11_BIND_CONSTANT_BUFFER));
            }
        }
        // The inner block has ended, so the mesh is already destroyed: a count other than 0 means
        // that its destructor left a buffer alive. It also lets the next case start counting from
        // nothing.
        EXPECT_EQ(NewBuffers(), 0u);
    }
}

// Buffers are made in a fixed order: positions, texture coordinates, indices, then the
// constant buffers projection, view, world, texture-coordinate, colour, triangle, quad.
TEST_F(MeshTest, PrototypeBuffersAreMadeInOrder)
{
    // GAME is the prototype that has a texture-coordinate buffer, so none of the ten entries below
    // is null.
    igpMeshProto m(GAME);
    const ID3D11Buffer* made[] = {
        m.vertexBufferPos,         m.vertexBufferTexCoord, m.indexBuffer,
        m.constBufferProjection,   m.constBufferView,      m.constBufferWorld,
        m.constBufferUVCorrection, m.constBufferColor,     m.constBufferTriMatrix,
        m.constBufferQuadMatrix};
    // Relies on object ids rising in order of creation. Nine strictly rising neighbour pairs fix
    // the order of all ten buffers, and the index in the message names the later one of a failing
    // pair.
    for (std::size_t i = 1; i < std::size(made); ++i)
        EXPECT_LT(t::ObjectId(made[i - 1]), t::ObjectId(made[i])) << "buffer " << i;
}

TEST_F(MeshTest, GameMeshIsTheUnitSquareWithTextureOriginTopLeft)
{
    igpMeshProto m(GAME);
    // Corners run clockwise from the top left with y pointing up. The texture coordinates below
    // follow the same corner order but with v growing downwards, so corner 2 at (0.5, -0.5) takes
    // (1, 1).
    EXPECT_EQ(Contents<float>(m.vertexBufferPos),
              (std::vector<float>{-0.5f, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f, -0.5f, 0, -0.5f, -0.5f, 0}));
    EXPECT_EQ(Contents<float>(m.vertexBufferTexCoord),
              (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
}

TEST_F(MeshTest, GameMeshBindsSlotsZeroAndThreeOnly)
{
    igpMeshProto m(GAME);
    // The whole list is compared, so an extra, missing or reordered call fails too. Slots 1 and 2
    // stay unbound, as this mesh has neither a colour nor a slot 2 buffer. The strides 12 and 8
    // are three and two floats, and the colour constants alone go to the pixel shader.
    EXPECT_EQ(Record([&] { m.ActivateMesh(); }),
              (std::vector<std::string>{
                  "IASetVertexBuffers(0, 1, [" + R(m.vertexBufferPos) + "], [12], [0])",
                  "IASetVertexBuffers(3, 1, [" + R(m.vertexBufferTexCoord) + "], [8], [0])",
                  "VSSetConstantBuffers(0, 1, [" + R(m.constBufferProjection) + "])",
                  "VSSetConstantBuffers(1, 1, [" + R(m.constBufferView) + "])",
                  "VSSetConstantBuffers(2, 1, [" + R(m.constBufferWorld) + "])",
                  "VSSetConstantBuffers(3, 1, [" + R(m.constBufferUVCorrection) + "])",
                  "PSSetConstantBuffers(4, 1, [" + R(m.constBufferColor) + "])",
                  "VSSetConstantBuffers(5, 1, [" + R(m.constBufferTriMatrix) + "])",
                  "VSSetConstantBuffers(6, 1, [" + R(m.constBufferQuadMatrix) + "])"}));
}

TEST_F(MeshTest, CornerMeshesHoldEightPlaceholderCorners)
{
    for (const char* name : {TRI, QUAD})
    {
        SCOPED_TRACE(name);
        igpMeshProto m(name);
        // Eight corners of three floats make 24 zeros, the 96 bytes expected in the table of
        // counts.
        EXPECT_EQ(Contents<float>(m.vertexBufferPos), std::vector<float>(24, 0.0f));
    }
}

TEST_F(MeshTest, CircleMeshStepsTenDegreesRoundTheUnitCircle)
{
    igpMeshProto m(CIRCLE);
    const std::vector<float> p = Contents<float>(m.vertexBufferPos);
    // 36 vertices of three floats. The checks below index up to p[107], so a wrong size must stop
    // the test here.
    ASSERT_EQ(p.size(), 108u);
    struct Case
    {
        int vertex;
        float x, y;
    };
    // At ten degrees a step, vertex 9 is a quarter turn; it lies at (0, 1), so the circle runs
    // counter-clockwise with y up.
    const Case cases[] = {{0, 1, 0}, {9, 0, 1}, {18, -1, 0}, {27, 0, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertex);
        EXPECT_NEAR(p[c.vertex * 3 + 0], c.x, 1e-6f);
        EXPECT_NEAR(p[c.vertex * 3 + 1], c.y, 1e-6f);
        EXPECT_EQ(p[c.vertex * 3 + 2], 0.0f);
    }
    // Single-precision angles: the float nearest 2 pi exceeds it, so at the quarter turns the
    // near-zero coordinate is the float residue, not the double one (about 1e-16).
    const Case residues[] = {
        {9, -4.37113883e-08f, 1}, {18, -1, -8.74227766e-08f}, {27, 4.88762055e-07f, -1}};
    for (const Case& c : residues)
    {
        SCOPED_TRACE(c.vertex);
        // EXPECT_FLOAT_EQ allows four units in the last place, relative to the value, so it tells
        // -4.37e-08 from a residue near 1e-16. The 1e-6 tolerance above would accept either.
        EXPECT_FLOAT_EQ(p[c.vertex * 3 + 0], c.x);
        EXPECT_FLOAT_EQ(p[c.vertex * 3 + 1], c.y);
    }
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[1], 0.0f);
    for (int i = 0; i < 36; ++i)
    {
        SCOPED_TRACE(i);
        const double angle = std::atan2(double(p[i * 3 + 1]), double(p[i * 3]));
        // Folds the angle into the range that atan2 returns: vertex 27 at 270 degrees becomes -90.
        const double expected = std::remainder(i * (2 * M_PI / 36), 2 * M_PI);
        EXPECT_NEAR(std::hypot(p[i * 3], p[i * 3 + 1]), 1.0, 1e-6);
        // The difference is folded again because both ends of the range mean the same direction.
        // Vertex 18 has a tiny negative y, so atan2 gives about -pi where the expected angle may
        // be +pi; their difference of a full turn folds to about 0.
        EXPECT_NEAR(std::remainder(angle - expected, 2 * M_PI), 0.0, 1e-6);
    }

    std::vector<unsigned int> strip(36);
    std::iota(strip.begin(), strip.end(), 0u);
    // The ring closes by repeating vertex 0: 36 + 1 = 37 indices.
    strip.push_back(0);
    EXPECT_EQ(Contents<unsigned int>(m.indexBuffer), strip);
}

TEST_F(MeshTest, OtherNamesLeaveAnEmptyMesh)
{
    const char* const names[] = {"spritegamemesh.m.proto.veko",
                                 "SPRITETRIMESH.M.PROTO.VEKO",
                                 "SpriteQuadMesh",
                                 "SpriteCircleMesh.m.proto",
                                 "SpriteGameMesh.m.proto.veko ",
                                 " SpriteTriMesh.m.proto.veko",
                                 "SpriteGameMesh.m.proto.veko.bak",
                                 "",
                                 nullptr};
    for (const char* name : names)
    {
        SCOPED_TRACE(name ? name : "(null)");
        // The null name must get through the constructor as well, giving the same empty mesh as a
        // wrong one.
        igpMeshProto m(name);
        EXPECT_EQ(m.numVerts, 0u);
        EXPECT_EQ(m.numIndices, 0u);
        // The constant buffers are included: without a matching name not even those are made.
        for (ID3D11Buffer* b :
             {m.vertexBufferPos, m.vertexBufferColor, m.vertexBufferSlot2, m.vertexBufferTexCoord,
              m.indexBuffer, m.constBufferProjection, m.constBufferWorld, m.constBufferView,
              m.constBufferUVCorrection, m.constBufferColor, m.constBufferTriMatrix,
              m.constBufferQuadMatrix})
            EXPECT_EQ(b, nullptr);
        // Counted while the mesh still lives, so a buffer that was made but not kept in one of the
        // members above would show up here.
        EXPECT_EQ(NewBuffers(), 0u);
    }
}

} // namespace
} // namespace mesh_test
