// The GL executor on a Wayland window: a Wayland compositor (weston, nested in an Xvfb server
// on its X11 backend, so that its output can be read back from the X server) runs the window
// layer's SDL2 Wayland driver; the frames must go from GL straight to the window's wl_surface
// (an EGL window surface on a wl_egl_window) and reach the compositor's output, none read back.
// Skips where weston or Xvfb is missing.

#include <spryte/testing/d3d11_testing.h>
#include <spryte/testing/debug_output.h>
#include <spryte/testing/surface.h>
#include <spryte/testing/user_testing.h>
#include <spryte/Platform.h>
#include <spryte/winapi/d3d11.h>
#include <spryte/winapi/dxgi.h>

#include "wayland_session.h"

#include "flip_chain_desc.h"

#include <gtest/gtest.h>
// After the test framework: Xlib defines short macro names such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{

namespace t = platform::d3d11_testing;

constexpr UINT kWidth = 160, kHeight = 100;

int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Pixels of the X server's screen that show pure blue.
long BluePixels(Display* x)
{
    XWindowAttributes root{};
    XGetWindowAttributes(x, DefaultRootWindow(x), &root);
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, unsigned(root.width),
                              unsigned(root.height), AllPlanes, ZPixmap);
    if (!image)
        return 0;
    long blue = 0;
    for (int y = 0; y < root.height; ++y)
        for (int xx = 0; xx < root.width; ++xx)
        {
            const unsigned long pixel = XGetPixel(image, xx, y);
            blue += (pixel & image->blue_mask) == image->blue_mask &&
                    (pixel & (image->red_mask | image->green_mask)) == 0;
        }
    XDestroyImage(image);
    return blue;
}

TEST(GlWayland, FramesGoStraightToAWaylandWindow)
{
    const testsupport::WaylandSession session("gl_wayland");
    if (!session.Started())
        GTEST_SKIP() << session.SkipReason();
    session.UseForWindows(); // the window layer on Wayland only
    ASSERT_TRUE(platform::testing::ResetUserLayer(platform::testing::WindowBackend::Sdl));

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "WaylandWindow";
    ASSERT_TRUE(RegisterClassExA(&wc));
    RECT r{0, 0, LONG(kWidth), LONG(kHeight)};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hwnd = CreateWindowExA(0, "WaylandWindow", "wayland", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    ASSERT_FALSE(platform::WindowsAreX11());
    ASSERT_NE(platform::WaylandSurfaceOf(hwnd), nullptr);

    std::string debugText;
    const int listener = platform::AddDebugListener(
        [](const char* text, void* user) { *static_cast<std::string*>(user) += text; }, &debugText);
    setenv("VEKO_DEVICE", "opengl", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    DXGI_SWAP_CHAIN_DESC sd = testsupport::FlipChainDesc(hwnd, kWidth, kHeight);
    IDXGISwapChain* chain = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    ASSERT_EQ(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level,
                                            1, D3D11_SDK_VERSION, &sd, &chain, &device, nullptr,
                                            &context),
              S_OK);
    unsetenv("VEKO_DEVICE");
    ASSERT_STREQ(t::DeviceExecutor(device), "opengl");
    ID3D11Texture2D* back = nullptr;
    ASSERT_EQ(chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back)), S_OK);
    ID3D11RenderTargetView* rtv = nullptr;
    ASSERT_EQ(device->CreateRenderTargetView(back, nullptr, &rtv), S_OK);

    Display* x = XOpenDisplay(session.XDisplay().c_str());
    ASSERT_NE(x, nullptr);
    XSetErrorHandler(IgnoreXErrors);
    const std::uint64_t readbacks = t::GlReadbackCount();
    const std::uint64_t direct = t::GlWindowPresentCount();
    int frames = 0;
    long blue = 0;
    // At least four frames; the compositor's output then shows the window's blue.
    for (int attempt = 0; attempt < 60 && (blue < long(kWidth * kHeight) || frames < 4);
         ++attempt, ++frames)
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        const float colour[4] = {0, 0, 1, 1};
        context->ClearRenderTargetView(rtv, colour);
        EXPECT_EQ(chain->Present(1, 0), S_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        blue = BluePixels(x);
    }
    EXPECT_GE(blue, long(kWidth * kHeight)) << "the compositor does not show the GL frame";
    EXPECT_EQ(t::GlWindowPresentCount() - direct, std::uint64_t(frames))
        << "frames did not go from GL to the window";
    EXPECT_EQ(t::GlReadbackCount(), readbacks) << "a presented frame was read back";
    EXPECT_EQ(debugText.find("cannot present to the window"), std::string::npos) << debugText;
    platform::RemoveDebugListener(listener);

    XCloseDisplay(x);
    rtv->Release();
    back->Release();
    chain->Release(); // the window surface goes before the window
    context->Release();
    device->Release();
    DestroyWindow(hwnd);
    EXPECT_EQ(t::LiveObjectCount(), 0u);
    EXPECT_EQ(t::GlErrorCount(), 0u);
    platform::testing::ResetUserLayer(platform::testing::WindowBackend::Headless);
}

} // namespace
