// Names, their texts and the camera's type.
#include <spryte/camera/igpCamera.h>
#include <spryte/camera/igpCameraNull.h>

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace
{

using Veko::igpCamera;
using Veko::igpCameraNull;

struct NameCase
{
    igpCamera::Name name;
    const char* text;
};

// The last three rows cast numbers to Name that match no named value, below and above zero, and
// expect the common fallback text.
const NameCase kNames[] = {
    {igpCamera::CAMERA_0, "igpCamera::CAMERA_0"},
    {igpCamera::CAMERA_1, "igpCamera::CAMERA_1"},
    {igpCamera::NOT_INITIALIZED, "igpCamera::NOT_INITIALIZED"},
    {igpCamera::NullCamera, "igpCamera::NullCamera"},
    {static_cast<igpCamera::Name>(2), "igpCamera::Unknown"},
    {static_cast<igpCamera::Name>(12), "igpCamera::Unknown"},
    {static_cast<igpCamera::Name>(-1), "igpCamera::Unknown"},
};

TEST(CameraIdentity, NameTextAndGetNameGiveTheTextOfEachName)
{
    for (const NameCase& c : kNames)
    {
        SCOPED_TRACE(c.text);
        const char* text = igpCamera::NameText(c.name);
        // A null text ends the whole test here and leaves the later names unchecked, while a
        // mismatch in the other checks lets the loop go on.
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);

        igpCamera camera(igpCamera::ORTHOGRAPHIC);
        camera.SetName(c.name);
        EXPECT_EQ(camera.name, c.name);
        EXPECT_STREQ(camera.GetName(), c.text);
    }
}

TEST(CameraIdentity, GetNameSharesOneBufferThatTheNextCallOverwrites)
{
    igpCamera first(igpCamera::ORTHOGRAPHIC);
    igpCamera second(igpCamera::PERSPECTIVE);
    first.SetName(igpCamera::CAMERA_1);
    second.SetName(igpCamera::NullCamera);

    char* a = first.GetName();
    // This text has to be compared before second.GetName() runs, because that call replaces what a
    // points to.
    EXPECT_STREQ(a, "igpCamera::CAMERA_1");
    char* b = second.GetName();
    // Two different cameras return the same address, so the buffer does not belong to an object. A
    // caller that needs two names at once must copy the first.
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a, "igpCamera::NullCamera");
    // The buffer is a copy: scribbling on it leaves the static texts alone.
    a[0] = 'X';
    EXPECT_STREQ(igpCamera::NameText(igpCamera::NullCamera), "igpCamera::NullCamera");
    // Each call writes the text afresh, so the X put into the buffer above is gone.
    EXPECT_STREQ(first.GetName(), "igpCamera::CAMERA_1");
}

TEST(CameraIdentity, NewCamerasAreNotInitializedAndKeepTheirType)
{
    const igpCamera perspective(igpCamera::PERSPECTIVE);
    const igpCamera orthographic(igpCamera::ORTHOGRAPHIC);
    const igpCameraNull placeholder;
    EXPECT_EQ(perspective.getType(), igpCamera::PERSPECTIVE);
    EXPECT_EQ(orthographic.getType(), igpCamera::ORTHOGRAPHIC);
    EXPECT_EQ(placeholder.getType(), igpCamera::PERSPECTIVE);
    // The cast gives all three list elements one type. Without it the braces would mix igpCamera
    // and igpCameraNull pointers and the loop would not compile.
    for (const igpCamera* camera :
         {&perspective, &orthographic, static_cast<const igpCamera*>(&placeholder)})
    {
        EXPECT_EQ(camera->name, igpCamera::NOT_INITIALIZED);
    }
}

TEST(CameraIdentity, ConstructionZeroesTheMatricesWhateverTheStorageHeld)
{
    // Placement new does not align anything itself, so the raw bytes must already have the 16-byte
    // alignment that the camera needs.
    alignas(16) unsigned char storage[sizeof(igpCamera)];
    // A non-zero fill makes any matrix element the constructor leaves untouched show up in the
    // comparisons below.
    std::memset(storage, 0xAB, sizeof(storage));
    igpCamera* camera = new (storage) igpCamera(igpCamera::PERSPECTIVE);
    // The comparison relies on a default-constructed Mat4 being all zeros. With a tolerance of 0
    // every element has to match exactly.
    const Veko::Mat4 zero;
    EXPECT_TRUE(camera->getViewMatrix().isEqual(zero, 0.0f));
    EXPECT_TRUE(camera->getProjMatrix().isEqual(zero, 0.0f));
    EXPECT_EQ(camera->name, igpCamera::NOT_INITIALIZED);
    // The storage is a local array, so the destructor is called by hand; delete would try to free
    // stack memory.
    camera->~igpCamera();
}

} // namespace
