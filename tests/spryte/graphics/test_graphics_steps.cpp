// The calls of each graphics object's four steps, in order, on a running game: states, program
// and mesh binding, camera and per-kind uploads, the draw, and the return to the frame's base
// state. Also what is left of them without a current camera, and the null object's silence.

#include "graphics_test_util.h"

#include <spryte/app/Engine.h>
#include <spryte/render/GraphicsObject_Null.h>
#include <spryte/camera/igpCamera.h>
#include <spryte/managers/igpCameraMan.h>

#include <memory>

namespace
{

using namespace graphics_test;
using namespace Veko;
using Texts = std::vector<std::string>;

// Ref turns a pointer into text, so two different states give two different strings, and a test
// that compares these texts also checks which object was bound.
std::string Rs(ID3D11RasterizerState* state)
{
    return "RSSetState(" + Ref(state) + ")";
}

// The zeros are the blend factor and the last argument is the sample mask with every bit set. A
// call that passes another factor or mask gives another text and fails the comparison.
std::string Blend(ID3D11BlendState* state)
{
    return "OMSetBlendState(" + Ref(state) + ", [0, 0, 0, 0], 0xffffffff)";
}

// The text holds the size of an upload but not its contents: a matrix of sixteen floats reads "<64
// bytes>", a colour of four floats "<16 bytes>". Wrong values of the right size would therefore
// pass here.
std::string Update(ID3D11Buffer* buffer, int bytes)
{
    return "UpdateSubresource(" + Ref(buffer) + ", 0, null, <" + std::to_string(bytes) +
           " bytes>, 0, 0)";
}

void Append(Texts& to, const Texts& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// Unused and Null both end up as a null texture pointer. What separates them is the row's raster
// member: with it set, SetStateCalls expects a rasterizer call; without it, two null bindings.
enum class Tex
{
    Unused,
    Opaque,
    Alpha,
    Null
};

struct StepsRow
{
    const char* label;
    // The order of Kinds() is part of this table: if its entries move, these numbers must move
    // with them. The last three rows share index 4 and differ only in their texture.
    std::size_t kind; // index into Kinds()
    Tex texture;
    // What SetState sets: the rasterizer state (null: none), or the texture and maybe alpha.
    ID3D11RasterizerState* Engine::*raster;
    // The per-kind uploads after the common part, with their sizes.
    std::vector<std::pair<ID3D11Buffer * igpMesh::*, int>> uploads;
    // Written as a number because the recorded text shows it so: 3 is a line strip, 4 a triangle
    // list.
    unsigned topology; // D3D11_PRIMITIVE_TOPOLOGY value
    // In a line strip n indices give n - 1 segments, so the wire triangle's 4 indices draw its
    // three sides. In a triangle list the quad's 6 indices make two triangles.
    unsigned indices;
    // True just for the rows that set a rasterizer state, since only those have one to put back.
    bool restoresRaster;
};

// The order inside uploads matters, because the recorded calls are compared as a sequence: the
// quad and the wire triangle send the colour before their corners, while the textured sprite sends
// its correction before the colour.
const StepsRow kStepRows[] = {
    {"quad",
     0,
     Tex::Unused,
     &Engine::pRasterStateSolid,
     {{&igpMesh::constBufferColor, 16}, {&igpMesh::constBufferQuadMatrix, 64}},
     4,
     6,
     true},
    {"wire triangle",
     1,
     Tex::Unused,
     &Engine::pRasterStateWireframe,
     {{&igpMesh::constBufferColor, 16}, {&igpMesh::constBufferTriMatrix, 64}},
     3,
     4,
     true},
    {"wire circle",
     2,
     Tex::Unused,
     &Engine::pRasterStateWireframe,
     {{&igpMesh::constBufferColor, 16}},
     3,
     37,
     true},
    {"wire box",
     3,
     Tex::Unused,
     &Engine::pRasterStateWireframe,
     {{&igpMesh::constBufferColor, 16}},
     3,
     6,
     true},
    {"textured sprite, opaque texture",
     4,
     Tex::Opaque,
     nullptr,
     {{&igpMesh::constBufferUVCorrection, 64}, {&igpMesh::constBufferColor, 16}},
     4,
     6,
     false},
    {"textured sprite, texture with alpha",
     4,
     Tex::Alpha,
     nullptr,
     {{&igpMesh::constBufferUVCorrection, 64}, {&igpMesh::constBufferColor, 16}},
     4,
     6,
     false},
    {"textured sprite without a texture",
     4,
     Tex::Null,
     nullptr,
     {{&igpMesh::constBufferUVCorrection, 64}, {&igpMesh::constBufferColor, 16}},
     4,
     6,
     false},
};

// Expected calls of the state steps of one row.
Texts SetStateCalls(const StepsRow& row, Engine& engine, igpTextureObject* texture)
{
    // A null pointer to member counts as false, so the textured rows fall through to the texture
    // cases below.
    if (row.raster)
        return {Rs(engine.*row.raster)};
    // Without a texture there is no slot to ask for, so slot 0 is expected, with an explicit null
    // for both view and sampler. No blend call is expected either.
    if (!texture)
        return {"PSSetShaderResources(0, 1, [null])", "PSSetSamplers(0, 1, [null])"};
    Texts calls = {"PSSetShaderResources(" + std::to_string(texture->textureSlot) + ", 1, [" +
                       Ref(texture->pShaderResourceView) + "])",
                   "PSSetSamplers(" + std::to_string(texture->samplerSlot) + ", 1, [" +
                       Ref(texture->pSampler) + "])"};
    // An opaque texture expects no blend call at all, not a call that sets the opaque state.
    if (texture->hasAlpha)
        calls.push_back(Blend(engine.pBlendStateAlpha));
    return calls;
}

// The return to opaque blending is expected from every row, even from those that never changed the
// blend state; the solid rasterizer state follows it only where restoresRaster says so.
Texts RestoreCalls(const StepsRow& row, Engine& engine)
{
    Texts calls = {Blend(engine.pBlendStateOpaque)};
    if (row.restoresRaster)
        calls.push_back(Rs(engine.pRasterStateSolid));
    return calls;
}

void CheckStepCalls()
{
    // For each row the expected list is built from the object's own mesh and shader pointers, then
    // compared with two recordings: one of Render, one of the four steps called by hand. Both must
    // match in content and order.
    RunOneFrame(
        400, 300,
        []
        {
            Engine& engine = TheEngine();
            std::unique_ptr<igpTextureObject> opaque(MakeTexture(1, 1, {0xFFFFFFFFu}, false));
            // The textures are created outside the loop and lent to the objects as raw pointers;
            // being declared first, they outlive each object made below.
            std::unique_ptr<igpTextureObject> alpha(MakeTexture(1, 1, {0x80FFFFFFu}, true));
            // Slots away from 0 show that the texture's own slots are used.
            alpha->textureSlot = 2;
            alpha->samplerSlot = 1;

            for (const StepsRow& row : kStepRows)
            {
                SCOPED_TRACE(row.label);
                const Kind& kind = Kinds()[row.kind];
                igpTextureObject* texture = row.texture == Tex::Opaque  ? opaque.get()
                                            : row.texture == Tex::Alpha ? alpha.get()
                                                                        : nullptr;
                // 0.25, 0.5, 0.75 and 1 play no part in the comparison, which sees only the 16
                // bytes of the colour upload.
                std::unique_ptr<GraphicsObject> object(
                    MakeKind(kind, texture, aocColor(0.25f, 0.5f, 0.75f, 1.0f)));
                igpMesh* mesh = object->pMesh;
                igpShaderObject* shader = object->pShaderObj;

                Texts want = SetStateCalls(row, engine, texture);
                want.push_back("VSSetShader(" + Ref(shader->pVertexShader) + ", null, 0)");
                want.push_back("IASetInputLayout(" + Ref(shader->pInputLayout) + ")");
                want.push_back("PSSetShader(" + Ref(shader->pPixelShader) + ", null, 0)");
                // The mesh's binding calls are not spelled out but recorded from a real
                // ActivateMesh call. This test thus fixes where the binding happens in the
                // sequence, not what it consists of.
                Append(want, Record([&] { mesh->ActivateMesh(); }));
                // View, projection and world come first and in this order for every kind; the
                // row's own uploads follow them.
                want.push_back(Update(mesh->constBufferView, 64));
                want.push_back(Update(mesh->constBufferProjection, 64));
                want.push_back(Update(mesh->constBufferWorld, 64));
                for (const auto& [buffer, bytes] : row.uploads)
                    want.push_back(Update(mesh->*buffer, bytes));
                // 42 is DXGI_FORMAT_R32_UINT, so the indices are 32 bits wide; the 0 after it is
                // the byte offset into the buffer.
                want.push_back("IASetIndexBuffer(" + Ref(mesh->indexBuffer) + ", 42, 0)");
                want.push_back("IASetPrimitiveTopology(" + std::to_string(row.topology) + ")");
                want.push_back("DrawIndexed(" + std::to_string(row.indices) + ", 0, 0)");
                Append(want, RestoreCalls(row, engine));

                EXPECT_EQ(Record([&] { object->Render(); }), want);
                // Running the steps after Render, on the same object, also shows that Render adds
                // no call of its own and that a second pass repeats the first.
                EXPECT_EQ(Record(
                              [&]
                              {
                                  object->SetState();
                                  object->SetDataGPU();
                                  object->Draw();
                                  object->RestoreState();
                              }),
                          want);
            }
        });
}

TEST(GraphicsSteps, EachKindsCallsInOrder)
{
    RUN_ISOLATED(CheckStepCalls());
}

// Without a current camera an object cannot place itself: it uploads and draws nothing, so it
// never draws with the matrices the previous object left in the shared buffers. The state
// steps still run, so the pipeline ends at its base state as always.
void CheckNoCurrentCamera()
{
    RunOneFrame(400, 300,
                []
                {
                    Engine& engine = TheEngine();
                    std::unique_ptr<igpTextureObject> alpha(MakeTexture(1, 1, {0x80FFFFFFu}, true));
                    // Selecting this name leaves GetCurrent returning null, which the next line
                    // asserts before anything is built on it.
                    igpCameraMan::SetCurrent(igpCamera::NOT_INITIALIZED);
                    ASSERT_EQ(igpCameraMan::GetCurrent(), nullptr);

                    for (const StepsRow& row : kStepRows)
                    {
                        SCOPED_TRACE(row.label);
                        igpTextureObject* texture =
                            row.texture == Tex::Alpha ? alpha.get() : nullptr;
                        // No opaque texture is made here, so such a row would run with a null
                        // pointer and merely repeat the row without a texture.
                        if (row.texture == Tex::Opaque)
                            continue;
                        std::unique_ptr<GraphicsObject> object(
                            MakeKind(Kinds()[row.kind], texture, aocColor()));
                        // The shader and mesh bindings are missing from the list too, not only
                        // uploads and draw. For the wire triangle three calls remain: wireframe
                        // state, opaque blending, solid state.
                        Texts want = SetStateCalls(row, engine, texture);
                        Append(want, RestoreCalls(row, engine));
                        EXPECT_EQ(Record([&] { object->Render(); }), want);
                    }
                    // Puts a camera back so that the rest of the frame does not run without one.
                    igpCameraMan::SetCurrent(igpCamera::CAMERA_1);
                    EXPECT_NE(igpCameraMan::GetCurrent(), nullptr);
                });
}

TEST(GraphicsSteps, NoCurrentCameraDrawsNothing)
{
    RUN_ISOLATED(CheckNoCurrentCamera());
}

void CheckNullObject()
{
    RunOneFrame(400, 300,
                []
                {
                    // The mesh and shader are real ones, so the silence checked below comes from
                    // the object itself and not from absent resources.
                    GraphicsObject_Null object(FindMesh(igpMesh::SPRITE_QUAD),
                                               FindShader(igpShaderObject::SpriteQuad));
                    EXPECT_EQ(object.GetMesh(), FindMesh(igpMesh::SPRITE_QUAD));
                    // The steps are called directly as well as through Render, so a step that did
                    // make a call could not hide behind a Render that skips it.
                    EXPECT_EQ(Record(
                                  [&]
                                  {
                                      object.Render();
                                      object.SetState();
                                      object.SetDataGPU();
                                      object.Draw();
                                      object.RestoreState();
                                  }),
                              Texts{});
                });
}

TEST(GraphicsSteps, NullObjectMakesNoCall)
{
    RUN_ISOLATED(CheckNullObject());
}

} // namespace
