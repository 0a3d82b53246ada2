// The process's EGL display (without a surface: Mesa's surfaceless platform when EGL offers it,
// the default display otherwise; or the X11 or Wayland display when windows are to be
// presented to), made once at the first use with a first OpenGL 3.3 core context that tells
// what the GL is, and the devices' own contexts on it.

#include "egl_context.h"
#include "functions.h"
#include "gl/executor.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform::gl
{

namespace
{

struct State
{
    ContextInfo info;
    Functions fn;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLConfig config = EGL_NO_CONFIG_KHR;
    bool x11 = false;
    bool wayland = false;
};

// A thread (other than the process's main thread, which ends with the process) that made the
// context current lets it go as it ends: EGL would keep it current on the ended thread, where no
// other thread could ever take it.
struct LeaveAtExit
{
    bool holds = false;
    ~LeaveAtExit()
    {
        if (holds)
            Leave();
    }
};
thread_local LeaveAtExit leaveAtExit;

std::atomic<std::uint64_t> errors{0};

// The device each thread works for.
thread_local Device* used = nullptr;
std::atomic<bool> preferX11{false};
std::atomic<void*> preferWayland{nullptr};

bool ClientExtension(const char* name)
{
    const char* list = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!list)
        return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

bool ExtensionIn(const Functions& fn, const char* name)
{
    GLint count = 0;
    fn.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        if (const auto* e = reinterpret_cast<const char*>(fn.GetStringi(GL_EXTENSIONS, GLuint(i))))
            if (std::strcmp(e, name) == 0)
                return true;
    return false;
}

bool SoftwareRenderer(const std::string& renderer)
{
    for (const char* name : {"llvmpipe", "softpipe", "Software", "software", "SWR", "swrast"})
        if (renderer.find(name) != std::string::npos)
            return true;
    return false;
}

// A display for windows: initialized, with an RGB config and surfaceless contexts; false
// (nothing kept) when not. Windows usually have the screen's 24-bit visual; a config with alpha
// would want a 32-bit one, which such a window cannot take.
bool TakeWindowDisplay(State& s, EGLDisplay display)
{
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
        return false;
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_WINDOW_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_NONE};
    EGLConfig configs[64] = {};
    EGLint count = 0;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!eglChooseConfig(display, wanted, configs, 64, &count) || count < 1 || !extensions ||
        !std::strstr(extensions, "EGL_KHR_surfaceless_context"))
    {
        eglTerminate(display);
        return false;
    }
    EGLConfig config = configs[0];
    for (EGLint i = count; i-- > 0;)
    {
        EGLint alpha = -1, bits = 0;
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha);
        eglGetConfigAttrib(display, configs[i], EGL_BUFFER_SIZE, &bits);
        if (alpha == 0 && bits == 24)
            config = configs[i];
    }
    s.display = display;
    s.config = config;
    return true;
}

// The Wayland display on the window layer's own connection (a wl_surface belongs to the
// connection that made it).
bool OpenWayland(State& s, PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay, void* connection)
{
    if (!getPlatformDisplay || !connection ||
        !(ClientExtension("EGL_KHR_platform_wayland") ||
          ClientExtension("EGL_EXT_platform_wayland")))
        return false;
    s.wayland =
        TakeWindowDisplay(s, getPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, connection, nullptr));
    return s.wayland;
}

// The X11 display on a connection of EGL's own (the window system's windows are named by ids
// any connection can use), with a config for windows; false (nothing kept) when not possible.
bool OpenX11(State& s, PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay)
{
    if (!getPlatformDisplay || !std::getenv("DISPLAY") ||
        !(ClientExtension("EGL_KHR_platform_x11") || ClientExtension("EGL_EXT_platform_x11")))
        return false;
    s.x11 = TakeWindowDisplay(
        s, getPlatformDisplay(EGL_PLATFORM_X11_KHR, EGL_DEFAULT_DISPLAY, nullptr));
    return s.x11;
}

void Open(State& s)
{
    ContextInfo& info = s.info;
    if (ClientExtension("EGL_MESA_platform_surfaceless") ||
        ClientExtension("EGL_EXT_platform_base"))
    {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (void* connection = preferWayland.load())
            OpenWayland(s, getPlatformDisplay, connection);
        if (s.display == EGL_NO_DISPLAY && preferX11.load())
            OpenX11(s, getPlatformDisplay);
        if (s.display == EGL_NO_DISPLAY && getPlatformDisplay &&
            ClientExtension("EGL_MESA_platform_surfaceless"))
            s.display =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (s.display == EGL_NO_DISPLAY)
        s.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (s.display == EGL_NO_DISPLAY || !eglInitialize(s.display, &major, &minor))
    {
        info.error = "no EGL display";
        s.display = EGL_NO_DISPLAY;
        return;
    }
    if (!eglBindAPI(EGL_OPENGL_API))
    {
        info.error = "EGL cannot bind OpenGL";
        return;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    s.context = eglCreateContext(s.display, s.config, EGL_NO_CONTEXT, attributes);
    if (s.context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context))
    {
        info.error = "no OpenGL 3.3 core context without a surface";
        return;
    }
    bool loaded = true;
#define PLATFORM_GL_LOAD(type, name)                                                               \
    s.fn.name = reinterpret_cast<type>(eglGetProcAddress("gl" #name));                             \
    loaded = loaded && s.fn.name;
    PLATFORM_GL_FUNCTIONS(PLATFORM_GL_LOAD)
#undef PLATFORM_GL_LOAD
    if (!loaded)
    {
        info.error = "an OpenGL 3.3 entry point is missing";
        return;
    }
    const auto* renderer = reinterpret_cast<const char*>(s.fn.GetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(s.fn.GetString(GL_VERSION));
    info.renderer =
        std::string(renderer ? renderer : "?") + ", OpenGL " + (version ? version : "?");
    info.hardware = !SoftwareRenderer(info.renderer);
    info.ok = true;
    GLint glMajor = 0, glMinor = 0;
    s.fn.GetIntegerv(GL_MAJOR_VERSION, &glMajor);
    s.fn.GetIntegerv(GL_MINOR_VERSION, &glMinor);
    // VEKO_GL_CLIP_CONTROL=0 leaves it unused, so that the other path can be tested too.
    const char* clip = std::getenv("VEKO_GL_CLIP_CONTROL");
    const bool clipAllowed = !(clip && std::strcmp(clip, "0") == 0);
    if (clipAllowed && (glMajor * 10 + glMinor >= 45 || ExtensionIn(s.fn, "GL_ARB_clip_control")))
        s.fn.ClipControl =
            reinterpret_cast<PFNGLCLIPCONTROLPROC>(eglGetProcAddress("glClipControl"));
    info.clipControl = s.fn.ClipControl != nullptr;
    if (s.fn.ClipControl)
        s.fn.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    s.fn.GetError(); // nothing before this point is the executor's
    // The devices work in contexts of their own; this one only told what the GL is.
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

State& Get()
{
    // Lives as long as the process: GL copies of resources may go after every device.
    static State* state = []
    {
        auto* s = new State;
        Open(*s);
        return s;
    }();
    return *state;
}

} // namespace

const ContextInfo& Context()
{
    return Get().info;
}

const Functions& Fn()
{
    return Get().fn;
}

// The thread's EGL API is OpenGL (each thread starts with OpenGL ES): contexts are made for it,
// and the current context is asked and let go for it.
void BindGl()
{
    if (eglQueryAPI() != EGL_OPENGL_API)
        eglBindAPI(EGL_OPENGL_API);
}

const EGLint kContextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};

std::shared_ptr<Device> MakeDevice(std::string* why)
{
    State& s = Get();
    if (!s.info.ok)
    {
        if (why)
            *why = s.info.error;
        return nullptr;
    }
    auto device = std::make_shared<Device>();
    device->self = device;
    BindGl(); // the thread's API decides the new context's
    device->context = eglCreateContext(s.display, s.config, EGL_NO_CONTEXT, kContextAttributes);
    Device* before = used;
    if (device->context == EGL_NO_CONTEXT || !Use(*device))
    {
        if (why)
            *why = "no OpenGL 3.3 core context of its own for the device";
        return nullptr; // the destructor lets the context go
    }
    if (s.fn.ClipControl)
        s.fn.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE); // the context's own state
    if (before)
        Use(*before);
    return device;
}

Device::~Device()
{
    State& s = Get();
    if (context == EGL_NO_CONTEXT)
        return;
    Device* before = used == this ? nullptr : used;
    // The executor's GL objects go with it where the context can be current here (elsewhere
    // they go with the context).
    if (executor)
        DeleteExecutor(executor, Use(*this));
    // EGL destroys it once no thread has it current any more: here, when the next context is
    // made current or the thread ends (leaving it current until then also keeps what Mesa's
    // window-system code holds for it reachable, as a context that stays would).
    eglDestroyContext(s.display, context);
    used = nullptr;
    if (before)
        Use(*before);
}

Device* Used()
{
    return used;
}

bool Use(Device& device)
{
    State& s = Get();
    if (!s.info.ok || device.context == EGL_NO_CONTEXT)
        return false;
    BindGl();
    // EGL refuses a context current on another thread (EGL_BAD_ACCESS).
    if (eglGetCurrentContext() != device.context)
    {
        if (eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, device.context) != EGL_TRUE)
            return false;
        if (pid_t(syscall(SYS_gettid)) != getpid())
            leaveAtExit.holds = true;
    }
    used = &device;
    if (device.orphans.load(std::memory_order_acquire))
    {
        std::vector<GLuint> textures, buffers;
        {
            std::lock_guard<std::mutex> hold(device.orphanLock);
            textures.swap(device.orphanTextures);
            buffers.swap(device.orphanBuffers);
            device.orphans.store(false, std::memory_order_release);
        }
        ForgetTextures(textures.data(), textures.size());
        if (!textures.empty())
            s.fn.DeleteTextures(GLsizei(textures.size()), textures.data());
        if (!buffers.empty())
            s.fn.DeleteBuffers(GLsizei(buffers.size()), buffers.data());
    }
    return true;
}

bool MakeCurrent()
{
    return used && Use(*used);
}

void Orphan(Device& device, GLuint texture, GLuint buffer)
{
    std::lock_guard<std::mutex> hold(device.orphanLock);
    if (texture)
        device.orphanTextures.push_back(texture);
    if (buffer)
        device.orphanBuffers.push_back(buffer);
    device.orphans.store(true, std::memory_order_release);
}

void Leave()
{
    State& s = Get();
    if (s.info.ok)
        BindGl();
    if (s.info.ok && eglGetCurrentContext() != EGL_NO_CONTEXT)
        eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void PreferX11()
{
    preferX11.store(true);
}

void PreferWayland(void* connection)
{
    preferWayland.store(connection);
}

EglContext Egl()
{
    State& s = Get();
    return EglContext{s.display, used ? used->context : s.context, s.config, s.info.ok && s.x11,
                      s.info.ok && s.wayland};
}

bool HasExtension(const char* name)
{
    return ExtensionIn(Get().fn, name); // in the context current here
}

void CheckErrors(const char* what)
{
    for (GLenum e = Get().fn.GetError(); e != GL_NO_ERROR; e = Get().fn.GetError())
    {
        errors.fetch_add(1, std::memory_order_relaxed);
        std::fprintf(stderr, "spryte: GL error 0x%04x after %s\n", unsigned(e), what);
    }
}

std::uint64_t ErrorCount()
{
    return errors.load(std::memory_order_relaxed);
}

} // namespace platform::gl
