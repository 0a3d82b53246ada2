// Helpers of the graphics-object tests: one frame of a running game, the built-in resources by
// name, textures made straight on the device, and readers of what the context recorded.
#pragma once

#include "AppTestSupport.h"

#include <spryte/render/GraphicsObject.h>
#include <spryte/sprites/aocColor.h>
#include <spryte/render/igpMesh.h>
#include <spryte/render/igpShaderObject.h>
#include <spryte/render/igpTextureObject.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace graphics_test
{

namespace d3dt = platform::d3d11_testing;
namespace ut = platform::testing;

// Runs a game of width x height whose only frame calls body in its Render (after the engine's
// clear and default states). Fails the test when body did not run.
void RunOneFrame(int width, int height, const std::function<void()>& body);

// The running game's engine part and the built-in resources; a missing one fails the test.
Veko::Engine& TheEngine();
Veko::igpMesh* FindMesh(Veko::igpMesh::Name name);
Veko::igpShaderObject* FindShader(Veko::igpShaderObject::Name name);
Veko::igpTextureObject* FindTexture(Veko::igpTextureObject::Name name);

// A texture object with a view and a point sampler of its own, made straight on the device.
// pixels are RGBA bytes packed into one word each (0xAABBGGRR), rows top to bottom.
Veko::igpTextureObject* MakeTexture(unsigned width, unsigned height,
                                    const std::vector<std::uint32_t>& pixels, bool hasAlpha);

// The context calls action made, as "Name(args)" texts.
std::vector<std::string> Record(const std::function<void()>& action);
// The UpdateSubresource calls action made: destination and uploaded floats.
struct Upload
{
    const void* buffer;
    std::vector<float> values;
    bool operator==(const Upload&) const = default;
};
std::vector<Upload> RecordUploads(const std::function<void()>& action);

// A buffer's contents as floats.
std::vector<float> Floats(ID3D11Buffer* buffer);
// The sixteen elements of a matrix as stored (m15 with its hint bits).
std::vector<float> Elements(const Veko::Mat4& m);
// The bit pattern of a float.
std::uint32_t Bits(float f);

std::string Ref(const IUnknown* object);

} // namespace graphics_test

namespace graphics_test
{

// The five drawing kinds behind one interface, each on its built-in mesh and shader object.
struct Kind
{
    const char* label;
    Veko::igpMesh::Name mesh;
    Veko::igpShaderObject::Name shader;
    // texture is used by the textured sprite only.
    std::function<Veko::GraphicsObject*(Veko::igpMesh*, Veko::igpShaderObject*,
                                        Veko::igpTextureObject* texture, const Veko::aocColor&)>
        make;
    std::function<void(Veko::GraphicsObject&, const Veko::aocColor&)> swapColor;
    std::function<Veko::aocColor*(Veko::GraphicsObject&)> getColor;
};
const std::vector<Kind>& Kinds();
// The kind's object on the resources the managers hold.
Veko::GraphicsObject* MakeKind(const Kind& kind, Veko::igpTextureObject* texture,
                               const Veko::aocColor& color);

} // namespace graphics_test
