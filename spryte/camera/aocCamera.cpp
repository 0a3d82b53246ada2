// aocCamera forwards to the standard camera it found; without one it does nothing.

#include <spryte/camera/aocCamera.h>

#include <spryte/camera/igpCamera.h>
#include <spryte/managers/igpCameraMan.h>

namespace Veko
{

namespace
{

// A camera that is not registered gives a null node, which becomes a null camera instead of being
// dereferenced.
igpCamera* FindStandardCamera()
{
    igpCameraNode* node = igpCameraMan::Find(igpCamera::CAMERA_1);
    return node ? node->pCamera : nullptr;
}

} // namespace

// The lookup runs only here, so a handle made too early stays empty even once the camera exists;
// make a new handle then.
aocCamera::aocCamera(aocGame*) : pCamera(FindStandardCamera()) {}

aocCamera::~aocCamera() = default;

void aocCamera::setOrthographic(float xMin, float xMax, float yMin, float yMax, float zMin,
                                float zMax)
{
    if (pCamera)
        pCamera->setOrthographic(xMin, xMax, yMin, yMax, zMin, zMax);
}

void aocCamera::Get(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    // Reads back the box last stored, which the matrices may not show until Update.
    if (pCamera)
        pCamera->Get(xMin, xMax, yMin, yMax, zMin, zMax);
}

void aocCamera::setOrientAndPosition(const Vec3& up, const Vec3& lookAt, const Vec3& pos)
{
    if (pCamera)
        pCamera->setOrientAndPosition(up, lookAt, pos);
}

void aocCamera::SetHelper(Vec3& upPoint, Vec3& tar, Vec3& pos)
{
    // upPoint is a point, so taking pos away leaves a direction: (0, 1, 5) - (0, 0, 5) gives up =
    // (0, 1, 0).
    if (pCamera)
        pCamera->setOrientAndPosition(upPoint - pos, tar, pos);
}

void aocCamera::GetHelper(Vec3& upPoint, Vec3& tar, Vec3& pos, Vec3& upNorm, Vec3& forwardNorm,
                          Vec3& rightNorm)
{
    if (pCamera)
        pCamera->GetHelper(upPoint, tar, pos, upNorm, forwardNorm, rightNorm);
}

void aocCamera::Update()
{
    if (pCamera)
        pCamera->updateCamera();
}

// The position and the axes change as soon as setOrientAndPosition runs, so this getter and those
// below need no Update first.
void aocCamera::getPos(Vec3& out) const
{
    if (pCamera)
        pCamera->getPos(out);
}

void aocCamera::getDir(Vec3& out) const
{
    if (pCamera)
        pCamera->getDir(out);
}

void aocCamera::getUp(Vec3& out) const
{
    if (pCamera)
        pCamera->getUp(out);
}

void aocCamera::getLookAt(Vec3& out) const
{
    if (pCamera)
        pCamera->getLookAt(out);
}

void aocCamera::getRight(Vec3& out) const
{
    if (pCamera)
        pCamera->getRight(out);
}

int aocCamera::getScreenWidth() const
{
    // 0 can also mean that the camera exists but its viewport has not been set.
    return pCamera ? pCamera->getScreenWidth() : 0;
}

int aocCamera::getScreenHeight() const
{
    return pCamera ? pCamera->getScreenHeight() : 0;
}

} // namespace Veko
