// Presenting straight to a window: an EGL window surface on the X11 window, the texture blitted
// onto it (flipped: the window's row 0 is at the bottom in GL, the texture's at the top) and the
// buffers swapped. No texel goes through the processor.

#include "egl_context.h"
#include "functions.h"
#include "gl/executor.h"

#include <EGL/eglext.h>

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

WindowSurface::~WindowSurface()
{
    const EglContext egl = Egl();
    if (eglGetCurrentSurface(EGL_DRAW) == surface)
        eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl.context);
    if (framebuffer && MakeCurrent())
        Fn().DeleteFramebuffers(1, &framebuffer);
    eglDestroySurface(egl.display, surface);
}

bool WindowSurface::Present(const Texture& texture, bool vsync)
{
    const EglContext egl = Egl();
    if (!texture.name || !texture.allocated ||
        !eglMakeCurrent(egl.display, surface, surface, egl.context))
        return false;
    EGLint width = 0, height = 0;
    eglQuerySurface(egl.display, surface, EGL_WIDTH, &width);
    eglQuerySurface(egl.display, surface, EGL_HEIGHT, &height);
    if (!framebuffer)
        GLC(GenFramebuffers(1, &framebuffer));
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
