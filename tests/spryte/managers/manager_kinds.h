// The four resource pools seen through one shape, so that their common behaviour is tested once
// for all of them; and a device for the shader pool, whose search key is a real program.
#pragma once

#include <spryte/camera/igpCamera.h>
#include <spryte/managers/igpCameraMan.h>
#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/render/igpMesh.h>
#include <spryte/managers/igpMeshNodeMan.h>
#include <spryte/render/igpShaderObject.h>
#include <spryte/managers/igpShaderObjectNodeMan.h>
#include <spryte/managers/igpTexNodeMan.h>
#include <spryte/render/igpTextureObject.h>

#include <spryte/testing/d3d11_testing.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace managers_test
{

using namespace Veko;

// Resource objects that count their destruction.
class CountedMesh final : public igpMesh
{
public:
    explicit CountedMesh(int& deathCount) : igpMesh(0, 0), deaths(deathCount) {}
    ~CountedMesh() override { ++deaths; }

private:
    int& deaths;
};

class CountedShader final : public igpShaderObject
{
public:
    CountedShader(Name shaderName, int& deathCount)
        : igpShaderObject(shaderName), deaths(deathCount)
    {
    }
    ~CountedShader() override { ++deaths; }

private:
    int& deaths;
};

class CountedTexture final : public igpTextureObject
{
public:
    explicit CountedTexture(int& deathCount) : deaths(deathCount) {}
    ~CountedTexture() override { ++deaths; }

private:
    int& deaths;
};

class CountedCamera final : public igpCamera
{
public:
    explicit CountedCamera(int& deathCount) : igpCamera(igpCamera::ORTHOGRAPHIC), deaths(deathCount)
    {
    }
    ~CountedCamera() override { ++deaths; }

private:
    int& deaths;
};

// Each kind: its manager, node and object types; three distinct names; how to make a counted
// object (named otherwise than the name it is added under, except for shader objects, which
// carry their name from construction); the two dump lines of its node; and whether the node's
// GetName hands out the object's own text buffer.
struct MeshKind
{
    using Man = igpMeshNodeMan;
    using Node = igpMeshNode;
    using Object = igpMesh;
    using Name = igpMesh::Name;
    static constexpr std::array<Name, 3> names = {igpMesh::CUBE, igpMesh::SPRITE_QUAD,
                                                  igpMesh::NOT_INITIALIZED};
    static constexpr const char* nodeLine = "      MeshNode(%p)\n";
    static constexpr const char* objectLine = "      Mesh(%p) \n";
    static constexpr bool nodeNameIsObjectBuffer = true;

    static Object* Make(Name, int& deaths)
    {
        Object* mesh = new CountedMesh(deaths);
        mesh->name = igpMesh::NULL_MESH;
        return mesh;
    }
    static Node* Add(Name name, Object* object) { return Man::Add(name, object); }
    static Object* Held(Node* node) { return node->GetMesh(); }
    static Name NameOf(Object* object) { return object->name; }
    static char* ObjectName(Object* object) { return object->GetName(); }
    static const char* Text(Name name) { return igpMesh::NameText(name); }
};

struct ShaderKind
{
    using Man = igpShaderObjectNodeMan;
    using Node = igpShaderObjectNode;
    using Object = igpShaderObject;
    using Name = igpShaderObject::Name;
    static constexpr std::array<Name, 3> names = {igpShaderObject::SpriteGame,
                                                  igpShaderObject::ColorByVertex,
                                                  igpShaderObject::Uninitialized};
    static constexpr const char* nodeLine = "      igpShaderObjectNode(%p)\n";
    static constexpr const char* objectLine = "      igpShaderObject(%p) \n";
    static constexpr bool nodeNameIsObjectBuffer = true;

    static Object* Make(Name name, int& deaths) { return new CountedShader(name, deaths); }
    static Node* Add(Name, Object* object) { return Man::Add(object); }
    static Object* Held(Node* node) { return node->GetShaderObject(); }
    static Name NameOf(Object* object) { return object->name; }
    static char* ObjectName(Object* object) { return object->GetName(); }
    static const char* Text(Name name) { return igpShaderObject::NameText(name); }
};

struct TextureKind
{
    using Man = igpTexNodeMan;
    using Node = igpTexNode;
    using Object = igpTextureObject;
    using Name = igpTextureObject::Name;
    static constexpr std::array<Name, 3> names = {
        igpTextureObject::HotPink, igpTextureObject::Duckweed, igpTextureObject::NullShader};
    static constexpr const char* nodeLine = "      igpTexNode(%p)\n";
    static constexpr const char* objectLine = "      igpTextureObject(%p) \n";
    static constexpr bool nodeNameIsObjectBuffer = false;

    // A fresh texture object is named Uninitialized.
    static Object* Make(Name, int& deaths) { return new CountedTexture(deaths); }
    static Node* Add(Name name, Object* object) { return Man::Add(name, object); }
    static Object* Held(Node* node) { return node->GetTextureObject(); }
    static Name NameOf(Object* object) { return object->name; }
    static char* ObjectName(Object* object) { return object->GetName(); }
    static const char* Text(Name name) { return igpTextureObject::NameText(name); }
};

struct CameraKind
{
    using Man = igpCameraMan;
    using Node = igpCameraNode;
    using Object = igpCamera;
    using Name = igpCamera::Name;
    static constexpr std::array<Name, 3> names = {igpCamera::CAMERA_1, igpCamera::CAMERA_0,
                                                  igpCamera::NullCamera};
    static constexpr const char* nodeLine = "      igpCameraNode(%p)\n";
    static constexpr const char* objectLine = "      Camera(%p) \n";
    static constexpr bool nodeNameIsObjectBuffer = true;

    // A fresh camera is named NOT_INITIALIZED.
    static Object* Make(Name, int& deaths) { return new CountedCamera(deaths); }
    static Node* Add(Name name, Object* object) { return Man::Add(name, object); }
    static Object* Held(Node* node) { return node->pCamera; }
    static Name NameOf(Object* object) { return object->name; }
    static char* ObjectName(Object* object) { return object->GetName(); }
    static const char* Text(Name name) { return igpCamera::NameText(name); }
};

// A device in the device holder for the life of a test; every pool is destroyed afterwards.
class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::d3d11_testing::Reset();
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                    D3D11_SDK_VERSION, &device, nullptr, &context),
                  S_OK);
        igpDirectXDeviceMan::Create(device, context);
    }

    void TearDown() override
    {
        igpCameraMan::Destroy();
        igpShaderObjectNodeMan::Destroy();
        igpMeshNodeMan::Destroy();
        igpTexNodeMan::Destroy();
        igpDirectXDeviceMan::Destroy();
        if (context)
            context->Release();
        if (device)
            device->Release();
        EXPECT_EQ(platform::d3d11_testing::OverReleaseCount(), 0u);
    }

    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    // Destructions of the counted objects; a member, as TearDown deletes what a test leaves.
    int deaths = 0;
};

// A dump line: the pattern with its one "%p" replaced by the pointer as printf prints it.
inline std::string Format(std::string pattern, const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    const std::size_t at = pattern.find("%p");
    return at == std::string::npos ? pattern : pattern.replace(at, 2, text);
}

// The "Name: " texts of the active list in a manager dump, front to back.
inline std::vector<std::string> ActiveNames(const std::string& dump)
{
    const std::string activeHead = "------ Active List ------";
    const std::string reserveHead = "------ Reserve List ------";
    const std::size_t from = dump.find(activeHead);
    const std::size_t to = dump.find(reserveHead);
    std::vector<std::string> names;
    if (from == std::string::npos || to == std::string::npos)
        return names;
    const std::string key = "      Name: ";
    for (std::size_t at = dump.find(key, from); at != std::string::npos && at < to;
         at = dump.find(key, at + 1))
    {
        const std::size_t start = at + key.size();
        names.push_back(dump.substr(start, dump.find(" \n", start) - start));
    }
    return names;
}

} // namespace managers_test
