// aocCamera: the game's handle on the standard 2D camera through which every sprite is drawn.
// It owns nothing; every operation forwards to the camera found when the handle was made, and
// a change reaches the sprites at the camera's next Update.
//
// Made before the content exists (or after it is gone) the handle holds no camera: its
// operations then do nothing, the getters leave their outputs as they are and the screen size
// reads 0.
#pragma once

#include "../SpryteExport.h"
#include "../../tensel/Vec3.h"

namespace Veko
{

class aocGame;
class igpCamera;

class SPRYTE_API aocCamera
{
public:
    // Finds the standard camera (CAMERA_1) in the camera manager; the game is not used.
    explicit aocCamera(aocGame* game);
    aocCamera(const aocCamera&) = default;
    aocCamera& operator=(const aocCamera&) = default;
    // The camera stays with the camera manager.
    virtual ~aocCamera();

    // The visible box; the near and far distances become zMin and zMax.
    void setOrthographic(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
    void Get(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax);

    void setOrientAndPosition(const Vec3& up, const Vec3& lookAt, const Vec3& pos);
    // As setOrientAndPosition(upPoint - pos, tar, pos).
    void SetHelper(Vec3& upPoint, Vec3& tar, Vec3& pos);
    void GetHelper(Vec3& upPoint, Vec3& tar, Vec3& pos, Vec3& upNorm, Vec3& forwardNorm,
                   Vec3& rightNorm);

    // Rebuilds the camera's matrices from what was set.
    void Update();

    void getPos(Vec3& out) const;
    // From the look-at point towards the camera.
    void getDir(Vec3& out) const;
    void getUp(Vec3& out) const;
    void getLookAt(Vec3& out) const;
    void getRight(Vec3& out) const;

    // The camera's viewport size: the window's client size for the standard camera.
    int getScreenWidth() const;
    int getScreenHeight() const;

private:
    igpCamera* pCamera;
};

} // namespace Veko
