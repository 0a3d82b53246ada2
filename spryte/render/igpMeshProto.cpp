/*
 * Builds a built-in sprite mesh from constant tables or, for the circle, from points computed on
 * the stack. The constructor compares the name with each known one; a match sets the counts and
 * points at the source data, and a common tail then creates the buffers. A null or unknown name
 * leaves the position pointer null and ends before any device call. The results go into the fields
 * of igpMesh, whose destructor releases them.
 */
#include <spryte/render/igpMeshProto.h>

#include <cmath>
#include <cstring>

namespace Veko
{

namespace
{

// Uploaded as raw bytes: three floats, 12 bytes, which must equal the stride that igpMesh uses for
// slot 0.
struct Position
{
    float x;
    float y;
    float z;
};

// Two floats, 8 bytes, to equal the stride of slot 3.
struct TexCoord
{
    float u;
    float v;
};

// Sixteen floats make 64 bytes and four make 16; the device requires constant buffer sizes to be
// multiples of 16.
constexpr unsigned int MATRIX_BYTES = 64;
constexpr unsigned int COLOR_BYTES = 16;

// The unit square centred on the origin: y up, the texture's v down.
constexpr Position GAME_POSITIONS[4] = {
    {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}};
constexpr TexCoord GAME_TEXCOORDS[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
// Two triangles that share the diagonal from corner 2 to corner 0. Both run clockwise with y up; a
// change must keep their winding alike, or culling would drop one of them.
constexpr unsigned int GAME_INDICES[6] = {0, 1, 2, 2, 3, 0};

// The triangle and quad shaders take their corners from a corner matrix by vertex index; the
// positions only hold a place.
constexpr Position CORNER_PLACEHOLDERS[8] = {};
constexpr unsigned int TRI_INDICES[4] = {0, 1, 2, 0};
constexpr unsigned int QUAD_INDICES[6] = {0, 1, 2, 2, 3, 0};

constexpr unsigned int CIRCLE_POINTS = 36;

} // namespace

igpMeshProto::igpMeshProto(const char* const pName) : igpMesh(0, 0)
{
    const void* pPositions = nullptr;
    const void* pTexCoords = nullptr;
    const unsigned int* pIndices = nullptr;
    // Declared out here rather than in the circle branch because pPositions and pIndices may point
    // at these arrays until the buffers have been created.
    Position circle[CIRCLE_POINTS] = {};
    unsigned int circleIndices[CIRCLE_POINTS + 1] = {};

    if (!pName)
        return;

    if (std::strcmp(pName, "SpriteGameMesh.m.proto.veko") == 0)
    {
        numVerts = 4;
        numIndices = 6;
        pPositions = GAME_POSITIONS;
        pTexCoords = GAME_TEXCOORDS;
        pIndices = GAME_INDICES;
    }
    if (std::strcmp(pName, "SpriteTriMesh.m.proto.veko") == 0)
    {
        numVerts = 8;
        numIndices = 4;
        pPositions = CORNER_PLACEHOLDERS;
        pIndices = TRI_INDICES;
    }
    if (std::strcmp(pName, "SpriteQuadMesh.m.proto.veko") == 0)
    {
        numVerts = 8;
        numIndices = 6;
        pPositions = CORNER_PLACEHOLDERS;
        pIndices = QUAD_INDICES;
    }
    if (std::strcmp(pName, "SpriteCircleMesh.m.proto.veko") == 0)
    {
        numVerts = CIRCLE_POINTS;
        numIndices = CIRCLE_POINTS + 1;
        // Single precision throughout: the float nearest 2 pi, a float step, float angles.
        const float step = 6.2831855f / static_cast<float>(CIRCLE_POINTS);
        // The step is about 0.1745 radians, or 10 degrees, so point 9 lies near (0, 1) and point
        // 18 near (-1, 0). The last point stands at 350 degrees, and the extra index 0 after the
        // loop draws the segment that closes the circle.
        for (unsigned int i = 0; i < CIRCLE_POINTS; ++i)
        {
            const float angle = static_cast<float>(i) * step;
            circle[i] = {cosf(angle), sinf(angle), 0.0f};
            circleIndices[i] = i;
        }
        circleIndices[CIRCLE_POINTS] = 0;
        pPositions = circle;
        pIndices = circleIndices;
    }

    if (!pPositions)
        return;

    // For the game mesh this gives 4 * 12 = 48 bytes of positions, 4 * 8 = 32 of texture
    // coordinates and 6 * 4 = 24 of indices.
    vertexBufferPos = CreateVertexBuffer(numVerts * sizeof(Position), pPositions);
    if (pTexCoords)
        vertexBufferTexCoord = CreateVertexBuffer(numVerts * sizeof(TexCoord), pTexCoords);
    indexBuffer = CreateIndexBuffer(numIndices * sizeof(unsigned int), pIndices);

    // ActivateMesh skips absent optional buffers, so holding all seven lets a prototype replace
    // whatever the previous mesh left in those registers.
    constBufferProjection = CreateConstantBuffer(MATRIX_BYTES);
    constBufferView = CreateConstantBuffer(MATRIX_BYTES);
    constBufferWorld = CreateConstantBuffer(MATRIX_BYTES);
    constBufferUVCorrection = CreateConstantBuffer(MATRIX_BYTES);
    constBufferColor = CreateConstantBuffer(COLOR_BYTES);
    constBufferTriMatrix = CreateConstantBuffer(MATRIX_BYTES);
    constBufferQuadMatrix = CreateConstantBuffer(MATRIX_BYTES);
}

igpMeshProto::~igpMeshProto() = default;

} // namespace Veko
