// Frames shown through the window layer on a Wayland window. A Wayland compositor (weston,
// nested in an Xvfb server on its X11 backend, so that its output can be read back from the X
// server) runs the window layer's SDL2 Wayland driver, which has no framebuffer of the
// window's own. A known frame (blue over red) must reach the compositor's output the right way
// up when the software device presents it, and when the GL executor reads it back (its device
// made before the window, or VEKO_GL_WINDOW_SURFACE=0), with no GL error; the device must
// still work once the window is gone. Each case runs in a process of its own (CTest runs them
// one by one); skips where weston or Xvfb is missing.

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
#if E2E_WITH_EGL
#include <EGL/egl.h>
#include <EGL/eglext.h>
#endif
// After the test framework: Xlib defines short macro names such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace t = platform::d3d11_testing;

constexpr UINT kWidth = 160, kHeight = 100;

int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Where the screen shows one pure colour: its pixel count and bounding box.
struct Region
{
    long count = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Rectangle(int width, int height) const
    {
        return count == long(width) * height && right - left + 1 == width &&
               bottom - top + 1 == height;
    }
};

// The pure blue and pure red regions of the X server's screen (the compositor's output).
void ReadScreen(Display* x, Region& blue, Region& red)
{
    blue = red = Region{};
    XWindowAttributes root{};
    XGetWindowAttributes(x, DefaultRootWindow(x), &root);
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, unsigned(root.width),
                              unsigned(root.height), AllPlanes, ZPixmap);
    if (!image)
        return;
    const auto add = [](Region& r, int px, int py)
    {
        ++r.count;
        r.left = std::min(r.left, px);
        r.right = std::max(r.right, px);
        r.top = std::min(r.top, py);
        r.bottom = std::max(r.bottom, py);
    };
    for (int y = 0; y < root.height; ++y)
        for (int xx = 0; xx < root.width; ++xx)
        {
            const unsigned long pixel = XGetPixel(image, xx, y);
            const unsigned long r = pixel & image->red_mask, g = pixel & image->green_mask,
                                b = pixel & image->blue_mask;
            if (b == image->blue_mask && r == 0 && g == 0)
                add(blue, xx, y);
            else if (r == image->red_mask && g == 0 && b == 0)
                add(red, xx, y);
        }
    XDestroyImage(image);
}

// A small target cleared green by the device and read back through a staging copy: its first
// texel (bytes R, G, B, A), 0 where a step fails.
std::uint32_t ClearAndReadBack(ID3D11Device* device, ID3D11DeviceContext* context)
{
    D3D11_TEXTURE2D_DESC td{};
    td.Width = 8;
    td.Height = 8;
    td.MipLevels = 1;
    td.ArraySize = 1;
    td.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    td.SampleDesc = {1, 0};
    td.Usage = D3D11_USAGE_DEFAULT;
    td.BindFlags = D3D11_BIND_RENDER_TARGET;
    ID3D11Texture2D* target = nullptr;
    ID3D11RenderTargetView* view = nullptr;
    ID3D11Texture2D* staging = nullptr;
    std::uint32_t texel = 0;
    if (device->CreateTexture2D(&td, nullptr, &target) == S_OK &&
        device->CreateRenderTargetView(target, nullptr, &view) == S_OK)
    {
        const float green[4] = {0, 1, 0, 1};
        context->ClearRenderTargetView(view, green);
        td.Usage = D3D11_USAGE_STAGING;
        td.BindFlags = 0;
        td.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        if (device->CreateTexture2D(&td, nullptr, &staging) == S_OK)
        {
            context->CopyResource(staging, target);
            D3D11_MAPPED_SUBRESOURCE mapped{};
            if (context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped) == S_OK)
            {
                texel = *static_cast<const std::uint32_t*>(mapped.pData);
                context->Unmap(staging, 0);
            }
        }
    }
    for (IUnknown* object : {static_cast<IUnknown*>(staging), static_cast<IUnknown*>(view),
                             static_cast<IUnknown*>(target)})
        if (object)
            object->Release();
    return texel;
}

// The sanitizer build names the library of an allocation that is still held at exit only if
// that library is still loaded; SDL's EGL display unloads Mesa's driver with the window layer,
// so a display of the test's own, never terminated, keeps the driver until then.
void KeepMesaDriverLoaded()
{
#if E2E_WITH_EGL
    static const bool kept = []
    {
        const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        const EGLDisplay display =
            getPlatformDisplay
                ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                : EGL_NO_DISPLAY;
        return display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr);
    }();
    (void)kept;
#endif
}

struct Case
{
    const char* name;
    const char* device;      // VEKO_DEVICE
    bool deviceBeforeWindow; // the GL executor then reads each frame back
    bool readBackByChoice;   // VEKO_GL_WINDOW_SURFACE=0: the GL executor reads them back
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class WaylandReadBack : public ::testing::TestWithParam<Case>
{
};

TEST_P(WaylandReadBack, FrameThroughTheWindowLayerReachesTheCompositor)
{
    const Case& c = GetParam();
    KeepMesaDriverLoaded();
    const testsupport::WaylandSession session("wayland_readback");
    if (!session.Started())
        GTEST_SKIP() << session.SkipReason();
    session.UseForWindows(); // the window layer on Wayland only
    setenv("VEKO_DEVICE", c.device, 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    if (c.readBackByChoice)
        setenv("VEKO_GL_WINDOW_SURFACE", "0", 1);

    std::string debugText;
    const int listener = platform::AddDebugListener(
        [](const char* text, void* user) { *static_cast<std::string*>(user) += text; }, &debugText);
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    const auto makeDevice = [&]
    {
        return D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1,
                                 D3D11_SDK_VERSION, &device, nullptr, &context);
    };
    if (c.deviceBeforeWindow)
    {
        ASSERT_EQ(makeDevice(), S_OK);
    }
    ASSERT_TRUE(platform::testing::ResetUserLayer(platform::testing::WindowBackend::Sdl));
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "WaylandReadBack";
    ASSERT_TRUE(RegisterClassExA(&wc));
    RECT rect{0, 0, LONG(kWidth), LONG(kHeight)};
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hwnd = CreateWindowExA(0, "WaylandReadBack", "wayland", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, rect.right - rect.left, rect.bottom - rect.top,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    ASSERT_FALSE(platform::WindowsAreX11());
    ASSERT_NE(platform::WaylandSurfaceOf(hwnd), nullptr);
    if (!c.deviceBeforeWindow)
    {
        ASSERT_EQ(makeDevice(), S_OK);
    }
    unsetenv("VEKO_DEVICE");
    ASSERT_STREQ(t::DeviceExecutor(device), c.device);

    IDXGIFactory* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void**>(&factory)), S_OK);
    DXGI_SWAP_CHAIN_DESC sd = testsupport::FlipChainDesc(hwnd, kWidth, kHeight);
    IDXGISwapChain* chain = nullptr;
    ASSERT_EQ(factory->CreateSwapChain(device, &sd, &chain), S_OK);

    // The frame: blue rows over red rows, so that a frame upside down or with red and blue
    // swapped shows otherwise. Drawn by the device at each frame (on the GL executor by GL, so
    // that the frame is GL's own and is read back): the back buffer cleared blue, its bottom
    // half replaced by red rows (bytes R, G, B, A).
    const std::vector<std::uint32_t> redRows(std::size_t(kWidth) * (kHeight - kHeight / 2),
                                             0xFF0000FFu);

    Display* x = XOpenDisplay(session.XDisplay().c_str());
    ASSERT_NE(x, nullptr);
    XSetErrorHandler(IgnoreXErrors);
    const std::uint64_t readbacks = t::GlReadbackCount();
    Region blue, red;
    int frames = 0;
    // At least four frames (the GL executor's context is displaced by SDL's at each one);
    // the compositor's output then shows the frame.
    for (int attempt = 0; attempt < 60 && (frames < 4 || !blue.Rectangle(kWidth, kHeight / 2) ||
                                           !red.Rectangle(kWidth, kHeight / 2));
         ++attempt, ++frames)
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        ID3D11Texture2D* back = nullptr;
        ASSERT_EQ(chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back)), S_OK);
        ID3D11RenderTargetView* backView = nullptr;
        ASSERT_EQ(device->CreateRenderTargetView(back, nullptr, &backView), S_OK);
        const float blueColour[4] = {0, 0, 1, 1};
        context->ClearRenderTargetView(backView, blueColour);
        const D3D11_BOX bottom{0, kHeight / 2, 0, kWidth, kHeight, 1};
        context->UpdateSubresource(back, 0, &bottom, redRows.data(), kWidth * 4, 0);
        backView->Release();
        back->Release();
        EXPECT_EQ(chain->Present(1, 0), S_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ReadScreen(x, blue, red);
    }
    EXPECT_TRUE(blue.Rectangle(kWidth, kHeight / 2))
        << "the compositor does not show the frame's blue half: " << blue.count << " pixels";
    EXPECT_TRUE(red.Rectangle(kWidth, kHeight / 2))
        << "the compositor does not show the frame's red half: " << red.count << " pixels";
    EXPECT_EQ(red.top, blue.bottom + 1) << "the red half is not right under the blue half";
    EXPECT_EQ(red.left, blue.left);
    if (std::string(c.device) == "opengl")
    {
        EXPECT_NE(debugText.find("cannot present to the window"), std::string::npos) << debugText;
        EXPECT_GE(t::GlReadbackCount() - readbacks, std::uint64_t(frames))
            << "the frames were not read back";
    }
    platform::RemoveDebugListener(listener);

    XCloseDisplay(x);
    chain->Release();
    factory->Release();
    DestroyWindow(hwnd);
    // The device still draws and reads back once the window is gone (on Wayland the GL
    // executor's display may be the one SDL drew the window with).
    EXPECT_EQ(ClearAndReadBack(device, context), 0xFF00FF00u);
    context->Release();
    device->Release();
    EXPECT_EQ(t::LiveObjectCount(), 0u);
    EXPECT_EQ(t::GlErrorCount(), 0u);
    platform::testing::ResetUserLayer(platform::testing::WindowBackend::Headless);
}

const Case kCases[] = {
    {"SoftwareDevice", "software", false, false},
#if E2E_WITH_GL
    {"GlDeviceBeforeTheWindow", "opengl", true, false},
    {"GlReadBackByChoice", "opengl", false, true},
#endif
};

INSTANTIATE_TEST_SUITE_P(Devices, WaylandReadBack, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param)
                         { return std::string(param.param.name); });

} // namespace
