// The GL entry points the executor uses, fetched from EGL once the context exists, and the
// error check that follows each call in debug builds.
#pragma once

#include <EGL/egl.h>
#include <GL/glcorearb.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::gl
{

// Turns one list into a table of GL pointers and ties each device's GL objects to its own context.
// Work goes through Used and MakeCurrent first, then GLC calls through the table; names whose
// context cannot be made current wait in the device's orphan lists. Each entry pairs a pointer
// type with the GL name minus its gl prefix, so "gl" #name rebuilds glViewport from Viewport.
// Every entry but the last ends in a backslash. A // comment inside the list would swallow all
// entries after it, since lines are joined before comments are removed.
#define PLATFORM_GL_FUNCTIONS(X)                                                                   \
    X(PFNGLGETSTRINGPROC, GetString)                                                               \
    X(PFNGLGETSTRINGIPROC, GetStringi)                                                             \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                           \
    X(PFNGLGETERRORPROC, GetError)                                                                 \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                   \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                             \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                   \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                         \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                     \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                                   \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                                           \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                                             \
    X(PFNGLVIEWPORTPROC, Viewport)                                                                 \
    X(PFNGLSCISSORPROC, Scissor)                                                                   \
    X(PFNGLCLEARBUFFERFVPROC, ClearBufferfv)                                                       \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                         \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                         \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                         \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                       \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                           \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                 \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                       \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                       \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                         \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                           \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                         \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                               \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                             \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                             \
    X(PFNGLGETUNIFORMBLOCKINDEXPROC, GetUniformBlockIndex)                                         \
    X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding)                                           \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                               \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                               \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                                               \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                   \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                             \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                   \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                             \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                       \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                             \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                             \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                                       \
    X(PFNGLGETBUFFERSUBDATAPROC, GetBufferSubData)                                                 \
    X(PFNGLCOPYBUFFERSUBDATAPROC, CopyBufferSubData)                                               \
    X(PFNGLBINDBUFFERRANGEPROC, BindBufferRange)                                                   \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                           \
    X(PFNGLVERTEXATTRIBIPOINTERPROC, VertexAttribIPointer)                                         \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                                           \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                   \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                                 \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                                                     \
    X(PFNGLVERTEXATTRIBI4UIPROC, VertexAttribI4ui)                                                 \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                           \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                     \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                           \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                       \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                             \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                       \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                       \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                                                           \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                                                     \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                                                           \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                                               \
    X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv)                                             \
    X(PFNGLENABLEPROC, Enable)                                                                     \
    X(PFNGLDISABLEPROC, Disable)                                                                   \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                               \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)                                       \
    X(PFNGLBLENDCOLORPROC, BlendColor)                                                             \
    X(PFNGLCOLORMASKPROC, ColorMask)                                                               \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                               \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                               \
    X(PFNGLDEPTHRANGEPROC, DepthRange)                                                             \
    X(PFNGLCULLFACEPROC, CullFace)                                                                 \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                               \
    X(PFNGLPOLYGONMODEPROC, PolygonMode)                                                           \
    X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex)                                                   \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                             \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)                                     \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                           \
    X(PFNGLREADPIXELSPROC, ReadPixels)

// Every pointer starts null, so a call made before loading goes through a null pointer.
// ClipControl stands outside the list because it may stay null even after a successful load: test
// it before each use, whereas listed entries are called through GLC without a null test.
struct Functions
{
// Turns one list entry into one member: X(PFNGLVIEWPORTPROC, Viewport) becomes PFNGLVIEWPORTPROC
// Viewport = nullptr; with the semicolon supplied here, as the list has no separators of its own.
// It is undefined again right after use, while the list itself stays defined so that other code
// can expand it with a different macro.
#define PLATFORM_GL_MEMBER(type, name) type name = nullptr;
    // Members come out in list order, so reordering the list changes the struct's layout and
    // everything that includes this header must be rebuilt.
    PLATFORM_GL_FUNCTIONS(PLATFORM_GL_MEMBER)
#undef PLATFORM_GL_MEMBER
    PFNGLCLIPCONTROLPROC ClipControl = nullptr; // GL 4.5 or ARB_clip_control, when present
};

// The loaded entry points (valid once Context().ok; the same for every context).
const Functions& Fn();

// The executor's objects in one context (executor.cpp): made at its first use there, deleted
// with the context current.
struct Executor;
// Executor is only forward declared here, so code that sees just this header cannot destroy one
// correctly: a plain delete on an incomplete type would not run a non-trivial destructor. GL
// delete calls act on whichever context is current, and the same number may name a different
// object in another context, so inContext has to be true to the state of the calling thread.
void DeleteExecutor(Executor* executor, bool inContext);

// A device's own context.
struct Device
{
    // Has to be spelled out, because declaring the copy constructor below suppresses the implicit
    // default one.
    Device() = default;
    // A copy would hold the same raw context and executor, and both destructors would then answer
    // for them. Declaring this also suppresses the implicit moves, so a Device keeps one address
    // for life, which the raw pointer returned by Used relies on.
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    // Neither the EGL handle nor the raw executor pointer releases anything by itself, so any
    // cleanup has to come from this body. By the time it runs for a Device held by shared_ptr,
    // self has already expired and lock() on it gives null.
    ~Device();
    // EGL lets a context be current on one thread at a time, which is why MakeCurrent can fail and
    // why the orphan lists exist.
    EGLContext context = EGL_NO_CONTEXT;
    // Null until the executor is first used in this context. It is kept per device because
    // container objects such as framebuffers and vertex arrays are not shared between GL contexts,
    // even within a share group.
    Executor* executor = nullptr;
    // Weak so that the device does not keep itself alive: a shared_ptr to itself would be a cycle
    // and the destructor would never run. Code holding only a raw Device pointer can lock this to
    // get an owning reference, and must handle null.
    std::weak_ptr<Device> self;
    // Names of copies destroyed on a thread where the context could not be current: deleted
    // the next time it is current somewhere.
    std::mutex orphanLock;
    // Two lists, because textures and buffers are numbered separately: texture 7 and buffer 7 are
    // unrelated objects, and a name in the wrong list would delete something else. Both are
    // touched only under orphanLock, since a push_back may reallocate while another thread reads.
    // GL silently ignores the name 0 when deleting.
    std::vector<GLuint> orphanTextures, orphanBuffers;
    // Atomic so it can be read without taking orphanLock, which suits a check made each time the
    // context becomes current. It says only that names may be waiting; the vectors still need the
    // lock. Clear it while holding the lock that empties them, or a name queued in between could
    // be left with the flag down.
    std::atomic<bool> orphans{false};
};

// The device the calling thread last worked for (Use), null before any.
Device* Used();
// Makes the used device's context current on this thread; false when there is none or it is
// current on another thread.
bool MakeCurrent();
// Names to delete in `device`'s context once it is current again.
void Orphan(Device& device, GLuint texture, GLuint buffer);
// The draw framebuffer forgets these textures (executor.cpp), before they are deleted.
void ForgetTextures(const GLuint* names, std::size_t count);
// Reads glGetError, reports and counts what it finds; `what` names the call.
void CheckErrors(const char* what);
// Whether the context supports an extension.
bool HasExtension(const char* name);

} // namespace platform::gl

// GLC(Name(args)): the call, followed in debug builds by an error check naming it.
#ifndef NDEBUG
#define GLC(call)                                                                                  \
    do                                                                                             \
    {                                                                                              \
        ::platform::gl::Fn().call;                                                                 \
        ::platform::gl::CheckErrors(#call);                                                        \
    } while (0)
#else
// GLC(Viewport(0, 0, w, h)) becomes ::platform::gl::Fn().Viewport(0, 0, w, h), and the commas are
// harmless because they sit inside the call's own parentheses. This form is an expression, but the
// debug one is a do-while statement, so using GLC for a return value compiles only with NDEBUG;
// calls such as CreateShader or GetError need Fn() directly. The arguments are evaluated once in
// both forms, as the debug build only turns the second use into text.
#define GLC(call) ::platform::gl::Fn().call
#endif
