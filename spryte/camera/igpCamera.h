// igpCamera: the engine's internal camera. Holds a perspective or orthographic projection, an
// orientation and position, a viewport and the frustum derived from them, and produces the view
// and projection matrices every draw uploads. Parameters take effect at updateCamera only.
#pragma once

#include "Align16.h"
#include "../SpryteExport.h"

#include "../../tensel/Mat4.h"
#include "../../tensel/Vec3.h"

#include <cstdint>

namespace Veko
{

class SPRYTE_API igpCamera : public Align16
{
public:
    enum Type : std::int32_t
    {
        PERSPECTIVE = 0,
        ORTHOGRAPHIC = 1
    };

    enum Name : std::int32_t
    {
        CAMERA_0 = 0,
        CAMERA_1 = 1,
        NOT_INITIALIZED = 10,
        NullCamera = 11
    };

    // Zero matrices, zero vectors, the name NOT_INITIALIZED and the given type. Distances, box,
    // plane sizes and viewport start at zero.
    explicit igpCamera(Type type);
    igpCamera(const igpCamera&) = default;
    igpCamera& operator=(const igpCamera&) = default;
    virtual ~igpCamera();

    Type getType() const;

    // The text of a name ("igpCamera::CAMERA_1", ..., "igpCamera::Unknown" for any other value);
    // a static string, never null.
    static const char* NameText(Name name);
    void SetName(Name name);
    // The name's text copied into one 128-character buffer shared by every camera; the next
    // call overwrites it.
    char* GetName() const;

    // Projection parameters; none of them rebuilds a matrix.
    void setPerspective(float fovyDegrees, float aspect, float nearDist, float farDist);
    void setOrthographic(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
    void Get(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) const;
    void setFieldOfView(float radians);
    void getFieldOfView(float& radians) const;
    void setNearDist(float nearDist);
    void getNearDist(float& nearDist) const;

    // Stores the viewport and sets it on the immediate context at once (when there is one).
    void setViewport(int x, int y, int width, int height);
    // Sets the stored viewport on the immediate context again.
    void privSetViewState();
    int getScreenWidth() const;
    int getScreenHeight() const;

    // up need be neither unit length nor orthogonal to the view direction.
    void setOrientAndPosition(const Vec3& up, const Vec3& lookAt, const Vec3& pos);
    // setOrientAndPosition(upPoint - pos, tar, pos).
    void SetHelper(Vec3& upPoint, Vec3& tar, Vec3& pos);
    // Position, look-at point, the point one unit up from the position and the three unit
    // directions; the first three fed back to SetHelper restore the orientation.
    void GetHelper(Vec3& upPoint, Vec3& tar, Vec3& pos, Vec3& upNorm, Vec3& forwardNorm,
                   Vec3& rightNorm);

    // Rebuilds plane sizes, frustum corners and normals, projection and view matrix.
    void updateCamera();

    Mat4& getViewMatrix();
    Mat4& getProjMatrix();

    void getPos(Vec3& out) const;
    void getDir(Vec3& out) const;
    void getUp(Vec3& out) const;
    void getLookAt(Vec3& out) const;
    void getRight(Vec3& out) const;

    void getNearTopLeft(Vec3& out) const;
    void getNearTopRight(Vec3& out) const;
    void getNearBottomLeft(Vec3& out) const;
    void getNearBottomRight(Vec3& out) const;
    void getFarTopLeft(Vec3& out) const;
    void getFarTopRight(Vec3& out) const;
    void getFarBottomLeft(Vec3& out) const;
    void getFarBottomRight(Vec3& out) const;

    // Unit outward normals of the six frustum planes, as of the last updateCamera.
    void getFrontNorm(Vec3& out) const;
    void getBackNorm(Vec3& out) const;
    void getRightNorm(Vec3& out) const;
    void getLeftNorm(Vec3& out) const;
    void getTopNorm(Vec3& out) const;
    void getBottomNorm(Vec3& out) const;

private:
    void privCalcPlaneHeightWidth();
    void privCalcFrustumVerts();
    void privCalcFrustumCollisionNormals();
    void privUpdateProjectionMatrix();
    void privUpdateViewMatrix();

    Mat4 projMatrix;
    Mat4 viewMatrix;

    // vDir points from the look-at point towards the position: the camera looks along -vDir.
    Vec3 vDir;
    Vec3 vRight;
    Vec3 vUp;
    Vec3 vPos;
    Vec3 vLookAt;

    Vec3 nearTopLeft;
    Vec3 nearTopRight;
    Vec3 nearBottomLeft;
    Vec3 nearBottomRight;
    Vec3 farTopLeft;
    Vec3 farTopRight;
    Vec3 farBottomLeft;
    Vec3 farBottomRight;

    Vec3 frontNorm;
    Vec3 backNorm;
    Vec3 rightNorm;
    Vec3 leftNorm;
    Vec3 topNorm;
    Vec3 bottomNorm;

    Type type;

    float nearDist;
    float farDist;
    float fovy;
    float aspectRatio;

    float nearHeight;
    float nearWidth;
    float farHeight;
    float farWidth;

    float xMin;
    float yMin;
    float zMin;
    float xMax;
    float yMax;
    float zMax;

    std::int32_t viewportX;
    std::int32_t viewportY;
    std::int32_t viewportWidth;
    std::int32_t viewportHeight;

public:
    // The identity the camera manager finds the camera by (SetName writes it).
    Name name;
};

} // namespace Veko
