// The display texts of the four name enumerations, as StringThis holds them.

#include <spryte/managers/StringThis.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Veko;

// Checks the display text that StringThis gives for names of the mesh, shader, texture and camera
// enumerations, and that two StringThis objects do not share their text. Case converts one name
// and copies the text into a TextCase, and a single loop then compares the collected rows. Numbers
// that carry no name in an enumeration are expected to give that enumeration's own Unknown text.
struct TextCase
{
    // A copy of its own, because the StringThis it is taken from ends with the call to Case.
    std::string made; // the text StringThis holds
    const char* expected;
};

// The enumeration type selects the text, not the number alone: 4 gives Mesh::Unknown as a mesh
// name and igpShaderObject::Unknown as a shader name.
template <typename NameT>
TextCase Case(NameT name, const char* expected)
{
    StringThis text(name);
    // The cast runs the conversion to char*, and the string member copies the characters before
    // the local object is destroyed.
    return {static_cast<char*>(text), expected};
}

TEST(StringThis, GivesTheTextOfEveryNameAndAnUnknownTextOtherwise)
{
    // The unnamed values lie inside an enumeration as well as outside: mesh value 4 falls in the
    // gap between SPHERE (3) and SPRITE_GAME (5), while -1 is below all mesh names.
    const std::vector<TextCase> cases = {
        Case(igpMesh::CUBE, "Mesh::CUBE"),
        Case(igpMesh::PYRAMID, "Mesh::PYRAMID"),
        Case(igpMesh::CRATE, "Mesh::CRATE"),
        Case(igpMesh::SPHERE, "Mesh::SPHERE"),
        Case(igpMesh::SPRITE_GAME, "Mesh::SPRITE_GAME"),
        Case(igpMesh::SPRITE_TRI, "Mesh::SPRITE_TRI"),
        Case(igpMesh::SPRITE_CIRCLE, "Mesh::SPRITE_CIRCLE"),
        Case(igpMesh::SPRITE_QUAD, "Mesh::SPRITE_QUAD"),
        Case(igpMesh::NULL_MESH, "Mesh::NULL_MESH"),
        Case(igpMesh::NOT_INITIALIZED, "Mesh::NOT_INITIALIZED"),
        Case(static_cast<igpMesh::Name>(4), "Mesh::Unknown"),
        Case(static_cast<igpMesh::Name>(-1), "Mesh::Unknown"),

        Case(igpShaderObject::NullShader, "igpShaderObject::NullShader"),
        Case(igpShaderObject::ColorByVertex, "igpShaderObject::ColorByVertex"),
        Case(igpShaderObject::FlatTexture, "igpShaderObject::FlatTexture"),
        Case(igpShaderObject::LightTexture, "igpShaderObject::LightTexture"),
        Case(igpShaderObject::SpriteGame, "igpShaderObject::SpriteGame"),
        Case(igpShaderObject::SpriteQuad, "igpShaderObject::SpriteQuad"),
        Case(igpShaderObject::SpriteWireBox, "igpShaderObject::SpriteWireBox"),
        Case(igpShaderObject::SpriteWireTri, "igpShaderObject::SpriteWireTri"),
        Case(igpShaderObject::SpriteWireLine, "igpShaderObject::SpriteWireLine"),
        Case(igpShaderObject::Uninitialized, "igpShaderObject::Uninitialized"),
        Case(static_cast<igpShaderObject::Name>(4), "igpShaderObject::Unknown"),
        Case(static_cast<igpShaderObject::Name>(11), "igpShaderObject::Unknown"),

        Case(igpTextureObject::NullShader, "igpTextureObject::NullShader"),
        Case(igpTextureObject::Duckweed, "igpTextureObject::Duckweed"),
        Case(igpTextureObject::HotPink, "igpTextureObject::HotPink"),
        Case(igpTextureObject::Uninitialized, "igpTextureObject::Uninitialized"),
        Case(static_cast<igpTextureObject::Name>(1), "igpTextureObject::Unknown"),
        Case(static_cast<igpTextureObject::Name>(16), "igpTextureObject::Unknown"),

        Case(igpCamera::CAMERA_0, "igpCamera::CAMERA_0"),
        Case(igpCamera::CAMERA_1, "igpCamera::CAMERA_1"),
        Case(igpCamera::NOT_INITIALIZED, "igpCamera::NOT_INITIALIZED"),
        Case(igpCamera::NullCamera, "igpCamera::NullCamera"),
        Case(static_cast<igpCamera::Name>(2), "igpCamera::Unknown"),
        Case(static_cast<igpCamera::Name>(12), "igpCamera::Unknown"),
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.made, c.expected);
}

TEST(StringThis, EachObjectKeepsItsOwnText)
{
    StringThis mesh(igpMesh::CRATE);
    StringThis camera(igpCamera::CAMERA_1);
    // Both objects stay alive to the end of the test, so the two pointers can be read after both
    // conversions.
    char* meshText = mesh;
    char* cameraText = camera;
    EXPECT_NE(meshText, cameraText);
    // The second conversion left the first text alone, unlike GetName of a mesh, where all meshes
    // write to one buffer.
    EXPECT_STREQ(meshText, "Mesh::CRATE");
    EXPECT_STREQ(cameraText, "igpCamera::CAMERA_1");
}

} // namespace
