// The OpenGL executor of the device's draws.
//
// The device front end validates, keeps the bound state and owns the resources' bytes; this
// module keeps GL copies of them (textures, buffers), translates the shader bytecode into GLSL
// 330 and draws with GL. It takes the rasterizer's plain descriptors (raster/raster.h) for the
// fixed-function states, so the device hands both executors the same values.
//
// One EGL display serves the process (without a surface, or on the X11 or Wayland display when
// it is to present to windows), and each device has a context of its own on it. A thread works
// for one device at a time: Use makes the device's context current on the calling thread, and
// the calls here that follow on that thread work in it. A context is current on one thread at
// a time: while it is current on another thread, Use fails, until that thread lets it go
// (Leave, or its end).
#pragma once

#include "raster/raster.h"
#include "shader/bytecode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::gl
{

// The process's display and first context, made at the first call: false when no OpenGL 3.3
// core context could be made. `renderer` is GL_RENDERER and GL_VERSION; `hardware` is false for
// Mesa's software rasterizers (llvmpipe, softpipe) and other renderers that name themselves
// software.
struct ContextInfo
{
    bool ok = false;
    bool hardware = false;
    bool clipControl = false; // upper-left origin, depth 0..1 (glClipControl)
    std::string renderer;
    std::string error; // why there is no context
};
const ContextInfo& Context();

// A device's own context; MakeDevice gives null (and why) when none can be made.
struct Device;
std::shared_ptr<Device> MakeDevice(std::string* why);
// Makes the device's context current on the calling thread, for the calls that follow here;
// false while another thread holds it.
bool Use(Device& device);
// Lets the context current on the calling thread go (its commands flushed), for another thread
// to take.
void Leave();

// GL errors raised so far (glGetError is read after each call in debug builds, after each
// operation of the executor in every build); each is also reported on stderr.
std::uint64_t ErrorCount();

// A program translated into GLSL at shader creation (one translation per program).
struct Program;
// Null and a reason when the program cannot be translated.
std::shared_ptr<const Program> Translate(const shader::Module& module, std::string* error);
// The GLSL text of a translated program, composed for its partner (a vertex program's outputs
// follow the pixel program's inputs); for tests and error messages.
std::string VertexSource(const Program& vs, const Program* ps);
std::string PixelSource(const Program& ps);

// GL copies of the device's resources. A copy holds its resource's contents while `stamp`
// equals the resource's contents serial; `gpuNewer` says that GL changed it since (a draw, a
// clear, a copy or an update done in GL), so that only the copy holds the contents and the
// resource's bytes are behind. Destroying a copy releases its GL objects (where the context is
// current elsewhere, the next time it is current again).
struct Texture
{
    Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture();
    std::shared_ptr<Device> owner; // the device whose context holds the names
    unsigned name = 0;
    // A staging texture's copy is rows in a pixel-pack buffer instead (never drawn with):
    // copies into it are read from GL as they are made, and reading it waits for them only.
    unsigned rows = 0;
    std::uint32_t width = 0, height = 0, format = 0;
    std::uint64_t stamp = 0;
    bool gpuNewer = false;
    bool allocated = false; // storage of width x height in format exists (texture or rows)
};

struct Buffer
{
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer();
    std::shared_ptr<Device> owner;
    unsigned name = 0;
    std::size_t size = 0;
    std::uint64_t stamp = 0;
};

// Makes `texture` a width x height texture of `format` (R8G8B8A8, B8G8R8A8 or D32_FLOAT) and,
// when `pixels` is given, fills it from rows of `pitch` bytes, top row first (GL row 0 is the
// top row: texture coordinates and target rows need no flip).
void Upload(Texture& texture, std::uint32_t width, std::uint32_t height, std::uint32_t format,
            const void* pixels, std::uint32_t pitch);
// Reads the texture back into rows of `pitch` bytes, top row first.
void Read(Texture& texture, void* pixels, std::uint32_t pitch);
// Sets every texel: colour targets to `rgba` (the UNORM values the device packed, as floats
// k / 255, which GL converts back to k exactly), depth targets to rgba[0].
void Fill(Texture& texture, const float rgba[4]);
void Upload(Buffer& buffer, const void* bytes, std::size_t size);

// Makes `texture` a staging copy: a pixel-pack buffer of width x height texels of `format`,
// 4 bytes each, rows top first without padding.
void AllocateRows(Texture& texture, std::uint32_t width, std::uint32_t height,
                  std::uint32_t format);
// Every texel of `src` into `dst` (the same size and format), in GL: a framebuffer blit
// between textures, glReadPixels into a staging copy's buffer, a texture image from one, or a
// buffer copy between two. `dst` is then newer than its resource's bytes.
void Copy(Texture& dst, const Texture& src);
// The texels of x..x+w-1, y..y+h-1 from rows of `pitch` bytes (4 bytes a texel).
void Update(Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
            const void* rows, std::uint32_t pitch);
void Update(Buffer& buffer, std::size_t offset, const void* bytes, std::size_t size);
// The first `size` bytes of `src` into `dst`.
void Copy(Buffer& dst, const Buffer& src, std::size_t size);

struct StageResources
{
    Buffer* constantBuffers[shader::kMaxConstantBuffers] = {};
    // The buffers' bytes, for a buffer smaller than the program's block (padded with zeros).
    const void* constantBytes[shader::kMaxConstantBuffers] = {};
    std::size_t constantSizes[shader::kMaxConstantBuffers] = {};
    Texture* textures[raster::kMaxBoundTextures] = {};
    raster::SamplerDesc samplers[shader::kMaxSamplers];
};

struct VertexStream
{
    Buffer* buffer = nullptr;
    std::uint32_t stride = 0, offset = 0;
};

// A draw's state: the rasterizer's descriptors with GL copies in place of memory views.
struct DrawState
{
    const Program* vertexProgram = nullptr;
    const Program* pixelProgram = nullptr; // null: depth only

    raster::InputElement inputElements[raster::kMaxInputElements];
    std::uint32_t inputElementCount = 0;
    VertexStream streams[raster::kMaxVertexStreams];
    Buffer* indexBuffer = nullptr;
    std::uint32_t indexFormat = raster::format::R32_UINT;
    std::uint32_t indexOffset = 0;
    std::uint32_t topology = 4;

    StageResources vs, ps;

    raster::RasterDesc raster;
    raster::Viewport viewport;
    raster::BlendDesc blend;
    float blendFactor[4] = {0, 0, 0, 0};
    std::uint32_t sampleMask = 0xFFFFFFFFu; // one sample: without bit 0 nothing is drawn
    raster::DepthDesc depth;

    Texture* target = nullptr;
    Texture* depthTarget = nullptr;
};

void Draw(const DrawState& state, const raster::DrawCall& call);

// Times a texture or a staging copy was read back (Read) in this process.
std::uint64_t ReadbackCount();

// ---- Presenting to a window --------------------------------------------------------------------

// Asks that the process's display be the X11 display ($DISPLAY, a connection of EGL's own), so
// that the contexts can present to X11 windows. Only a display made after the call (the first
// use) is affected; without the X11 platform in EGL it is made as before.
void PreferX11();
// Asks the same for the window layer's Wayland display connection (a wl_display, made by the
// layer with its first window): taken before the X11 display when given.
void PreferWayland(void* connection);

// An EGL window surface on a window, presented from the context of the device the thread works
// for. Destroy it before the window goes.
class WindowSurface
{
public:
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;
    ~WindowSurface();
    // Null, with the reason in `why`, when the context is not on the X11 display or EGL
    // refuses the window.
    static std::unique_ptr<WindowSurface> Create(unsigned long x11Window, std::string* why);
    // The same on a Wayland window's wl_surface (of the connection PreferWayland named), the
    // window's contents `width` x `height` (made again at a present of another size).
    static std::unique_ptr<WindowSurface> CreateOnWayland(void* wlSurface, std::uint32_t width,
                                                          std::uint32_t height, std::string* why);
    // Shows the texture's texels over the whole window (row 0 at the top, scaled when the sizes
    // differ) and swaps, waiting for the display with `vsync`. False when GL fails.
    bool Present(const Texture& texture, bool vsync);

private:
    WindowSurface() = default;
    std::shared_ptr<Device> owner; // the device whose context presents (its framebuffer)
    void* surface = nullptr;
    void* waylandWindow = nullptr; // a wl_egl_window, on Wayland
    std::uint32_t waylandWidth = 0, waylandHeight = 0;
    unsigned framebuffer = 0;
    int interval = -1;
};

// Frames shown through window surfaces in this process.
std::uint64_t WindowPresentCount();

} // namespace platform::gl
