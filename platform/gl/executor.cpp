// GL objects for the device's resources and states, and the draw. Every draw sets all the
// state it depends on (nothing is assumed from the draw before), except the linked programs,
// sampler objects and the vertex array, which are kept.

#include "functions.h"
#include "program.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace platform::gl
{

// Carries out a device's resource transfers and draws on OpenGL. Uploads, reads, fills, copies,
// updates and draws need MakeCurrent to succeed, so they land in the context of the device the
// thread works for; that device's Executor keeps the programs, samplers, framebuffers and vertex
// array. Draw finds or links the program pair, sets targets, viewport, fixed state, constants,
// textures and vertex input, then issues the call. A texture's gpuNewer says that GL holds later
// texels than the processor's copy: Fill, Copy and Draw set it, Upload, AllocateRows and Read
// clear it.
constexpr GLuint kPixelUnits = 16;                              // pixel stage: units 0..15
// Texture units are shared by the whole program in GL, so each stage gets its own range and the
// two never overwrite each other's bindings.
constexpr GLuint kVertexUnitBase = 16;                          // vertex stage: units 16..31
constexpr GLuint kPixelBlockBase = shader::kMaxConstantBuffers; // vertex blocks 0..13

// The result of linking one vertex and pixel program pair. The locations are -1 when the linked
// program has no such uniform, and the unit lists run parallel to each program's samplePairs,
// which BindTextures relies on.
struct Linked
{
    GLuint program = 0; // 0: the pair failed to link (reported once)
    GLint viewport = -1, depthToGl = -1;
    // Units of each stage's (texture, sampler) pairs, in the programs' order.
    std::vector<GLuint> vsUnits, psUnits;
};

// The GL objects of one device, valid only in that device's context. Exec creates it on demand and
// DeleteExecutor frees it.
struct Executor
{
    // Keyed by the serials of the vertex and pixel program, with 0 in second place when there is
    // no pixel program. Failed pairs stay in the map too, so they are not compiled again at each
    // draw.
    std::map<std::pair<std::uint64_t, std::uint64_t>, Linked> links;
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t, std::uint32_t>,
             GLuint>
        samplers;
    GLuint vao = 0, drawFramebuffer = 0, readFramebuffer = 0, fillFramebuffer = 0,
           copyFramebuffer = 0, zeroTexture = 0;
    // What the draw framebuffer holds (changing it makes GL finish the draws so far).
    GLuint attachedColour = 0, attachedDepth = 0;
    // One bit per attribute location left enabled in the vertex array by the last draw, so the
    // next draw can switch off those it does not use.
    std::uint32_t enabledAttributes = 0;
    // Whether GL knows GL_MIRROR_CLAMP_TO_EDGE; found out once in Init and passed to Address.
    bool mirrorOnce = false;
    // Scratch bytes for BindConstants, kept so that its allocation is reused.
    std::vector<std::uint8_t> zeros;

    // Needs the device's context to be current. The vertex array's name doubles as the sign that
    // everything here has been made, so callers can run this at each entry.
    void Init()
    {
        if (vao)
            return;
        GLC(GenVertexArrays(1, &vao));
        GLC(GenFramebuffers(1, &drawFramebuffer));
        GLC(GenFramebuffers(1, &readFramebuffer));
        GLC(GenFramebuffers(1, &fillFramebuffer));
        GLC(GenFramebuffers(1, &copyFramebuffer));
        // A single transparent black texel, bound where a program samples a texture that is
        // missing or cannot be sampled.
        GLC(GenTextures(1, &zeroTexture));
        const std::uint8_t texel[4] = {0, 0, 0, 0};
        GLC(BindTexture(GL_TEXTURE_2D, zeroTexture));
        // Without this limit GL would expect a full mip chain under a mipmapping filter and treat
        // the texture as incomplete.
        GLC(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
        GLC(TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel));
        GLint major = 0, minor = 0;
        GLC(GetIntegerv(GL_MAJOR_VERSION, &major));
        GLC(GetIntegerv(GL_MINOR_VERSION, &minor));
        // GL 4.4 has the mode built in; earlier contexts need one of the extensions. Version 3.3
        // gives 33 and so depends on the extension list.
        mirrorOnce = major * 10 + minor >= 44 ||
                     HasExtension("GL_ARB_texture_mirror_clamp_to_edge") ||
                     HasExtension("GL_EXT_texture_mirror_clamp");
    }
};

// The thread must already work for a device, since the result of Used is dereferenced unchecked.
// The callers get there through MakeCurrent or Use.
Executor& Exec()
{
    // The device the thread works for (its context current): its objects, made at their first
    // use in that context.
    Device* device = Used();
    if (!device->executor)
        device->executor = new Executor;
    return *device->executor;
}

// With inContext false the GL names must not be touched, as they would be looked up in whichever
// context is current; only the bookkeeping is freed, and the objects go with their own context.
void DeleteExecutor(Executor* e, bool inContext)
{
    if (!inContext)
    {
        delete e;
        return;
    }
    const Functions& fn = Fn();
    for (auto& [key, linked] : e->links)
        if (linked.program)
            fn.DeleteProgram(linked.program);
    for (auto& [key, sampler] : e->samplers)
        fn.DeleteSamplers(1, &sampler);
    // These objects are made together in Init, so a zero vertex array name means that none of them
    // exists.
    if (e->vao)
    {
        fn.DeleteVertexArrays(1, &e->vao);
        const GLuint framebuffers[] = {e->drawFramebuffer, e->readFramebuffer, e->fillFramebuffer,
                                       e->copyFramebuffer};
        fn.DeleteFramebuffers(4, framebuffers);
        fn.DeleteTextures(1, &e->zeroTexture);
    }
    delete e;
}

namespace
{

// Translates a texture address mode to GL. Mode 5 falls back to plain mirrored repeat where GL
// lacks the mirror-once mode, which differs only beyond the first mirrored copy. Unlisted values,
// like mode 3, clamp to the edge.
GLenum Address(std::uint32_t mode, bool mirrorOnce)
{
    switch (mode)
    {
    case 1:
        return GL_REPEAT;
    case 2:
        return GL_MIRRORED_REPEAT;
    case 4:
        return GL_CLAMP_TO_BORDER;
    case 5:
        return mirrorOnce ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
    default:
        return GL_CLAMP_TO_EDGE;
    }
}

// Samplers are made once per distinct combination of filter, U and V address modes and border
// colour, and live until the executor goes. Fields outside that key must not influence the GL
// sampler, or two different descriptions would share one.
GLuint SamplerFor(const raster::SamplerDesc& d)
{
    Executor& e = Exec();
    std::uint32_t border[4];
    // The border colour is compared by its bits: a NaN among float keys would break the map's
    // ordering.
    std::memcpy(border, d.borderColor, sizeof border);
    const auto key = std::make_tuple(d.filter, d.addressU, d.addressV, border[0], border[1],
                                     border[2], border[3]);
    if (auto it = e.samplers.find(key); it != e.samplers.end())
        return it->second;
    GLuint s = 0;
    GLC(GenSamplers(1, &s));
    // One level only: the mip filter has nothing to choose from. Anisotropic filtering is
    // linear, as on the software device; comparison and min/max reductions sample as the
    // standard filter.
    const bool magLinear = ((d.filter >> 2) & 1) || (d.filter & 0x40);
    // Bit 2 of the filter selects linear magnification, bit 4 linear minification, and 0x40 makes
    // both linear. So 0x15 is linear both ways, while 0x10 is linear only when minifying.
    const bool minLinear = ((d.filter >> 4) & 1) || (d.filter & 0x40);
    GLC(SamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST));
    GLC(SamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minLinear ? GL_LINEAR : GL_NEAREST));
    GLC(SamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(Address(d.addressU, e.mirrorOnce))));
    GLC(SamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(Address(d.addressV, e.mirrorOnce))));
    GLC(SamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, d.borderColor));
    e.samplers.emplace(key, s);
    return s;
}

// Turns a D3D11 blend factor number into GL's. Both APIs clamp and apply these factors alike, so
// no further adjustment follows in Draw.
GLenum BlendFactor(std::uint32_t f)
{
    switch (f)
    {
    case 1:
        return GL_ZERO;
    case 2:
        return GL_ONE;
    case 3:
        return GL_SRC_COLOR;
    case 4:
        return GL_ONE_MINUS_SRC_COLOR;
    case 5:
        return GL_SRC_ALPHA;
    case 6:
        return GL_ONE_MINUS_SRC_ALPHA;
    case 7:
        return GL_DST_ALPHA;
    case 8:
        return GL_ONE_MINUS_DST_ALPHA;
    case 9:
        return GL_DST_COLOR;
    case 10:
        return GL_ONE_MINUS_DST_COLOR;
    case 11:
        return GL_SRC_ALPHA_SATURATE;
    case 14:
        return GL_CONSTANT_COLOR;
    case 15:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ZERO; // dual-source factors: not supported, as on the software device
    }
}

// An unlisted operation, including 1, is plain addition.
GLenum BlendOp(std::uint32_t op)
{
    switch (op)
    {
    case 2:
        return GL_FUNC_SUBTRACT;
    case 3:
        return GL_FUNC_REVERSE_SUBTRACT;
    case 4:
        return GL_MIN;
    case 5:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// How one vertex attribute is laid out for GL. A size of 0 marks a format that cannot be fed, and
// Draw then supplies zeros instead of an array.
struct VertexFormat
{
    GLint size = 0;
    GLenum type = GL_FLOAT;
    bool integer = false, normalized = false;
};

// Integer formats must be flagged, because GL would otherwise convert their values to float on the
// way to the shader. For B8G8R8A8 the size is GL_BGRA, which GL accepts in place of a count to
// swap red and blue; it requires normalized unsigned bytes.
VertexFormat VertexFormatOf(std::uint32_t f)
{
    namespace fmt = raster::format;
    switch (f)
    {
    case fmt::R32G32B32A32_FLOAT:
        return {4, GL_FLOAT};
    case fmt::R32G32B32A32_UINT:
        return {4, GL_UNSIGNED_INT, true};
    case fmt::R32G32B32A32_SINT:
        return {4, GL_INT, true};
    case fmt::R32G32B32_FLOAT:
        return {3, GL_FLOAT};
    case fmt::R32G32B32_UINT:
        return {3, GL_UNSIGNED_INT, true};
    case fmt::R32G32B32_SINT:
        return {3, GL_INT, true};
    case fmt::R32G32_FLOAT:
        return {2, GL_FLOAT};
    case fmt::R32G32_UINT:
        return {2, GL_UNSIGNED_INT, true};
    case fmt::R32G32_SINT:
        return {2, GL_INT, true};
    case fmt::R32_FLOAT:
        return {1, GL_FLOAT};
    case fmt::R32_UINT:
        return {1, GL_UNSIGNED_INT, true};
    case fmt::R32_SINT:
        return {1, GL_INT, true};
    case fmt::R8G8B8A8_UNORM:
        return {4, GL_UNSIGNED_BYTE, false, true};
    case fmt::R8G8B8A8_UINT:
        return {4, GL_UNSIGNED_BYTE, true};
    case fmt::B8G8R8A8_UNORM:
        return {GL_BGRA, GL_UNSIGNED_BYTE, false, true};
    default:
        return {};
    }
}

// Returns 0 when compilation fails, after printing the log and the source. The caller owns the
// returned shader and deletes it after linking.
GLuint Compile(GLenum kind, const std::string& source)
{
    const Functions& fn = Fn();
    const GLuint s = fn.CreateShader(kind);
    const char* text = source.c_str();
    fn.ShaderSource(s, 1, &text, nullptr);
    fn.CompileShader(s);
    GLint ok = 0;
    fn.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[4096] = {};
        fn.GetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "spryte: GLSL of a %s program does not compile: %s\n%s\n",
                     kind == GL_VERTEX_SHADER ? "vertex" : "pixel", log, text);
        fn.DeleteShader(s);
        return 0;
    }
    return s;
}

// Assigns texture units and uniform block points once per linked program, since GL keeps both with
// the program. The program must be in use, because Uniform1i writes to the current one.
std::vector<GLuint> BindPairs(GLuint program, const Program& p, GLuint firstUnit)
{
    std::vector<GLuint> units;
    GLuint unit = firstUnit;
    for (const auto& pair : p.samplePairs)
    {
        const GLint location = Fn().GetUniformLocation(
            program, SamplerName(p.module.stage, pair.first, pair.second).c_str());
        if (location >= 0)
            GLC(Uniform1i(location, GLint(unit)));
        // A unit is used up even when the compiler dropped the sampler and its location is -1, so
        // that units[k] still belongs to samplePairs[k].
        units.push_back(unit++);
    }
    for (const shader::ConstantBuffer& cb : p.module.constantBuffers)
    {
        // Constant buffer register n of the vertex stage sits at point n, that of the pixel stage
        // at kPixelBlockBase + n. BindConstants must be called with the same base.
        const GLuint index =
            Fn().GetUniformBlockIndex(program, BlockName(p.module.stage, cb.reg).c_str());
        if (index != GL_INVALID_INDEX)
            GLC(UniformBlockBinding(
                program, index,
                cb.reg + (p.module.stage == shader::Stage::Pixel ? kPixelBlockBase : 0)));
    }
    return units;
}

// Looks the pair up by serial and links it at the first use. The returned reference stays good
// while later pairs are added, since map nodes do not move. On failure the program is 0 and Draw
// leaves the draw out.
const Linked& Link(const Program& vs, const Program* ps)
{
    Executor& e = Exec();
    const auto key = std::make_pair(vs.serial, ps ? ps->serial : 0);
    if (auto it = e.links.find(key); it != e.links.end())
        return it->second;
    // The entry is made before compiling, so a pair that fails leaves its empty result behind and
    // is reported only once.
    Linked& l = e.links[key];
    // The vertex source is generated with the pixel program at hand, which is why programs are
    // cached by pair and not singly.
    const GLuint v = Compile(GL_VERTEX_SHADER, VertexSource(vs, ps));
    // Without a pixel program an empty fragment shader stands in, leaving depth as the only thing
    // written.
    const GLuint f =
        Compile(GL_FRAGMENT_SHADER,
                ps ? PixelSource(*ps) : std::string("#version 330 core\nvoid main() {}\n"));
    const Functions& fn = Fn();
    if (v && f)
    {
        const GLuint program = fn.CreateProgram();
        fn.AttachShader(program, v);
        fn.AttachShader(program, f);
        fn.LinkProgram(program);
        GLint ok = 0;
        fn.GetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok)
        {
            l.program = program;
            // BindPairs sets sampler uniforms, which go to the program in use.
            GLC(UseProgram(program));
            l.viewport = fn.GetUniformLocation(program, "spryteViewport");
            l.depthToGl = fn.GetUniformLocation(program, "spryteDepthToGl");
            l.vsUnits = BindPairs(program, vs, kVertexUnitBase);
            if (ps)
                l.psUnits = BindPairs(program, *ps, 0);
        }
        else
        {
            char log[4096] = {};
            fn.GetProgramInfoLog(program, sizeof log, nullptr, log);
            std::fprintf(stderr, "spryte: GLSL programs do not link: %s\n", log);
            fn.DeleteProgram(program);
        }
    }
    // A shader attached to a program lives on until the program is deleted, so the names can go
    // whether or not linking worked.
    if (v)
        fn.DeleteShader(v);
    if (f)
        fn.DeleteShader(f);
    CheckErrors("linking a program pair");
    return l;
}

// The GL storage format with the layout of texels passed in and out; bytes is the size of one
// texel in that layout.
struct TexelFormat
{
    GLint internal;
    GLenum format, type;
    std::uint32_t bytes;
};

// B8G8R8A8 textures are stored as RGBA8 too, and GL swaps red and blue at each transfer. Shaders,
// blending and write masks therefore see the channels in the same places for both colour formats.
// A format that is neither depth nor BGRA is taken as RGBA.
TexelFormat TexelFormatOf(std::uint32_t f)
{
    if (f == raster::format::D32_FLOAT)
        return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4};
    if (f == raster::format::B8G8R8A8_UNORM)
        return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
}

bool IsDepth(const Texture& t)
{
    return t.format == raster::format::D32_FLOAT;
}

// Attaches `texture` alone to `framebuffer` (colour or depth by its format).
void AttachAlone(GLenum target, GLuint framebuffer, const Texture& texture)
{
    GLC(BindFramebuffer(target, framebuffer));
    GLC(FramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                             IsDepth(texture) ? 0 : texture.name, 0));
    // Exactly one of the two attachments is set and the other cleared; a leftover from an earlier
    // texture of another kind would otherwise take part in the read, clear or blit.
    GLC(FramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                             IsDepth(texture) ? texture.name : 0, 0));
}

// Binds each constant block the program declares at base plus its register, so base has to be the
// one BindPairs linked the stage with.
void BindConstants(const Program& p, const StageResources& r, GLuint base)
{
    Executor& e = Exec();
    for (const shader::ConstantBuffer& cb : p.module.constantBuffers)
    {
        const GLuint point = base + cb.reg;
        const Buffer* b = r.constantBuffers[cb.reg];
        // The GL buffer is used directly only if it covers the whole block, because reads past the
        // bound range are undefined in GL.
        if (b && b->name && b->size >= cb.size)
        {
            GLC(BindBufferRange(GL_UNIFORM_BUFFER, point, b->name, 0, GLsizeiptr(cb.size)));
            continue;
        }
        // A missing or short buffer: its bytes, then zeros, in a buffer of the block's size.
        // The scratch buffer is given new storage each time, so earlier draws keep theirs.
        const GLuint scratch = [&]
        {
            GLuint name = 0;
            GLC(GenBuffers(1, &name));
            return name;
        }();
        // Holds the bytes there are and zeros after them: 20 bytes for a block of 32 leave the
        // last 12 zero.
        e.zeros.assign(cb.size, 0);
        if (b && r.constantBytes[cb.reg])
            std::memcpy(e.zeros.data(), r.constantBytes[cb.reg],
                        std::min<std::size_t>(r.constantSizes[cb.reg], cb.size));
        GLC(BindBuffer(GL_UNIFORM_BUFFER, scratch));
        GLC(BufferData(GL_UNIFORM_BUFFER, GLsizeiptr(cb.size), e.zeros.data(), GL_STREAM_DRAW));
        GLC(BindBufferRange(GL_UNIFORM_BUFFER, point, scratch, 0, GLsizeiptr(cb.size)));
        // Deleted names stay alive while bound (and while draws that used them are pending).
        GLC(DeleteBuffers(1, &scratch));
    }
}

// Binds a texture and a sampler object to each unit handed out at linking. Each pair is bound anew
// at each draw, so texture binds made by uploads in between do no harm.
void BindTextures(const Program& p, const StageResources& r, const std::vector<GLuint>& units)
{
    for (std::size_t k = 0; k < p.samplePairs.size() && k < units.size(); ++k)
    {
        const auto [t, s] = p.samplePairs[k];
        const Texture* texture = t < raster::kMaxBoundTextures ? r.textures[t] : nullptr;
        // Only 8-bit colour textures are sampled; anything else reads as zero.
        const bool usable = texture && texture->name && !IsDepth(*texture);
        GLC(ActiveTexture(GL_TEXTURE0 + units[k]));
        GLC(BindTexture(GL_TEXTURE_2D, usable ? texture->name : Exec().zeroTexture));
        // A sampler register beyond the limit uses sampler 0. The sampler object overrides the
        // filter parameters stored in the texture itself.
        GLC(BindSampler(units[k], SamplerFor(r.samplers[s < shader::kMaxSamplers ? s : 0])));
    }
}

} // namespace

// Has to run in the context the names belong to, before they can be handed out again. If the
// record kept a deleted name, a new texture given the same name would look attached already and
// Draw would skip attaching it.
void ForgetTextures(const GLuint* names, std::size_t count)
{
    // Deleting a texture detaches it from the framebuffers; its name may come back.
    Executor& e = Exec();
    for (std::size_t i = 0; i < count; ++i)
    {
        if (e.attachedColour == names[i])
            e.attachedColour = 0;
        if (e.attachedDepth == names[i])
            e.attachedDepth = 0;
    }
}

namespace
{

// Deletes names in `owner`'s context, which may not be the one the thread works for (put
// back after), or leaves them to it when another thread holds it.
void DeleteIn(Device& owner, GLuint texture, GLuint buffer)
{
    // Remembered so that a texture of one device can be released while the thread works for
    // another, without that thread's later calls landing in the wrong context.
    Device* before = Used();
    // Fails, for one, when the owner's context is current on another thread. The names are then
    // queued, and the owner's next successful Use deletes them.
    if (!Use(owner))
    {
        Orphan(owner, texture, buffer);
        return;
    }
    if (buffer)
        Fn().DeleteBuffers(1, &buffer);
    if (texture)
    {
        ForgetTextures(&texture, 1);
        Fn().DeleteTextures(1, &texture);
    }
    if (before && before != &owner)
        Use(*before);
}

// The device whose context the names about to be made belong to.
std::shared_ptr<Device> Owner()
{
    // A shared pointer, so that the device and its context outlive each texture or buffer that
    // still has names in it.
    Device* device = Used();
    return device ? device->self.lock() : nullptr;
}

} // namespace

// A texture that never got a name or a row buffer has nothing in GL, and its owner is not needed.
Texture::~Texture()
{
    if ((name || rows) && owner)
        DeleteIn(*owner, name, rows);
}

Buffer::~Buffer()
{
    if (name && owner)
        DeleteIn(*owner, 0, name);
}

// Creates the GL texture at the first call and replaces its contents. Null pixels only make sure
// that storage exists, leaving the texels for the caller to overwrite. pitch is in bytes and has
// to be a multiple of the texel size, because GL counts row lengths in texels.
void Upload(Texture& texture, std::uint32_t width, std::uint32_t height, std::uint32_t format,
            const void* pixels, std::uint32_t pitch)
{
    if (!MakeCurrent())
        return;
    Exec().Init();
    const TexelFormat f = TexelFormatOf(format);
    if (!texture.name)
    {
        texture.owner = Owner();
        GLC(GenTextures(1, &texture.name));
        GLC(BindTexture(GL_TEXTURE_2D, texture.name));
        // Only level 0 is ever given, so the texture must declare it as the last one to be
        // complete.
        GLC(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
        GLC(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
        GLC(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
    }
    GLC(BindTexture(GL_TEXTURE_2D, texture.name));
    GLC(PixelStorei(GL_UNPACK_ALIGNMENT, 4));
    // A pitch of 1024 bytes at 4 bytes a texel is a row length of 256, however narrow the texture
    // itself is.
    GLC(PixelStorei(GL_UNPACK_ROW_LENGTH, pixels ? GLint(pitch / f.bytes) : 0));
    // Storage of the same size and format is kept (the swap chain's buffers come back every
    // frame): only the texels are replaced, or nothing when the caller overwrites them all.
    if (texture.width == width && texture.height == height && texture.format == format &&
        texture.allocated)
    {
        if (pixels)
            GLC(TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), f.format,
                              f.type, pixels));
    }
    else
        GLC(TexImage2D(GL_TEXTURE_2D, 0, f.internal, GLsizei(width), GLsizei(height), 0, f.format,
                       f.type, pixels));
    // Put back to 0, GL's value for tightly packed rows, so that later transfers do not inherit
    // this pitch.
    GLC(PixelStorei(GL_UNPACK_ROW_LENGTH, 0));
    texture.allocated = true;
    texture.width = width;
    texture.height = height;
    texture.format = format;
    texture.gpuNewer = false;
    CheckErrors("uploading a texture");
}

static std::atomic<std::uint64_t> readbacks{0};

// Counts the reads that reached GL, from texture images and staging buffers alike. The counter is
// atomic since several threads may read back for their own devices.
std::uint64_t ReadbackCount()
{
    return readbacks.load(std::memory_order_relaxed);
}

// Copies the texels to pixels, with rows pitch bytes apart, and waits until GL has produced them.
// A texture with a row buffer is read from that buffer, others through the read framebuffer.
void Read(Texture& texture, void* pixels, std::uint32_t pitch)
{
    if (!(texture.name || texture.rows) || !MakeCurrent())
        return;
    readbacks.fetch_add(1, std::memory_order_relaxed);
    Executor& e = Exec();
    e.Init();
    const TexelFormat f = TexelFormatOf(texture.format);
    if (texture.rows)
    {
        // Waits for the copies read into the buffer, and for nothing else.
        const std::size_t row = std::size_t(texture.width) * f.bytes;
        GLC(BindBuffer(GL_COPY_READ_BUFFER, texture.rows));
        // The buffer's rows are tight. One call does when the target's are too; otherwise each row
        // is placed by itself and the padding between the target's rows stays untouched.
        if (pitch == row)
            GLC(GetBufferSubData(GL_COPY_READ_BUFFER, 0, GLsizeiptr(row * texture.height), pixels));
        else
            for (std::uint32_t y = 0; y < texture.height; ++y)
                GLC(GetBufferSubData(GL_COPY_READ_BUFFER, GLintptr(row * y), GLsizeiptr(row),
                                     static_cast<std::uint8_t*>(pixels) + std::size_t(pitch) * y));
        texture.gpuNewer = false;
        CheckErrors("reading a staging copy back");
        return;
    }
    AttachAlone(GL_READ_FRAMEBUFFER, e.readFramebuffer, texture);
    // A depth texture is attached without colour, and the read buffer must not name a missing
    // colour attachment.
    GLC(ReadBuffer(IsDepth(texture) ? GL_NONE : GL_COLOR_ATTACHMENT0));
    GLC(PixelStorei(GL_PACK_ALIGNMENT, 4));
    GLC(PixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch / f.bytes)));
    GLC(ReadPixels(0, 0, GLsizei(texture.width), GLsizei(texture.height), f.format, f.type,
                   pixels));
    GLC(PixelStorei(GL_PACK_ROW_LENGTH, 0));
    texture.gpuNewer = false;
    CheckErrors("reading a texture back");
}

// Clears the whole texture. For a depth texture only rgba[0] counts, as the depth value. The
// framebuffer is separate from the draws' own, so their recorded attachments stay true.
void Fill(Texture& texture, const float rgba[4])
{
    if (!texture.name || !MakeCurrent())
        return;
    Executor& e = Exec();
    e.Init();
    AttachAlone(GL_DRAW_FRAMEBUFFER, e.fillFramebuffer, texture);
    // GL clears respect the scissor test and the write masks left behind by the last draw, so each
    // one that matters is reset first. Draw sets them again for itself.
    GLC(Disable(GL_SCISSOR_TEST));
    if (IsDepth(texture))
    {
        const GLenum none = GL_NONE;
        GLC(DrawBuffers(1, &none));
        GLC(DepthMask(GL_TRUE));
        GLC(ClearBufferfv(GL_DEPTH, 0, rgba));
    }
    else
    {
        const GLenum colour = GL_COLOR_ATTACHMENT0;
        GLC(DrawBuffers(1, &colour));
        GLC(ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
        GLC(ClearBufferfv(GL_COLOR, 0, rgba));
    }
    texture.gpuNewer = true;
    CheckErrors("clearing a texture");
}

// Replaces the whole buffer with new storage. An empty upload still gets 16 bytes of storage but
// records a size of 0, so Update and Copy refuse to write to it.
void Upload(Buffer& buffer, const void* bytes, std::size_t size)
{
    if (!MakeCurrent())
        return;
    Exec().Init();
    if (!buffer.name)
    {
        buffer.owner = Owner();
        GLC(GenBuffers(1, &buffer.name));
    }
    // Vertex and index buffers are bound through the vertex array; this target leaves it be.
    GLC(BindBuffer(GL_COPY_WRITE_BUFFER, buffer.name));
    GLC(BufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(size ? size : 16), size ? bytes : nullptr,
                   GL_DYNAMIC_DRAW));
    buffer.size = size;
    CheckErrors("uploading a buffer");
}

// Gives a staging texture a buffer of tight rows in place of a texture image: 640 x 480 texels of
// 4 bytes take 1,228,800 bytes. Read, Update and Copy check rows first to tell the two kinds
// apart.
void AllocateRows(Texture& texture, std::uint32_t width, std::uint32_t height, std::uint32_t format)
{
    if (!MakeCurrent())
        return;
    Exec().Init();
    if (!texture.rows)
    {
        texture.owner = Owner();
        GLC(GenBuffers(1, &texture.rows));
    }
    GLC(BindBuffer(GL_COPY_WRITE_BUFFER, texture.rows));
    GLC(BufferData(GL_COPY_WRITE_BUFFER,
                   GLsizeiptr(std::size_t(width) * height * TexelFormatOf(format).bytes), nullptr,
                   GL_STREAM_READ));
    texture.width = width;
    texture.height = height;
    texture.format = format;
    texture.allocated = true;
    texture.gpuNewer = false;
    CheckErrors("making a staging copy");
}

// Copies a whole texture within GL, by one of four ways depending on which side is a row buffer.
// Size and format are taken from src alone, so dst must have been made with the same ones.
void Copy(Texture& dst, const Texture& src)
{
    if (!dst.allocated || !src.allocated || !MakeCurrent())
        return;
    Executor& e = Exec();
    e.Init();
    const TexelFormat f = TexelFormatOf(src.format);
    const auto w = GLsizei(src.width), h = GLsizei(src.height);
    const GLsizeiptr size = GLsizeiptr(std::size_t(src.width) * src.height * f.bytes);
    // Transfers between a pixel buffer and a texture obey the same packing settings as those with
    // memory, and the row buffers are tight.
    GLC(PixelStorei(GL_PACK_ALIGNMENT, 4));
    GLC(PixelStorei(GL_UNPACK_ALIGNMENT, 4));
    GLC(PixelStorei(GL_PACK_ROW_LENGTH, 0));
    GLC(PixelStorei(GL_UNPACK_ROW_LENGTH, 0));
    if (src.rows && dst.rows)
    {
        GLC(BindBuffer(GL_COPY_READ_BUFFER, src.rows));
        GLC(BindBuffer(GL_COPY_WRITE_BUFFER, dst.rows));
        GLC(CopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, size));
    }
    else if (src.rows)
    {
        // A texture image from the buffer: the rows never pass through the processor.
        GLC(BindBuffer(GL_PIXEL_UNPACK_BUFFER, src.rows));
        GLC(BindTexture(GL_TEXTURE_2D, dst.name));
        // With an unpack buffer bound, the null pointer is an offset of 0 into that buffer and not
        // missing data.
        GLC(TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, f.format, f.type, nullptr));
        // Must be unbound again: Upload and Update pass memory addresses, which GL would take for
        // offsets while a buffer is bound here.
        GLC(BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0));
    }
    else if (dst.rows)
    {
        // Read into the buffer now; the processor waits for it only when it reads the rows.
        AttachAlone(GL_READ_FRAMEBUFFER, e.readFramebuffer, src);
        GLC(ReadBuffer(IsDepth(src) ? GL_NONE : GL_COLOR_ATTACHMENT0));
        GLC(BindBuffer(GL_PIXEL_PACK_BUFFER, dst.rows));
        GLC(ReadPixels(0, 0, w, h, f.format, f.type, nullptr));
        // Unbound for the same reason: Read passes the address of the caller's memory.
        GLC(BindBuffer(GL_PIXEL_PACK_BUFFER, 0));
    }
    else
    {
        AttachAlone(GL_READ_FRAMEBUFFER, e.readFramebuffer, src);
        AttachAlone(GL_DRAW_FRAMEBUFFER, e.copyFramebuffer, dst);
        const bool depth = IsDepth(src);
        GLC(ReadBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0));
        const GLenum drawn = depth ? GL_NONE : GL_COLOR_ATTACHMENT0;
        // The draw buffer must match what was attached, just as the read buffer must; a depth copy
        // has no colour on either side.
        GLC(DrawBuffers(1, &drawn));
        // The draws leave the scissor test on, which would also clip the blit.
        GLC(Disable(GL_SCISSOR_TEST));
        GLC(BlitFramebuffer(0, 0, w, h, 0, 0, w, h,
                            depth ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT, GL_NEAREST));
    }
    dst.gpuNewer = true;
    CheckErrors("copying a texture");
}

// Replaces a rectangle of texels. rows points at the first texel of the rectangle, not of the
// texture, and the caller has to keep the rectangle within the texture, as only an empty one is
// tested for.
void Update(Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
            const void* rows, std::uint32_t pitch)
{
    if (!texture.allocated || w == 0 || h == 0 || !MakeCurrent())
        return;
    Exec().Init();
    const TexelFormat f = TexelFormatOf(texture.format);
    const auto* from = static_cast<const std::uint8_t*>(rows);
    if (texture.rows)
    {
        // In the buffer a texel lies at its row times the tight row size plus its column. In a
        // texture 100 wide, x = 10, y = 2 starts at 400 * 2 + 40 = 840.
        const std::size_t row = std::size_t(texture.width) * f.bytes;
        GLC(BindBuffer(GL_COPY_WRITE_BUFFER, texture.rows));
        for (std::uint32_t k = 0; k < h; ++k)
            GLC(BufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(row * (y + k) + std::size_t(x) * 4),
                              GLsizeiptr(std::size_t(w) * f.bytes), from + std::size_t(pitch) * k));
        CheckErrors("updating a staging copy");
        return;
    }
    GLC(BindTexture(GL_TEXTURE_2D, texture.name));
    GLC(PixelStorei(GL_UNPACK_ALIGNMENT, 1));
    // One call when the pitch is a whole number of texels, a call a row otherwise.
    const bool whole = h == 1 || pitch % f.bytes == 0;
    // A single row needs no pitch, which may then have any value.
    GLC(PixelStorei(GL_UNPACK_ROW_LENGTH, whole && h > 1 ? GLint(pitch / f.bytes) : 0));
    // Advances by h when one call covers everything, so the body runs once; otherwise it goes row
    // by row, stepping through memory by the exact byte pitch.
    for (std::uint32_t k = 0; k < h; k += whole ? h : 1)
        GLC(TexSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(y + k), GLsizei(w),
                          GLsizei(whole ? h : 1), f.format, f.type, from + std::size_t(pitch) * k));
    GLC(PixelStorei(GL_UNPACK_ROW_LENGTH, 0));
    GLC(PixelStorei(GL_UNPACK_ALIGNMENT, 4));
    CheckErrors("updating a texture");
}

// A range that reaches past the end is dropped whole, not shortened.
void Update(Buffer& buffer, std::size_t offset, const void* bytes, std::size_t size)
{
    if (!buffer.name || size == 0 || offset + size > buffer.size || !MakeCurrent())
        return;
    GLC(BindBuffer(GL_COPY_WRITE_BUFFER, buffer.name));
    GLC(BufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), bytes));
    CheckErrors("updating a buffer");
}

// Copies the first size bytes; a size larger than either buffer copies nothing.
void Copy(Buffer& dst, const Buffer& src, std::size_t size)
{
    if (!dst.name || !src.name || size == 0 || size > dst.size || size > src.size || !MakeCurrent())
        return;
    GLC(BindBuffer(GL_COPY_READ_BUFFER, src.name));
    GLC(BindBuffer(GL_COPY_WRITE_BUFFER, dst.name));
    GLC(CopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, GLsizeiptr(size)));
    CheckErrors("copying a buffer");
}

// Executes one recorded draw. The resources it refers to must have been uploaded before, as
// nothing is transferred here except constants that need filling up. Draws that can have no effect
// return early.
void Draw(const DrawState& s, const raster::DrawCall& call)
{
    if (!s.vertexProgram || !MakeCurrent())
        return;
    GLenum mode;
    switch (s.topology)
    {
    case 2:
        mode = GL_LINES;
        break;
    case 3:
        mode = GL_LINE_STRIP;
        break;
    case 4:
        mode = GL_TRIANGLES;
        break;
    case 5:
        mode = GL_TRIANGLE_STRIP;
        break;
    default:
        return; // point lists and adjacency draw nothing, as on the software device
    }
    // No scissor rectangles are ever set, so an enabled scissor test leaves nothing.
    if (s.raster.scissorEnable || call.count == 0 || !(s.sampleMask & 1))
        return;
    // The target's size is needed to place the viewport. Colour goes first; a depth-only draw
    // takes it from the depth target.
    Texture* sizeOf = s.target ? s.target : s.depthTarget;
    if (!sizeOf || !sizeOf->name)
        return;
    const raster::Viewport& vp = s.viewport;
    // Written as a negated test so that a NaN size is refused as well.
    if (!(vp.width > 0 && vp.height > 0))
        return;
    Executor& e = Exec();
    e.Init();
    const Linked& l = Link(*s.vertexProgram, s.pixelProgram);
    if (!l.program)
        return;

    // Targets.
    GLC(BindFramebuffer(GL_DRAW_FRAMEBUFFER, e.drawFramebuffer));
    const GLuint colourName = s.target ? s.target->name : 0;
    const GLuint depthName = s.depthTarget ? s.depthTarget->name : 0;
    // Compared by name, so consecutive draws to the same targets leave the framebuffer alone.
    // ForgetTextures keeps this comparison honest when names are deleted.
    if (colourName != e.attachedColour)
    {
        GLC(FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                 colourName, 0));
        const GLenum colour = colourName ? GL_COLOR_ATTACHMENT0 : GL_NONE;
        GLC(DrawBuffers(1, &colour));
        e.attachedColour = colourName;
    }
    if (depthName != e.attachedDepth)
    {
        GLC(FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthName,
                                 0));
        e.attachedDepth = depthName;
    }

    // The viewport: GL's covers the whole target; the shader places the platform's viewport
    // in it (exactly the identity when the viewport is the target) and the implicit scissor
    // keeps to it.
    const float tw = float(sizeOf->width), th = float(sizeOf->height);
    const bool upperLeft = Context().clipControl;
    GLC(Viewport(0, 0, GLsizei(sizeOf->width), GLsizei(sizeOf->height)));
    GLC(UseProgram(l.program));
    // Scale and offset that map the viewport's -1..1 into the target's. A viewport 400 wide at x =
    // 0 on a target 800 wide gives 0.5 and -0.5, so the range becomes -1..0, the left half. A
    // viewport equal to the target gives 1 and 0.
    const float sx = vp.width / tw, ox = (vp.width + 2.0f * vp.x) / tw - 1.0f;
    const float sy = vp.height / th, oy = (vp.height + 2.0f * vp.y) / th - 1.0f;
    // In both cases the picture's top row ends up as row 0 of the texture. With the upper-left
    // origin GL does this itself; without it the y scale is negated here. A viewport on the top
    // half of the target has sy = 0.5, oy = -0.5: the negated form sends y = 1 to -1, GL's lowest
    // row.
    GLC(Uniform4f(l.viewport, sx, ox, upperLeft ? sy : -sy, upperLeft ? -oy : oy));
    // Where clip control is missing, GL's clip space depth runs from -1 to 1 and not from 0 to 1,
    // and the shader has to convert it.
    if (l.depthToGl >= 0)
        GLC(Uniform1f(l.depthToGl, upperLeft ? 0.0f : 1.0f));
    GLC(DepthRange(vp.minDepth, vp.maxDepth));
    // Rounded outwards so that partly covered pixels are kept, then limited to the target: x =
    // 10.5 with width 20 gives columns 10 to 31, the end excluded.
    const GLint x0 = GLint(std::floor(std::max(vp.x, 0.0f)));
    const GLint y0 = GLint(std::floor(std::max(vp.y, 0.0f)));
    const GLint x1 = GLint(std::ceil(std::min(vp.x + vp.width, tw)));
    const GLint y1 = GLint(std::ceil(std::min(vp.y + vp.height, th)));
    if (x1 <= x0 || y1 <= y0)
        return;
    GLC(Enable(GL_SCISSOR_TEST));
    GLC(Scissor(x0, y0, x1 - x0, y1 - y0));

    // Rasterizer state. The upper-left origin turns GL's notion of winding with the picture.
    if (s.raster.cullMode == 1)
        GLC(Disable(GL_CULL_FACE));
    else
    {
        GLC(Enable(GL_CULL_FACE));
        GLC(CullFace(s.raster.cullMode == 2 ? GL_FRONT : GL_BACK));
    }
    const bool ccwFront = s.raster.frontCounterClockwise;
    // Without the upper-left origin the negated y scale mirrors the triangles, so a front face
    // that winds counter-clockwise arrives clockwise and the setting is swapped.
    GLC(FrontFace(upperLeft == ccwFront ? GL_CCW : GL_CW));
    GLC(PolygonMode(GL_FRONT_AND_BACK, s.raster.fillMode == 2 ? GL_LINE : GL_FILL));
    if (s.raster.depthClip)
        GLC(Disable(GL_DEPTH_CLAMP));
    else
        GLC(Enable(GL_DEPTH_CLAMP));
    // Values that are not interpolated come from the first vertex of a primitive in Direct3D,
    // while GL takes the last one by default.
    GLC(ProvokingVertex(GL_FIRST_VERTEX_CONVENTION));

    // Output merger.
    bool writesColour = false;
    if (s.pixelProgram)
        for (const auto& o : s.pixelProgram->module.outputs)
            writesColour |= o.systemValue == shader::SystemValue::Target && o.semanticIndex == 0;
    // A pixel program without an output for target 0 would leave undefined colours, so the mask is
    // emptied. Its bits 1, 2, 4 and 8 stand for red, green, blue and alpha.
    const std::uint8_t m = writesColour && s.target ? s.blend.writeMask : 0;
    GLC(ColorMask((m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0));
    if (s.blend.enable)
    {
        GLC(Enable(GL_BLEND));
        GLC(BlendFuncSeparate(BlendFactor(s.blend.srcBlend), BlendFactor(s.blend.destBlend),
                              BlendFactor(s.blend.srcBlendAlpha),
                              BlendFactor(s.blend.destBlendAlpha)));
        GLC(BlendEquationSeparate(BlendOp(s.blend.blendOp), BlendOp(s.blend.blendOpAlpha)));
        GLC(BlendColor(s.blendFactor[0], s.blendFactor[1], s.blendFactor[2], s.blendFactor[3]));
    }
    else
        GLC(Disable(GL_BLEND));
    if (s.depthTarget && s.depth.enable)
    {
        GLC(Enable(GL_DEPTH_TEST));
        // GL's comparison functions are consecutive from GL_NEVER to GL_ALWAYS, in the order of
        // the numbers 1 to 8. So 2 becomes GL_LESS, and a value outside the range becomes
        // GL_ALWAYS.
        GLC(DepthFunc(GL_NEVER + (s.depth.func >= 1 && s.depth.func <= 8 ? s.depth.func - 1 : 7)));
        GLC(DepthMask(s.depth.write ? GL_TRUE : GL_FALSE));
    }
    else
    {
        GLC(Disable(GL_DEPTH_TEST));
        GLC(DepthMask(GL_FALSE));
    }

    // Programs' resources.
    BindConstants(*s.vertexProgram, s.vs, 0);
    BindTextures(*s.vertexProgram, s.vs, l.vsUnits);
    if (s.pixelProgram)
    {
        BindConstants(*s.pixelProgram, s.ps, kPixelBlockBase);
        BindTextures(*s.pixelProgram, s.ps, l.psUnits);
    }

    // Vertex input: each element the program reads, at the location of its input register.
    GLC(BindVertexArray(e.vao));
    // Collects the locations fed from a buffer in this draw, to be compared with those of the draw
    // before.
    std::uint32_t enabled = 0;
    for (std::uint32_t k = 0; k < s.inputElementCount; ++k)
    {
        const raster::InputElement& el = s.inputElements[k];
        // Elements are matched to the program's inputs by semantic name and index; those the
        // program does not read are passed over.
        const shader::SignatureElement* in =
            s.vertexProgram->module.FindInput(el.semanticName, el.semanticIndex);
        if (!in || in->systemValue != shader::SystemValue::None ||
            el.slot >= raster::kMaxVertexStreams)
            continue;
        const VertexStream& stream = s.streams[el.slot];
        const VertexFormat f = VertexFormatOf(el.format);
        const GLuint location = in->reg;
        if (!stream.buffer || !stream.buffer->name || f.size == 0)
        {
            // With its array disabled, an attribute has the constant value set here for each
            // vertex. The integer form is needed for integer inputs, since GL leaves a value set
            // with the wrong type undefined.
            GLC(DisableVertexAttribArray(location));
            if (in->componentType == shader::ComponentType::Float32)
                GLC(VertexAttrib4f(location, 0, 0, 0, 0));
            else
                GLC(VertexAttribI4ui(location, 0, 0, 0, 0));
            continue;
        }
        // The pointer call below records the buffer bound at that moment, so the bind has to come
        // first.
        GLC(BindBuffer(GL_ARRAY_BUFFER, stream.buffer->name));
        const auto* offset =
            reinterpret_cast<const void*>(std::uintptr_t(stream.offset) + el.offset);
        if (f.integer)
            GLC(VertexAttribIPointer(location, f.size, f.type, GLsizei(stream.stride), offset));
        else
            GLC(VertexAttribPointer(location, f.size, f.type, f.normalized ? GL_TRUE : GL_FALSE,
                                    GLsizei(stream.stride), offset));
        // Per-instance elements and a stride of 0 read the first element for every vertex.
        GLC(VertexAttribDivisor(location, el.perInstance || stream.stride == 0 ? 1 : 0));
        GLC(EnableVertexAttribArray(location));
        enabled |= 1u << location;
    }
    // Walks over the bits that were enabled before and are not now, clearing the lowest one each
    // time. From 1011 to 0011 only bit 3 is left. An array left enabled could be read from a
    // buffer that no longer fits.
    for (std::uint32_t stale = e.enabledAttributes & ~enabled; stale; stale &= stale - 1)
        GLC(DisableVertexAttribArray(GLuint(__builtin_ctz(stale))));
    e.enabledAttributes = enabled;

    if (call.indexed)
    {
        if (!s.indexBuffer || !s.indexBuffer->name)
            return;
        const bool wide = s.indexFormat != raster::format::R16_UINT;
        // The index buffer binding belongs to the vertex array, so it must follow BindVertexArray.
        GLC(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffer->name));
        // start counts indices while GL wants a byte offset: start 6 with 16-bit indices is 12
        // bytes past indexOffset.
        const auto* first = reinterpret_cast<const void*>(
            std::uintptr_t(s.indexOffset) + std::uintptr_t(call.start) * (wide ? 4 : 2));
        GLC(DrawElementsBaseVertex(mode, GLsizei(call.count),
                                   wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, first,
                                   call.baseVertex));
    }
    else
        GLC(DrawArrays(mode, GLint(call.start), GLsizei(call.count)));
    CheckErrors("a draw");
    // Marked only if the draw could write: an empty colour mask or depth writes switched off leave
    // the processor's copy current and spare a read-back.
    if (s.target && m)
        s.target->gpuNewer = true;
    if (s.depthTarget && s.depth.enable && s.depth.write)
        s.depthTarget->gpuNewer = true;
}

} // namespace platform::gl
