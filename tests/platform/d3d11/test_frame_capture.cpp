// Saved frames: the next presented frame written to a PNG file on request, as the window shows
// it, and nothing written for frames nobody asked for.

#include "d3d_fixture.h"

#include "platform/frame_capture.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace d3dtest
{
namespace
{

namespace fs = std::filesystem;

// An 8-bit RGB PNG read back: width, height and the pixels, 3 bytes each.
struct Image
{
    UINT width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// Goes through libpng's simplified reader in its required order: the header fills in the size, the
// caller picks the output format, and only then are the pixels decoded. It returns false for a
// file that is missing or cannot be decoded, so a test asserts on it before looking at the image.
bool ReadPng(const fs::path& path, Image& image)
{
    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&in, path.c_str()))
        return false;
    in.format = PNG_FORMAT_RGB;
    image.width = in.width;
    image.height = in.height;
    // PNG_IMAGE_SIZE depends on the format, so it is taken after the format is set: 32 x 16 in RGB
    // gives 1536 bytes. The zero row stride passed below means rows without padding.
    image.rgb.assign(PNG_IMAGE_SIZE(in), 0);
    return png_image_finish_read(&in, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

class FrameCapture : public D3D
{
protected:
    // MakeChain creates the device together with its swap chain, so none is asked for up front.
    bool WantsDevice() const override { return false; }

    void SetUp() override
    {
        D3D::SetUp();
        // The process id and the test name keep tests running at the same time out of each other's
        // files.
        folder = fs::temp_directory_path() /
                 ("spryte_frame_capture_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }

    void TearDown() override
    {
        // A failed assertion can end a test with its request still pending; it is withdrawn before
        // the folder it points into is removed.
        platform::SaveNextPresentedFrame(nullptr);
        rtv.Reset();
        swapChain.Reset();
        D3D::TearDown();
        fs::remove_all(folder);
    }

    // A 32 x 16 swap chain whose back buffer is cleared to `color`.
    void MakeChain(DXGI_FORMAT format, const float color[4])
    {
        HWND window = OpenWindow(32, 16);
        ASSERT_NE(window, nullptr);
        const DXGI_SWAP_CHAIN_DESC sd = SwapChainDesc(window, 32, 16, format);
        const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
        ASSERT_EQ(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0,
                                                &level, 1, D3D11_SDK_VERSION, &sd, &swapChain,
                                                &device, nullptr, &context),
                  S_OK);
        Ptr<ID3D11Texture2D> back;
        // The view made from the back buffer holds its own reference to the texture, so `back` can
        // go out of scope here.
        ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back)),
                  S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(back, nullptr, &rtv), S_OK);
        Clear(color);
    }

    void Clear(const float color[4]) { context->ClearRenderTargetView(rtv, color); }

    fs::path folder;
    Ptr<IDXGISwapChain> swapChain;
    Ptr<ID3D11RenderTargetView> rtv;
};

TEST_F(FrameCapture, TheNextPresentedFrameIsWrittenInEitherByteOrder)
{
    // Alpha is not shown by the window, so it is not in the file either.
    const float color[4] = {1.0f, 0.5f, 0.25f, 0.0f};
    // The channels as rounded bytes: 0.5 x 255 = 127.5 gives 128, and 0.25 x 255 = 63.75 gives 64.
    const std::uint8_t rgb[3] = {255, 128, 64};
    for (DXGI_FORMAT format : {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM})
    {
        SCOPED_TRACE(testing::Message() << "format " << UINT(format));
        MakeChain(format, color);
        const fs::path file = folder / ("frame_" + std::to_string(UINT(format)) + ".png");
        platform::SaveNextPresentedFrame(file.c_str());
        EXPECT_FALSE(fs::exists(file)) << "written before the present";
        EXPECT_EQ(swapChain->Present(0, 0), S_OK);

        Image image;
        ASSERT_TRUE(ReadPng(file, image));
        EXPECT_EQ(image.width, 32u);
        EXPECT_EQ(image.height, 16u);
        // Has to be an ASSERT: the loop below reads three bytes at a time and relies on this size.
        ASSERT_EQ(image.rgb.size(), 32u * 16 * 3);
        for (std::size_t i = 0; i < image.rgb.size(); i += 3)
            ASSERT_TRUE(std::equal(rgb, rgb + 3, image.rgb.begin() + i)) << "pixel " << i / 3;

        // The request was for one frame only.
        fs::remove(file);
        EXPECT_EQ(swapChain->Present(0, 0), S_OK);
        EXPECT_FALSE(fs::exists(file));
        // MakeChain fills these same members on the next pass, so they are emptied first, the
        // device last.
        rtv.Reset();
        swapChain.Reset();
        context.Reset();
        device.Reset();
    }
}

TEST_F(FrameCapture, TheFileShowsTheFrameOfThePresentAfterTheRequest)
{
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    MakeChain(DXGI_FORMAT_R8G8B8A8_UNORM, red);
    EXPECT_EQ(swapChain->Present(0, 0), S_OK);
    // The red frame has already been presented without a request, so a file with red in it would
    // show the wrong frame.
    Clear(blue);
    const fs::path first = folder / "first.png", second = folder / "second.png";
    platform::SaveNextPresentedFrame(first.c_str());
    platform::SaveNextPresentedFrame(second.c_str()); // replaces the first request
    EXPECT_EQ(swapChain->Present(0, 0), S_OK);
    EXPECT_FALSE(fs::exists(first));
    Image image;
    ASSERT_TRUE(ReadPng(second, image));
    // The whole frame was cleared to one colour, so the first pixel is enough to tell blue from
    // red.
    EXPECT_EQ(image.rgb[0], 0);
    EXPECT_EQ(image.rgb[2], 255);

    // A cancelled request writes nothing.
    fs::remove(second);
    platform::SaveNextPresentedFrame(second.c_str());
    platform::SaveNextPresentedFrame("");
    EXPECT_EQ(swapChain->Present(0, 0), S_OK);
    EXPECT_FALSE(fs::exists(second));
}

TEST_F(FrameCapture, AFileThatCannotBeWrittenFailsAndLeavesNothing)
{
    const std::uint8_t pixels[2 * 4] = {1, 2, 3, 255, 4, 5, 6, 255};
    const fs::path missing = folder / "no such folder" / "frame.png";
    // Two pixels of 4 bytes make the row pitch of 8. The folder in the path does not exist, and
    // the call must not create it.
    EXPECT_FALSE(platform::WritePixelsToPng(missing.c_str(), pixels, 2, 1, 8, false));
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(
        platform::WritePixelsToPng((folder / "empty.png").c_str(), pixels, 0, 1, 8, false));
    EXPECT_FALSE(fs::exists(folder / "empty.png"));

    // Rows are read rowPitch bytes apart: the padding after each row is not in the image.
    const std::uint8_t padded[2 * 8] = {10, 20, 30, 0, 99, 99, 99, 99,
                                        40, 50, 60, 0, 99, 99, 99, 99};
    const fs::path file = folder / "padded.png";
    ASSERT_TRUE(platform::WritePixelsToPng(file.c_str(), padded, 1, 2, 8, true));
    Image image;
    ASSERT_TRUE(ReadPng(file, image));
    // With the last argument true the bytes are taken as blue first: 10, 20, 30 becomes 30, 20,
    // 10. The fourth byte of each pixel is dropped, and so are the 99s.
    const std::vector<std::uint8_t> expected = {30, 20, 10, 60, 50, 40};
    EXPECT_EQ(image.rgb, expected);
}

} // namespace
} // namespace d3dtest
