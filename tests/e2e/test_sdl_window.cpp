// The SDL2 backend in a real X server (Xvfb, started here on a free display): the window's title
// and client size as the X server sees them, a presented frame read back from the screen, and
// the two ways a frame loop ends, an Escape key typed through XTest and the close request a
// window manager sends.

#include <spryte/testing/d3d11_testing.h>
#include <spryte/testing/debug_output.h>
#include <spryte/testing/surface.h>
#include <spryte/testing/user_testing.h>
#include <spryte/Platform.h>
#include <spryte/winapi/d3d11.h>
#include <spryte/winapi/dxgi.h>

#include "platform/frame_capture.h"
#include "shader/bytecode.h"
#include "xvfb_server.h"

#include "flip_chain_desc.h"

#include <gtest/gtest.h>
#if E2E_WITH_PNG
#include <png.h>
#endif
// After the test framework: Xlib defines short macro names such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

// The leak checker of sanitized builds: the session bus library that SDL's video start-up
// loads keeps a buffer it never frees.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

using namespace platform::testing;

namespace
{

constexpr LONG kWidth = 400;
constexpr LONG kHeight = 300;

std::vector<WPARAM> g_characters;
std::vector<WPARAM> g_systemCharacters;
bool g_sawDestroy = false;

LRESULT CALLBACK GameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DESTROY:
        g_sawDestroy = true;
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
    {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_SYSCHAR:
        g_systemCharacters.push_back(wParam);
        return 0;
    case WM_CHAR:
        g_characters.push_back(wParam);
        if (wParam == 27)
            PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size())
    {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        std::string candidate(dirs, start, end - start);
        candidate += '/';
        candidate += program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// A pixel of the window and the colour it should show.
struct Probe
{
    int x, y;
    unsigned long red, green, blue;
};

// How many probes of `image` show another colour than theirs.
template <std::size_t N>
int Mismatches(XImage* image, const Probe (&probes)[N])
{
    const auto channel = [](unsigned long pixel, unsigned long mask)
    {
        int shift = 0;
        while (mask && !(mask & 1))
            mask >>= 1, ++shift;
        return mask ? ((pixel >> shift) & mask) * 255 / mask : 0;
    };
    int mismatches = 0;
    for (const Probe& p : probes)
    {
        const unsigned long pixel = XGetPixel(image, p.x, p.y);
        if (channel(pixel, image->red_mask) != p.red ||
            channel(pixel, image->green_mask) != p.green ||
            channel(pixel, image->blue_mask) != p.blue)
            ++mismatches;
    }
    return mismatches;
}

// Windows of an earlier test may vanish while this one looks at them; such errors only mean
// "look again".
int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

class SdlWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Whatever happens, the test process and its server end well within the harness's
        // time limit.
        std::thread(
            []
            {
                std::this_thread::sleep_for(std::chrono::seconds(50));
                if (server_ > 0)
                    kill(server_, SIGKILL);
                std::fprintf(stderr, "end-to-end watchdog: giving up\n");
                _exit(3);
            })
            .detach();

        if (!OnPath("Xvfb"))
        {
            skipReason_ = "Xvfb is not installed";
            return;
        }
        StartServer();
        if (server_ <= 0)
        {
            skipReason_ = "no Xvfb server could be started";
            return;
        }
        setenv("DISPLAY", displayName_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("VEKO_PLATFORM_HEADLESS");
    }

    // Starts Xvfb on a display number it picks itself as free, so that test programs running
    // side by side never share a server.
    static bool StartServer()
    {
        pid_t pid = 0;
        std::string display;
        if (!testsupport::StartXvfb("1024x768x24", {"-noreset"}, pid, display))
            return false;
        displayName_ = display;
        server_ = pid;
        return true;
    }

    static void TearDownTestSuite()
    {
        ResetUserLayer(WindowBackend::Headless); // closes SDL's connection first
        if (server_ > 0)
        {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
            server_ = 0;
        }
    }

    void SetUp() override
    {
        if (server_ <= 0)
            GTEST_SKIP() << skipReason_;
        ASSERT_TRUE(ResetUserLayer(WindowBackend::Sdl)) << "SDL2 video on " << displayName_;
        x_ = XOpenDisplay(displayName_.c_str());
        ASSERT_NE(x_, nullptr);
        XSetErrorHandler(IgnoreXErrors);
        g_characters.clear();
        g_systemCharacters.clear();
        g_sawDestroy = false;
    }

    void TearDown() override
    {
        ResetUserLayer(WindowBackend::Headless);
        if (x_)
            XCloseDisplay(x_);
    }

    // The engine's window: class, adjusted size, window, show, update.
    HWND OpenWindow()
    {
        // A title of its own per test, so that no window of an earlier test is mistaken for it.
        title_ = std::string("Spryte end-to-end ") +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = GameProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "EngineWindowClass";
        if (!RegisterClassExA(&wc))
            return nullptr;
        RECT r{0, 0, kWidth, kHeight};
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
        HWND hwnd = CreateWindowExA(0, "EngineWindowClass", title_.c_str(), WS_OVERLAPPEDWINDOW,
                                    CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                                    r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        if (hwnd)
        {
            ShowWindow(hwnd, SW_SHOWDEFAULT);
            UpdateWindow(hwnd);
        }
        return hwnd;
    }

    // Our window as the X server knows it: the top-level window with our title.
    ::Window FindXWindow()
    {
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            XSync(x_, False);
            ::Window root = DefaultRootWindow(x_), parent = 0, *children = nullptr;
            unsigned count = 0;
            ::Window found = 0;
            if (XQueryTree(x_, root, &root, &parent, &children, &count))
            {
                // Newest on top: the list runs from the bottom of the stack upwards.
                for (unsigned i = count; i-- > 0 && !found;)
                {
                    XWindowAttributes attributes{};
                    if (!XGetWindowAttributes(x_, children[i], &attributes) ||
                        attributes.map_state != IsViewable)
                        continue;
                    char* name = nullptr;
                    if (XFetchName(x_, children[i], &name) && name)
                    {
                        if (title_ == name)
                            found = children[i];
                        XFree(name);
                    }
                }
                if (children)
                    XFree(children);
            }
            if (found)
                return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    // One frame of the engine's loop; true once the pump has taken WM_QUIT.
    bool Frame(HWND hwnd, const std::vector<std::uint8_t>& pixels)
    {
        while (PeekMessageA(&record_, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&record_);
            DispatchMessageA(&record_);
        }
        platform::PresentToWindow(hwnd, pixels.data(), kWidth, kHeight, kWidth * 4, false, true);
        return record_.message == WM_QUIT;
    }

    // Runs frames until the loop ends or about five seconds have passed.
    bool RunUntilQuit(HWND hwnd, const std::vector<std::uint8_t>& pixels)
    {
        for (int frame = 0; frame < 300; ++frame)
            if (Frame(hwnd, pixels))
                return true;
        return false;
    }

    static std::vector<std::uint8_t> TestPattern()
    {
        // Left half red, right half blue, a green square at (100, 100) to (139, 139); the red
        // half has alpha 0, which must not make it transparent.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
        for (LONG y = 0; y < kHeight; ++y)
            for (LONG x = 0; x < kWidth; ++x)
            {
                std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
                const bool square = x >= 100 && x < 140 && y >= 100 && y < 140;
                p[0] = !square && x < kWidth / 2 ? 255 : 0;
                p[1] = square ? 255 : 0;
                p[2] = !square && x >= kWidth / 2 ? 255 : 0;
                p[3] = x < kWidth / 2 ? 0 : 255;
            }
        return rgba;
    }

    void ShowGlFrames(bool windowSurface);

    static inline pid_t server_ = 0;
    static inline std::string displayName_;
    static inline std::string skipReason_;
    Display* x_ = nullptr;
    std::string title_;
    MSG record_{};
};

TEST_F(SdlWindow, ShowsTitleAndClientSizeReportsTheDisplayAndNeverBlocksOnAMessageBox)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(ActiveWindowBackend(), WindowBackend::Sdl);
    const ::Window xwindow = FindXWindow();
    ASSERT_NE(xwindow, 0u) << "no top-level X window titled \"" << title_ << "\"";
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(x_, xwindow, &attributes));
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    EXPECT_EQ(attributes.map_state, IsViewable);
    RECT client{};
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);

    // Xvfb's one mode, which reports no refresh rate.
    platform::DisplayMode modes[8]{};
    ASSERT_GE(platform::GetDisplayModes(modes, 8), 1u);
    EXPECT_EQ(modes[0].width, 1024u);
    EXPECT_EQ(modes[0].height, 768u);
    EXPECT_EQ(modes[0].refreshNumerator, 0u);
    const platform::DisplayMode current = platform::GetWindowDisplayMode(hwnd);
    EXPECT_EQ(current.width, 1024u);
    EXPECT_EQ(current.refreshNumerator, 0u);

    // No window manager runs, so no person could answer: recorded and answered at once.
    EXPECT_EQ(MessageBoxA(hwnd, "Nobody is here.", "Error", MB_OKCANCEL), IDOK);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0].text, "Nobody is here.");
}

TEST_F(SdlWindow, PresentedPixelsAppearOnTheScreen)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    const ::Window xwindow = FindXWindow();
    ASSERT_NE(xwindow, 0u);
    const std::vector<std::uint8_t> pattern = TestPattern();

    const Probe probes[] = {{10, 10, 255, 0, 0},   {190, 290, 255, 0, 0}, {210, 10, 0, 0, 255},
                            {399, 299, 0, 0, 255}, {100, 100, 0, 255, 0}, {139, 139, 0, 255, 0},
                            {140, 140, 255, 0, 0}};
    int mismatches = -1;
    for (int attempt = 0; attempt < 40 && mismatches != 0; ++attempt)
    {
        Frame(hwnd, pattern);
        XSync(x_, False);
        XImage* image = XGetImage(x_, xwindow, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        mismatches = Mismatches(image, probes);
        XDestroyImage(image);
    }
    EXPECT_EQ(mismatches, 0) << "the screen does not show the presented frame";
}

// The GL executor (forced, on Mesa's software GL) draws into the swap chain of a real window:
// a red clear and a green triangle over the window's top-left half must reach the screen.
// With a window surface every frame goes from GL straight to the window and none is read
// back; without one (VEKO_GL_WINDOW_SURFACE=0) each is read back and shown by the window
// layer, as the debugger output says. Either way the buffer that took the presented frame in
// the rotation holds it, and a staging copy of a frame reads what GL drew.
void SdlWindow::ShowGlFrames(bool windowSurface)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    const ::Window xwindow = FindXWindow();
    ASSERT_NE(xwindow, 0u);
    setenv("VEKO_DEVICE", "opengl", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    if (!windowSurface)
        setenv("VEKO_GL_WINDOW_SURFACE", "0", 1);
    std::string debugText;
    const int listener = platform::AddDebugListener(
        [](const char* text, void* user) { *static_cast<std::string*>(user) += text; }, &debugText);
    DXGI_SWAP_CHAIN_DESC sd = testsupport::FlipChainDesc(hwnd, UINT(kWidth), UINT(kHeight));
    IDXGISwapChain* chain = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    ASSERT_EQ(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level,
                                            1, D3D11_SDK_VERSION, &sd, &chain, &device, nullptr,
                                            &context),
              S_OK);
    unsetenv("VEKO_DEVICE");
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
    EXPECT_STREQ(platform::d3d11_testing::DeviceExecutor(device), "opengl");

    std::vector<std::uint8_t> vsCode, psCode;
    std::string errors;
    ASSERT_TRUE(platform::shader::Assemble("vs_4_0\n"
                                           "input POSITION 0 v0 xy float\n"
                                           "output SV_Position 0 o0 xyzw float position\n"
                                           "mov o0.xy, v0.xyxx\n"
                                           "mov o0.zw, l(0, 0, 0, 1.0)\n"
                                           "ret\n",
                                           vsCode, errors))
        << errors;
    ASSERT_TRUE(platform::shader::Assemble("ps_4_0\n"
                                           "output SV_Target 0 o0 xyzw float target\n"
                                           "mov o0, l(0, 1.0, 0, 1.0)\n"
                                           "ret\n",
                                           psCode, errors))
        << errors;
    ID3D11VertexShader* vs = nullptr;
    ID3D11PixelShader* ps = nullptr;
    ID3D11InputLayout* layout = nullptr;
    ID3D11Buffer* vb = nullptr;
    ID3D11Texture2D* back = nullptr;
    ID3D11RenderTargetView* rtv = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vsCode.data(), vsCode.size(), nullptr, &vs), S_OK);
    ASSERT_EQ(device->CreatePixelShader(psCode.data(), psCode.size(), nullptr, &ps), S_OK);
    const D3D11_INPUT_ELEMENT_DESC element{
        "POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
    ASSERT_EQ(device->CreateInputLayout(&element, 1, vsCode.data(), vsCode.size(), &layout), S_OK);
    // Clip space: the top-left half of the window, clockwise on the screen.
    const float corners[6] = {-1, 1, 1, 1, -1, -1};
    D3D11_BUFFER_DESC bd{};
    bd.ByteWidth = sizeof corners;
    bd.Usage = D3D11_USAGE_DEFAULT;
    bd.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    const D3D11_SUBRESOURCE_DATA init{corners, 0, 0};
    ASSERT_EQ(device->CreateBuffer(&bd, &init, &vb), S_OK);
    ASSERT_EQ(chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back)), S_OK);
    ASSERT_EQ(device->CreateRenderTargetView(back, nullptr, &rtv), S_OK);

    const Probe probes[] = {{10, 10, 0, 255, 0},
                            {300, 50, 0, 255, 0},
                            {50, 250, 0, 255, 0},
                            {390, 290, 255, 0, 0},
                            {250, 200, 255, 0, 0}};
    const std::uint64_t readbacksBefore = platform::d3d11_testing::GlReadbackCount();
    const std::uint64_t directBefore = platform::d3d11_testing::GlWindowPresentCount();
    const std::uint64_t layerBefore = PresentCount();
    int mismatches = -1;
    int frames = 0;
    // At least four frames, so that a read-back of an earlier presented frame would show.
    for (int attempt = 0; attempt < 40 && (mismatches != 0 || frames < 4); ++attempt, ++frames)
    {
        while (PeekMessageA(&record_, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&record_);
        const float red[4] = {1, 0, 0, 1};
        context->OMSetRenderTargets(1, &rtv, nullptr);
        context->ClearRenderTargetView(rtv, red);
        const D3D11_VIEWPORT vp{0, 0, float(kWidth), float(kHeight), 0, 1};
        context->RSSetViewports(1, &vp);
        const UINT stride = 8, offset = 0;
        context->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        context->IASetInputLayout(layout);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(vs, nullptr, 0);
        context->PSSetShader(ps, nullptr, 0);
        context->Draw(3, 0);
        EXPECT_EQ(chain->Present(1, 0), S_OK);
        XSync(x_, False);
        XImage* image = XGetImage(x_, xwindow, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        mismatches = Mismatches(image, probes);
        XDestroyImage(image);
    }
    EXPECT_EQ(mismatches, 0) << "the screen does not show the GL executor's frame";
    unsetenv("VEKO_GL_WINDOW_SURFACE");
    platform::RemoveDebugListener(listener);
    const std::uint64_t direct = platform::d3d11_testing::GlWindowPresentCount() - directBefore;
    const std::uint64_t readbacks = platform::d3d11_testing::GlReadbackCount() - readbacksBefore;
    if (windowSurface)
    {
        EXPECT_EQ(direct, std::uint64_t(frames)) << "frames did not go from GL to the window";
        EXPECT_EQ(readbacks, 0u) << "a presented frame was read back from GL (" << frames
                                 << " frames)";
        EXPECT_EQ(debugText.find("cannot present to the window"), std::string::npos) << debugText;
    }
    else
    {
        EXPECT_EQ(direct, 0u);
        EXPECT_GE(readbacks, std::uint64_t(frames));
        EXPECT_NE(debugText.find("cannot present to the window (VEKO_GL_WINDOW_SURFACE=0)"),
                  std::string::npos)
            << debugText;
    }
    // The window layer counts every present (its vertical blank and scheduled input).
    EXPECT_EQ(PresentCount() - layerBefore, std::uint64_t(frames));

    // The rotation moved the presented frame to buffer 1.
    ID3D11Texture2D* shownBuffer = nullptr;
    ASSERT_EQ(chain->GetBuffer(1, IID_ID3D11Texture2D, reinterpret_cast<void**>(&shownBuffer)),
              S_OK);
    const std::vector<std::uint8_t> shownBytes =
        platform::d3d11_testing::ResourceBytes(shownBuffer);
    shownBuffer->Release();
    ASSERT_EQ(shownBytes.size(), std::size_t(kWidth) * kHeight * 4);
    const auto shownAt = [&](int x, int y)
    {
        const std::uint8_t* p = &shownBytes[(std::size_t(y) * kWidth + x) * 4];
        return std::vector<std::uint8_t>(p, p + 4);
    };
    EXPECT_EQ(shownAt(10, 10), (std::vector<std::uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(shownAt(390, 290), (std::vector<std::uint8_t>{255, 0, 0, 255}));

#if E2E_WITH_PNG
    // A saved frame holds what GL drew, also when it was shown from GL.
    const std::string saved =
        ::testing::TempDir() + "e2e_gl_frame_" + (windowSurface ? "surface" : "readback") + ".png";
    platform::SaveNextPresentedFrame(saved.c_str());
    const float blue[4] = {0, 0, 1, 1};
    context->ClearRenderTargetView(rtv, blue);
    context->Draw(3, 0);
    EXPECT_EQ(chain->Present(0, 0), S_OK);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, saved.c_str())) << saved;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    std::remove(saved.c_str());
    ASSERT_EQ(image.width, std::uint32_t(kWidth));
    const auto savedAt = [&](int x, int y)
    {
        const std::uint8_t* p = &rgb[(std::size_t(y) * kWidth + x) * 3];
        return std::vector<std::uint8_t>(p, p + 3);
    };
    EXPECT_EQ(savedAt(10, 10), (std::vector<std::uint8_t>{0, 255, 0}));
    EXPECT_EQ(savedAt(390, 290), (std::vector<std::uint8_t>{0, 0, 255}));
#endif

    // A frame drawn and copied to a staging texture reads back what GL drew.
    D3D11_TEXTURE2D_DESC staged{};
    back->GetDesc(&staged);
    staged.Usage = D3D11_USAGE_STAGING;
    staged.BindFlags = 0;
    staged.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* staging = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&staged, nullptr, &staging), S_OK);
    const float cyan[4] = {0, 1, 1, 1};
    context->ClearRenderTargetView(rtv, cyan);
    context->Draw(3, 0);
    context->CopyResource(staging, back);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    const auto texel = [&](int x, int y)
    {
        const auto* row = static_cast<const std::uint8_t*>(mapped.pData) + y * mapped.RowPitch;
        return std::vector<std::uint8_t>(row + x * 4, row + x * 4 + 4);
    };
    EXPECT_EQ(texel(10, 10), (std::vector<std::uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(texel(390, 290), (std::vector<std::uint8_t>{0, 255, 255, 255}));
    context->Unmap(staging, 0);
    staging->Release();
    EXPECT_GT(platform::d3d11_testing::GlReadbackCount(), readbacksBefore + readbacks);

    rtv->Release();
    back->Release();
    vb->Release();
    layout->Release();
    ps->Release();
    vs->Release();
    // A window destroyed before its swap chain: presenting shows nothing and harms nothing.
    const std::uint64_t directAtEnd = platform::d3d11_testing::GlWindowPresentCount();
    ASSERT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(chain->Present(0, 0), DXGI_STATUS_OCCLUDED);
    EXPECT_EQ(platform::d3d11_testing::GlWindowPresentCount(), directAtEnd);
    context->Release();
    chain->Release();
    device->Release();
    EXPECT_EQ(platform::d3d11_testing::LiveObjectCount(), 0u);
    EXPECT_EQ(platform::d3d11_testing::GlErrorCount(), 0u);
}

TEST_F(SdlWindow, FramesOfTheGlExecutorGoStraightToTheWindow)
{
#if !E2E_WITH_GL
    GTEST_SKIP() << "this build has no GL executor";
#endif
    ShowGlFrames(true);
}

TEST_F(SdlWindow, FramesOfTheGlExecutorAreReadBackWithoutAWindowSurface)
{
#if !E2E_WITH_GL
    GTEST_SKIP() << "this build has no GL executor";
#endif
    ShowGlFrames(false);
}

TEST_F(SdlWindow, TypedKeysGiveTheirCharactersOnceAndEscapeEndsTheLoop)
{
    if (!OnPath("xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    const ::Window xwindow = FindXWindow();
    ASSERT_NE(xwindow, 0u);
    const std::vector<std::uint8_t> pattern = TestPattern();
    ASSERT_FALSE(Frame(hwnd, pattern));

    XSetInputFocus(x_, xwindow, RevertToPointerRoot, CurrentTime);
    XSync(x_, False);
    ASSERT_EQ(std::system("xdotool key a alt+b Escape"), 0);

    EXPECT_TRUE(RunUntilQuit(hwnd, pattern));
    // The letter comes once (from the text input), Escape as 27 (which has no text input).
    // Alt+B is a system key: its character comes once, as WM_SYSCHAR.
    EXPECT_EQ(g_characters, (std::vector<WPARAM>{'a', 27}));
    EXPECT_EQ(g_systemCharacters, (std::vector<WPARAM>{'b'}));
    EXPECT_TRUE(IsWindow(hwnd)) << "Escape does not destroy the window";
}

// The cursor a game reads is where the pointer is: moved over the window by the X server, it
// reads back as the same client point after the pump.
TEST_F(SdlWindow, CursorFollowsThePointer)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    const ::Window xwindow = FindXWindow();
    ASSERT_NE(xwindow, 0u);
    const std::vector<std::uint8_t> pattern = TestPattern();
    ASSERT_FALSE(Frame(hwnd, pattern));

    for (const POINT target : {POINT{30, 40}, POINT{250, 170}, POINT{5, 290}})
    {
        XWarpPointer(x_, None, xwindow, 0, 0, 0, 0, target.x, target.y);
        XSync(x_, False);
        POINT client{-1, -1};
        for (int frame = 0; frame < 100; ++frame)
        {
            ASSERT_FALSE(Frame(hwnd, pattern));
            POINT screen{};
            ASSERT_TRUE(GetCursorPos(&screen));
            client = screen;
            ASSERT_TRUE(ScreenToClient(hwnd, &client));
            if (client.x == target.x && client.y == target.y)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(client.x, target.x);
        EXPECT_EQ(client.y, target.y);
    }
}

TEST_F(SdlWindow, CloseRequestEndsTheLoop)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    const ::Window xwindow = FindXWindow();
    ASSERT_NE(xwindow, 0u);
    const std::vector<std::uint8_t> pattern = TestPattern();
    ASSERT_FALSE(Frame(hwnd, pattern));

    // What a window manager sends when its close button is pressed.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xwindow;
    event.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    ASSERT_TRUE(XSendEvent(x_, xwindow, False, NoEventMask, &event));
    XSync(x_, False);

    EXPECT_TRUE(RunUntilQuit(hwnd, pattern));
    EXPECT_TRUE(g_sawDestroy);
    EXPECT_FALSE(IsWindow(hwnd));
}

} // namespace
