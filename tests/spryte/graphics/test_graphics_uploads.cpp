// What the graphics objects upload: corner matrices, the texture-coordinate correction and how
// the texture swaps change it, the camera's move of the world to the bottom-left corner, and
// the colour, owned by the object and swapped without touching anything else.

#include "graphics_test_util.h"

#include <spryte/render/GraphicsObject_SpriteGame.h>
#include <spryte/render/GraphicsObject_SpriteQuad.h>
#include <spryte/render/GraphicsObject_SpriteWireTri.h>
#include <spryte/sprites/aocRect.h>
#include <spryte/sprites/aocVec2D.h>
#include <spryte/camera/igpCamera.h>
#include <spryte/managers/igpCameraMan.h>

#include <tensel/Scale.h>
#include <tensel/Trans.h>

#include <cmath>
#include <memory>

namespace
{

using namespace graphics_test;
using namespace Veko;
using Floats16 = std::vector<float>;

// Compares sixteen matrix elements: rows 0 to 2 exactly; the last row to a few units in the
// last place, because a product carries m15's hint bits (1 plus up to 7 units) into the
// translation, and chained products let m15 itself drift past them.
void ExpectMatrix(const std::vector<float>& got, const Floats16& want)
{
    // On a wrong size this leaves ExpectMatrix only, before got is indexed; the caller carries on
    // with its next check.
    ASSERT_EQ(got.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        // Zeros in the last row are compared exactly as well: the spacing of floats next to zero
        // is so tiny that a tolerance built from it would mean nothing.
        if (i < 12 || want[i] == 0.0f)
        {
            EXPECT_EQ(got[i], want[i]) << "m" << i;
            continue;
        }
        // The distance from the wanted magnitude to the next larger float. For 400 it is 2^-15, so
        // sixteen of them allow about 0.0005; for 1 they allow about 0.000002.
        const float ulp = std::nextafter(std::fabs(want[i]), INFINITY) - std::fabs(want[i]);
        EXPECT_NEAR(got[i], want[i], 16.0f * ulp) << "m" << i;
    }
}

// One case of a corner matrix: how to make the object, which built-in resources it needs, and what
// its buffer must hold after an upload.
struct CornerRow
{
    const char* label;
    // Returns a new object that the caller must own; the loop below puts it into a unique_ptr at
    // once.
    std::function<GraphicsObject*(igpMesh*, igpShaderObject*)> make;
    igpMesh::Name mesh;
    igpShaderObject::Name shader;
    // A pointer to member, because the quad and the triangle upload their corners to different
    // buffers of the mesh.
    ID3D11Buffer* igpMesh::*buffer;
    // One row per corner, holding its x and y relative to the centre, then two zeros.
    Floats16 rows;
};

const aocColor kWhite(1, 1, 1, 1);

void CheckCornerRows()
{
    // Each expected row is a corner minus the centre, the last point passed. In the first case
    // (10, 10) - (15, 15) gives -5, -5 and (20, 10) - (15, 15) gives 5, -5.
    const CornerRow rows[] = {
        {"quad",
         [](igpMesh* m, igpShaderObject* s)
         {
             return new GraphicsObject_SpriteQuad(m, s, aocVec2D(10, 10), aocVec2D(20, 10),
                                                  aocVec2D(20, 20), aocVec2D(10, 20),
                                                  aocVec2D(15, 15), kWhite);
         },
         igpMesh::SPRITE_QUAD,
         igpShaderObject::SpriteQuad,
         &igpMesh::constBufferQuadMatrix,
         {-5, -5, 0, 0, 5, -5, 0, 0, 5, 5, 0, 0, -5, 5, 0, 0}},
        {"quad after Set",
         [](igpMesh* m, igpShaderObject* s)
         {
             auto* quad = new GraphicsObject_SpriteQuad(m, s, aocVec2D(10, 10), aocVec2D(20, 10),
                                                        aocVec2D(20, 20), aocVec2D(10, 20),
                                                        aocVec2D(15, 15), kWhite);
             // All five points are replaced, the centre included: (0.5, 3) - (1, 1) gives -0.5, 2.
             // Had the old centre (15, 15) stayed in use, that row would read -14.5, -12.
             quad->Set(aocVec2D(0, 0), aocVec2D(4, 0), aocVec2D(4, 3), aocVec2D(0.5f, 3),
                       aocVec2D(1, 1));
             return quad;
         },
         igpMesh::SPRITE_QUAD,
         igpShaderObject::SpriteQuad,
         &igpMesh::constBufferQuadMatrix,
         {-1, -1, 0, 0, 3, -1, 0, 0, 3, 2, 0, 0, -0.5f, 2, 0, 0}},
        {"wire triangle",
         [](igpMesh* m, igpShaderObject* s)
         {
             // Three corners fill rows 0 to 2; row 3 is expected to be all zeros, its last element
             // included.
             return new GraphicsObject_SpriteWireTri(m, s, aocVec2D(10, 10), aocVec2D(20, 10),
                                                     aocVec2D(15, 20), aocVec2D(15, 15), kWhite);
         },
         igpMesh::SPRITE_TRI,
         igpShaderObject::SpriteWireTri,
         &igpMesh::constBufferTriMatrix,
         {-5, -5, 0, 0, 5, -5, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0}},
        {"wire triangle after Set",
         [](igpMesh* m, igpShaderObject* s)
         {
             auto* tri =
                 new GraphicsObject_SpriteWireTri(m, s, aocVec2D(10, 10), aocVec2D(20, 10),
                                                  aocVec2D(15, 20), aocVec2D(15, 15), kWhite);
             // With the centre at (0, 1) the top corner (0, 7) becomes 0, 6, and both base corners
             // drop to y = -1.
             tri->Set(aocVec2D(-2, 0), aocVec2D(2, 0), aocVec2D(0, 7), aocVec2D(0, 1));
             return tri;
         },
         igpMesh::SPRITE_TRI,
         igpShaderObject::SpriteWireTri,
         &igpMesh::constBufferTriMatrix,
         {-2, -1, 0, 0, 2, -1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0}},
    };
    RunOneFrame(400, 300,
                [&]
                {
                    for (const CornerRow& row : rows)
                    {
                        SCOPED_TRACE(row.label);
                        igpMesh* mesh = FindMesh(row.mesh);
                        std::unique_ptr<GraphicsObject> object(
                            row.make(mesh, FindShader(row.shader)));
                        // The upload step alone fills the buffer, with no state or draw step
                        // before it. The buffer belongs to the mesh, and objects on the same mesh
                        // share it, so it is read back before the next row overwrites it.
                        object->SetDataGPU();
                        // The corner matrix carries no hint: every element exactly as listed, m15
                        // raw.
                        EXPECT_EQ(Floats(mesh->*row.buffer), row.rows);
                    }
                });
}

TEST(GraphicsUploads, CornerMatrixRows)
{
    RUN_ISOLATED(CheckCornerRows());
}

// A texture object of a given size; no GPU objects, which the upload does not need.
std::unique_ptr<igpTextureObject> SizedTexture(unsigned width, unsigned height)
{
    // Only the size is filled in, since the correction is worked out from width and height. Such a
    // texture is meant for SetDataGPU, not for the steps that bind its view and sampler.
    auto texture = std::make_unique<igpTextureObject>();
    texture->width = width;
    texture->height = height;
    return texture;
}

// Serves both as the correction that changes nothing and as the world matrix of an object that was
// never placed.
const Floats16 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One case of the correction: a texture size, a rectangle in texels, and the sixteen elements that
// must come out.
struct UVRow
{
    const char* label;
    bool hasTexture;
    // Read only when hasTexture is true; the row without a texture lists zeros as fillers.
    unsigned width, height;
    aocRect rect;
    Floats16 rows;
};

void CheckUVCorrection()
{
    // The diagonal holds the rectangle's size over the texture's, the last row its position over
    // the texture's. For the first case that is 32 / 256 and 16 / 128, both 0.125, then 64 / 256
    // and 32 / 128, both 0.25. Nothing is clamped: x = -2, width 8 on a texture 4 wide gives
    // offset -0.5 and scale 2.
    const UVRow rows[] = {
        {"part of a 256 x 128 texture",
         true,
         256,
         128,
         aocRect(64, 32, 32, 16),
         {0.125f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1, 0, 0.25f, 0.25f, 0, 1}},
        {"the whole texture", true, 40, 10, aocRect(0, 0, 40, 10), kIdentity},
        {"beyond the texture",
         true,
         4,
         8,
         aocRect(-2, 6, 8, 2),
         {2, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, -0.5f, 0.75f, 0, 1}},
        // Nothing to divide by: the mesh's own coordinates, never infinities.
        {"no texture", false, 0, 0, aocRect(64, 32, 32, 16), kIdentity},
        {"a texture of zero width", true, 0, 128, aocRect(64, 32, 32, 16), kIdentity},
        {"a texture of zero height", true, 256, 0, aocRect(64, 32, 32, 16), kIdentity},
    };
    RunOneFrame(400, 300,
                [&]
                {
                    igpMesh* mesh = FindMesh(igpMesh::SPRITE_GAME);
                    igpShaderObject* shader = FindShader(igpShaderObject::SpriteGame);
                    for (const UVRow& row : rows)
                    {
                        SCOPED_TRACE(row.label);
                        // Declared before the sprite, so it is destroyed after it: the sprite
                        // works with the bare pointer.
                        std::unique_ptr<igpTextureObject> texture =
                            row.hasTexture ? SizedTexture(row.width, row.height) : nullptr;
                        // The second rectangle, 0, 0, 1, 1, leaves no trace in the expected
                        // values: the correction depends only on the texture and on row.rect.
                        GraphicsObject_SpriteGame sprite(mesh, shader, texture.get(), row.rect,
                                                         aocRect(0, 0, 1, 1), aocVec2D(), kWhite);
                        sprite.SetDataGPU();
                        // The uploaded copy and the object's own matrix are both checked, so an
                        // error in the upload can be told from one in the calculation.
                        ExpectMatrix(Floats(mesh->constBufferUVCorrection), row.rows);
                        ExpectMatrix(Elements(*sprite.pUVCorrection), row.rows);
                    }
                });
}

TEST(GraphicsUploads, TextureCoordinateCorrection)
{
    RUN_ISOLATED(CheckUVCorrection());
}

// SwapTexture keeps the correction made for the old size; SwapTextureRect recomputes it for
// the texture held then.
void CheckTextureSwaps()
{
    RunOneFrame(
        400, 300,
        []
        {
            igpMesh* mesh = FindMesh(igpMesh::SPRITE_GAME);
            std::unique_ptr<igpTextureObject> wide = SizedTexture(256, 128);
            std::unique_ptr<igpTextureObject> narrow = SizedTexture(512, 64);
            // The same rectangle is used for both textures, so a change in the correction can only
            // come from the texture's size.
            const aocRect rect(64, 32, 32, 16);
            GraphicsObject_SpriteGame sprite(mesh, FindShader(igpShaderObject::SpriteGame),
                                             wide.get(), rect, aocRect(), aocVec2D(), kWhite);
            // From 256 x 128: scales 32 / 256 and 16 / 128, offsets 64 / 256 and 32 / 128.
            const Floats16 forWide = {0.125f, 0, 0, 0, 0,     0.125f, 0, 0,
                                      0,      0, 1, 0, 0.25f, 0.25f,  0, 1};

            // The pointer changes at once but the matrix does not. If the swap recomputed it, the
            // first element would be 32 / 512 = 0.0625 instead of 0.125.
            sprite.SwapTexture(narrow.get());
            EXPECT_EQ(sprite.pTexture, narrow.get());
            sprite.SetDataGPU();
            ExpectMatrix(Floats(mesh->constBufferUVCorrection), forWide);

            // Passing an unchanged rectangle still recomputes: on 512 x 64 the scales become 32 /
            // 512 = 0.0625 and 16 / 64 = 0.25, the offsets 64 / 512 = 0.125 and 32 / 64 = 0.5. A
            // caller that swaps to a texture of another size needs this second call.
            sprite.SwapTextureRect(rect);
            sprite.SetDataGPU();
            ExpectMatrix(Floats(mesh->constBufferUVCorrection),
                         {0.0625f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, 0.125f, 0.5f, 0, 1});

            // A rectangle at the origin leaves the offsets at zero; 256 / 512 and 32 / 64 both
            // give 0.5.
            sprite.SwapTextureRect(aocRect(0, 0, 256, 32));
            sprite.SetDataGPU();
            ExpectMatrix(Floats(mesh->constBufferUVCorrection),
                         {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

            // Back to no texture: the rectangle no longer means anything.
            sprite.SwapTexture(nullptr);
            // Needed for the identity to appear: swapping the texture alone would keep the 0.5
            // scales of the step before.
            sprite.SwapTextureRect(rect);
            sprite.SetDataGPU();
            ExpectMatrix(Floats(mesh->constBufferUVCorrection), kIdentity);
        });
}

TEST(GraphicsUploads, TextureSwapsAndTheCorrection)
{
    RUN_ISOLATED(CheckTextureSwaps());
}

// The standard camera looks at the window's centre; the world goes in moved by half the
// screen, so world positions count in pixels from the bottom-left corner.
void CheckCameraMove()
{
    // Half of 800 x 600 is 400 and 300, the amounts by which each expected translation below is
    // lower than the one set.
    RunOneFrame(800, 600,
                []
                {
                    igpMesh* mesh = FindMesh(igpMesh::SPRITE_QUAD);
                    igpCamera* camera = igpCameraMan::GetCurrent();
                    ASSERT_NE(camera, nullptr);
                    ASSERT_EQ(camera->getScreenWidth(), 800);
                    GraphicsObject_SpriteQuad quad(mesh, FindShader(igpShaderObject::SpriteQuad),
                                                   aocVec2D(0, 0), aocVec2D(1, 0), aocVec2D(1, 1),
                                                   aocVec2D(0, 1), aocVec2D(0, 0), kWhite);

                    // The move is applied after the object's own matrix. Placed at (15, 20), the
                    // quad goes in at 15 - 400 = -385 and 20 - 300 = -280. In the scaled row the
                    // translation is 100 - 400 = -300; a move made before the scaling would be
                    // doubled along x.
                    struct
                    {
                        const char* label;
                        Mat4 world;
                        Floats16 uploaded;
                    } rows[] = {
                        {"identity",
                         Mat4(Special::Identity),
                         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -400, -300, 0, 1}},
                        {"placed at (15, 20)",
                         Trans(15, 20, 0),
                         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -385, -280, 0, 1}},
                        {"scaled, then placed",
                         Scale(2, 3, 1) * Trans(100, 50, 0),
                         {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, -300, -250, 0, 1}},
                    };
                    for (const auto& row : rows)
                    {
                        SCOPED_TRACE(row.label);
                        // One quad serves all rows, so each SetWorld must replace the last matrix
                        // entirely, and a move left behind by an earlier upload would show up in
                        // the next row.
                        quad.SetWorld(row.world);
                        quad.SetDataGPU();
                        ExpectMatrix(Floats(mesh->constBufferWorld), row.uploaded);
                        // The object's own world matrix stays in window pixels.
                        EXPECT_EQ(Elements(quad.GetWorld()), Elements(row.world));
                        // Compared without tolerance: the camera's two matrices must arrive
                        // unchanged, m15's hint bits included. The move to the corner therefore
                        // sits in the world matrix alone, not in the view.
                        EXPECT_EQ(Floats(mesh->constBufferView), Elements(camera->getViewMatrix()));
                        EXPECT_EQ(Floats(mesh->constBufferProjection),
                                  Elements(camera->getProjMatrix()));
                    }
                });
}

TEST(GraphicsUploads, CameraMovesWorldToBottomLeft)
{
    RUN_ISOLATED(CheckCameraMove());
}

// Half of an odd screen size is not a whole pixel: the move is made in floats, not by halving
// the integer size.
void CheckOddSizedCameraMove()
{
    RunOneFrame(401, 301,
                []
                {
                    igpMesh* mesh = FindMesh(igpMesh::SPRITE_QUAD);
                    igpCamera* camera = igpCameraMan::GetCurrent();
                    ASSERT_NE(camera, nullptr);
                    ASSERT_EQ(camera->getScreenWidth(), 401);
                    ASSERT_EQ(camera->getScreenHeight(), 301);
                    GraphicsObject_SpriteQuad quad(mesh, FindShader(igpShaderObject::SpriteQuad),
                                                   aocVec2D(0, 0), aocVec2D(1, 0), aocVec2D(1, 1),
                                                   aocVec2D(0, 1), aocVec2D(0, 0), kWhite);
                    // The quad was never placed, so its world is still the identity and the
                    // uploaded translation is the move alone.
                    quad.SetDataGPU();
                    // 401 / 2 = 200.5 and 301 / 2 = 150.5, where integer halves would give 200 and
                    // 150. ExpectMatrix allows about 0.0002 here, far less than the half pixel in
                    // question.
                    ExpectMatrix(Floats(mesh->constBufferWorld),
                                 {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -200.5f, -150.5f, 0, 1});
                });
}

TEST(GraphicsUploads, CameraMoveOfAnOddSizedWindowKeepsTheHalfPixel)
{
    RUN_ISOLATED(CheckOddSizedCameraMove());
}

// The colour is the object's own copy: the constructor's argument can change afterwards,
// SwapColor changes the next upload's colour and nothing else, and GetColor hands out the
// copy itself.
void CheckColour()
{
    RunOneFrame(
        400, 300,
        []
        {
            // Only the textured sprite uses it; the other kinds ignore the argument.
            std::unique_ptr<igpTextureObject> texture = SizedTexture(64, 64);
            for (const Kind& kind : Kinds())
            {
                SCOPED_TRACE(kind.label);
                aocColor given(0.1f, 0.2f, 0.3f, 0.4f);
                std::unique_ptr<GraphicsObject> object(MakeKind(kind, texture.get(), given));
                // The mesh's colour buffer is the key by which the colour is picked out of the
                // recorded uploads below.
                ID3D11Buffer* colourBuffer = object->pMesh->constBufferColor;
                aocColor* owned = kind.getColor(*object);
                EXPECT_NE(owned, &given);
                // Changed after construction but before the first upload. An object that kept a
                // pointer to its argument would now upload 0.9 instead of 0.1, 0.2, 0.3, 0.4.
                given.Set(0.9f, 0.9f, 0.9f, 0.9f);

                const std::vector<Upload> before = RecordUploads([&] { object->SetDataGPU(); });
                // The expectation is the first recording with just the colour's values replaced,
                // so the later comparison also demands the same buffers in the same order and the
                // same matrices.
                std::vector<Upload> want = before;
                std::size_t colourUploads = 0;
                for (Upload& u : want)
                    if (u.buffer == colourBuffer)
                    {
                        EXPECT_EQ(u.values, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
                        u.values = {0.5f, 0.625f, 0.75f, 1.0f};
                        ++colourUploads;
                    }
                // Guards the loop above: with no colour upload found, its check would never have
                // run and the test would prove nothing.
                EXPECT_EQ(colourUploads, 1u);

                kind.swapColor(*object, aocColor(0.5f, 0.625f, 0.75f, 1.0f));
                // The swap writes into the colour the object already has, so a pointer obtained
                // from GetColor before it stays good.
                EXPECT_EQ(kind.getColor(*object), owned);
                EXPECT_EQ(RecordUploads([&] { object->SetDataGPU(); }), want);

                // Writing through the pointer is enough to change the next upload, with no
                // SwapColor in between: green goes from 0.625 to 0 and the other channels stay as
                // swapped.
                owned->green = 0.0f;
                object->SetDataGPU();
                EXPECT_EQ(Floats(colourBuffer), (std::vector<float>{0.5f, 0.0f, 0.75f, 1.0f}));
            }
        });
}

TEST(GraphicsUploads, ColourIsOwnedAndSwapped)
{
    RUN_ISOLATED(CheckColour());
}

// The world matrix is the object's own, 16-byte aligned, the identity until set; the
// textured sprite's correction is aligned too.
void CheckOwnedMatrices()
{
    RunOneFrame(
        400, 300,
        []
        {
            std::unique_ptr<igpTextureObject> texture = SizedTexture(8, 8);
            for (const Kind& kind : Kinds())
            {
                SCOPED_TRACE(kind.label);
                std::unique_ptr<GraphicsObject> object(MakeKind(kind, texture.get(), kWhite));
                // The address is checked because a matrix allocated with weaker alignment could
                // still land on a multiple of 16 now and then; each kind gets its own object here.
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object->pWorld) % 16, 0u);
                // GetWorld refers to the object's matrix itself, not to a temporary copy.
                EXPECT_EQ(&object->GetWorld(), object->pWorld);
                // Compared through ExpectMatrix because the stored m15 may carry hint bits and so
                // differ slightly from 1.
                ExpectMatrix(Elements(object->GetWorld()), kIdentity);
                EXPECT_EQ(object->GetMesh(), FindMesh(kind.mesh));
                EXPECT_EQ(object->pShaderObj, FindShader(kind.shader));

                Mat4 moved = Trans(3, 4, 5);
                object->SetWorld(moved);
                // Overwriting the local matrix must not reach the object: m12, the x translation
                // at the start of the last row, still reads 3. It would be 0 if SetWorld had kept
                // a reference.
                moved = Trans(0, 0, 0);
                EXPECT_EQ(object->GetWorld().m12(), 3.0f);
            }
            // Made directly, since Kind hands out a plain GraphicsObject pointer and the
            // correction is a member of the textured sprite.
            GraphicsObject_SpriteGame sprite(FindMesh(igpMesh::SPRITE_GAME),
                                             FindShader(igpShaderObject::SpriteGame), texture.get(),
                                             aocRect(0, 0, 8, 8), aocRect(), aocVec2D(), kWhite);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sprite.pUVCorrection) % 16, 0u);
        });
}

TEST(GraphicsUploads, OwnedMatrices)
{
    RUN_ISOLATED(CheckOwnedMatrices());
}

} // namespace
