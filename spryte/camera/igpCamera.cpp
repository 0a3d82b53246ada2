/*
 * Turns stored camera parameters into view and projection matrices and a frustum. The projection
 * setters only store their values, while setOrientAndPosition also builds the three unit axes at
 * once. updateCamera derives everything else from these, so it has to run after the last change
 * and before the matrices, corners or normals are read. The viewport takes a path of its own: it
 * is stored and sent straight to the context that igpDirectXDeviceMan holds.
 */
#include <spryte/camera/igpCamera.h>

#include <spryte/Platform.h>
#include <tensel/Scale.h>
#include <tensel/Trans.h>
#include <spryte/app/igpDirectXDeviceMan.h>

#include <cmath>
#include <cstdio>

namespace Veko
{

namespace
{

// pi / 180 as a single-precision constant.
constexpr float kDegreesToRadians = 0.017453292f;

// Shared by every camera's GetName.
char nameBuffer[128];

// Without a context the call is dropped silently. A viewport stored by setViewport at that time
// reaches the device only through a later privSetViewState or setViewport.
void SetContextViewport(int x, int y, int width, int height)
{
    ID3D11DeviceContext* pContext = igpDirectXDeviceMan::GetContext();
    if (pContext == nullptr)
    {
        return;
    }
    D3D11_VIEWPORT viewport;
    viewport.TopLeftX = static_cast<float>(x);
    viewport.TopLeftY = static_cast<float>(y);
    viewport.Width = static_cast<float>(width);
    viewport.Height = static_cast<float>(height);
    // The full 0 to 1 range passes on the depth of the perspective matrix unchanged, since that
    // matrix yields 0 to 1 after the divide by w.
    viewport.MinDepth = 0.0f;
    viewport.MaxDepth = 1.0f;
    pContext->RSSetViewports(1, &viewport);
}

} // namespace

igpCamera::igpCamera(Type cameraType)
    : projMatrix(), viewMatrix(), vDir(), vRight(), vUp(), vPos(), vLookAt(), nearTopLeft(),
      nearTopRight(), nearBottomLeft(), nearBottomRight(), farTopLeft(), farTopRight(),
      farBottomLeft(), farBottomRight(), frontNorm(), backNorm(), rightNorm(), leftNorm(),
      topNorm(), bottomNorm(), type(cameraType), nearDist(0.0f), farDist(0.0f), fovy(0.0f),
      aspectRatio(0.0f), nearHeight(0.0f), nearWidth(0.0f), farHeight(0.0f), farWidth(0.0f),
      xMin(0.0f), yMin(0.0f), zMin(0.0f), xMax(0.0f), yMax(0.0f), zMax(0.0f), viewportX(0),
      viewportY(0), viewportWidth(0), viewportHeight(0), name(NOT_INITIALIZED)
{
}

igpCamera::~igpCamera() = default;

igpCamera::Type igpCamera::getType() const
{
    return type;
}

const char* igpCamera::NameText(Name value)
{
    switch (value)
    {
    case CAMERA_0:
        return "igpCamera::CAMERA_0";
    case CAMERA_1:
        return "igpCamera::CAMERA_1";
    case NOT_INITIALIZED:
        return "igpCamera::NOT_INITIALIZED";
    case NullCamera:
        return "igpCamera::NullCamera";
    }
    // Reached by a value that is none of the enumerators, such as an integer cast to Name.
    return "igpCamera::Unknown";
}

void igpCamera::SetName(Name value)
{
    name = value;
}

char* igpCamera::GetName() const
{
    // The text is copied because callers get a writable pointer, which must not lead into a string
    // literal. Two results held at once show the same text, that of the later call.
    std::snprintf(nameBuffer, sizeof(nameBuffer), "%s", NameText(name));
    return nameBuffer;
}

void igpCamera::setPerspective(float fovyDegrees, float aspect, float nearDistance,
                               float farDistance)
{
    // The angle is kept in radians: 60 degrees becomes about 1.0472.
    fovy = fovyDegrees * kDegreesToRadians;
    aspectRatio = aspect;
    nearDist = nearDistance;
    farDist = farDistance;
}

void igpCamera::setOrthographic(float xMinimum, float xMaximum, float yMinimum, float yMaximum,
                                float zMinimum, float zMaximum)
{
    xMin = xMinimum;
    xMax = xMaximum;
    yMin = yMinimum;
    yMax = yMaximum;
    zMin = zMinimum;
    zMax = zMaximum;
    // Near and far follow the depth box, so getNearDist returns zMin after this call.
    nearDist = zMinimum;
    farDist = zMaximum;
    // Placeholders until updateCamera derives the plane sizes again.
    farHeight = yMaximum - yMinimum;
    farWidth = xMaximum - xMinimum;
}

void igpCamera::Get(float& xMinimum, float& xMaximum, float& yMinimum, float& yMaximum,
                    float& zMinimum, float& zMaximum) const
{
    xMinimum = xMin;
    xMaximum = xMax;
    yMinimum = yMin;
    yMaximum = yMax;
    zMinimum = zMin;
    zMaximum = zMax;
}

void igpCamera::setFieldOfView(float radians)
{
    // Takes radians with no conversion, unlike setPerspective: 60 degrees has to arrive here as
    // about 1.0472.
    fovy = radians;
}

void igpCamera::getFieldOfView(float& radians) const
{
    radians = fovy;
}

void igpCamera::setNearDist(float nearDistance)
{
    // Moves the near plane of the perspective matrix and of the frustum corners. zMin stays as it
    // was, and the orthographic matrix reads zMin.
    nearDist = nearDistance;
}

void igpCamera::getNearDist(float& nearDistance) const
{
    nearDistance = nearDist;
}

void igpCamera::setViewport(int x, int y, int width, int height)
{
    viewportX = x;
    viewportY = y;
    viewportWidth = width;
    viewportHeight = height;
    SetContextViewport(x, y, width, height);
}

void igpCamera::privSetViewState()
{
    // Needed after other code has set a different viewport on the context, or when the viewport
    // was stored before there was a context.
    SetContextViewport(viewportX, viewportY, viewportWidth, viewportHeight);
}

int igpCamera::getScreenWidth() const
{
    return viewportWidth;
}

int igpCamera::getScreenHeight() const
{
    return viewportHeight;
}

// Builds a right-handed set of unit axes. With pos (0, 0, 5), lookAt (0, 0, 0) and up (0, 1, 1),
// vDir is (0, 0, 1), vRight is (1, 0, 0) and vUp is (0, 1, 0). lookAt must differ from pos, and up
// must not be parallel to the line between them; otherwise a zero vector is left with no direction
// to normalise.
void igpCamera::setOrientAndPosition(const Vec3& up, const Vec3& lookAt, const Vec3& pos)
{
    vLookAt = lookAt;

    vDir = -(lookAt - pos);
    vDir.norm();

    vRight = up.cross(vDir);
    vRight.norm();

    // Derived again from the other two axes, which drops any part of up that lies along the view
    // direction. The view matrix relies on the three being at right angles.
    vUp = vDir.cross(vRight);
    vUp.norm();

    vPos = pos;
}

void igpCamera::SetHelper(Vec3& upPoint, Vec3& tar, Vec3& pos)
{
    const Vec3 up = upPoint - pos;
    setOrientAndPosition(up, tar, pos);
}

void igpCamera::GetHelper(Vec3& upPoint, Vec3& tar, Vec3& pos, Vec3& upNorm, Vec3& forwardNorm,
                          Vec3& rightOut)
{
    pos = vPos;
    tar = vLookAt;
    upNorm = vUp;
    // One unit along vUp, so that SetHelper, which subtracts the position again, gets vUp back as
    // its up direction.
    upPoint = pos + upNorm;
    // Points from the camera to its target, which makes it the opposite of vDir.
    forwardNorm = tar - pos;
    forwardNorm.norm();
    rightOut = vRight;
}

void igpCamera::updateCamera()
{
    // The first three steps depend on their order: the corners need the plane sizes and the
    // normals need the corners. The two matrices read only the stored parameters and axes.
    privCalcPlaneHeightWidth();
    privCalcFrustumVerts();
    privCalcFrustumCollisionNormals();
    privUpdateProjectionMatrix();
    privUpdateViewMatrix();
}

void igpCamera::privCalcPlaneHeightWidth()
{
    // Half the opening angle gives half the height at distance 1. With 90 degrees the tangent is
    // 1, so a near distance of 1 gives a height of 2 and, at aspect 1.5, a width of 3; a far
    // distance of 10 gives 20 and 30.
    const float t = std::tan(fovy * 0.5f);
    nearHeight = 2.0f * t * nearDist;
    nearWidth = nearHeight * aspectRatio;
    farHeight = 2.0f * t * farDist;
    farWidth = farHeight * aspectRatio;
}

void igpCamera::privCalcFrustumVerts()
{
    // vDir points backwards, so the plane centres lie at the position minus vDir times the
    // distance.
    const Vec3 nearCenter = vPos - vDir * nearDist;
    const Vec3 farCenter = vPos - vDir * farDist;

    // Half the plane's size, because the corners are reached from its centre.
    const Vec3 nearUp = (vUp * nearHeight) * 0.5f;
    const Vec3 nearRight = (vRight * nearWidth) * 0.5f;
    const Vec3 farUp = (vUp * farHeight) * 0.5f;
    const Vec3 farRight = (vRight * farWidth) * 0.5f;

    nearTopLeft = nearCenter + nearUp - nearRight;
    nearTopRight = nearCenter + nearUp + nearRight;
    nearBottomLeft = nearCenter - nearUp - nearRight;
    nearBottomRight = nearCenter - nearUp + nearRight;

    farTopLeft = farCenter + farUp - farRight;
    farTopRight = farCenter + farUp + farRight;
    farBottomLeft = farCenter - farUp - farRight;
    farBottomRight = farCenter - farUp + farRight;
}

void igpCamera::privCalcFrustumCollisionNormals()
{
    // Three edges leave the near top left corner, and each pair of them spans one plane: front,
    // left and top. The order of the operands decides the sign of a cross product; swapping them
    // would turn the normal inwards.
    const Vec3 a = nearBottomLeft - nearTopLeft;
    const Vec3 b = nearTopRight - nearTopLeft;
    const Vec3 c = farTopLeft - nearTopLeft;

    frontNorm = a.cross(b);
    frontNorm.norm();
    leftNorm = c.cross(a);
    leftNorm.norm();
    topNorm = b.cross(c);
    topNorm.norm();

    // The opposite corner, far bottom right, supplies the edges for the other three planes in the
    // same way.
    const Vec3 d = farBottomLeft - farBottomRight;
    const Vec3 e = farTopRight - farBottomRight;
    const Vec3 f = nearBottomRight - farBottomRight;

    backNorm = d.cross(e);
    backNorm.norm();
    rightNorm = e.cross(f);
    rightNorm.norm();
    bottomNorm = f.cross(d);
    bottomNorm.norm();
}

void igpCamera::privUpdateProjectionMatrix()
{
    if (type == PERSPECTIVE)
    {
        // 90 degrees gives c = 1, and a narrower angle gives a larger c and so a larger image. The
        // angle and the aspect ratio must not be zero, and near and far must differ, or the
        // divisions below have a zero divisor.
        const float c = 1.0f / std::tan(fovy * 0.5f);
        const float n = nearDist;
        const float f = farDist;

        projMatrix.m0(c / aspectRatio);
        projMatrix.m1(0.0f);
        projMatrix.m2(0.0f);
        projMatrix.m3(0.0f);
        projMatrix.m4(0.0f);
        projMatrix.m5(c);
        projMatrix.m6(0.0f);
        projMatrix.m7(0.0f);
        projMatrix.m8(0.0f);
        projMatrix.m9(0.0f);
        // Together with m14 this maps near to -w and far to w. With n = 1 and f = 3, m10 is -2 and
        // m14 is -3: view depth -1 gives z = -1 with w = 1, and depth -3 gives z = 3 with w = 3.
        // The closing step turns these into 0 and 3, hence depths 0 and 1.
        projMatrix.m10(-(n + f) / (f - n));
        projMatrix.m11(-1.0f);
        projMatrix.m12(0.0f);
        projMatrix.m13(0.0f);
        projMatrix.m14((f * -2.0f * n) / (f - n));
        projMatrix.m15(0.0f);

        // Depth from -w..w to 0..w.
        projMatrix = (projMatrix * Trans(0.0f, 0.0f, 1.0f)) * Scale(1.0f, 1.0f, 0.5f);
    }
    else
    {
        // Scales the width of the box to 2 units: a box 800 wide gives 2 / 800 = 0.0025. Each
        // minimum must differ from its maximum, since the differences are divisors.
        projMatrix.m0(2.0f / (xMax - xMin));
        projMatrix.m1(0.0f);
        projMatrix.m2(0.0f);
        projMatrix.m3(-(xMax + xMin) / (xMax - xMin));
        projMatrix.m4(0.0f);
        projMatrix.m5(2.0f / (yMax - yMin));
        projMatrix.m6(0.0f);
        projMatrix.m7(-(yMax + yMin) / (yMax - yMin));
        projMatrix.m8(0.0f);
        projMatrix.m9(0.0f);
        projMatrix.m10(-2.0f / (zMax - zMin));
        projMatrix.m11(-(zMin + zMax) / (zMax - zMin));
        projMatrix.m12(0.0f);
        projMatrix.m13(0.0f);
        projMatrix.m14(0.0f);
        projMatrix.m15(1.0f);
    }
}

void igpCamera::privUpdateViewMatrix()
{
    // The axes fill the columns, so a row vector multiplied by this matrix yields its dot product
    // with each axis. That inverts the camera's rotation without a general inverse, but only while
    // the axes are unit length and at right angles.
    viewMatrix.m0(vRight.x());
    viewMatrix.m1(vUp.x());
    viewMatrix.m2(vDir.x());
    viewMatrix.m3(0.0f);

    viewMatrix.m4(vRight.y());
    viewMatrix.m5(vUp.y());
    viewMatrix.m6(vDir.y());
    viewMatrix.m7(0.0f);

    viewMatrix.m8(vRight.z());
    viewMatrix.m9(vUp.z());
    viewMatrix.m10(vDir.z());
    viewMatrix.m11(0.0f);

    // Moves the camera's position to the origin. With pos (0, 0, 5) and vDir (0, 0, 1), m14 is -5,
    // so the world origin lands 5 units ahead, at z = -5.
    viewMatrix.m12(-vPos.dot(vRight));
    viewMatrix.m13(-vPos.dot(vUp));
    viewMatrix.m14(-vPos.dot(vDir));
    viewMatrix.m15(1.0f);
}

// Hands out the member itself: a later updateCamera changes what the caller sees, and anything
// written through the reference lasts until that call.
Mat4& igpCamera::getViewMatrix()
{
    return viewMatrix;
}

Mat4& igpCamera::getProjMatrix()
{
    return projMatrix;
}

void igpCamera::getPos(Vec3& out) const
{
    out = vPos;
}

void igpCamera::getDir(Vec3& out) const
{
    out = vDir;
}

void igpCamera::getUp(Vec3& out) const
{
    out = vUp;
}

void igpCamera::getLookAt(Vec3& out) const
{
    out = vLookAt;
}

void igpCamera::getRight(Vec3& out) const
{
    out = vRight;
}

// The corner getters return the state of the last updateCamera. After setOrientAndPosition alone
// they still describe the former pose, while getPos already gives the new one.
void igpCamera::getNearTopLeft(Vec3& out) const
{
    out = nearTopLeft;
}

void igpCamera::getNearTopRight(Vec3& out) const
{
    out = nearTopRight;
}

void igpCamera::getNearBottomLeft(Vec3& out) const
{
    out = nearBottomLeft;
}

void igpCamera::getNearBottomRight(Vec3& out) const
{
    out = nearBottomRight;
}

void igpCamera::getFarTopLeft(Vec3& out) const
{
    out = farTopLeft;
}

void igpCamera::getFarTopRight(Vec3& out) const
{
    out = farTopRight;
}

void igpCamera::getFarBottomLeft(Vec3& out) const
{
    out = farBottomLeft;
}

void igpCamera::getFarBottomRight(Vec3& out) const
{
    out = farBottomRight;
}

void igpCamera::getFrontNorm(Vec3& out) const
{
    out = frontNorm;
}

// In a perspective frustum this is the opposite of the front normal, as both planes stand at right
// angles to the view direction.
void igpCamera::getBackNorm(Vec3& out) const
{
    out = backNorm;
}

void igpCamera::getRightNorm(Vec3& out) const
{
    out = rightNorm;
}

void igpCamera::getLeftNorm(Vec3& out) const
{
    out = leftNorm;
}

void igpCamera::getTopNorm(Vec3& out) const
{
    out = topNorm;
}

void igpCamera::getBottomNorm(Vec3& out) const
{
    out = bottomNorm;
}

} // namespace Veko
