// OpenGL 3.3 core on Mesa's llvmpipe as the anchor: a surfaceless EGL context rendering into
// an RGBA8 framebuffer object, the sprite texture bilinear with source-over blending, and one
// draw of a four-vertex strip per sprite with its matrix as a uniform. llvmpipe reads its
// thread count (LP_NUM_THREADS) when the driver loads, so the parent sets it in this
// process's environment.

#include "renderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <stdexcept>

namespace sidebyside
{

namespace
{

// The GL entry points used, fetched from EGL.
#define SIDEBYSIDE_GL_FUNCTIONS(X)                                                                 \
    X(PFNGLGETSTRINGPROC, GetString)                                                               \
    X(PFNGLGETERRORPROC, GetError)                                                                 \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                   \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                   \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                                 \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                                 \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                           \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                   \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                     \
    X(PFNGLVIEWPORTPROC, Viewport)                                                                 \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                             \
    X(PFNGLCLEARPROC, Clear)                                                                       \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                         \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                         \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                       \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                           \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                 \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                       \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                         \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                           \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                         \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                               \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                             \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                             \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                               \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                                 \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                   \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                   \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                             \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                             \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                             \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                           \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                   \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                           \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                           \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                       \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                             \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                       \
    X(PFNGLENABLEPROC, Enable)                                                                     \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                                               \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                             \
    X(PFNGLFINISHPROC, Finish)                                                                     \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                           \
    X(PFNGLREADPIXELSPROC, ReadPixels)

// The function list above is expanded twice, once into null pointers and once into the code that
// fills them, so a new entry point needs only one new line in the list.
struct Gl
{
#define SIDEBYSIDE_GL_MEMBER(type, name) type name = nullptr;
    SIDEBYSIDE_GL_FUNCTIONS(SIDEBYSIDE_GL_MEMBER)
#undef SIDEBYSIDE_GL_MEMBER

    void Load()
    {
// For GetString, #name gives "GetString", so "glGetString" is looked up and a failure reads "no
// glGetString". The first missing function ends the loading with an exception.
#define SIDEBYSIDE_GL_LOAD(type, name)                                                             \
    name = reinterpret_cast<type>(eglGetProcAddress("gl" #name));                                  \
    if (!name)                                                                                     \
        throw std::runtime_error("no gl" #name);
        SIDEBYSIDE_GL_FUNCTIONS(SIDEBYSIDE_GL_LOAD)
#undef SIDEBYSIDE_GL_LOAD
    }
};

// The corner doubles as the texture coordinate: (-0.5, -0.5) becomes uv (0, 0). As the world
// matrix flips y, that corner is the top left of an unturned sprite, and the first texel row lands
// at its top.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 corner; // of the unit square, -0.5 to 0.5
uniform mat4 world;                  // the sprite's place, turn and size, to clip space
out vec2 uv;
void main()
{
    uv = corner + 0.5;
    gl_Position = world * vec4(corner, 0.0, 1.0);
}
)";

// Hands on the texel with its alpha not yet multiplied in; the blend factors set in the
// constructor do that multiplication.
const char* const kPixelShader = R"(#version 330 core
in vec2 uv;
uniform sampler2D image;
out vec4 colour;
void main()
{
    colour = texture(image, uv);
}
)";

// The constructor binds the framebuffer, program, vertex array and texture once and nothing
// unbinds them, so Frame and ReadBack rely on that state. Code that binds something else has to
// restore it. The context is current only on the constructing thread, so the other methods must be
// called there.
class GlRenderer final : public Renderer
{
public:
    // Each step needs the one before: display, context, function pointers, then the GL objects. A
    // failure throws, and RunChild turns the exception into the "fail" line that the parent reads
    // instead of "ready".
    GlRenderer()
    {
        // This is an extension function, so it is asked for at run time rather than linked
        // against.
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            throw std::runtime_error("EGL has no eglGetPlatformDisplayEXT");
        // The surfaceless platform needs no window system, so the child can run without a display
        // server.
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor))
            throw std::runtime_error("no surfaceless EGL display");
        // EGL creates contexts for OpenGL ES unless told otherwise, so this has to come before
        // eglCreateContext.
        if (!eglBindAPI(EGL_OPENGL_API))
            throw std::runtime_error("EGL cannot bind OpenGL");
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
        // No config is chosen, because a config describes the pixel format of a surface and here
        // the pixels go to a framebuffer object with a format of its own.
        context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (context_ == EGL_NO_CONTEXT ||
            !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            throw std::runtime_error("no OpenGL 3.3 core context without a surface");
        // Loaded only once the context is current; the first GL calls follow directly.
        gl_.Load();
        const char* renderer = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
        const char* version = reinterpret_cast<const char*>(gl_.GetString(GL_VERSION));
        description_ =
            std::string(renderer ? renderer : "?") + ", OpenGL " + (version ? version : "?");
        // Another driver, such as one for a GPU, would have its times reported under llvmpipe's
        // name, so it is refused. The description is put together first so that the message can
        // say what was found.
        if (!renderer || std::string(renderer).find("llvmpipe") == std::string::npos)
            throw std::runtime_error("the GL renderer is not llvmpipe: " + description_);
        // This repeats what the environment asks for; the driver is not questioned about the
        // threads it really started.
        if (const char* threads = std::getenv("LP_NUM_THREADS"))
            description_ += ", LP_NUM_THREADS=" + std::string(threads);

        // With no surface there is no default framebuffer to draw to, so this one stays bound for
        // the renderer's whole life. The object names are not kept: the objects go when the
        // context is destroyed.
        GLuint framebuffer = 0, colour = 0;
        gl_.GenFramebuffers(1, &framebuffer);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl_.GenRenderbuffers(1, &colour);
        gl_.BindRenderbuffer(GL_RENDERBUFFER, colour);
        gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        if (gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("the RGBA8 framebuffer is incomplete");
        // A context first made current without a surface starts with an empty viewport, so the
        // size must be set by hand.
        gl_.Viewport(0, 0, kWidth, kHeight);

        const GLuint program = Link();
        // Uniform1i writes to the program in use, so UseProgram comes first. The 0 is the texture
        // unit, matching GL_TEXTURE0 below.
        gl_.UseProgram(program);
        world_ = gl_.GetUniformLocation(program, "world");
        gl_.Uniform1i(gl_.GetUniformLocation(program, "image"), 0);

        // In strip order: top left, top right, bottom left, bottom right. Corners 0, 1, 2 make one
        // triangle and 1, 2, 3 the other, sharing a diagonal.
        const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
        GLuint vertexArray = 0, buffer = 0;
        gl_.GenVertexArrays(1, &vertexArray);
        // The core profile draws nothing without a bound vertex array, and this one records the
        // attribute setup that follows, so it must be bound first.
        gl_.BindVertexArray(vertexArray);
        gl_.GenBuffers(1, &buffer);
        gl_.BindBuffer(GL_ARRAY_BUFFER, buffer);
        gl_.BufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        // Attribute 0 is the shader's "corner". Stride 0 means tightly packed pairs, and the null
        // pointer is an offset of 0 into the buffer bound just above.
        gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        gl_.EnableVertexAttribArray(0);

        // Bilinear, one level, wrapping as the engine's sampler does.
        const std::vector<std::uint8_t> texels = SpriteTexels();
        GLuint texture = 0;
        gl_.ActiveTexture(GL_TEXTURE0);
        gl_.GenTextures(1, &texture);
        gl_.BindTexture(GL_TEXTURE_2D, texture);
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSide, kTextureSide, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, texels.data());
        // The default minifying filter reads mipmaps, but only level 0 is uploaded. Plain linear
        // filtering and a highest level of 0 keep sampling to that level.
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // With repeat, a sample at the sprite's very edge blends in texels from the opposite edge
        // of the image.
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

        // Source over, the same factors for colour and alpha, as the engine's alpha blend.
        gl_.Enable(GL_BLEND);
        // Alpha is weighted by itself as well: a texel of alpha 0.5 over an opaque pixel leaves
        // 0.5 * 0.5 + 1 * 0.5 = 0.75. The frame's alpha can thus fall below 255, which changes the
        // digest but not which pixels count as lit.
        gl_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Dividing by 255 lets the RGBA8 target round back to the exact bytes of kClear, which
        // CheckFrame compares without tolerance.
        gl_.ClearColor(kClear[0] / 255.0f, kClear[1] / 255.0f, kClear[2] / 255.0f,
                       kClear[3] / 255.0f);
        // GL holds an error until it is read, so one query here covers all the setup calls above.
        if (gl_.GetError() != GL_NO_ERROR)
            throw std::runtime_error("OpenGL setup failed");
    }

    // The context is released first, since EGL puts off destroying one that is still current. The
    // display goes last because both earlier calls use it.
    ~GlRenderer() override
    {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        eglTerminate(display_);
    }

    std::string Describe() const override { return description_; }

    // Nothing depends on the sprite count or sizes ahead of time: Frame takes everything from the
    // vector it is given.
    void Prepare(const std::vector<Sprite>&) override {}

    // Moves each sprite on and then draws it, so afterwards the vector holds exactly what the
    // frame shows; Measure passes it on to CheckFrame on that ground. Sprites are blended in
    // vector order, later ones over earlier ones.
    void Frame(std::vector<Sprite>& sprites) override
    {
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        // Scales from pixels to clip space, y turned over: at 800 x 600, sx is 0.0025 and sy about
        // -0.0033. A centre at (400, 300) maps to (0, 0), and one at (0, 0) to (-1, 1), the top
        // left.
        const float sx = 2.0f / kWidth, sy = -2.0f / kHeight;
        const float toRadians = std::numbers::pi_v<float> / 180.0f;
        for (Sprite& s : sprites)
        {
            Advance(s);
            const float side = Side(s), a = s.angle * toRadians;
            // The side goes into the sine and cosine, so the matrix turns and scales in one. With
            // angle 0 and side 32, c is 32 and sn is 0, and the corner at 0.5 lies 16 pixels from
            // the centre.
            const float c = std::cos(a) * side, sn = std::sin(a) * side;
            // Columns: the turned and scaled unit square's axes, then its centre, in clip space
            // (y up, the target's first row at the top).
            const float world[16] = {sx * c,
                                     sy * sn,
                                     0,
                                     0, //
                                     -sx * sn,
                                     sy * c,
                                     0,
                                     0, //
                                     0,
                                     0,
                                     1,
                                     0, //
                                     sx * s.x - 1.0f,
                                     sy * s.y + 1.0f,
                                     0,
                                     1};
            // GL_FALSE because the array is already laid out column by column.
            gl_.UniformMatrix4fv(world_, 1, GL_FALSE, world);
            gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        // GL may return from a draw before the pixels are done. Waiting here puts the rasterising
        // inside the time that Measure takes around Frame.
        gl_.Finish();
    }

    // Reads the framebuffer as the last Frame left it, and turns the rows over to the
    // top-to-bottom order that CheckFrame expects.
    bool ReadBack(std::vector<std::uint8_t>& rgba) override
    {
        std::vector<std::uint8_t> upward(std::size_t(kWidth) * kHeight * 4);
        gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl_.ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, upward.data());
        // Frame does not query errors itself, so one raised by its clear or draws also surfaces
        // here and fails the read.
        if (gl_.GetError() != GL_NO_ERROR)
            return false;
        // GL's rows run bottom to top.
        rgba.resize(upward.size());
        const std::size_t row = std::size_t(kWidth) * 4;
        // Row 0 of the result comes from row 599 of GL's, row 599 from row 0.
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(&upward[std::size_t(kHeight - 1 - y) * row], row,
                        &rgba[std::size_t(y) * row]);
        return true;
    }

private:
    // The null length array tells GL that the source ends at its terminating zero. On failure the
    // driver's log, cut to fit the buffer, travels in the exception.
    GLuint Compile(GLenum kind, const char* source)
    {
        const GLuint shader = gl_.CreateShader(kind);
        gl_.ShaderSource(shader, 1, &source, nullptr);
        gl_.CompileShader(shader);
        GLint ok = 0;
        gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok)
        {
            char log[1024] = {};
            gl_.GetShaderInfoLog(shader, sizeof log, nullptr, log);
            throw std::runtime_error(std::string("shader: ") + log);
        }
        return shader;
    }

    // No attribute locations are bound before linking, because the vertex shader fixes its own
    // with layout(location = 0). Mismatches between the two stages show up only here, not in
    // Compile.
    GLuint Link()
    {
        const GLuint program = gl_.CreateProgram();
        gl_.AttachShader(program, Compile(GL_VERTEX_SHADER, kVertexShader));
        gl_.AttachShader(program, Compile(GL_FRAGMENT_SHADER, kPixelShader));
        gl_.LinkProgram(program);
        GLint ok = 0;
        gl_.GetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok)
        {
            char log[1024] = {};
            gl_.GetProgramInfoLog(program, sizeof log, nullptr, log);
            throw std::runtime_error(std::string("program: ") + log);
        }
        return program;
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    Gl gl_;
    // Stays -1 if the linked program has no active uniform "world"; GL then ignores the matrix
    // uploads without an error, so the name must match the shader's.
    GLint world_ = -1;
    std::string description_;
};

} // namespace

// The renderer lives on this stack frame for as long as serve runs, and is torn down when serve
// returns. The value returned becomes the child's exit code.
int RunLlvmpipe(const Serve& serve)
{
    GlRenderer renderer;
    return serve(renderer);
}

} // namespace sidebyside
