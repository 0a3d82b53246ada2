// Which pixels triangles and lines cover: the top-left rule with pixel centres at +0.5, the
// diamond-exit rule of aliased lines, wireframe edges and culling. Coordinates are target
// pixels (origin top-left, y down); each expected picture can be checked by hand.
#include "raster_fixture.h"

using namespace rastertest;

namespace
{

using Picture = std::vector<std::string>;

class Coverage : public RasterTest
{
protected:
    Picture Tri(float x0, float y0, float x1, float y1, float x2, float y2, UINT size = 8)
    {
        Clear();
        DrawVertices({At(x0, y0), At(x1, y1), At(x2, y2)}, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        return RasterTest::Coverage(size, size);
    }
};

} // namespace

TEST_F(Coverage, SquareWithEdgesOnPixelCentresKeepsItsTopAndLeftEdges)
{
    // Corners on the centres of pixels (1, 1) and (5, 5): the centres on the left and top
    // edges are inside, those on the right and bottom edges are not.
    Clear();
    DrawVertices({At(1.5f, 1.5f), At(5.5f, 1.5f), At(5.5f, 5.5f), At(1.5f, 1.5f), At(5.5f, 5.5f),
                  At(1.5f, 5.5f)},
                 D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    EXPECT_EQ(RasterTest::Coverage(8, 8),
              (Picture{"........", ".####...", ".####...", ".####...", ".####...", "........",
                       "........", "........"}));
}

TEST_F(Coverage, HalvesOfAnIntegerSquareShareTheirDiagonalOnce)
{
    // (0,0) (5,0) (5,5): 10 centres strictly inside plus the 5 on its left (diagonal) edge.
    EXPECT_EQ(Tri(0, 0, 5, 0, 5, 5), (Picture{"#####...", ".####...", "..###...", "...##...",
                                              "....#...", "........", "........", "........"}));
    // (0,5) (0,0) (5,5): the diagonal is now a right edge; 10 pixels.
    EXPECT_EQ(Tri(0, 5, 0, 0, 5, 5), (Picture{"........", "#.......", "##......", "###.....",
                                              "####....", "........", "........", "........"}));
    // Winding does not change coverage.
    EXPECT_EQ(Tri(5, 5, 5, 0, 0, 0), Tri(0, 0, 5, 0, 5, 5));
}

TEST_F(Coverage, SplitSquareCoversEveryPixelOnceAtAnySubPixelOffset)
{
    // Additive blending: a pixel drawn twice would read 2 x 40.
    SetBlend(D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE);
    const float c = 40.0f / 255.0f;
    for (int oy = 0; oy < 16; ++oy)
        for (int ox = 0; ox < 16; ++ox)
            for (int diagonal = 0; diagonal < 2; ++diagonal)
            {
                const float x0 = 2 + ox / 16.0f, y0 = 3 + oy / 16.0f;
                const float x1 = x0 + 6.5f, y1 = y0 + 5.25f;
                const Vertex a = At(x0, y0, c, c, c, c), b = At(x1, y0, c, c, c, c),
                             d = At(x1, y1, c, c, c, c), e = At(x0, y1, c, c, c, c);
                Clear();
                if (diagonal == 0)
                    DrawVertices({a, b, d, a, d, e}, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
                else
                    DrawVertices({a, b, e, b, d, e}, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
                const auto p = Pixels();
                for (UINT y = 0; y < H; ++y)
                    for (UINT x = 0; x < W; ++x)
                    {
                        // The rectangle's rule: centre in [x0, x1) x [y0, y1).
                        const float cx = x + 0.5f, cy = y + 0.5f;
                        const bool inside = cx >= x0 && cx < x1 && cy >= y0 && cy < y1;
                        ASSERT_EQ(Pixel(p, x, y)[0], inside ? 40 : 0)
                            << "offset (" << ox << ", " << oy << ")/16, diagonal " << diagonal
                            << ", pixel (" << x << ", " << y << ")";
                    }
            }
}

TEST_F(Coverage, LineStripsLightThePixelsWhoseDiamondsTheyLeave)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<float, float>> points;
        Picture expected;
    };
    const Case cases[] = {
        {"centre to centre: the last pixel is not drawn",
         {{0.5f, 0.5f}, {4.5f, 0.5f}},
         {"####....", "........", "........", "........"}},
        {"from inside a diamond off centre, ending inside the next-but-three",
         {{0.2f, 1.5f}, {4.1f, 1.5f}},
         {"........", "####....", "........", "........"}},
        {"strip corner: the second segment starts in the pixel the first did not draw",
         {{0.5f, 0.5f}, {4.5f, 0.5f}, {4.5f, 3.5f}},
         {"#####...", "....#...", "....#...", "........"}},
        {"diagonal through centres",
         {{0.5f, 0.5f}, {3.5f, 3.5f}},
         {"#.......", ".#......", "..#.....", "........"}},
        {"x-major on the bottom corners of row 0 (included)",
         {{0.5f, 1.0f}, {3.5f, 1.0f}},
         {"###.....", "........", "........", "........"}},
        {"y-major on the right corners of column 0 (included)",
         {{1.0f, 0.5f}, {1.0f, 3.5f}},
         {"#.......", "#.......", "#.......", "........"}},
        {"running left and up: the direction decides the last pixel",
         {{4.5f, 3.5f}, {0.5f, 3.5f}, {0.5f, 0.5f}},
         {"........", "#.......", "#.......", "#####..."}},
        {"shallow slope",
         {{0.5f, 0.5f}, {6.5f, 2.5f}},
         {"##......", "..###...", ".....#..", "........"}},
    };
    for (const Case& c : cases)
    {
        std::vector<Vertex> v;
        for (auto [x, y] : c.points)
            v.push_back(At(x, y));
        Clear();
        DrawVertices(v, D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP);
        EXPECT_EQ(RasterTest::Coverage(8, 4), c.expected) << c.what;
    }
}

TEST_F(Coverage, WireframeTriangleDrawsItsThreeEdgesAsLines)
{
    D3D11_RASTERIZER_DESC rs{};
    rs.FillMode = D3D11_FILL_WIREFRAME;
    rs.CullMode = D3D11_CULL_NONE;
    rs.DepthClipEnable = TRUE;
    SetRaster(rs);
    // Additive, so a pixel drawn by two edges would show it.
    SetBlend(D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE);
    const float c = 100.0f / 255.0f;
    DrawVertices({At(1.5f, 1.5f, c), At(5.5f, 1.5f, c), At(1.5f, 5.5f, c)},
                 D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // v0 -> v1 along row 1, v1 -> v2 down the diagonal, v2 -> v0 up column 1; each edge leaves
    // out its end pixel, which the next edge starts with.
    EXPECT_EQ(RasterTest::Coverage(8, 8),
              (Picture{"........", ".#####..", ".#..#...", ".#.#....", ".##.....", ".#......",
                       "........", "........"}));
    const auto p = Pixels();
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 8; ++x)
            EXPECT_TRUE(Pixel(p, x, y)[0] == 0 || Pixel(p, x, y)[0] == 100) << x << ", " << y;
}

TEST_F(Coverage, CullModesAndFrontFaceWinding)
{
    struct Case
    {
        D3D11_CULL_MODE cull;
        BOOL frontCounterClockwise;
        bool clockwiseDrawn, counterClockwiseDrawn;
    };
    const Case cases[] = {
        {D3D11_CULL_NONE, FALSE, true, true},   {D3D11_CULL_BACK, FALSE, true, false},
        {D3D11_CULL_FRONT, FALSE, false, true}, {D3D11_CULL_BACK, TRUE, false, true},
        {D3D11_CULL_FRONT, TRUE, true, false},
    };
    for (const Case& c : cases)
        for (const D3D11_FILL_MODE fill : {D3D11_FILL_SOLID, D3D11_FILL_WIREFRAME})
        {
            D3D11_RASTERIZER_DESC rs{};
            rs.FillMode = fill;
            rs.CullMode = c.cull;
            rs.FrontCounterClockwise = c.frontCounterClockwise;
            rs.DepthClipEnable = TRUE;
            SetRaster(rs);
            // Clockwise on the screen: right along the top, then down. Pixel (7, 0) lies inside
            // and on the top edge's line, so both fills light it.
            const bool cw = Tri(0.5f, 0.5f, 8.5f, 0.5f, 8.5f, 8.5f)[0][7] == '#';
            const bool ccw = Tri(0.5f, 0.5f, 8.5f, 8.5f, 8.5f, 0.5f)[0][7] == '#';
            EXPECT_EQ(cw, c.clockwiseDrawn) << "fill " << fill << " cull " << c.cull
                                            << " ccw-front " << c.frontCounterClockwise;
            EXPECT_EQ(ccw, c.counterClockwiseDrawn) << "fill " << fill << " cull " << c.cull
                                                    << " ccw-front " << c.frontCounterClockwise;
        }
}

TEST_F(Coverage, LongStripKeepsItsWindingAndCoversOnce)
{
    // 4002 vertices (2000 thin column pairs over rows 0..7), more than one batch of vertex
    // work: with back faces culled, a strip triangle of the wrong winding would leave a hole,
    // and additive blending shows any pixel drawn twice.
    D3D11_RASTERIZER_DESC rs{};
    rs.FillMode = D3D11_FILL_SOLID;
    rs.CullMode = D3D11_CULL_BACK;
    rs.DepthClipEnable = TRUE;
    SetRaster(rs);
    SetBlend(D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE);
    const float c = 40.0f / 255.0f;
    std::vector<Vertex> strip;
    for (int k = 0; k <= 2000; ++k)
    {
        const float x = k * (16.0f / 2000.0f);
        strip.push_back(At(x, 8, c, c, c, c));
        strip.push_back(At(x, 0, c, c, c, c));
    }
    DrawVertices(strip, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    const auto p = Pixels();
    for (UINT y = 0; y < H; ++y)
        for (UINT x = 0; x < W; ++x)
            ASSERT_EQ(Pixel(p, x, y)[0], y < 8 ? 40 : 0) << x << ", " << y;
}

TEST_F(Coverage, InputAssemblyHonoursOffsetsStartIndexAndBaseVertex)
{
    // The same triangle, (0,0) (5,0) (5,5), reached four ways; junk vertices cover the
    // whole target, so reading the wrong ones shows.
    const Vertex junk[3] = {At(0, 0), At(16, 0), At(0, 16)};
    const Vertex tri[3] = {At(0, 0), At(5, 0), At(5, 5)};
    const Picture expected = Tri(0, 0, 5, 0, 5, 5);
    auto upload = [&](std::initializer_list<Vertex> v, UINT offset)
    {
        std::vector<Vertex> all(v);
        SetVertices(all.data(), UINT(all.size() * sizeof(Vertex)), sizeof(Vertex));
        ID3D11Buffer* b[] = {vertexBuffer};
        UINT stride = sizeof(Vertex);
        context->IASetVertexBuffers(0, 1, b, &stride, &offset);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    };

    // A buffer offset of two vertices.
    Clear();
    upload({junk[0], junk[1], tri[0], tri[1], tri[2]}, 2 * sizeof(Vertex));
    context->Draw(3, 0);
    EXPECT_EQ(RasterTest::Coverage(8, 8), expected) << "buffer offset";

    // A start vertex.
    Clear();
    upload({junk[0], junk[1], tri[0], tri[1], tri[2]}, 0);
    context->Draw(3, 2);
    EXPECT_EQ(RasterTest::Coverage(8, 8), expected) << "start vertex";

    // 32-bit indices from a start index, plus a base vertex.
    Clear();
    upload({junk[0], tri[0], tri[1], tri[2], junk[1], junk[2]}, 0);
    SetIndices({4, 5, 0, 1, 2});
    context->DrawIndexed(3, 2, 1);
    EXPECT_EQ(RasterTest::Coverage(8, 8), expected) << "start index and base vertex";

    // An element offset inside a wider vertex: positions at byte 16 of 48-byte vertices.
    struct Wide
    {
        float pad[4];
        Vertex v;
    };
    const Wide wide[3] = {{{9, 9, 9, 9}, tri[0]}, {{9, 9, 9, 9}, tri[1]}, {{9, 9, 9, 9}, tri[2]}};
    const std::vector<D3D11_INPUT_ELEMENT_DESC> elements = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT,
         D3D11_INPUT_PER_VERTEX_DATA, 0}};
    UsePrograms(kPassVs, kColourPs, &elements);
    Clear();
    SetVertices(wide, sizeof wide, sizeof(Wide));
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->Draw(3, 0);
    EXPECT_EQ(RasterTest::Coverage(8, 8), expected) << "element offset";
}
