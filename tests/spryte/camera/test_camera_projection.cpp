// Projection matrices and where points land in clip space.
#include "camera_test_util.h"

#include <cmath>
#include <functional>
#include <string>

namespace
{

using namespace cameratest;
using Veko::Mat4;

// The clip values are x, y, z and w before the division by w, so a wrong w cannot hide behind a
// correct quotient.
struct ClipCase
{
    const char* what;
    int width;
    int height;
    V3 world;
    std::array<float, 4> clip;
};

// The world origin is the centre of the window and one unit is one pixel. In the "half way right"
// case 320 / 640 gives 0.5 and -90 / 360 gives -0.25. In the last case z is -500 * -0.002 = 1, and
// w is -500 * -1 + 1 = 501.
TEST(CameraProjection, Standard2DCameraMapsWindowPixelsToClipSpace)
{
    const ClipCase cases[] = {
        {"top-right corner", 1280, 720, {640.0f, 360.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 1.0f}},
        {"centre", 1280, 720, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {"bottom-left corner", 1280, 720, {-640.0f, -360.0f, 0.0f}, {-1.0f, -1.0f, 0.0f, 1.0f}},
        {"half way right", 1280, 720, {320.0f, -90.0f, 0.0f}, {0.5f, -0.25f, 0.0f, 1.0f}},
        {"default window", 400, 300, {200.0f, -150.0f, 0.0f}, {1.0f, -1.0f, 0.0f, 1.0f}},
        // The depth offset stands in the last column, so it feeds w.
        {"in front of the camera", 1280, 720, {0.0f, 0.0f, -500.0f}, {0.0f, 0.0f, 1.0f, 501.0f}},
    };
    for (const ClipCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        igpCamera camera(igpCamera::ORTHOGRAPHIC);
        SetUpStandard2D(camera, c.width, c.height);
        const std::array<float, 4> clip = ToClip(camera, c.world);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(clip[i], c.clip[i], 1e-5f) << "component " << i;
        }
    }
}

// The type goes to the camera's constructor and has to agree with the setter that setUp calls. The
// expected elements run from m0 to m15, row by row.
struct MatrixCase
{
    const char* what;
    std::function<void(igpCamera&)> setUp;
    igpCamera::Type type;
    std::array<float, 16> expected;
};

TEST(CameraProjection, MatrixElements)
{
    // In the asymmetric box the scales are 2 / 200, 2 / 100 and -2 / 100. The offsets are -(200 +
    // 0) / 200 = -1, -(100 + 0) / 100 = -1 and -(110 + 10) / 100 = -1.2, and they stand in m3, m7
    // and m11. A symmetric box has zero in m3 and m7, so it could not reveal a misplaced offset.
    const MatrixCase cases[] = {
        {"orthographic, asymmetric box",
         [](igpCamera& c) { c.setOrthographic(0.0f, 200.0f, 0.0f, 100.0f, 10.0f, 110.0f); },
         igpCamera::ORTHOGRAPHIC,
         {0.01f, 0, 0, -1.0f, 0, 0.02f, 0, -1.0f, 0, 0, -0.02f, -1.2f, 0, 0, 0, 1.0f}},
        {"orthographic, standard 2D box 1280 x 720",
         [](igpCamera& c) { c.setOrthographic(-640.0f, 640.0f, -360.0f, 360.0f, 0.0f, 1000.0f); },
         igpCamera::ORTHOGRAPHIC,
         {1.0f / 640, 0, 0, 0, 0, 1.0f / 360, 0, 0, 0, 0, -0.002f, -1.0f, 0, 0, 0, 1.0f}},
        // c = 1 / tan(45 degrees) = 1; depth remapped to 0..1: m10 = -f/(f-n), m14 = -f n/(f-n).
        {"perspective 90 degrees, aspect 2, 1..101",
         [](igpCamera& c) { c.setPerspective(90.0f, 2.0f, 1.0f, 101.0f); },
         igpCamera::PERSPECTIVE,
         {0.5f, 0, 0, 0, 0, 1.0f, 0, 0, 0, 0, -1.01f, -1.0f, 0, 0, -1.01f, 0}},
        // c = 1 / tan(30 degrees) = sqrt(3).
        {"perspective 60 degrees, aspect 1, 2..6",
         [](igpCamera& c) { c.setPerspective(60.0f, 1.0f, 2.0f, 6.0f); },
         igpCamera::PERSPECTIVE,
         {1.7320508f, 0, 0, 0, 0, 1.7320508f, 0, 0, 0, 0, -1.5f, -1.0f, 0, 0, -3.0f, 0}},
    };
    for (const MatrixCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        igpCamera camera(c.type);
        c.setUp(camera);
        // updateCamera builds the view matrix in the same call, so the camera needs a valid pose
        // although only the projection is compared.
        camera.setOrientAndPosition(Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, -1.0f),
                                    Vec3(0.0f, 0.0f, 0.0f));
        camera.updateCamera();
        const std::array<float, 16> m = Elements(camera.getProjMatrix());
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_NEAR(m[i], c.expected[i], 2e-6f) << "m" << i;
        }
    }
}

TEST(CameraProjection, PerspectiveMapsNearAndFarToDepthZeroAndOne)
{
    igpCamera camera(igpCamera::PERSPECTIVE);
    SetUpPerspective(camera, 90.0f, 1.0f, 1.0f, 101.0f);

    // m15 is exactly 0; m11 is -1 up to the type hints that the low bits of the translation's
    // and the scale's m15 carry into the two products.
    EXPECT_NEAR(camera.getProjMatrix().m11(), -1.0f, 1e-6f);
    // With m15 at zero, w is just the distance in front of the camera. A point at z = 0 would get
    // w = 0 and could not be divided, so the cases below start at the near plane.
    EXPECT_EQ(camera.getProjMatrix().m15(), 0.0f);

    struct DepthCase
    {
        V3 view;
        float depth;
        float xOverW;
    };
    // depth = 1.01 - 1.01 / distance for these distances.
    const DepthCase cases[] = {
        {{0.0f, 0.0f, -1.0f}, 0.0f, 0.0f},
        {{0.0f, 0.0f, -101.0f}, 1.0f, 0.0f},
        {{0.0f, 0.0f, -2.0f}, 0.505f, 0.0f},
        {{1.0f, 0.0f, -1.0f}, 0.0f, 1.0f},      // right edge of the near plane
        {{-50.5f, 0.0f, -101.0f}, 1.0f, -0.5f}, // half way to the left edge of the far plane
    };
    for (const DepthCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "view point z " << c.view.z << " x " << c.view.x);
        const std::array<float, 4> clip = ToClip(camera, c.view);
        // The tolerance grows with the distance because float rounding does: it is 1e-6 at the
        // near plane and about 1e-4 at distance 101.
        EXPECT_NEAR(clip[3], -c.view.z, -c.view.z * 1e-6f);
        EXPECT_NEAR(clip[2] / clip[3], c.depth, 1e-6f);
        EXPECT_NEAR(clip[0] / clip[3], c.xOverW, 1e-6f);
    }
}

// The two setters take different units but fill the same value: setPerspective converts from
// degrees, setFieldOfView stores its argument as it is. Passing 90 to the latter would mean 90
// radians. The camera is not updated here, so no projection is ever built from the 180-degree
// case.
TEST(CameraProjection, FieldOfViewDegreesInRadiansOut)
{
    struct FovCase
    {
        const char* what;
        std::function<void(igpCamera&)> set;
        float radians;
    };
    const FovCase cases[] = {
        {"setPerspective 180 degrees", [](igpCamera& c) { c.setPerspective(180.0f, 1, 1, 2); },
         3.1415927f},
        {"setPerspective 90 degrees", [](igpCamera& c) { c.setPerspective(90.0f, 1, 1, 2); },
         1.5707964f},
        {"setFieldOfView takes radians", [](igpCamera& c) { c.setFieldOfView(0.75f); }, 0.75f},
    };
    for (const FovCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        igpCamera camera(igpCamera::PERSPECTIVE);
        c.set(camera);
        float fov = 0.0f;
        camera.getFieldOfView(fov);
        // The comparison is exact, so the conversion must round to the same float as the literal.
        EXPECT_EQ(fov, c.radians);
    }
}

// All six values differ in size, so two outputs in the wrong order cannot go unnoticed.
TEST(CameraProjection, GetReturnsTheOrthographicBoxInOrder)
{
    igpCamera camera(igpCamera::ORTHOGRAPHIC);
    camera.setOrthographic(-1.5f, 2.5f, -3.5f, 4.5f, -5.5f, 6.5f);
    float box[6] = {};
    camera.Get(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float expected[6] = {-1.5f, 2.5f, -3.5f, 4.5f, -5.5f, 6.5f};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(box[i], expected[i]) << "value " << i;
    }
    // The box's depth range is also the near distance.
    float nearDist = 0.0f;
    camera.getNearDist(nearDist);
    EXPECT_EQ(nearDist, -5.5f);
    // A later setNearDist replaces the near distance that setOrthographic left behind.
    camera.setNearDist(3.0f);
    camera.getNearDist(nearDist);
    EXPECT_EQ(nearDist, 3.0f);
}

TEST(CameraProjection, MatricesChangeOnlyAtUpdateCamera)
{
    igpCamera camera(igpCamera::PERSPECTIVE);
    SetUpPerspective(camera, 90.0f, 1.0f, 1.0f, 101.0f);
    // The elements are copied into arrays, so the later comparison is with the old numbers and not
    // with the camera's current matrices.
    const std::array<float, 16> view = Elements(camera.getViewMatrix());
    const std::array<float, 16> proj = Elements(camera.getProjMatrix());

    // Every setter used by these tests for projection, viewport and pose runs here, including both
    // kinds of projection on one camera. Code that reads the matrices after such a call still gets
    // the old ones until updateCamera runs.
    camera.setPerspective(40.0f, 1.5f, 3.0f, 30.0f);
    camera.setOrthographic(-7.0f, 9.0f, -2.0f, 5.0f, 1.0f, 8.0f);
    camera.setFieldOfView(0.3f);
    camera.setNearDist(0.25f);
    camera.setViewport(1, 2, 300, 200);
    camera.setOrientAndPosition(Vec3(1.0f, 0.0f, 0.0f), Vec3(4.0f, 5.0f, 6.0f),
                                Vec3(-1.0f, 2.0f, 9.0f));
    // Exact equality is right here: nothing may have been recomputed, not even to nearly the same
    // value.
    EXPECT_EQ(Elements(camera.getViewMatrix()), view);
    EXPECT_EQ(Elements(camera.getProjMatrix()), proj);

    camera.updateCamera();
    // This guards the checks above against passing for the wrong reason, as the new settings must
    // really lead to different matrices. One differing element is enough for each.
    EXPECT_NE(Elements(camera.getViewMatrix()), view);
    EXPECT_NE(Elements(camera.getProjMatrix()), proj);
}

} // namespace
