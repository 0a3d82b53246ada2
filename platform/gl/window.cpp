// Presenting straight to a window: an EGL window surface on the X11 window (or on a Wayland
// window's wl_surface, through a wl_egl_window of the frame's size), the texture blitted
// onto it (flipped: the window's row 0 is at the bottom in GL, the texture's at the top) and the
// buffers swapped. No texel goes through the processor.

#include "egl_context.h"
#include "functions.h"
#include "gl/executor.h"

#include <EGL/eglext.h>
#if PLATFORM_GL_WAYLAND
#include <wayland-egl.h>
#endif

#include <atomic>

namespace platform::gl
{

namespace
{

std::atomic<std::uint64_t> presents{0};

} // namespace

std::unique_ptr<WindowSurface> WindowSurface::Create(unsigned long x11Window, std::string* why)
{
    const auto fail = [why](const char* reason)
    {
        if (why)
            *why = reason;
        return nullptr;
    };
    if (!Context().ok)
        return fail("there is no GL context");
    const EglContext egl = Egl();
    if (!egl.x11)
        return fail("the GL context was made without the X11 display");
    if (!x11Window)
        return fail("the window has no X11 window");
    auto create = reinterpret_cast<PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC>(
        eglGetProcAddress("eglCreatePlatformWindowSurfaceEXT"));
    if (!create)
        return fail("EGL cannot make window surfaces on a platform display");
    // The X11 platform takes a pointer to the window's id.
    unsigned long window = x11Window;
    EGLSurface surface = create(egl.display, egl.config, &window, nullptr);
    if (surface == EGL_NO_SURFACE)
        return fail("EGL refuses a window surface on the window");
    std::unique_ptr<WindowSurface> made(new WindowSurface);
    made->surface = surface;
    return made;
}

std::unique_ptr<WindowSurface> WindowSurface::CreateOnWayland(void* wlSurface, std::uint32_t width,
                                                              std::uint32_t height,
                                                              std::string* why)
{
    const auto fail = [why](const char* reason)
    {
        if (why)
            *why = reason;
        return nullptr;
    };
#if PLATFORM_GL_WAYLAND
    if (!Context().ok)
        return fail("there is no GL context");
    const EglContext egl = Egl();
    if (!egl.wayland)
        return fail("the GL context was made without the window layer's Wayland display");
    if (!wlSurface || width == 0 || height == 0)
        return fail("the window has no Wayland surface");
    auto create = reinterpret_cast<PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC>(
        eglGetProcAddress("eglCreatePlatformWindowSurfaceEXT"));
    if (!create)
        return fail("EGL cannot make window surfaces on a platform display");
    wl_egl_window* window =
        wl_egl_window_create(static_cast<wl_surface*>(wlSurface), int(width), int(height));
    if (!window)
        return fail("no wl_egl_window on the window's surface");
    EGLSurface surface = create(egl.display, egl.config, window, nullptr);
    if (surface == EGL_NO_SURFACE)
    {
        wl_egl_window_destroy(window);
        return fail("EGL refuses a window surface on the window");
    }
    std::unique_ptr<WindowSurface> made(new WindowSurface);
    made->surface = surface;
    made->waylandWindow = window;
    made->waylandWidth = width;
    made->waylandHeight = height;
    return made;
#else
    (void)wlSurface, (void)width, (void)height;
    return fail("this build has no Wayland EGL (libwayland-egl)");
#endif
}

WindowSurface::~WindowSurface()
{
    const EglContext egl = Egl();
    if (eglGetCurrentSurface(EGL_DRAW) == surface)
        eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl.context);
    // The framebuffer is its device's context's (put back the one the thread works for).
    if (Device* before = Used(); framebuffer && owner && Use(*owner))
    {
        Fn().DeleteFramebuffers(1, &framebuffer);
        if (before && before != owner.get())
            Use(*before);
    }
    eglDestroySurface(egl.display, surface);
#if PLATFORM_GL_WAYLAND
    if (waylandWindow)
        wl_egl_window_destroy(static_cast<wl_egl_window*>(waylandWindow));
#endif
}

bool WindowSurface::Present(const Texture& texture, bool vsync)
{
    const EglContext egl = Egl();
    if (!texture.name || !texture.allocated || !Used())
        return false;
#if PLATFORM_GL_WAYLAND
    // A Wayland window's contents take the frame's size (the compositor shows what it gets).
    if (waylandWindow && (texture.width != waylandWidth || texture.height != waylandHeight))
    {
        wl_egl_window_resize(static_cast<wl_egl_window*>(waylandWindow), int(texture.width),
                             int(texture.height), 0, 0);
        waylandWidth = texture.width;
        waylandHeight = texture.height;
    }
#endif
    if (!eglMakeCurrent(egl.display, surface, surface, egl.context))
        return false;
    EGLint width = 0, height = 0;
    eglQuerySurface(egl.display, surface, EGL_WIDTH, &width);
    eglQuerySurface(egl.display, surface, EGL_HEIGHT, &height);
    if (!framebuffer)
    {
        owner = Used()->self.lock();
        GLC(GenFramebuffers(1, &framebuffer));
    }
    GLC(BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer));
    GLC(FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name,
                             0));
    GLC(ReadBuffer(GL_COLOR_ATTACHMENT0));
    GLC(BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
    // The draws enable the scissor, which would also clip the blit.
    GLC(Disable(GL_SCISSOR_TEST));
    const bool sameSize = GLint(texture.width) == width && GLint(texture.height) == height;
    GLC(BlitFramebuffer(0, 0, GLint(texture.width), GLint(texture.height), 0, height, width, 0,
                        GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR));
    // The read framebuffer lets the texture go again (it may be deleted later).
    GLC(FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0));
    CheckErrors("presenting to a window");
    if (interval != int(vsync))
    {
        eglSwapInterval(egl.display, vsync ? 1 : 0);
        interval = int(vsync);
    }
    if (!eglSwapBuffers(egl.display, surface))
        return false;
    presents.fetch_add(1, std::memory_order_relaxed);
    return true;
}

std::uint64_t WindowPresentCount()
{
    return presents.load(std::memory_order_relaxed);
}

} // namespace platform::gl
