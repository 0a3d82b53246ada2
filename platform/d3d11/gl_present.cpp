// The swap chain on the GL executor with a real window: the back buffer goes from its GL copy
// straight to the window (an EGL window surface on its X11 window), and the buffers rotate
// with their GL copies, so no frame is read back to the processor unless something asks for
// its bytes. Where no surface can be made, Present reads the frame back and hands it to the
// window layer as on the software device.

#include "context.h"
#include "dxgi_objects.h"

#if VEKO_D3D11_WITH_GL
#include "gl/executor.h"
#endif
#if VEKO_D3D11_WITH_GL && !VEKO_D3D11_WITHOUT_USER
#include "platform/surface.h"
#include "winapi/kernel32.h"
#include "winapi/user32.h"

#include <cstdlib>
#include <cstring>
#include <string>
#endif

#include <utility>
#include <vector>

namespace platform::d3d11
{

#if VEKO_D3D11_WITH_GL && !VEKO_D3D11_WITHOUT_USER

bool SwapChain::PresentGl(Texture2D& back, bool vsync, bool& shown)
{
    DeviceContext* context = device->Context();
    if (!device->UsesGl() || !context)
        return false;
    if (!glWindowTried)
    {
        glWindowTried = true;
        // Headless (or another window system than X11 and Wayland) there is nothing to present
        // to.
        void* wayland =
            platform::WindowsAreX11() ? nullptr : platform::WaylandSurfaceOf(desc.OutputWindow);
        if (!platform::WindowsAreX11() && !wayland)
            return false;
        std::string why;
        // VEKO_GL_WINDOW_SURFACE=0 keeps to the read-back path (to compare, or to test it).
        const char* setting = std::getenv("VEKO_GL_WINDOW_SURFACE");
        std::unique_ptr<gl::WindowSurface> surface;
        if (setting && std::strcmp(setting, "0") == 0)
            why = "VEKO_GL_WINDOW_SURFACE=0";
        else if (wayland)
            surface =
                gl::WindowSurface::CreateOnWayland(wayland, back.Width(), back.Height(), &why);
        else
            surface = gl::WindowSurface::Create(platform::X11WindowOf(desc.OutputWindow), &why);
        if (surface)
            glWindow = std::shared_ptr<gl::WindowSurface>(std::move(surface));
        if (!glWindow)
            OutputDebugStringA(("spryte: the GL executor cannot present to the window (" + why +
                                "): each frame is read back and shown through the window layer\n")
                                   .c_str());
    }
    if (!glWindow)
        return false;
    if (!IsWindow(desc.OutputWindow))
    {
        glWindow.reset(); // the X11 window is gone with it
        return false;
    }
    // Another thread holds the GL context: this present shows nothing (reported); the surface
    // stays for the presents made where the context is.
    if (!context->GlOnThisThread("IDXGISwapChain::Present"))
    {
        shown = false;
        return true;
    }
    // The window layer paces the frames (the vertical blank), as for the frames it shows.
    (void)vsync;
    if (!context->PresentGl(&back, glWindow.get(), false))
    {
        OutputDebugStringA("spryte: presenting to the window through GL failed: from now on "
                           "each frame is read back and shown through the window layer\n");
        glWindow.reset();
        return false;
    }
    shown = platform::PresentedToWindow(desc.OutputWindow, vsync);
    return true;
}

#else

bool SwapChain::PresentGl(Texture2D&, bool, bool&)
{
    return false;
}

#endif

#if VEKO_D3D11_WITH_GL

void SwapChain::RotateWithGl()
{
    // Each buffer's bytes and GL copy move together; a copy that was current with its bytes
    // stays current under the buffers' new contents serials (nothing is uploaded again).
    const std::size_t n = buffers.size();
    std::vector<char> current(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto* copy = static_cast<const gl::Texture*>(buffers[i]->gpu.get());
        current[i] = copy && copy->stamp == buffers[i]->contents;
    }
    for (std::size_t i = 1; i < n; ++i)
    {
        std::swap(buffers[i - 1]->pixels, buffers[i]->pixels);
        std::swap(buffers[i - 1]->gpu, buffers[i]->gpu);
        std::swap(current[i - 1], current[i]);
    }
    for (std::size_t i = 0; i < n; ++i)
    {
        Texture2D& buffer = *buffers[i].Get();
        buffer.contents = NewContents();
        // A copy newer than its bytes stays so, with the bytes it moved with.
        auto* copy = static_cast<gl::Texture*>(buffer.gpu.get());
        if (copy && current[i])
            copy->stamp = buffer.contents;
    }
    NoteStorageMoved();
}

#else

void SwapChain::RotateWithGl() {}

#endif

} // namespace platform::d3d11
