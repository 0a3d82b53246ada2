// Orientation basis, view matrix, frustum corners and normals, and the helper round trip.
#include "camera_test_util.h"

#include <cmath>

namespace
{

using namespace cameratest;

// The vectors stand in the order setOrientAndPosition takes them. lookAt is a point in the world
// and not a direction, so it must differ from pos, or there is no viewing direction to normalise.
struct Pose
{
    const char* what;
    V3 up;
    V3 lookAt;
    V3 pos;
};

// Up vectors of any length, some not orthogonal to the view direction.
const Pose kPoses[] = {
    {"standard 2D", {0, 1, 0}, {0, 0, -1}, {0, 0, 0}},
    {"looking along +x, long up", {0, 5, 0}, {10, 2, 3}, {2, 2, 3}},
    {"oblique, slanted up", {0.3f, 1.0f, 0.2f}, {5, -2, 3}, {1, 2, -4}},
    {"looking down, up along -z", {0, 0, -2}, {0, -10, 0}, {0, 0, 0}},
};

// The order of the operands matters: x cross y gives +z, and swapping them flips the sign. The
// handedness check of the basis depends on this.
V3 Cross(const V3& a, const V3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const V3& a, const V3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A zero vector would divide by zero and give NaN. Near is written so that a NaN difference counts
// as a failure, so such a pose could not pass unnoticed.
V3 Unit(const V3& v)
{
    const float l = std::sqrt(Dot(v, v));
    return {v.x / l, v.y / l, v.z / l};
}

// The basis is read straight after setOrientAndPosition, without updateCamera, so the setter alone
// has to bring it up to date.
TEST(CameraOrientation, BasisIsOrthonormalRightHandedAndFacesTheTarget)
{
    for (const Pose& p : kPoses)
    {
        SCOPED_TRACE(p.what);
        igpCamera camera(igpCamera::PERSPECTIVE);
        camera.setOrientAndPosition(Vec3(p.up.x, p.up.y, p.up.z),
                                    Vec3(p.lookAt.x, p.lookAt.y, p.lookAt.z),
                                    Vec3(p.pos.x, p.pos.y, p.pos.z));
        Vec3 dir, right, up, pos, lookAt;
        camera.getDir(dir);
        camera.getRight(right);
        camera.getUp(up);
        camera.getPos(pos);
        camera.getLookAt(lookAt);

        const V3 d = Of(dir), r = Of(right), u = Of(up);
        // dir points from the target back to the camera.
        EXPECT_TRUE(Near(
            d, Unit({p.pos.x - p.lookAt.x, p.pos.y - p.lookAt.y, p.pos.z - p.lookAt.z}), 1e-6f));
        // Unit length is checked through the squared length, which is 1 exactly when the length is
        // 1. The "long up" pose, with an up vector of length 5, shows that the input's length must
        // not leak into the basis.
        EXPECT_NEAR(Dot(r, r), 1.0f, 1e-6f);
        EXPECT_NEAR(Dot(u, u), 1.0f, 1e-6f);
        EXPECT_NEAR(Dot(r, d), 0.0f, 1e-6f);
        EXPECT_NEAR(Dot(u, d), 0.0f, 1e-6f);
        EXPECT_NEAR(Dot(u, r), 0.0f, 1e-6f);
        // Lengths and right angles alone would also accept a mirrored basis. For the standard pose
        // u is (0, 1, 0) and d is (0, 0, 1), so the product is (1, 0, 0), the expected right
        // vector.
        EXPECT_TRUE(Near(r, Cross(u, d), 1e-6f));
        // up keeps the side of the given up vector.
        EXPECT_GT(Dot(u, p.up), 0.0f);
        // With a tolerance of 0, position and target must come back exactly as given, not
        // recomputed from the basis.
        EXPECT_TRUE(Near(Of(pos), p.pos, 0.0f));
        EXPECT_TRUE(Near(Of(lookAt), p.lookAt, 0.0f));
    }
}

TEST(CameraOrientation, ViewMatrixTakesTheCameraToTheOriginLookingAlongMinusZ)
{
    for (const Pose& p : kPoses)
    {
        SCOPED_TRACE(p.what);
        igpCamera camera(igpCamera::PERSPECTIVE);
        // updateCamera rebuilds the projection along with the view matrix, so it gets ordinary
        // values first even though only the view matrix is examined here.
        camera.setPerspective(60.0f, 1.0f, 1.0f, 100.0f);
        camera.setOrientAndPosition(Vec3(p.up.x, p.up.y, p.up.z),
                                    Vec3(p.lookAt.x, p.lookAt.y, p.lookAt.z),
                                    Vec3(p.pos.x, p.pos.y, p.pos.z));
        camera.updateCamera();
        Vec3 right, up;
        camera.getRight(right);
        camera.getUp(up);
        const V3 r = Of(right), u = Of(up);
        const V3 toTarget = {p.lookAt.x - p.pos.x, p.lookAt.y - p.pos.y, p.lookAt.z - p.pos.z};
        // For the pose looking along +x the target lies (8, 0, 0) from the camera, so the distance
        // is 8 and the target must land at (0, 0, -8) in view space.
        const float distance = std::sqrt(Dot(toTarget, toTarget));

        struct Mapping
        {
            V3 world;
            V3 view;
        };
        // Four points pin down the whole transform: the position fixes the translation, and the
        // target and one step along right and up fix the three axes. The steps use the camera's
        // own basis, so the matrix is also tested against the getters.
        const Mapping mappings[] = {
            {p.pos, {0, 0, 0}},
            {p.lookAt, {0, 0, -distance}},
            {{p.pos.x + r.x, p.pos.y + r.y, p.pos.z + r.z}, {1, 0, 0}},
            {{p.pos.x + u.x, p.pos.y + u.y, p.pos.z + u.z}, {0, 1, 0}},
        };
        for (const Mapping& m : mappings)
        {
            // Points are row vectors multiplied from the left, so the translation sits in the last
            // row of the view matrix. Reversing the product would apply the transpose.
            const Vec4 v = Vec4(m.world.x, m.world.y, m.world.z, 1.0f) * camera.getViewMatrix();
            EXPECT_TRUE(Near({v.x(), v.y(), v.z()}, m.view, 1e-5f));
            // An exact 1 means the last column of the view matrix adds nothing to w.
            EXPECT_EQ(v.w(), 1.0f);
        }
    }
}

TEST(CameraOrientation, FrustumOfACameraAtTheOriginLookingAlongMinusZ)
{
    // 90 degrees: the half height of a plane equals its distance.
    igpCamera camera(igpCamera::PERSPECTIVE);
    SetUpPerspective(camera, 90.0f, 2.0f, 1.0f, 10.0f);

    struct Corner
    {
        const char* what;
        // A pointer to a member function lets one loop run all the getters, provided they share
        // this signature. The normals below reuse the struct, with expected holding a direction
        // instead of a point.
        void (igpCamera::*get)(Vec3&) const;
        V3 expected;
    };
    // At 90 degrees the near plane at distance 1 has half height 1, and aspect 2 makes its half
    // width 2. The far plane is ten times as distant, so its corners are at 20 and 10.
    const Corner corners[] = {
        {"near top left", &igpCamera::getNearTopLeft, {-2, 1, -1}},
        {"near top right", &igpCamera::getNearTopRight, {2, 1, -1}},
        {"near bottom left", &igpCamera::getNearBottomLeft, {-2, -1, -1}},
        {"near bottom right", &igpCamera::getNearBottomRight, {2, -1, -1}},
        {"far top left", &igpCamera::getFarTopLeft, {-20, 10, -10}},
        {"far top right", &igpCamera::getFarTopRight, {20, 10, -10}},
        {"far bottom left", &igpCamera::getFarBottomLeft, {-20, -10, -10}},
        {"far bottom right", &igpCamera::getFarBottomRight, {20, -10, -10}},
    };
    for (const Corner& c : corners)
    {
        SCOPED_TRACE(c.what);
        Vec3 v;
        (camera.*c.get)(v);
        EXPECT_TRUE(Near(Of(v), c.expected, 1e-5f));
    }

    // Outward unit normals; those of the side planes lean towards +z.
    const float h = std::sqrt(0.5f);
    // The right side plane contains the camera and the corner (2, 1, -1). A normal along (1, 0, 2)
    // is perpendicular to that corner, since 2 - 2 = 0, and its length is the square root of 5.
    // The top plane works the same way with (0, 1, 1).
    const float sx = 1.0f / std::sqrt(5.0f);
    const Corner normals[] = {
        {"front", &igpCamera::getFrontNorm, {0, 0, 1}},
        {"back", &igpCamera::getBackNorm, {0, 0, -1}},
        {"right", &igpCamera::getRightNorm, {sx, 0, 2 * sx}},
        {"left", &igpCamera::getLeftNorm, {-sx, 0, 2 * sx}},
        {"top", &igpCamera::getTopNorm, {0, h, h}},
        {"bottom", &igpCamera::getBottomNorm, {0, -h, h}},
    };
    for (const Corner& n : normals)
    {
        SCOPED_TRACE(n.what);
        Vec3 v;
        (camera.*n.get)(v);
        EXPECT_TRUE(Near(Of(v), n.expected, 1e-5f));
    }
}

// GetHelper expresses the pose as points plus unit vectors, and SetHelper needs only the points.
// Neither camera calls updateCamera, so the round trip covers the pose and not the matrices.
TEST(CameraOrientation, HelperRoundTripRestoresTheOrientation)
{
    for (const Pose& p : kPoses)
    {
        SCOPED_TRACE(p.what);
        igpCamera source(igpCamera::PERSPECTIVE);
        source.setOrientAndPosition(Vec3(p.up.x, p.up.y, p.up.z),
                                    Vec3(p.lookAt.x, p.lookAt.y, p.lookAt.z),
                                    Vec3(p.pos.x, p.pos.y, p.pos.z));
        Vec3 upPoint, tar, pos, upNorm, forwardNorm, rightNorm;
        source.GetHelper(upPoint, tar, pos, upNorm, forwardNorm, rightNorm);

        Vec3 dir, right, up;
        source.getDir(dir);
        source.getRight(right);
        source.getUp(up);
        EXPECT_TRUE(Near(Of(upNorm), Of(up), 0.0f));
        EXPECT_TRUE(Near(Of(rightNorm), Of(right), 0.0f));
        // Forward runs from the camera to the target, the opposite of dir, hence the minus sign.
        EXPECT_TRUE(Near(Of(forwardNorm), Of(-dir), 1e-6f));
        // The first output is a point one unit above the camera and not an up direction. In the
        // pose at (2, 2, 3) looking along +x, up is (0, 1, 0) and the point is (2, 3, 3).
        EXPECT_TRUE(Near(Of(upPoint), Of(pos + up), 0.0f));

        // A fresh camera set from the first three outputs has the same pose.
        igpCamera restored(igpCamera::PERSPECTIVE);
        // Passing source's up vector here instead of upPoint would give a wrong pose for any
        // camera away from the origin.
        restored.SetHelper(upPoint, tar, pos);
        struct Getter
        {
            const char* what;
            void (igpCamera::*get)(Vec3&) const;
        };
        const Getter getters[] = {{"dir", &igpCamera::getDir},
                                  {"right", &igpCamera::getRight},
                                  {"up", &igpCamera::getUp},
                                  {"pos", &igpCamera::getPos},
                                  {"lookAt", &igpCamera::getLookAt}};
        for (const Getter& g : getters)
        {
            SCOPED_TRACE(g.what);
            Vec3 a, b;
            (source.*g.get)(a);
            (restored.*g.get)(b);
            // The tolerance is looser than in the checks above because the basis is computed again
            // from rounded points.
            EXPECT_TRUE(Near(Of(b), Of(a), 1e-5f));
        }
    }
}

} // namespace
