// The viewport reaches the immediate context of the device holder.
#include <spryte/camera/igpCamera.h>
#include <spryte/app/igpDirectXDeviceMan.h>

#include <spryte/testing/d3d11_testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

namespace t = platform::d3d11_testing;
using Veko::igpCamera;
using Veko::igpDirectXDeviceMan;

class CameraViewport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset comes before the device is created, so each test starts from the recorder's reset
        // state.
        t::Reset();
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                    D3D11_SDK_VERSION, &device, nullptr, &context),
                  S_OK);
        igpDirectXDeviceMan::Create(device, context);
        ASSERT_EQ(igpDirectXDeviceMan::GetContext(), context);
    }

    // GoogleTest runs this even when an assertion in SetUp failed, so either pointer may still be
    // null here. The holder is destroyed before the fixture gives up its own references.
    void TearDown() override
    {
        t::Reset();
        igpDirectXDeviceMan::Destroy();
        if (context)
            context->Release();
        if (device)
            device->Release();
    }

    // The viewports the context holds now.
    std::vector<D3D11_VIEWPORT> BoundViewports()
    {
        // With a null array the first call only reports how many viewports are bound. The second
        // call fills a vector of exactly that size.
        UINT count = 0;
        context->RSGetViewports(&count, nullptr);
        std::vector<D3D11_VIEWPORT> viewports(count);
        context->RSGetViewports(&count, viewports.data());
        return viewports;
    }

    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
};

TEST_F(CameraViewport, SetViewportSetsOneViewportAtOnceAndViewStateSetsItAgain)
{
    struct Case
    {
        int x, y, width, height;
        const char* call;
    };
    // The third width is 2^24 + 1, which a float cannot hold: the context receives 16777216 while
    // getScreenWidth must still return 16777217. The camera therefore has to keep the integer size
    // apart from the floats it sends.
    const Case cases[] = {
        {0, 0, 1280, 720, "RSSetViewports(1, [{0, 0, 1280, 720, 0, 1}])"},
        {10, 20, 400, 300, "RSSetViewports(1, [{10, 20, 400, 300, 0, 1}])"},
        {-5, 7, 16777217, 3, "RSSetViewports(1, [{-5, 7, 16777216, 3, 0, 1}])"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        igpCamera camera(igpCamera::ORTHOGRAPHIC);
        // Recording starts after the camera is constructed, so the comparison covers setViewport
        // alone.
        t::StartRecording();
        camera.setViewport(c.x, c.y, c.width, c.height);
        EXPECT_EQ(t::RecordedTexts(), std::vector<std::string>{c.call});
        EXPECT_EQ(camera.getScreenWidth(), c.width);
        EXPECT_EQ(camera.getScreenHeight(), c.height);

        // Something else takes the viewport; the camera's view state puts it back.
        const D3D11_VIEWPORT other = {1, 2, 3, 4, 0.25f, 0.5f};
        context->RSSetViewports(1, &other);
        // Drops the call the test itself just made. Without this the list would hold two calls and
        // the comparison with one would fail.
        t::ClearRecording();
        camera.privSetViewState();
        EXPECT_EQ(t::RecordedTexts(), std::vector<std::string>{c.call});
        const std::vector<D3D11_VIEWPORT> bound = BoundViewports();
        ASSERT_EQ(bound.size(), 1u);
        EXPECT_EQ(bound[0].TopLeftX, static_cast<float>(c.x));
        EXPECT_EQ(bound[0].TopLeftY, static_cast<float>(c.y));
        EXPECT_EQ(bound[0].Width, static_cast<float>(c.width));
        EXPECT_EQ(bound[0].Height, static_cast<float>(c.height));
        EXPECT_EQ(bound[0].MinDepth, 0.0f);
        EXPECT_EQ(bound[0].MaxDepth, 1.0f);
        t::StopRecording();
        t::ClearRecording();
    }
}

// Uses no fixture, so the holder has no context to give out. Both camera calls have to get by
// without one, and the size must be stored all the same.
TEST(CameraViewportWithoutDevice, SetViewportStillStoresTheScreenSize)
{
    igpDirectXDeviceMan::Destroy();
    ASSERT_EQ(igpDirectXDeviceMan::GetContext(), nullptr);
    igpCamera camera(igpCamera::ORTHOGRAPHIC);
    camera.setViewport(3, 4, 640, 480);
    camera.privSetViewState();
    EXPECT_EQ(camera.getScreenWidth(), 640);
    EXPECT_EQ(camera.getScreenHeight(), 480);
}

} // namespace
