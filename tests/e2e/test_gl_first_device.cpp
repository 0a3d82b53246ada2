// A process whose first GL device is made before its first window, as a game may do: the
// window layer has not started when the device makes the process's GL context, and the frames
// must still go from GL straight to the window made afterwards (an EGL window surface on its
// X11 window), with no readback; a present from a thread without the GL context shows nothing
// and keeps the window surface. Its own test program, so that nothing in the process made a
// GL context or started the window layer before (Xvfb, started here).

#include <spryte/testing/d3d11_testing.h>
#include <spryte/testing/debug_output.h>
#include <spryte/testing/surface.h>
#include <spryte/testing/user_testing.h>
#include <spryte/Platform.h>
#include <spryte/winapi/d3d11.h>
#include <spryte/winapi/dxgi.h>

#include "xvfb_server.h"

#include "flip_chain_desc.h"

#include <gtest/gtest.h>
// After the test framework: Xlib defines short macro names such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace
{

namespace t = platform::d3d11_testing;

constexpr UINT kWidth = 200, kHeight = 120;

int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

TEST(GlFirstDevice, FramesGoStraightToAWindowMadeAfterTheDevice)
{
    pid_t server = 0;
    std::string display;
    if (!testsupport::StartXvfb("640x480x24", {"-noreset"}, server, display))
        GTEST_SKIP() << "no Xvfb server could be started";
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("VEKO_PLATFORM_HEADLESS");
    ASSERT_FALSE(platform::WindowsAreX11()) << "the window layer started before the device";

    std::string debugText;
    const int listener = platform::AddDebugListener(
        [](const char* text, void* user) { *static_cast<std::string*>(user) += text; }, &debugText);
    setenv("VEKO_DEVICE", "opengl", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1,
                                D3D11_SDK_VERSION, &device, nullptr, &context),
              S_OK);
    unsetenv("VEKO_DEVICE");
    if (std::string(t::DeviceExecutor(device)) != "opengl")
    {
        context->Release();
        device->Release();
        platform::RemoveDebugListener(listener);
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        GTEST_SKIP() << "no OpenGL 3.3 core context here (needs EGL and Mesa)";
    }

    // The window, made now: the layer starts on X11.
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "FirstDeviceWindow";
    ASSERT_TRUE(RegisterClassExA(&wc));
    RECT r{0, 0, LONG(kWidth), LONG(kHeight)};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hwnd = CreateWindowExA(0, "FirstDeviceWindow", "first device", WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    ASSERT_TRUE(platform::WindowsAreX11());
    const unsigned long xwindow = platform::X11WindowOf(hwnd);
    ASSERT_NE(xwindow, 0u);

    IDXGIFactory* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void**>(&factory)), S_OK);
    DXGI_SWAP_CHAIN_DESC sd = testsupport::FlipChainDesc(hwnd, kWidth, kHeight);
    IDXGISwapChain* chain = nullptr;
    ASSERT_EQ(factory->CreateSwapChain(device, &sd, &chain), S_OK);
    ID3D11Texture2D* back = nullptr;
    ASSERT_EQ(chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back)), S_OK);
    ID3D11RenderTargetView* rtv = nullptr;
    ASSERT_EQ(device->CreateRenderTargetView(back, nullptr, &rtv), S_OK);

    Display* x = XOpenDisplay(display.c_str());
    ASSERT_NE(x, nullptr);
    XSetErrorHandler(IgnoreXErrors);
    const std::uint64_t readbacks = t::GlReadbackCount();
    const std::uint64_t direct = t::GlWindowPresentCount();
    int frames = 0;
    bool shown = false;
    // At least four frames; the colour read back from the screen is the clear's.
    for (int attempt = 0; attempt < 40 && (!shown || frames < 4); ++attempt, ++frames)
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        const float colour[4] = {0, 0, 1, 1};
        context->ClearRenderTargetView(rtv, colour);
        EXPECT_EQ(chain->Present(0, 0), S_OK);
        XSync(x, False);
        if (XImage* image =
                XGetImage(x, xwindow, kWidth / 2, kHeight / 2, 1, 1, AllPlanes, ZPixmap))
        {
            const unsigned long pixel = XGetPixel(image, 0, 0);
            shown = (pixel & image->blue_mask) == image->blue_mask &&
                    (pixel & (image->red_mask | image->green_mask)) == 0;
            XDestroyImage(image);
        }
    }
    EXPECT_TRUE(shown) << "the window does not show the GL executor's frame";
    EXPECT_EQ(t::GlWindowPresentCount() - direct, std::uint64_t(frames))
        << "frames did not go from GL to the window";
    EXPECT_EQ(t::GlReadbackCount(), readbacks) << "a presented frame was read back";
    EXPECT_EQ(debugText.find("cannot present to the window"), std::string::npos) << debugText;

    // A present from a thread without the context shows nothing and says so; the window
    // surface stays for the next present here.
    std::thread([&] { EXPECT_EQ(chain->Present(0, 0), DXGI_STATUS_OCCLUDED); }).join();
    EXPECT_NE(debugText.find("IDXGISwapChain::Present: the GL executor's context is current on "
                             "another thread"),
              std::string::npos)
        << debugText;
    const std::uint64_t beforeLast = t::GlWindowPresentCount();
    EXPECT_EQ(chain->Present(0, 0), S_OK);
    EXPECT_EQ(t::GlWindowPresentCount(), beforeLast + 1) << "the window surface was dropped";
    platform::RemoveDebugListener(listener);

    XCloseDisplay(x);
    rtv->Release();
    back->Release();
    chain->Release();
    factory->Release();
    context->Release();
    device->Release();
    DestroyWindow(hwnd);
    EXPECT_EQ(t::LiveObjectCount(), 0u);
    EXPECT_EQ(t::GlErrorCount(), 0u);
    platform::testing::ResetUserLayer(platform::testing::WindowBackend::Headless);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

} // namespace
