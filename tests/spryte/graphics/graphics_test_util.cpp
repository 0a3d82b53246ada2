/*
 * Runs test code inside the first frame of a scripted game and gives it what it needs to check the
 * engine's graphics objects. RunOneFrame supplies the live game, and the lookups by name,
 * MakeTexture and MakeKind work on that game's managers and device, so they belong inside its
 * body. Record and RecordUploads bracket an action with clears of one shared recording and return
 * what the action left there. Kinds is a table of the sprite graphics objects that lets one test
 * loop over them through the base type.
 */
#include "graphics_test_util.h"

#include <spryte/app/Engine.h>
#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/app/igpGame.h>
#include <spryte/app/igpGameMan.h>
#include <spryte/managers/igpMeshNodeMan.h>
#include <spryte/managers/igpShaderObjectNodeMan.h>
#include <spryte/managers/igpTexNodeMan.h>
#include <spryte/Platform.h>

#include <cstring>

namespace graphics_test
{

using namespace Veko;

void RunOneFrame(int width, int height, const std::function<void()>& body)
{
    // The callbacks capture locals by reference, which holds because Run returns before they go
    // out of scope.
    spryte_test::ScriptedGame game;
    bool ran = false;
    game.onInitialize = [&](spryte_test::ScriptedGame& g)
    { g.Engine().SetWidthHeight(width, height); };
    // The quit message is pumped in the first frame, which is then the last.
    game.onLoadContent = [](spryte_test::ScriptedGame&) { PostQuitMessage(0); };
    game.onRender = [&](spryte_test::ScriptedGame& g)
    {
        // Later renders are skipped, so the body runs at most once.
        if (g.frame != 1)
            return;
        body();
        // Set only after the body returns, so a run that never reaches the first render fails
        // below. A fatal assertion in the body merely returns from it, and still counts as having
        // run.
        ran = true;
    };
    game.Run();
    EXPECT_TRUE(ran);
}

Engine& TheEngine()
{
    igpGame* game = igpGameMan::GetGame();
    EXPECT_NE(game, nullptr);
    return *game;
}

// A missing name is reported as a non-fatal failure with the name's text, and the caller gets
// null. Otherwise the result is the node's own pointer, not a copy.
igpMesh* FindMesh(igpMesh::Name name)
{
    igpMeshNode* node = igpMeshNodeMan::Find(name);
    EXPECT_NE(node, nullptr) << igpMesh::NameText(name);
    return node ? node->pMesh : nullptr;
}

igpShaderObject* FindShader(igpShaderObject::Name name)
{
    igpShaderObjectNode* node = igpShaderObjectNodeMan::Find(name);
    EXPECT_NE(node, nullptr) << igpShaderObject::NameText(name);
    return node ? node->pShaderObj : nullptr;
}

igpTextureObject* FindTexture(igpTextureObject::Name name)
{
    igpTexNode* node = igpTexNodeMan::Find(name);
    EXPECT_NE(node, nullptr) << igpTextureObject::NameText(name);
    return node ? node->pTexture : nullptr;
}

// Expects width * height pixels, rows packed without gaps, one 32-bit value per texel with red in
// the lowest byte: 0xFF0000FF is opaque red. hasAlpha only sets the flag on the object; the format
// has an alpha channel either way. The object is registered nowhere here, so it is the caller's to
// dispose of.
igpTextureObject* MakeTexture(unsigned width, unsigned height,
                              const std::vector<std::uint32_t>& pixels, bool hasAlpha)
{
    ID3D11Device* device = igpDirectXDeviceMan::GetDevice();
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    // The row pitch is in bytes: a texture 2 texels wide has 8 bytes a row.
    const D3D11_SUBRESOURCE_DATA init{pixels.data(), width * 4, 0};
    ID3D11Texture2D* texture = nullptr;
    EXPECT_EQ(device->CreateTexture2D(&desc, &init, &texture), S_OK);

    igpTextureObject* object = new igpTextureObject();
    object->width = width;
    object->height = height;
    object->hasAlpha = hasAlpha;
    EXPECT_EQ(device->CreateShaderResourceView(texture, nullptr, &object->pShaderResourceView),
              S_OK);
    if (texture)
        texture->Release(); // the view keeps it

    D3D11_SAMPLER_DESC sampler{};
    // Point filtering returns exact texel values, with no blending between neighbours.
    sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    // The zero left by the braces is not a value of this enum, so one is named although the filter
    // does no comparison.
    sampler.ComparisonFunc = D3D11_COMPARISON_NEVER;
    sampler.MaxLOD = D3D11_FLOAT32_MAX;
    EXPECT_EQ(device->CreateSamplerState(&sampler, &object->pSampler), S_OK);
    return object;
}

// The first clear drops calls made before the action, and the texts are taken before the second
// one empties the recording. Calls cannot be nested: an inner Record would erase what the outer
// one had gathered.
std::vector<std::string> Record(const std::function<void()>& action)
{
    d3dt::ClearRecording();
    action();
    std::vector<std::string> texts = d3dt::RecordedTexts();
    d3dt::ClearRecording();
    return texts;
}

std::vector<Upload> RecordUploads(const std::function<void()>& action)
{
    d3dt::ClearRecording();
    action();
    std::vector<Upload> uploads;
    for (const d3dt::RecordedCall& call : d3dt::RecordedCalls())
    {
        if (call.name != "UpdateSubresource")
            continue;
        Upload upload{call.objects.empty() ? nullptr : call.objects[0], {}};
        // Whole floats only: 64 bytes give the 16 values of a matrix, and trailing bytes short of
        // a float are dropped.
        upload.values.resize(call.data.size() / sizeof(float));
        std::memcpy(upload.values.data(), call.data.data(), upload.values.size() * sizeof(float));
        uploads.push_back(upload);
    }
    d3dt::ClearRecording();
    return uploads;
}

std::vector<float> Floats(ID3D11Buffer* buffer)
{
    const std::vector<std::uint8_t> bytes = d3dt::ResourceBytes(buffer);
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

// Lists the elements in index order, m0 to m15, so a matrix can be compared with a plain list of
// floats.
std::vector<float> Elements(const Mat4& m)
{
    return {m.m0(), m.m1(), m.m2(),  m.m3(),  m.m4(),  m.m5(),  m.m6(),  m.m7(),
            m.m8(), m.m9(), m.m10(), m.m11(), m.m12(), m.m13(), m.m14(), m.m15()};
}

// Comparing bits is stricter than comparing floats: 0.0f gives 0 and -0.0f gives 0x80000000,
// though the two compare equal.
std::uint32_t Bits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

std::string Ref(const IUnknown* object)
{
    return d3dt::Ref(object);
}

} // namespace graphics_test

#include <spryte/render/GraphicsObject_SpriteGame.h>
#include <spryte/render/GraphicsObject_SpriteQuad.h>
#include <spryte/render/GraphicsObject_SpriteWireBox.h>
#include <spryte/render/GraphicsObject_SpriteWireCircle.h>
#include <spryte/render/GraphicsObject_SpriteWireTri.h>
#include <spryte/sprites/aocRect.h>
#include <spryte/sprites/aocVec2D.h>

namespace graphics_test
{

namespace
{

// T cannot be deduced and must be named. It has to be the type that make creates, because the
// colour functions cast the base reference to T without a check.
template <class T>
Kind KindOf(
    const char* label, igpMesh::Name mesh, igpShaderObject::Name shader,
    std::function<GraphicsObject*(igpMesh*, igpShaderObject*, igpTextureObject*, const aocColor&)>
        make)
{
    return {label,
            mesh,
            shader,
            std::move(make),
            [](GraphicsObject& o, const aocColor& c) { static_cast<T&>(o).SwapColor(c); },
            [](GraphicsObject& o) { return static_cast<T&>(o).GetColor(); }};
}

} // namespace

// Built on first use and kept for the whole process. That works across several games because
// entries hold only names and functions; meshes and shaders are looked up anew in MakeKind.
const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds = {
        KindOf<GraphicsObject_SpriteQuad>(
            "quad", igpMesh::SPRITE_QUAD, igpShaderObject::SpriteQuad,
            [](igpMesh* m, igpShaderObject* s, igpTextureObject*, const aocColor& c)
            {
                return new GraphicsObject_SpriteQuad(m, s, aocVec2D(10, 10), aocVec2D(20, 10),
                                                     aocVec2D(20, 20), aocVec2D(10, 20),
                                                     aocVec2D(15, 15), c);
            }),
        KindOf<GraphicsObject_SpriteWireTri>(
            "wire triangle", igpMesh::SPRITE_TRI, igpShaderObject::SpriteWireTri,
            [](igpMesh* m, igpShaderObject* s, igpTextureObject*, const aocColor& c)
            {
                return new GraphicsObject_SpriteWireTri(m, s, aocVec2D(10, 10), aocVec2D(20, 10),
                                                        aocVec2D(15, 20), aocVec2D(15, 15), c);
            }),
        KindOf<GraphicsObject_SpriteWireCircle>(
            "wire circle", igpMesh::SPRITE_CIRCLE, igpShaderObject::SpriteWireLine,
            [](igpMesh* m, igpShaderObject* s, igpTextureObject*, const aocColor& c)
            { return new GraphicsObject_SpriteWireCircle(m, s, c); }),
        KindOf<GraphicsObject_SpriteWireBox>(
            "wire box", igpMesh::SPRITE_GAME, igpShaderObject::SpriteWireBox,
            [](igpMesh* m, igpShaderObject* s, igpTextureObject*, const aocColor& c) {
                // Shares its mesh with the textured sprite below; the shader and the object type
                // tell them apart.
                return new GraphicsObject_SpriteWireBox(m, s, aocRect(50, 50, 20, 10),
                                                        aocVec2D(0, 0), c);
            }),
        KindOf<GraphicsObject_SpriteGame>(
            "textured sprite", igpMesh::SPRITE_GAME, igpShaderObject::SpriteGame,
            [](igpMesh* m, igpShaderObject* s, igpTextureObject* t, const aocColor& c)
            {
                // The only kind here that uses the texture argument. Its region is one texel, so a
                // 1 x 1 texture is enough.
                return new GraphicsObject_SpriteGame(m, s, t, aocRect(0, 0, 1, 1),
                                                     aocRect(50, 50, 20, 10), aocVec2D(0, 0), c);
            }),
    };
    return kinds;
}

// Each call makes a new object, which the caller owns. The texture matters only to the textured
// sprite.
GraphicsObject* MakeKind(const Kind& kind, igpTextureObject* texture, const aocColor& color)
{
    return kind.make(FindMesh(kind.mesh), FindShader(kind.shader), texture, color);
}

} // namespace graphics_test
