// The built-in content of a game: made before the game's LoadContent, destroyed first in the
// teardown.
//
// privCreateContent runs in privPreLoadContent once the game holder holds this game and the
// device holder the device, so everything made here reaches both; the stored width and height
// are the requested size. privDestroyContent runs only for a game that got that far (a game whose
// start failed skips it), before the device holder goes and the Direct3D objects are released.

#include <spryte/app/igpGame.h>

#include <spryte/camera/igpCamera.h>
#include <spryte/managers/igpCameraMan.h>
#include <spryte/managers/igpMeshNodeMan.h>
#include <spryte/render/igpMeshProto.h>
#include <spryte/managers/igpShaderObjectNodeMan.h>
#include <spryte/render/igpShaderObject_SpriteGame.h>
#include <spryte/render/igpShaderObject_SpriteQuad.h>
#include <spryte/render/igpShaderObject_SpriteWireBox.h>
#include <spryte/render/igpShaderObject_SpriteWireLine.h>
#include <spryte/render/igpShaderObject_SpriteWireTri.h>
#include <spryte/managers/igpTexNodeMan.h>
#include <spryte/render/igpTextureProto.h>

#include <tensel/Vec3.h>

namespace Veko
{

namespace
{

// The default image: every sprite without a texture of its own, and every texture whose file
// cannot be opened, shows it.
constexpr const char* DefaultTextureFile = "HotPink.t.veko";

void CreateManagers()
{
    igpShaderObjectNodeMan::Create(0, 1);
    igpMeshNodeMan::Create(0, 1);
    igpTexNodeMan::Create(0, 1);
    igpCameraMan::Create(0, 1);
}

// Each addition goes to the front: the active list ends up circle, quad, triangle, game.
void CreateMeshes()
{
    igpMeshNodeMan::Add(igpMesh::SPRITE_GAME, new igpMeshProto("SpriteGameMesh.m.proto.veko"));
    igpMeshNodeMan::Add(igpMesh::SPRITE_TRI, new igpMeshProto("SpriteTriMesh.m.proto.veko"));
    igpMeshNodeMan::Add(igpMesh::SPRITE_QUAD, new igpMeshProto("SpriteQuadMesh.m.proto.veko"));
    igpMeshNodeMan::Add(igpMesh::SPRITE_CIRCLE, new igpMeshProto("SpriteCircleMesh.m.proto.veko"));
}

void CreateShaderObjects()
{
    igpShaderObjectNodeMan::Add(new igpShaderObject_SpriteGame(igpShaderObject::SpriteGame));
    igpShaderObjectNodeMan::Add(new igpShaderObject_SpriteWireBox(igpShaderObject::SpriteWireBox));
    igpShaderObjectNodeMan::Add(new igpShaderObject_SpriteWireTri(igpShaderObject::SpriteWireTri));
    igpShaderObjectNodeMan::Add(
        new igpShaderObject_SpriteWireLine(igpShaderObject::SpriteWireLine));
    igpShaderObjectNodeMan::Add(new igpShaderObject_SpriteQuad(igpShaderObject::SpriteQuad));
}

void CreateDefaultTexture()
{
    igpTextureProto* texture = new igpTextureProto();
    texture->Set(DefaultTextureFile, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
    igpTexNodeMan::Add(igpTextureObject::HotPink, texture);
}

// The standard 2D camera: world units are pixels, the origin at the window's centre, y up; it
// looks down -z from the origin and sees depths 0 to 1000.
void CreateCamera(int width, int height)
{
    igpCamera* camera = new igpCamera(igpCamera::ORTHOGRAPHIC);
    camera->setViewport(0, 0, width, height);
    const int w = camera->getScreenWidth();
    const int h = camera->getScreenHeight();
    camera->setOrthographic(float(-w) * 0.5f, float(w) * 0.5f, float(-h) * 0.5f, float(h) * 0.5f,
                            0.0f, 1000.0f);
    camera->setOrientAndPosition(Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, -1.0f),
                                 Vec3(0.0f, 0.0f, 0.0f));
    igpCameraMan::Add(igpCamera::CAMERA_1, camera);
    igpCameraMan::SetCurrent(igpCamera::CAMERA_1);
    camera->updateCamera();
}

} // namespace

void igpGame::privCreateContent()
{
    CreateManagers();
    CreateMeshes();
    CreateShaderObjects();
    CreateDefaultTexture();
    CreateCamera(width, height);
}

// Each manager deletes the resources its nodes hold: the built-in ones and the game's own.
void igpGame::privDestroyContent()
{
    igpCameraMan::Destroy();
    igpShaderObjectNodeMan::Destroy();
    igpMeshNodeMan::Destroy();
    igpTexNodeMan::Destroy();
}

// Null without a camera manager (before the content exists or after the teardown) or without
// a camera of that name.
igpCamera* igpGame::GetCamera()
{
    igpCameraNode* node = igpCameraMan::Find(igpCamera::CAMERA_1);
    return node ? node->pCamera : nullptr;
}

} // namespace Veko
