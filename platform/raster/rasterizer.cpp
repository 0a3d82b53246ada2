// The pipeline: input assembly, vertex program, clipping, viewport transform and snapping,
// triangle and line rasterization, interpolation, pixel program, depth test, blending and
// UNORM output.
//
// Work is organised so that the frame could later be split across threads: every pixel loop
// is bounded by a clip rectangle (`Rect` in pixels), so several rasterizers could each take a
// band of rows of the same draw.
#include "exec.h"
#include "pool.h"
#include "tiles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include <emmintrin.h>
#include <xmmintrin.h>

namespace platform::raster
{

using shader::ComponentType;
using shader::Interpolation;
using shader::SystemValue;

std::uint8_t FloatToUnorm8(float v)
{
    if (!(v > 0.0f)) // NaN, negatives and zeros
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

std::uint32_t VertexFormatSize(std::uint32_t fmt)
{
    switch (fmt)
    {
    case format::R32G32B32A32_FLOAT:
    case format::R32G32B32A32_UINT:
    case format::R32G32B32A32_SINT:
        return 16;
    case format::R32G32B32_FLOAT:
    case format::R32G32B32_UINT:
    case format::R32G32B32_SINT:
        return 12;
    case format::R32G32_FLOAT:
    case format::R32G32_UINT:
    case format::R32G32_SINT:
        return 8;
    case format::R8G8B8A8_UNORM:
    case format::R8G8B8A8_UINT:
    case format::B8G8R8A8_UNORM:
    case format::R32_FLOAT:
    case format::R32_UINT:
    case format::R32_SINT:
        return 4;
    default:
        return 0;
    }
}

namespace
{

bool IsIntegerFormat(std::uint32_t fmt)
{
    switch (fmt)
    {
    case format::R32G32B32A32_UINT:
    case format::R32G32B32A32_SINT:
    case format::R32G32B32_UINT:
    case format::R32G32B32_SINT:
    case format::R32G32_UINT:
    case format::R32G32_SINT:
    case format::R8G8B8A8_UINT:
    case format::R32_UINT:
    case format::R32_SINT:
        return true;
    default:
        return false;
    }
}

// Reads one vertex element into four 32-bit components; missing components are 0, 0, 0, 1.
void DecodeElement(std::uint32_t fmt, const std::uint8_t* p, std::uint32_t out[4])
{
    const bool integer = IsIntegerFormat(fmt);
    const std::uint32_t one = integer ? 1u : 0x3F800000u;
    out[0] = out[1] = out[2] = 0;
    out[3] = one;
    switch (fmt)
    {
    case format::R8G8B8A8_UNORM:
    case format::B8G8R8A8_UNORM:
    {
        const bool swap = fmt == format::B8G8R8A8_UNORM;
        for (int c = 0; c < 4; ++c)
        {
            const float f = p[swap && c < 3 ? 2 - c : c] / 255.0f;
            std::memcpy(&out[c], &f, 4);
        }
        return;
    }
    case format::R8G8B8A8_UINT:
        for (int c = 0; c < 4; ++c)
            out[c] = p[c];
        return;
    default:
        std::memcpy(out, p, VertexFormatSize(fmt));
        return;
    }
}

inline std::int64_t FloorDiv(std::int64_t n, std::int64_t d) // d > 0
{
    const std::int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

inline vf Saturate(vf v)
{
    const vi pos = FGt(v, Splat(0.0f)); // NaN -> 0
    v = (vf)((vi)v & pos);
    const vi lt1 = FLt(v, Splat(1.0f));
    return (vf)(((vi)v & lt1) | ((vi)Splat(1.0f) & ~lt1));
}

inline vf SelectF(vi m, vf a, vf b)
{
    return (vf)(((vi)a & m) | ((vi)b & ~m));
}

// Clipping keeps w >= kMinW (the first clip plane).
constexpr float kMinW = 1e-6f;

const vf kLaneX = {0, 1, 2, 3, 0, 1, 2, 3};
const vf kLaneY = {0, 0, 0, 0, 1, 1, 1, 1};
const vi kLaneXi = {0, 1, 2, 3, 0, 1, 2, 3};
const vi kLaneIndex = {0, 1, 2, 3, 4, 5, 6, 7};

// A register's 8 lanes folded by AND (kAnd) or by OR.
template <bool kAnd>
inline unsigned LanesFold(vi v)
{
    const auto op = [](__m128i a, __m128i b)
    { return kAnd ? _mm_and_si128(a, b) : _mm_or_si128(a, b); };
    __m128i lo, hi;
    std::memcpy(&lo, &v, 16);
    std::memcpy(&hi, reinterpret_cast<const char*>(&v) + 16, 16);
    __m128i a = op(lo, hi);
    a = op(a, _mm_shuffle_epi32(a, 0x4E));
    a = op(a, _mm_shuffle_epi32(a, 0xB1));
    return static_cast<unsigned>(_mm_cvtsi128_si32(a));
}
// The AND and the OR of a register's 8 lanes.
inline unsigned LanesAnd(vi v)
{
    return LanesFold<true>(v);
}
inline unsigned LanesOr(vi v)
{
    return LanesFold<false>(v);
}

// A vertex after the vertex program: its output registers, four floats each.
struct ScreenVertex
{
    std::int64_t x, y; // snapped, 8 fractional bits
    float fx, fy;      // the snapped position in pixels
    float z;           // viewport depth
    float invW;
    const float* rec; // output record (clip space)
};

enum class AttrMode : std::uint8_t
{
    Perspective,
    Screen,
    Flat,
    Zero,
    PosX,
    PosY,
    PosZ,
    PosW,
};

struct Attr
{
    std::uint16_t psReg;
    std::uint8_t comp;
    AttrMode mode;
    std::uint32_t offset; // float offset in a vertex record
};

struct Plane
{
    float q0, qx, qy; // value at vertex 0 and its screen gradients
    bool constant;
};

} // namespace

namespace
{

std::atomic<std::uint32_t> gMaxThreads{~0u}; // no limit but the pool's
std::atomic<std::uint64_t> gSplitDraws{0};
std::atomic<bool> gDrawRejection{true};
std::atomic<bool> gSmallSpans{true};
thread_local std::uint64_t tRejectedDraws = 0;

} // namespace

void SetMaxThreads(std::uint32_t n)
{
    gMaxThreads.store(std::max<std::uint32_t>(n, 1));
}

std::uint32_t MaxThreads()
{
    return std::min(gMaxThreads.load(), Pool::Get().Size());
}

struct Rasterizer::Impl
{
    // Per draw
    const PipelineState* st = nullptr;
    const Program::Impl* vs = nullptr;
    const Program::Impl* ps = nullptr;
    std::uint32_t recStride = 0; // floats per vertex record
    std::uint32_t posOffset = 0;
    std::int32_t clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
    float guardX = 1, guardY = 1;
    std::uint32_t colourReg = 0; // frame register of SV_Target 0
    bool hasColour = false;
    Attr attrs[shader::kMaxSignatureElements * 4];
    std::uint32_t attrCount = 0;

    std::vector<Reg> vsFrame, psFrame;
    std::vector<float> vsOut;
    std::vector<float> clipBuf;

    // The stages' bindings the draw reads: the state's own, or (deferred draws) copies of its
    // textures and samplers with the constant buffers the draw recorded.
    const StageBindings* vsB = nullptr;
    const StageBindings* psB = nullptr;
    StageBindings vsLocal, psLocal;
    std::uint64_t localOf = 0; // the recorded state the copies come from (0: none)
    // The state the draw's pixel setup belongs to (a recorded state's serial, the caller's
    // stateKey, 0: unknown), and the one the current pixel setup was made for.
    std::uint64_t pixelKey = 0, pixelReady = 0;
    // Deferred draws: the tiles each primitive may touch, and the tile being drawn.
    const TileBox* primBoxes = nullptr;
    std::uint32_t tileX = 0, tileY = 0;

    void Run(const PipelineState& state, const DrawCall& call);
    void Bind(const DeferredDraw& d);
    void Primitives(const float* records, std::uint32_t first, std::uint32_t len);
    std::uint32_t Bands(std::uint32_t vertices, std::int32_t& top, std::int32_t& bottom) const;
    void RunBand(const Impl& master, const float* records, std::uint32_t len, std::int32_t top,
                 std::int32_t bottom);
    bool SetupDraw(bool vertex = true, bool pixel = true);
    void SetupVertex();
    void SetupPixel();
    void Link();

    // What Link derived, and the programs it belongs to (serials; 0: none).
    std::uint64_t linkedVs = 0, linkedPs = 0;
    bool havePos = false;
    bool psTarget = false; // the pixel program writes target 0
    // The programs whose constant frames vsFrame and psFrame hold (their immediates, and zeros
    // where the programs never write).
    std::uint64_t vsFrameOf = 0, psFrameOf = 0;
    std::vector<std::uint32_t> vsConstants, psConstants; // the constant rows they hold
    bool vsUniformReady = false; // vsFrame holds the uniform part's results for its constants
    bool vsHoisted = false;      // this draw runs the vertex program's group code
    // A hoisted uniform part of the 4-lane kind keeps its constants, immediates and results
    // here from draw to draw (4 floats per register from constBase on); its results are
    // spread over vsFrame's lanes only when a draw shades (ReadyVertexFrame).
    struct alignas(16) Values4
    {
        float v[4];
    };
    std::vector<Values4> vsValues;
    bool vsFour = false, vsSplatPending = false;
    float* VsValues() { return vsFour ? vsValues.data()->v : nullptr; }
    void ReadyVertexFrame();
    bool ShadeVertices(const DrawCall& call, std::uint32_t first, std::uint32_t n, float* out);
    // Whether the draw's vertices [0, n) are found outside before the vertex program runs
    // (PositionsOutside); counted as a draw that ends after shading.
    bool PositionsFoundOutside(const DrawCall& call, std::uint32_t n);
    void MatchFetches();
    // Where each vertex program input comes from (an element's index, -1: none), for the
    // program and elements it was matched with.
    struct Fetch
    {
        std::uint32_t reg;
        std::uint8_t mask;
        bool vertexId;
        std::int32_t element;
    };
    Fetch fetches[shader::kMaxSignatureElements];
    std::uint32_t fetchCount = 0;
    std::uint64_t fetchVs = 0, fetchKey = 0;
    std::uint32_t fetchElementCount = 0;
    void Triangle(const float* v0, const float* v1, const float* v2);
    void Wireframe(const float* v0, const float* v1, const float* v2);
    void Line(const float* a, const float* b, const float* flat);
    void FlushLines();

    // Lit line pixels waiting for the pixel program, and the segments they come from.
    struct LinePixel
    {
        std::int32_t x, y;
        float t; // along the clipped segment
        std::uint8_t seg;
    };
    struct LineSeg
    {
        const float *ca, *cb, *flat; // the clipped ends' records, the flat values' record
        float z0, z1, iw0, iw1;
    };
    LinePixel linePx[kLanes];
    LineSeg lineSegs[kLanes];
    int lineLanes = 0, lineSegCount = 0;
    std::vector<float> lineRecords; // clipped ends kept for waiting segments
    void RasterTriangle(const float* r0, const float* r1, const float* r2, const float* flat);
    // depth: place z too (kernels never read it).
    bool ToScreen(const float* rec, ScreenVertex& out, bool depth = true) const;
    // What shaded positions lie outside: `all` has the clip planes (bits 0-6) and the sides
    // of the clip rectangle (bits 8-11, looked at only with `screen`) that every lane lies
    // outside, `any` the planes some lane lies outside; `finite`: no NaN or infinity.
    struct Outside
    {
        unsigned all, any;
        bool finite;
    };
    Outside OutsideCodes(const Reg& position, std::uint32_t lanes, bool screen) const;
    // The records of the primitives being drawn all lie inside every clip plane, with finite
    // positions (so the clipper has nothing to do).
    bool drawInside = false;
    void Output(const std::int32_t* xs, const std::int32_t* ys, vi mask, vf depth);
    void OutputBlock(std::int32_t x, std::int32_t y, const std::int32_t* xs, const std::int32_t* ys,
                     vi mask, vf depth);
    void WriteDepth(const std::int32_t* xs, const std::int32_t* ys, vi mask, vf depth);
    vu Shade(vu old) const;

    enum class BlendMode
    {
        Off,
        SourceOver, // src * srcAlpha + dst * (1 - srcAlpha) for colour and alpha
        General,
    };
    BlendMode blendMode = BlendMode::Off;
    bool bgra = false;
    bool depthWrite = false;
    vu keepMask = {};
    float blendFactor[4] = {};

    // The draw's fused kernel (null: the general path) and what it reads; where each input of
    // the kernel program comes from (attrs index or -1), whether none is the position.
    kernels::SpanFn kernelSpan = nullptr;
    kernels::FlushFn kernelFlush = nullptr;
    kernels::FinishFn kernelFinish = nullptr;
    // A triangle's pixels wait in the kernel for the draw's next triangle (kernelFinish):
    // the draw's primitives end with a flush.
    bool kernelHeld = false;
    kernels::WalkFn kernelWalk = nullptr;
    kernels::PrepareFn kernelPrepare = nullptr;
    alignas(64) unsigned char kernelValues[kernels::kKernelValueBytes];
    kernels::KernelTriangle kernelTriangle{}; // the triangle being drawn by the kernel
    kernels::KernelDraw kernelDraw{};
    kernels::ResolvedKernel kernelResolved;
    // What kernelResolved was folded for: the pixel program, the link, and whether the
    // frame's constant rows have changed since (draws that pick no kernel included).
    std::uint64_t kernelResolvedOf = 0, kernelResolvedLink = 0, links = 0;
    bool kernelStale = true;
    // Changes with kernelResolved's constants and with the kernel set (whose slots are laid
    // out by its width): the kernel splats the constants again when it sees a new one.
    std::uint64_t kernelConsts = 0;
    const kernels::KernelSet* kernelConstsSet = nullptr;
    std::vector<std::int32_t> kernelInputAttr;
    bool kernelInputsOk = false;
    // The pixel program's colour is the same at every pixel of the draw: it is in the frame's
    // colour register, and no block runs the program.
    bool colourConstant = false;
    void SetupKernel();

    bool DepthTest(const std::int32_t* xs, const std::int32_t* ys, vi& mask, vf depth) const;
};

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}

namespace
{

// The rasterizer a thread uses for the parts of draws it is handed (bands, shading and tiles
// of deferred draws).
Rasterizer::Impl& ThreadImpl()
{
    static thread_local Rasterizer::Impl impl;
    return impl;
}

} // namespace
Rasterizer::~Rasterizer() = default;

void Rasterizer::Draw(const PipelineState& state, const DrawCall& call)
{
    impl_->Run(state, call);
}

bool CheckInputLayout(const InputElement* elements, std::uint32_t count,
                      const shader::Module& vertexProgram, const char** reason)
{
    auto fail = [&](const char* why)
    {
        if (reason)
            *reason = why;
        return false;
    };
    if (vertexProgram.stage != shader::Stage::Vertex)
        return fail("not a vertex program");
    for (std::uint32_t i = 0; i < count; ++i)
        if (!elements[i].semanticName || VertexFormatSize(elements[i].format) == 0)
            return fail("element without a semantic or with an unsupported format");
    for (const auto& in : vertexProgram.inputs)
    {
        if (in.systemValue != SystemValue::None)
            continue;
        const InputElement* match = nullptr;
        for (std::uint32_t i = 0; i < count; ++i)
            if (elements[i].semanticIndex == in.semanticIndex &&
                shader::SemanticEquals(elements[i].semanticName, in.semanticName))
                match = &elements[i];
        if (!match)
            return fail("an input of the vertex program has no element");
        const bool integerInput = in.componentType != ComponentType::Float32;
        if (integerInput != IsIntegerFormat(match->format))
            return fail("element format does not fit the input's component type");
    }
    return true;
}

// What follows from the two programs alone: the vertex records' layout, where each pixel
// program input comes from, the colour output. Kept until either program changes.
void Rasterizer::Impl::Link()
{
    pixelReady = 0;
    const auto& vm = vs->module;
    recStride = std::max<std::uint32_t>(vs->outputCount, 1) * 4;
    havePos = false;
    for (const auto& e : vm.outputs)
        if (e.systemValue == SystemValue::Position)
        {
            posOffset = e.reg * 4;
            havePos = true;
        }
    // Pixel program inputs: where each component comes from.
    attrCount = 0;
    psTarget = false;
    if (ps)
    {
        for (const auto& in : ps->module.inputs)
            for (std::uint8_t c = 0; c < 4; ++c)
            {
                if (!(in.usedMask & (1 << c)))
                    continue;
                Attr a{static_cast<std::uint16_t>(in.reg), c, AttrMode::Zero, 0};
                if (in.systemValue == SystemValue::Position)
                    a.mode = static_cast<AttrMode>(static_cast<int>(AttrMode::PosX) + c);
                else if (const auto* out = vm.FindOutput(in.semanticName, in.semanticIndex);
                         out && (out->mask & (1 << c)))
                {
                    a.offset = out->reg * 4 + c;
                    a.mode = in.interpolation == Interpolation::Constant ||
                                     in.componentType != ComponentType::Float32
                                 ? AttrMode::Flat
                             : in.interpolation == Interpolation::NoPerspective
                                 ? AttrMode::Screen
                                 : AttrMode::Perspective;
                }
                attrs[attrCount++] = a;
            }
        for (const auto& out : ps->module.outputs)
            if (out.systemValue == SystemValue::Target && out.semanticIndex == 0)
            {
                colourReg = ps->outputBase + out.reg;
                psTarget = true;
            }
        // The kernel program's inputs among them; a component the link leaves out reads as 0.
        kernelInputAttr.clear();
        kernelInputsOk = true;
        for (const auto& in : ps->kernel.inputs)
        {
            std::int32_t at = -1;
            for (std::uint32_t i = 0; i < attrCount; ++i)
                if (attrs[i].psReg == in.reg && attrs[i].comp == in.comp)
                    at = static_cast<std::int32_t>(i);
            if (at >= 0 && attrs[at].mode >= AttrMode::PosX)
                kernelInputsOk = false;
            kernelInputAttr.push_back(at);
        }
    }
    clipBuf.resize(static_cast<std::size_t>(recStride) * 2 * 16);
    lineRecords.resize(static_cast<std::size_t>(recStride) * 2 * kLanes);
    linkedVs = vs->serial;
    linkedPs = ps ? ps->serial : 0;
    ++links;
}

bool Rasterizer::Impl::SetupDraw(bool vertex, bool pixel)
{
    const PipelineState& s = *st;
    vs = &s.vertexProgram->impl();
    ps = s.pixelProgram ? &s.pixelProgram->impl() : nullptr;
    if (vs->serial != linkedVs || (ps ? ps->serial : 0) != linkedPs)
        Link();
    if (!havePos)
        return false;

    const Viewport& vp = s.viewport;
    if (!(vp.width > 0.0f) || !(vp.height > 0.0f))
        return false;
    // The platform keeps viewports within +-32768 pixels; beyond that (or with NaN) the
    // fixed-point arithmetic would lose its exactness, so such a draw draws nothing.
    constexpr float kViewportLimit = 65536.0f;
    if (!(std::fabs(vp.x) <= kViewportLimit) || !(std::fabs(vp.y) <= kViewportLimit) ||
        !(vp.width <= kViewportLimit) || !(vp.height <= kViewportLimit))
        return false;
    // Pixels whose centres lie in the viewport, the targets and the scissor rectangle.
    std::int64_t x0 = static_cast<std::int64_t>(std::ceil(vp.x - 0.5f));
    std::int64_t y0 = static_cast<std::int64_t>(std::ceil(vp.y - 0.5f));
    std::int64_t x1 = static_cast<std::int64_t>(std::ceil(vp.x + vp.width - 0.5f));
    std::int64_t y1 = static_cast<std::int64_t>(std::ceil(vp.y + vp.height - 0.5f));
    x0 = std::max<std::int64_t>(x0, 0);
    y0 = std::max<std::int64_t>(y0, 0);
    const bool colour = s.target.data && ps;
    const bool depth = s.depthTarget.data && s.depth.enable;
    if (!colour && !depth)
        return false;
    if (s.target.data)
    {
        if (s.target.format != format::R8G8B8A8_UNORM && s.target.format != format::B8G8R8A8_UNORM)
            return false;
        x1 = std::min<std::int64_t>(x1, s.target.width);
        y1 = std::min<std::int64_t>(y1, s.target.height);
    }
    if (s.depthTarget.data)
    {
        x1 = std::min<std::int64_t>(x1, s.depthTarget.width);
        y1 = std::min<std::int64_t>(y1, s.depthTarget.height);
    }
    if (s.raster.scissorEnable)
    {
        x0 = std::max<std::int64_t>(x0, s.scissor.left);
        y0 = std::max<std::int64_t>(y0, s.scissor.top);
        x1 = std::min<std::int64_t>(x1, s.scissor.right);
        y1 = std::min<std::int64_t>(y1, s.scissor.bottom);
    }
    if (x0 >= x1 || y0 >= y1)
        return false;
    clipX0 = static_cast<std::int32_t>(x0);
    clipY0 = static_cast<std::int32_t>(y0);
    clipX1 = static_cast<std::int32_t>(x1);
    clipY1 = static_cast<std::int32_t>(y1);
    // Guard band: x and y are clipped only where screen coordinates would leave +-2^14
    // pixels around the viewport centre, which keeps the fixed-point edge arithmetic exact.
    guardX = std::max(1.0f, 16384.0f / (vp.width * 0.5f));
    guardY = std::max(1.0f, 16384.0f / (vp.height * 0.5f));

    if (vertex)
        SetupVertex();
    if (pixel)
        SetupPixel();
    return true;
}

// The vertex program's frame: its constant rows, and its uniform part when they changed.
void Rasterizer::Impl::SetupVertex()
{
    // The vertex program's uniform part runs once here rather than in every group of lanes.
    vsHoisted = !vs->uniformCode.empty() && UniformHoisting();
    const bool four = vsHoisted && !vs->uniform4Code.empty();
    if (vsFrameOf != vs->serial || four != vsFour)
    {
        // What the frame holds was kept for another program, or with rows left out that the
        // whole program reads: everything is written again.
        if (vsFrameOf != vs->serial)
        {
            vsFrame.assign(vs->frameSize, Reg{});
            PrepareImmediates(*vs, vsFrame.data());
            vsFrameOf = vs->serial;
        }
        vsConstants.clear();
        vsUniformReady = false;
        vsSplatPending = false;
        vsFour = four;
        if (four)
        {
            vsValues.assign(vs->frameSize - vs->constBase, Values4{});
            PrepareImmediates4(*vs, VsValues());
        }
    }
    if (PrepareFrame(*vs, *vsB, vsFrame.data(), &vsConstants, VsValues()))
        vsUniformReady = false;
    if (vsHoisted && !vsUniformReady)
    {
        if (four)
        {
            RunUniform4(*vs, VsValues());
            vsSplatPending = true;
        }
        else
            ExecuteUniform(*vs, ExecEnv{vsB, false}, vsFrame.data());
        vsUniformReady = true;
    }
}

// The uniform part's results where the group code reads them, before vertices are shaded.
void Rasterizer::Impl::ReadyVertexFrame()
{
    if (!vsSplatPending)
        return;
    SplatUniform4(*vs, VsValues(), vsFrame.data());
    vsSplatPending = false;
}

// The pixel program's frame, the output merger and the kernel. The tiles of a deferred draw,
// and the next draws of the same recorded state with the same pixel-program constants, keep
// the last draw's pixel setup.
void Rasterizer::Impl::SetupPixel()
{
    const PipelineState& s = *st;
    bool changed = false;
    if (ps)
    {
        if (psFrameOf != ps->serial)
        {
            psFrame.assign(ps->frameSize, Reg{});
            PrepareImmediates(*ps, psFrame.data());
            psFrameOf = ps->serial;
            psConstants.clear();
            changed = true;
        }
        changed |= PrepareFrame(*ps, *psB, psFrame.data(), &psConstants);
    }
    kernelStale = kernelStale || changed;
    if (!changed && pixelKey != 0 && pixelReady == pixelKey)
        return;
    hasColour = ps && psTarget && s.target.data != nullptr;
    // Output merger, fixed for the draw.
    const BlendDesc& b = s.blend;
    bgra = s.target.format == format::B8G8R8A8_UNORM;
    depthWrite = s.depth.enable && s.depth.write && s.depthTarget.data;
    blendMode = !b.enable ? BlendMode::Off
                : (b.srcBlend == 5 && b.destBlend == 6 && b.blendOp == 1 && b.srcBlendAlpha == 5 &&
                   b.destBlendAlpha == 6 && b.blendOpAlpha == 1)
                    ? BlendMode::SourceOver
                    : BlendMode::General;
    for (int c = 0; c < 4; ++c)
        blendFactor[c] =
            std::clamp(s.blendFactor[c] == s.blendFactor[c] ? s.blendFactor[c] : 0.0f, 0.0f, 1.0f);
    {
        const int shiftR = bgra ? 16 : 0, shiftB = bgra ? 0 : 16;
        std::uint32_t keep = 0;
        if (b.writeMask & 1)
            keep |= 0xFFu << shiftR;
        if (b.writeMask & 2)
            keep |= 0xFF00u;
        if (b.writeMask & 4)
            keep |= 0xFFu << shiftB;
        if (b.writeMask & 8)
            keep |= 0xFF000000u;
        keepMask = vu{keep, keep, keep, keep, keep, keep, keep, keep};
        if (keep == 0)
            hasColour = false;
    }
    SetupKernel();
    pixelReady = pixelKey;
}

// Folds the pixel program for the draw and picks a fused kernel when one covers the draw's
// state: solid triangles, no depth, no blending or source over, samplers the kernels handle.
void Rasterizer::Impl::SetupKernel()
{
    kernelSpan = nullptr;
    colourConstant = false;
    const kernels::KernelSet* set = kernels::ActiveKernels();
    if (!set || !ps || !ps->kernel.usable || !hasColour)
        return;
    kernels::ResolvedKernel& r = kernelResolved;
    if (kernelStale || kernelResolvedOf != ps->serial || kernelResolvedLink != links)
    {
        kernels::ResolveKernel(ps->kernel, psFrame.data(), kernelInputAttr.data(), r);
        kernelResolvedOf = ps->serial;
        kernelResolvedLink = links;
        kernelStale = false;
        ++kernelConsts;
    }
    if (r.colourConstant)
    {
        colourConstant = true;
        for (int c = 0; c < 4; ++c)
            psFrame[colourReg].c[c] = Splat(r.colour[c]);
    }
    const PipelineState& s = *st;
    if (!kernelInputsOk || blendMode == BlendMode::General ||
        (s.depth.enable && s.depthTarget.data) || depthWrite ||
        (s.topology != 4 && s.topology != 5) || s.raster.fillMode == 2)
        return;
    kernels::KernelDraw& d = kernelDraw;
    bool linear[kernels::kMaxKernelSamplers] = {};
    for (std::uint8_t k : r.samplingUsed)
        if (!kernels::MakeKernelSampler(*psB, ps->kernel.sampling[k].texture,
                                        ps->kernel.sampling[k].sampler, d.samplers[k], linear[k]))
            return;
    for (kernels::KernelOp& op : r.ops)
        if (op.kind == kernels::kOpSampleLinear || op.kind == kernels::kOpSamplePoint)
            op.kind = linear[op.sampler] ? kernels::kOpSampleLinear : kernels::kOpSamplePoint;
    d.ops = r.ops.data();
    d.opCount = static_cast<std::uint32_t>(r.ops.size());
    d.constSlots = r.constSlots.data();
    d.constValues = r.constValues.data();
    d.constCount = static_cast<std::uint32_t>(r.constSlots.size());
    if (set != kernelConstsSet)
    {
        kernelConstsSet = set;
        ++kernelConsts;
    }
    d.constsSerial = kernelConsts;
    d.inputSlots = r.inputSlots.data();
    d.inputCount = static_cast<std::uint32_t>(r.inputSlots.size());
    d.anyPerspective = false;
    for (std::int32_t a : r.inputAttr)
        d.anyPerspective = d.anyPerspective || attrs[a].mode == AttrMode::Perspective;
    for (int c = 0; c < 4; ++c)
        d.colour[c] = r.colourSlots[c];
    d.target = s.target.data;
    d.pitch = static_cast<std::int32_t>(s.target.pitch);
    d.keep = keepMask[0];
    kernelSpan = set->span[blendMode == BlendMode::SourceOver][bgra];
    kernelFlush = set->flush[blendMode == BlendMode::SourceOver][bgra];
    kernelFinish = set->finish[blendMode == BlendMode::SourceOver][bgra];
    kernelWalk = set->walk[blendMode == BlendMode::SourceOver][bgra];
    kernelPrepare = set->prepare;
    kernels::CountKernelDraw();
}

// Which of the clip planes (bits 0-6) and of the clip rectangle's sides (bits 8-11) the
// shaded positions of lanes [0, lanes) all lie outside. Outside a side means in front of the
// eye (w > 0) and more than half a pixel beyond it, placed as ToScreen places a vertex: with
// w > 0 at every vertex, every point of a primitive (and of what the clipper cuts from it)
// projects into the hull of the projected vertices, so neither its snapped bounds nor a
// line's diamonds reach the rectangle; the margin is far wider than the rounding of clipping
// and snapping. Each plane's distance is PlaneDistance's, so a primitive whose vertices are
// all outside one plane is one the clipper drops.
Rasterizer::Impl::Outside Rasterizer::Impl::OutsideCodes(const Reg& position, std::uint32_t lanes,
                                                         bool screen) const
{
    const vf x = position.c[0], y = position.c[1], z = position.c[2], w = position.c[3];
    const vf zero = Splat(0.0f), gx = Splat(guardX), gy = Splat(guardY);
    vi code = (FLt(w - kMinW, zero) & 1) | (FLt(gx * w + x, zero) & 2) |
              (FLt(gx * w - x, zero) & 4) | (FLt(gy * w + y, zero) & 8) |
              (FLt(gy * w - y, zero) & 16);
    if (st->raster.depthClip)
        code |= (FLt(z, zero) & 32) | (FLt(w - z, zero) & 64);
    const vi finite = FEq(x - x, zero) & FEq(y - y, zero) & FEq(z - z, zero) & FEq(w - w, zero);
    // Over lanes [0, lanes): the planes all lie outside, some lies outside, all finite.
    const vi live = ILt(kLaneIndex, SplatI(static_cast<std::int32_t>(lanes)));
    Outside o{LanesAnd(code | ~live) & 0x7Fu, LanesOr(code & live), LanesAnd(finite | ~live) != 0};
    if (!screen)
        return o;
    const Viewport& vp = st->viewport;
    const float left = static_cast<float>(clipX0) - 0.5f, right = static_cast<float>(clipX1) + 0.5f;
    const float top = static_cast<float>(clipY0) - 0.5f, bottom = static_cast<float>(clipY1) + 0.5f;
    {
        // Most draws have their first vertex on the screen, which settles it.
        const float w0 = w[0];
        if (!(w0 > 0.0f))
            return o;
        // x / 1 is x: no division for a w of 1 (2D sprites).
        const float rx = w0 == 1.0f ? x[0] : x[0] / w0, ry = w0 == 1.0f ? y[0] : y[0] / w0;
        const float sx = (rx + 1.0f) * vp.width * 0.5f + vp.x;
        const float sy = (1.0f - ry) * vp.height * 0.5f + vp.y;
        if (sx > left && sx < right && sy > top && sy < bottom)
            return o;
    }
    const vf invW = 1.0f / w; // lanes with w <= 0 are not placed
    const vf sx = (x * invW + 1.0f) * vp.width * 0.5f + vp.x;
    const vf sy = (1.0f - y * invW) * vp.height * 0.5f + vp.y;
    const vi side = FGt(w, zero) & ((FLe(sx, Splat(left)) & 256) | (FGe(sx, Splat(right)) & 512) |
                                    (FLe(sy, Splat(top)) & 1024) | (FGe(sy, Splat(bottom)) & 2048));
    o.all |= LanesAnd(side | ~live);
    return o;
}

// Where each declared input of the vertex program comes from: matched by name unless the
// program and the elements (known by their key) are those of the last match.
void Rasterizer::Impl::MatchFetches()
{
    const PipelineState& s = *st;
    const auto& vm = vs->module;
    const std::uint32_t elementCount = std::min(s.inputElementCount, kMaxInputElements);
    if (s.inputElementsKey == 0 || fetchVs != vs->serial || fetchKey != s.inputElementsKey ||
        fetchElementCount != elementCount)
    {
        fetchCount = 0;
        for (const auto& in : vm.inputs)
        {
            Fetch f{in.reg, in.mask, in.systemValue == SystemValue::VertexId, -1};
            if (!f.vertexId)
                for (std::uint32_t i = 0; i < elementCount; ++i)
                    if (s.inputElements[i].semanticName &&
                        s.inputElements[i].semanticIndex == in.semanticIndex &&
                        shader::SemanticEquals(s.inputElements[i].semanticName, in.semanticName))
                        f.element = static_cast<std::int32_t>(i);
            fetches[fetchCount++] = f;
        }
        fetchVs = vs->serial;
        fetchKey = s.inputElementsKey;
        fetchElementCount = elementCount;
    }
}

bool Rasterizer::Impl::PositionsFoundOutside(const DrawCall& call, std::uint32_t n)
{
    const Program::Impl::PositionForm& form = vs->position;
    constexpr std::size_t kMaxRegs = 4;
    if (!form.affine || !DrawRejection() || !PositionBounds() ||
        (!vs->uniformCode.empty() && !vsHoisted) || form.inputRegs.size() > kMaxRegs)
        return false;
    MatchFetches();
    PositionInput inputs[kMaxRegs];
    for (std::size_t k = 0; k < form.inputRegs.size(); ++k)
    {
        // The last fetch into a register is the one it holds.
        const std::uint32_t reg = form.inputRegs[k];
        const Fetch* from = nullptr;
        for (std::uint32_t f = 0; f < fetchCount; ++f)
            if (fetches[f].reg == reg)
                from = &fetches[f];
        if (!from || from->vertexId)
            return false;
        inputs[k] =
            PositionInput{reg, from->element >= 0 ? &st->inputElements[from->element] : nullptr};
    }
    const PositionLimits limits{guardX,
                                guardY,
                                static_cast<float>(clipX0) - 0.5f,
                                static_cast<float>(clipX1) + 0.5f,
                                static_cast<float>(clipY0) - 0.5f,
                                static_cast<float>(clipY1) + 0.5f,
                                st->viewport,
                                st->raster.depthClip};
    if (!PositionsOutside(*vs, vsFrame.data(), VsValues(), *st, *vsB, call, n, inputs, limits))
        return false;
    ++tRejectedDraws;
    return true;
}

// Shades vertices [first, first + n) of the draw into `records`. Returns true (and may leave
// the records unwritten) when no primitive of them can reach a pixel (OutsideCodes), which
// DrawRejection allows to be found here.
bool Rasterizer::Impl::ShadeVertices(const DrawCall& call, std::uint32_t first, std::uint32_t n,
                                     float* records)
{
    const PipelineState& s = *st;
    MatchFetches();

    ExecEnv env{vsB, false};
    Reg* frame = vsFrame.data();
    unsigned outside = DrawRejection() ? ~0u : 0u; // what every vertex so far lies outside
    bool inside = outside != 0;                    // no vertex so far outside any plane
    drawInside = false;
    for (std::uint32_t base = 0; base < n; base += kLanes)
    {
        const std::uint32_t lanes = std::min<std::uint32_t>(kLanes, n - base);
        std::uint32_t ids[kLanes] = {};
        const std::uint64_t pos0 = std::uint64_t{call.start} + first + base;
        if (!call.indexed)
            for (std::uint32_t l = 0; l < lanes; ++l)
                ids[l] = static_cast<std::uint32_t>(pos0 + l);
        else
        {
            const std::uint32_t size = s.indexFormat == format::R16_UINT ? 2 : 4;
            const std::uint32_t baseVertex = static_cast<std::uint32_t>(call.baseVertex);
            const std::uint64_t from = s.indexOffset + pos0 * size;
            if (s.indexData && from + std::uint64_t{lanes} * size <= s.indexSize)
            {
                // Every index of the group inside the buffer (the common case).
                const std::uint8_t* at = s.indexData + from;
                if (size == 2)
                    for (std::uint32_t l = 0; l < lanes; ++l)
                    {
                        std::uint16_t v16;
                        std::memcpy(&v16, at + 2 * l, 2);
                        ids[l] = v16 + baseVertex;
                    }
                else
                    for (std::uint32_t l = 0; l < lanes; ++l)
                    {
                        std::uint32_t v32;
                        std::memcpy(&v32, at + 4 * l, 4);
                        ids[l] = v32 + baseVertex;
                    }
            }
            else
                for (std::uint32_t l = 0; l < lanes; ++l)
                {
                    const std::uint64_t at = s.indexOffset + (pos0 + l) * size;
                    std::uint32_t index = 0; // indices outside the buffer read as 0
                    if (s.indexData && at + size <= s.indexSize)
                    {
                        if (size == 2)
                        {
                            std::uint16_t v16;
                            std::memcpy(&v16, s.indexData + at, 2);
                            index = v16;
                        }
                        else
                            std::memcpy(&index, s.indexData + at, 4);
                    }
                    ids[l] = index + baseVertex;
                }
        }
        for (std::uint32_t f = 0; f < fetchCount; ++f)
        {
            const Fetch& fe = fetches[f];
            // Lanes past the vertices, and elements outside their buffer, read as zeros.
            alignas(32) std::uint32_t v[4][kLanes];
            const auto zero = [&] { std::memset(v, 0, sizeof v); };
            if (fe.vertexId)
            {
                zero();
                for (int c = 0; c < 4; ++c)
                    if (fe.mask & (1 << c))
                        for (std::uint32_t l = 0; l < lanes; ++l)
                            v[c][l] = ids[l];
            }
            else if (fe.element >= 0 && s.inputElements[fe.element].slot < kMaxVertexStreams)
            {
                const InputElement& element = s.inputElements[fe.element];
                const VertexStream& vsm = s.streams[element.slot];
                const std::uint32_t fmt = element.format;
                const std::uint32_t size = VertexFormatSize(fmt);
                const std::uint64_t base0 = std::uint64_t{vsm.offset} + element.offset;
                // 32-bit components are copied as they are (missing ones 0, 0, 0, 1, as
                // DecodeElement gives them); 8-bit ones are decoded.
                const bool words = fmt != format::R8G8B8A8_UNORM && fmt != format::B8G8R8A8_UNORM &&
                                   fmt != format::R8G8B8A8_UINT;
                const std::uint32_t one = IsIntegerFormat(fmt) ? 1u : 0x3F800000u;
                if (words)
                {
                    // Each lane's element as one vector (missing components 0, 0, 0, 1), four
                    // lanes turned into components at a time and stored whole: the words are
                    // moved, never computed on, and no wide load waits on narrow stores.
                    const std::uint32_t words4 = size / 4;
                    const __m128i keep = _mm_setr_epi32(-1, words4 > 1 ? -1 : 0,
                                                        words4 > 2 ? -1 : 0, words4 > 3 ? -1 : 0);
                    const __m128i missing =
                        _mm_setr_epi32(0, 0, 0, words4 > 3 ? 0 : static_cast<std::int32_t>(one));
                    const bool readable = vsm.data && size;
                    const std::uint64_t stride = element.perInstance ? 0u : vsm.stride;
                    const auto lane = [&](std::uint32_t l)
                    {
                        if (l >= lanes || !readable)
                            return _mm_setzero_ps();
                        const std::uint64_t at = base0 + std::uint64_t{ids[l]} * stride;
                        const std::uint8_t* from = vsm.data + at;
                        __m128i e;
                        if (at + 16 <= vsm.size) // size <= 16: wholly inside
                            e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
                        else if (at + size > vsm.size)
                            return _mm_setzero_ps();
                        else
                        {
                            alignas(16) std::uint32_t w[4] = {};
                            switch (size)
                            {
                            case 12:
                                std::memcpy(w, from, 12);
                                break;
                            case 8:
                                std::memcpy(w, from, 8);
                                break;
                            default:
                                std::memcpy(w, from, 4);
                                break;
                            }
                            e = _mm_load_si128(reinterpret_cast<const __m128i*>(w));
                        }
                        return _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(e, keep), missing));
                    };
                    float* to = reinterpret_cast<float*>(&frame[fe.reg]);
                    for (std::uint32_t half = 0; half < 2; ++half)
                    {
                        __m128 c0 = lane(4 * half), c1 = lane(4 * half + 1),
                               c2 = lane(4 * half + 2), c3 = lane(4 * half + 3);
                        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
                        _mm_storeu_ps(to + 4 * half, c0);
                        _mm_storeu_ps(to + kLanes + 4 * half, c1);
                        _mm_storeu_ps(to + 2 * kLanes + 4 * half, c2);
                        _mm_storeu_ps(to + 3 * kLanes + 4 * half, c3);
                    }
                    continue;
                }
                zero();
                for (std::uint32_t l = 0; l < lanes; ++l)
                {
                    const std::uint64_t at =
                        base0 + std::uint64_t{element.perInstance ? 0u : ids[l]} * vsm.stride;
                    if (!vsm.data || !size || at + size > vsm.size)
                        continue;
                    std::uint32_t e[4];
                    DecodeElement(fmt, vsm.data + at, e);
                    for (int c = 0; c < 4; ++c)
                        v[c][l] = e[c];
                }
            }
            else
                zero(); // no element: zeros
            std::memcpy(&frame[fe.reg], v, sizeof v);
        }
        vi live = SplatI(-1);
        if (vsHoisted)
            ExecuteGroup(*vs, env, frame, live);
        else
            Execute(*vs, env, frame, live);
        const Outside codes =
            OutsideCodes(frame[vs->outputBase + posOffset / 4], lanes, (outside & ~0x7Fu) != 0);
        inside = inside && codes.any == 0 && codes.finite;
        outside &= codes.all;
        if (outside && n <= kLanes)
        {
            ++tRejectedDraws;
            return true;
        }
        // Registers hold a component of every lane; records hold every component of a lane.
        float* out = records + static_cast<std::size_t>(base) * recStride;
        for (std::uint32_t o = 0; o < vs->outputCount; ++o)
        {
            const Reg& r = frame[vs->outputBase + o];
            for (int half = 0; half < 2 && 4u * half < lanes; ++half)
            {
                __m128 c0, c1, c2, c3;
                std::memcpy(&c0, reinterpret_cast<const char*>(&r.c[0]) + 16 * half, 16);
                std::memcpy(&c1, reinterpret_cast<const char*>(&r.c[1]) + 16 * half, 16);
                std::memcpy(&c2, reinterpret_cast<const char*>(&r.c[2]) + 16 * half, 16);
                std::memcpy(&c3, reinterpret_cast<const char*>(&r.c[3]) + 16 * half, 16);
                _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
                const __m128 lane[4] = {c0, c1, c2, c3};
                float* to = out + static_cast<std::size_t>(4 * half) * recStride + o * 4;
                if (4u * half + 4 <= lanes)
                {
                    _mm_storeu_ps(to, c0);
                    _mm_storeu_ps(to + recStride, c1);
                    _mm_storeu_ps(to + 2 * recStride, c2);
                    _mm_storeu_ps(to + 3 * recStride, c3);
                    continue;
                }
                for (std::uint32_t k = 0; 4 * half + k < lanes; ++k)
                    std::memcpy(to + k * recStride, &lane[k], 16);
            }
        }
    }
    drawInside = inside;
    if (!outside)
        return false;
    ++tRejectedDraws;
    return true;
}

void Rasterizer::Impl::Run(const PipelineState& state, const DrawCall& call)
{
    st = &state;
    vsB = &state.vs;
    psB = &state.ps;
    pixelKey = state.stateKey;
    if (!state.vertexProgram || call.count == 0 || !(state.sampleMask & 1))
        return;
    if (!SetupDraw(true, false))
        return;
    const std::uint32_t topo = state.topology;
    std::uint32_t n = call.count;
    if (topo == 4)
        n -= n % 3;
    else if (topo == 2)
        n -= n % 2;
    else if (topo != 3 && topo != 5)
        return; // points and adjacency topologies are not drawn
    if ((topo == 3 && n < 2) || (topo == 5 && n < 3) || n == 0)
        return;
    // Vertices are shaded in chunks, so that scratch memory stays bounded whatever the count;
    // strips carry their last vertices over into the next chunk.
    constexpr std::uint32_t kChunk = 3072; // a multiple of 2 and 3
    const std::uint32_t overlap = topo == 5 ? 2 : topo == 3 ? 1 : 0;
    // One chunk of a large enough draw is split into bands of rows, one per thread.
    // The pixel setup waits until the draw is known to reach the screen.
    if (n <= kChunk)
    {
        if (PositionsFoundOutside(call, n))
            return;
        ReadyVertexFrame();
        vsOut.resize(static_cast<std::size_t>(n) * recStride);
        if (ShadeVertices(call, 0, n, vsOut.data()))
            return;
        SetupPixel();
        std::int32_t top = 0, bottom = 0;
        const std::uint32_t bands = Bands(n, top, bottom);
        if (bands > 1 &&
            Pool::Get().Run(bands, MaxThreads(),
                            [&](std::uint32_t band)
                            {
                                // Even band edges: a 4 x 2 block never straddles two bands.
                                const std::int64_t rows = bottom - top;
                                const auto edge = [&](std::uint32_t k) {
                                    return static_cast<std::int32_t>(
                                        top + ((rows * k / bands) & ~std::int64_t{1}));
                                };
                                const std::int32_t y1 = band + 1 == bands ? bottom : edge(band + 1);
                                ThreadImpl().RunBand(*this, vsOut.data(), n, edge(band), y1);
                            }))
        {
            gSplitDraws.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        Primitives(vsOut.data(), 0, n);
        return;
    }
    ReadyVertexFrame();
    SetupPixel();
    for (std::uint32_t first = 0;;)
    {
        const std::uint32_t len = std::min(kChunk, n - first);
        vsOut.resize(static_cast<std::size_t>(len) * recStride);
        if (!ShadeVertices(call, first, len, vsOut.data()))
            Primitives(vsOut.data(), first, len);
        if (first + len >= n)
            break;
        first += len - overlap;
    }
}

// The primitives of vertices [first, first + len) of the draw, whose records are `records`.
void Rasterizer::Impl::Primitives(const float* records, std::uint32_t first, std::uint32_t len)
{
    const std::uint32_t topo = st->topology;
    const bool wire = st->raster.fillMode == 2;
    auto rec = [&](std::uint32_t i) { return records + static_cast<std::size_t>(i) * recStride; };
    switch (topo)
    {
    case 4:
    case 5:
        for (std::uint32_t t = 0; t + 2 < len; t += topo == 4 ? 3 : 1)
        {
            if (primBoxes && !primBoxes[topo == 4 ? t / 3 : t].Holds(tileX, tileY))
                continue;
            const float* a = rec(t);
            const float* b = rec(t + 1);
            const float* c = rec(t + 2);
            if (topo == 5 && ((first + t) & 1)) // odd triangles of a strip turn back
                std::swap(b, c);
            if (wire)
                Wireframe(a, b, c);
            else
                Triangle(a, b, c);
        }
        break;
    default:
        for (std::uint32_t l = 0; l + 1 < len; l += topo == 2 ? 2 : 1)
            if (!primBoxes || primBoxes[topo == 2 ? l / 2 : l].Holds(tileX, tileY))
                Line(rec(l), rec(l + 1), rec(l));
        break;
    }
    FlushLines(); // the records end with this call
    if (kernelHeld)
    {
        kernelFlush(kernelDraw, kernelTriangle);
        kernelHeld = false;
    }
}

std::uint32_t BandCount(double pixels, std::int32_t rows, std::uint32_t threads)
{
    if (threads < 2 || !(pixels >= kSplitPixels))
        return 1;
    const double byPixels = std::min(pixels / kPixelsPerBand, 64.0);
    const auto byRows = static_cast<std::uint32_t>(std::max(rows, 0) / 8);
    return std::max<std::uint32_t>(
        1, std::min({2 * threads, static_cast<std::uint32_t>(byPixels), byRows}));
}

std::uint64_t SplitDrawCount()
{
    return gSplitDraws.load(std::memory_order_relaxed);
}

bool SmallTriangleSpans()
{
    return gSmallSpans.load(std::memory_order_relaxed);
}

void SetSmallTriangleSpans(bool on)
{
    gSmallSpans.store(on, std::memory_order_relaxed);
}

bool DrawRejection()
{
    return gDrawRejection.load(std::memory_order_relaxed);
}

void SetDrawRejection(bool on)
{
    gDrawRejection.store(on, std::memory_order_relaxed);
}

std::uint64_t RejectedDrawCount()
{
    return tRejectedDraws;
}

// How many bands of rows the shaded vertices [0, vertices) are worth, and the rows [top,
// bottom) they may cover: their screen bounding box within the clip rectangle (all of it when
// a vertex lies behind the eye or is not finite). The pixels a draw covers are estimated as
// the smaller of that box and the sum of its triangles' areas (lines count their length), so
// that a draw of a few small primitives spread over the screen stays on one thread.
std::uint32_t Rasterizer::Impl::Bands(std::uint32_t vertices, std::int32_t& top,
                                      std::int32_t& bottom) const
{
    const std::uint32_t threads = MaxThreads();
    if (threads < 2)
        return 1;
    const Viewport& vp = st->viewport;
    const std::uint32_t topo = st->topology;
    const bool triangles = (topo == 4 || topo == 5) && st->raster.fillMode != 2;
    float x0 = static_cast<float>(clipX1), x1 = static_cast<float>(clipX0);
    float y0 = static_cast<float>(clipY1), y1 = static_cast<float>(clipY0);
    bool whole = false;
    double covered = 0.0;
    float px[3] = {0, 0, 0}, py[3] = {0, 0, 0}; // the last vertices on the screen
    for (std::uint32_t i = 0; i < vertices; ++i)
    {
        const float* p = &vsOut[static_cast<std::size_t>(i) * recStride + posOffset];
        if (!(p[3] > 1e-3f) || !std::isfinite(p[0]) || !std::isfinite(p[1]))
        {
            whole = true;
            break;
        }
        const float sx = (p[0] / p[3] + 1.0f) * vp.width * 0.5f + vp.x;
        const float sy = (1.0f - p[1] / p[3]) * vp.height * 0.5f + vp.y;
        x0 = std::min(x0, sx);
        x1 = std::max(x1, sx);
        y0 = std::min(y0, sy);
        y1 = std::max(y1, sy);
        px[0] = px[1];
        py[0] = py[1];
        px[1] = px[2];
        py[1] = py[2];
        px[2] = sx;
        py[2] = sy;
        if (triangles)
        {
            if (i >= 2 && (topo == 5 || i % 3 == 2))
                covered += 0.5 * std::fabs(double(px[1] - px[0]) * (py[2] - py[0]) -
                                           double(px[2] - px[0]) * (py[1] - py[0]));
        }
        else if (i >= 1 && (topo != 2 || i % 2 == 1))
            covered += std::fabs(px[2] - px[1]) + std::fabs(py[2] - py[1]);
    }
    if (whole)
    {
        x0 = static_cast<float>(clipX0);
        x1 = static_cast<float>(clipX1);
        y0 = static_cast<float>(clipY0);
        y1 = static_cast<float>(clipY1);
    }
    // Rows a little beyond the box (pixel centres, rounding), kept within the clip rectangle.
    const auto clampRow = [&](float y)
    {
        return static_cast<std::int32_t>(
            std::clamp(y, static_cast<float>(clipY0), static_cast<float>(clipY1)));
    };
    top = clampRow(std::floor(y0) - 1.0f) & ~1;
    bottom = clampRow(std::ceil(y1) + 2.0f);
    top = std::max(top, clipY0 & ~1);
    const float width =
        std::clamp(x1, float(clipX0), float(clipX1)) - std::clamp(x0, float(clipX0), float(clipX1));
    const double box = std::max(width, 0.0f) * static_cast<double>(bottom - top);
    const double weight = ps && ps->samples ? kSampleWeight : 1.0;
    return BandCount(weight * (whole ? box : std::min(box, covered)), bottom - top, threads);
}

// Rows [top, bottom) of a draw whose vertices `master` has shaded.
void Rasterizer::Impl::RunBand(const Impl& master, const float* records, std::uint32_t len,
                               std::int32_t top, std::int32_t bottom)
{
    st = master.st;
    vsB = master.vsB;
    psB = master.psB;
    localOf = pixelKey = pixelReady = 0; // not a recorded draw's bindings
    drawInside = master.drawInside;      // the same records
    if (!SetupDraw(false, true))
        return;
    clipY0 = std::max(clipY0, top);
    clipY1 = std::min(clipY1, bottom);
    if (clipY0 >= clipY1)
        return;
    Primitives(records, 0, len);
}

// ---- deferred draws ---------------------------------------------------------------------------

void Rasterizer::Impl::Bind(const DeferredDraw& d)
{
    st = d.state;
    if (localOf != d.stateSerial)
    {
        vsLocal = st->vs;
        psLocal = st->ps;
        localOf = d.stateSerial;
    }
    const auto views = [](ConstantBufferView* to, const ConstantBufferView* from, std::size_t n)
    {
        if (n)
            std::memcpy(to, from, n * sizeof *to);
        std::fill(to + n, to + shader::kMaxConstantBuffers, ConstantBufferView{});
    };
    views(vsLocal.constantBuffers, d.vsConstants, d.vsCount);
    views(psLocal.constantBuffers, d.psConstants, d.psCount);
    vsB = &vsLocal;
    psB = &psLocal;
    pixelKey = d.stateSerial;
}

namespace
{

// The vertices of `count` that form whole primitives of `topology`; 0 when nothing is drawn.
std::uint32_t DrawnVertices(std::uint32_t topology, std::uint32_t count)
{
    switch (topology)
    {
    case 4:
        return count - count % 3;
    case 2:
        return count - count % 2;
    case 3:
        return count >= 2 ? count : 0;
    case 5:
        return count >= 3 ? count : 0;
    default:
        return 0; // points and adjacency topologies are not drawn
    }
}

} // namespace

std::size_t ShadedBytes(const DeferredDraw& d)
{
    if (d.fill || !d.state || !d.state->vertexProgram) // fills have no state
        return 0;
    const PipelineState& s = *d.state;
    const std::uint32_t n = DrawnVertices(s.topology, d.call.count);
    if (n == 0)
        return 0;
    const std::uint32_t topo = s.topology;
    const std::uint32_t perPrim = topo == 4 ? 3 : topo == 2 ? 2 : 1;
    const std::uint32_t span = topo == 4 || topo == 5 ? 3 : 2;
    const std::uint32_t prims = (n - span) / perPrim + 1;
    const std::size_t stride = std::max<std::uint32_t>(s.vertexProgram->impl().outputCount, 1) * 4;
    const std::size_t records = (std::size_t{n} * stride * 4 + 31) & ~std::size_t{31};
    return records + ((std::size_t{prims} * sizeof(TileBox) + 31) & ~std::size_t{31});
}

void ShadeDeferred(DeferredDraw& d, std::uint8_t* memory)
{
    d.records = nullptr;
    d.vertices = 0;
    d.prims = nullptr;
    d.box = TileBox{};
    d.inside = false;
    const PipelineState& s = *d.state;
    if (!s.vertexProgram || !(s.sampleMask & 1))
        return;
    const std::uint32_t n = DrawnVertices(s.topology, d.call.count);
    if (n == 0)
        return;
    Rasterizer::Impl& r = ThreadImpl();
    r.Bind(d);
    if (!r.SetupDraw(true, false) || r.PositionsFoundOutside(d.call, n))
        return;
    r.ReadyVertexFrame();
    // The records, then the primitives' tiles, as ShadedBytes counts them.
    float* records = reinterpret_cast<float*>(memory);
    if (r.ShadeVertices(d.call, 0, n, records))
        return; // no tile to visit
    d.records = records;
    d.vertices = n;
    d.inside = r.drawInside;

    // The tiles each primitive may touch: its vertices' screen bounds with a margin of two
    // pixels (rounding, snapping, and the pixels next to a line), within the clip rectangle;
    // all of it when a vertex lies behind or close to the eye.
    const std::uint32_t topo = s.topology;
    const std::uint32_t perPrim = topo == 4 ? 3 : topo == 2 ? 2 : 1;
    const std::uint32_t span = topo == 4 || topo == 5 ? 3 : 2;
    const std::uint32_t prims = (n - span) / perPrim + 1;
    auto* boxes = reinterpret_cast<TileBox*>(
        memory + ((std::size_t{n} * r.recStride * 4 + 31) & ~std::size_t{31}));
    const Viewport& vp = s.viewport;
    const float cx0 = static_cast<float>(r.clipX0), cx1 = static_cast<float>(r.clipX1 - 1);
    const float cy0 = static_cast<float>(r.clipY0), cy1 = static_cast<float>(r.clipY1 - 1);
    TileBox all;
    all.x0 = all.y0 = 0xFFFF;
    all.x1 = all.y1 = 0;
    for (std::uint32_t k = 0; k < prims; ++k)
    {
        float x0 = cx1 + 1, x1 = cx0 - 1, y0 = cy1 + 1, y1 = cy0 - 1;
        bool whole = false, dropped = false;
        for (std::uint32_t v = 0; v < span; ++v)
        {
            const float* p = records + std::size_t{k * perPrim + v} * r.recStride + r.posOffset;
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) ||
                !std::isfinite(p[3]))
                dropped = true; // such primitives are not drawn
            else if (!(p[3] > 1e-3f))
                whole = true;
            else
            {
                const float sx = (p[0] / p[3] + 1.0f) * vp.width * 0.5f + vp.x;
                const float sy = (1.0f - p[1] / p[3]) * vp.height * 0.5f + vp.y;
                x0 = std::min(x0, sx);
                x1 = std::max(x1, sx);
                y0 = std::min(y0, sy);
                y1 = std::max(y1, sy);
            }
        }
        TileBox& b = boxes[k];
        if (dropped)
        {
            b = TileBox{};
            continue;
        }
        if (whole)
        {
            x0 = cx0;
            x1 = cx1;
            y0 = cy0;
            y1 = cy1;
        }
        else
        {
            x0 = std::max(std::floor(x0) - 2.0f, cx0);
            x1 = std::min(std::ceil(x1) + 2.0f, cx1);
            y0 = std::max(std::floor(y0) - 2.0f, cy0);
            y1 = std::min(std::ceil(y1) + 2.0f, cy1);
            if (!(x0 <= x1) || !(y0 <= y1))
            {
                b = TileBox{};
                continue;
            }
        }
        b.x0 = static_cast<std::uint16_t>(static_cast<std::int32_t>(x0) / kTileSize);
        b.x1 = static_cast<std::uint16_t>(static_cast<std::int32_t>(x1) / kTileSize);
        b.y0 = static_cast<std::uint16_t>(static_cast<std::int32_t>(y0) / kTileSize);
        b.y1 = static_cast<std::uint16_t>(static_cast<std::int32_t>(y1) / kTileSize);
        all.x0 = std::min(all.x0, b.x0);
        all.y0 = std::min(all.y0, b.y0);
        all.x1 = std::max(all.x1, b.x1);
        all.y1 = std::max(all.y1, b.y1);
    }
    d.prims = boxes;
    if (all.x0 <= all.x1)
        d.box = all;
}

void DrawDeferredTile(const DeferredDraw& d, std::uint32_t tx, std::uint32_t ty)
{
    if (!d.box.Holds(tx, ty))
        return;
    Rasterizer::Impl& r = ThreadImpl();
    r.Bind(d);
    if (!r.SetupDraw(false, true))
        return;
    r.clipX0 = std::max(r.clipX0, static_cast<std::int32_t>(tx) * kTileSize);
    r.clipY0 = std::max(r.clipY0, static_cast<std::int32_t>(ty) * kTileSize);
    r.clipX1 = std::min(r.clipX1, static_cast<std::int32_t>(tx + 1) * kTileSize);
    r.clipY1 = std::min(r.clipY1, static_cast<std::int32_t>(ty + 1) * kTileSize);
    if (r.clipX0 >= r.clipX1 || r.clipY0 >= r.clipY1)
        return;
    r.primBoxes = d.prims;
    r.tileX = tx;
    r.tileY = ty;
    r.drawInside = d.inside; // another thread may have shaded the records
    r.Primitives(d.records, 0, d.vertices);
    r.primBoxes = nullptr;
}

// ---- clipping --------------------------------------------------------------------------------

namespace
{

// Signed distances to the clip planes; a vertex is inside a plane when its distance is >= 0.
inline int PlaneCount(bool depthClip)
{
    return depthClip ? 7 : 5;
}

inline float PlaneDistance(int plane, const float* p, float gx, float gy)
{
    switch (plane)
    {
    case 0:
        return p[3] - kMinW;
    case 1:
        return gx * p[3] + p[0];
    case 2:
        return gx * p[3] - p[0];
    case 3:
        return gy * p[3] + p[1];
    case 4:
        return gy * p[3] - p[1];
    case 5:
        return p[2];
    default:
        return p[3] - p[2];
    }
}

inline bool Finite4(const float* p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(p[3]);
}

} // namespace

bool Rasterizer::Impl::ToScreen(const float* rec, ScreenVertex& out, bool depth) const
{
    const Viewport& vp = st->viewport;
    const float* p = rec + posOffset;
    // 1 / 1 is 1 exactly: the division (the longest step of the chain) only where w is not 1.
    const float invW = p[3] == 1.0f ? 1.0f : 1.0f / p[3];
    const float sx = (p[0] * invW + 1.0f) * vp.width * 0.5f + vp.x;
    const float sy = (1.0f - p[1] * invW) * vp.height * 0.5f + vp.y;
    // llrint's rounding (to nearest, ties to even) in the instruction it is made of.
    out.x = _mm_cvtsd_si64(_mm_set_sd(static_cast<double>(sx) * 256.0));
    out.y = _mm_cvtsd_si64(_mm_set_sd(static_cast<double>(sy) * 256.0));
    out.fx = static_cast<float>(out.x) / 256.0f;
    out.fy = static_cast<float>(out.y) / 256.0f;
    out.z = depth ? vp.minDepth + p[2] * invW * (vp.maxDepth - vp.minDepth) : 0.0f;
    out.invW = invW;
    out.rec = rec;
    return true;
}

void Rasterizer::Impl::Triangle(const float* v0, const float* v1, const float* v2)
{
    if (drawInside)
    {
        RasterTriangle(v0, v1, v2, v0);
        return;
    }
    const float* p[3] = {v0 + posOffset, v1 + posOffset, v2 + posOffset};
    for (auto* q : p)
        if (!Finite4(q))
            return; // NaN or infinite positions discard the primitive
    const int planes = PlaneCount(st->raster.depthClip);
    unsigned outside = 0, all = ~0u;
    for (int k = 0; k < 3; ++k)
    {
        unsigned code = 0;
        for (int pl = 0; pl < planes; ++pl)
            if (PlaneDistance(pl, p[k], guardX, guardY) < 0.0f)
                code |= 1u << pl;
        outside |= code;
        all &= code;
    }
    if (all)
        return; // every vertex outside one plane
    if (!outside)
    {
        RasterTriangle(v0, v1, v2, v0);
        return;
    }

    // Sutherland-Hodgman against each plane the triangle crosses; records are interpolated
    // linearly in clip space.
    const std::uint32_t stride = recStride;
    float* bufA = clipBuf.data();
    float* bufB = bufA + static_cast<std::size_t>(stride) * 16;
    std::memcpy(bufA, v0, stride * 4);
    std::memcpy(bufA + stride, v1, stride * 4);
    std::memcpy(bufA + 2 * stride, v2, stride * 4);
    int count = 3;
    for (int pl = 0; pl < planes && count >= 3; ++pl)
    {
        if (!(outside & (1u << pl)))
            continue;
        int outCount = 0;
        for (int i = 0; i < count; ++i)
        {
            const float* a = bufA + i * stride;
            const float* b = bufA + ((i + 1) % count) * stride;
            const float da = PlaneDistance(pl, a + posOffset, guardX, guardY);
            const float db = PlaneDistance(pl, b + posOffset, guardX, guardY);
            if (da >= 0.0f)
                std::memcpy(bufB + (outCount++) * stride, a, stride * 4);
            if ((da >= 0.0f) != (db >= 0.0f) && outCount < 15)
            {
                const float t = da / (da - db);
                float* o = bufB + (outCount++) * stride;
                for (std::uint32_t k = 0; k < stride; ++k)
                    o[k] = a[k] + (b[k] - a[k]) * t;
            }
        }
        std::swap(bufA, bufB);
        count = outCount;
    }
    for (int i = 1; i + 1 < count; ++i)
        RasterTriangle(bufA, bufA + i * stride, bufA + (i + 1) * stride, v0);
}

void Rasterizer::Impl::RasterTriangle(const float* r0, const float* r1, const float* r2,
                                      const float* flat)
{
    ScreenVertex v[3];
    const bool depth = kernelSpan == nullptr;
    ToScreen(r0, v[0], depth);
    ToScreen(r1, v[1], depth);
    ToScreen(r2, v[2], depth);

    // Twice the signed area in 1/256 pixel units; positive for triangles that run clockwise
    // on the screen (y down).
    const std::int64_t area =
        (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
    if (area == 0)
        return;
    const bool clockwise = area > 0;
    const bool front = st->raster.frontCounterClockwise ? !clockwise : clockwise;
    if ((st->raster.cullMode == 2 && front) || (st->raster.cullMode == 3 && !front))
        return;
    if (!clockwise)
        std::swap(v[1], v[2]);

    // Edge functions E(p) = A (px - ax) + B (py - ay), positive inside. A pixel centre on an
    // edge is inside when the edge is a top edge (horizontal, running right) or a left edge
    // (running up); the bias turns "> 0" into ">= 0" for those.
    struct Edge
    {
        std::int64_t a, b, ax, ay, bias;
    } edges[3];
    for (int e = 0; e < 3; ++e)
    {
        const ScreenVertex& p = v[e];
        const ScreenVertex& q = v[(e + 1) % 3];
        Edge& E = edges[e];
        E.a = p.y - q.y;
        E.b = q.x - p.x;
        E.ax = p.x;
        E.ay = p.y;
        const bool topLeft = E.a > 0 || (E.a == 0 && E.b > 0);
        E.bias = topLeft ? 0 : 1;
    }

    // Bounding box of the pixel centres that may be inside, within the clip rectangle.
    const std::int64_t minX = std::min({v[0].x, v[1].x, v[2].x});
    const std::int64_t maxX = std::max({v[0].x, v[1].x, v[2].x});
    const std::int64_t minY = std::min({v[0].y, v[1].y, v[2].y});
    const std::int64_t maxY = std::max({v[0].y, v[1].y, v[2].y});
    // Floors of quotients by 256 as arithmetic shifts (which round down, negatives too).
    const std::int64_t bx0 = std::max<std::int64_t>(-(-(minX - 128) >> 8), clipX0);
    const std::int64_t bx1 = std::min<std::int64_t>(((maxX - 128) >> 8) + 1, clipX1);
    const std::int64_t by0 = std::max<std::int64_t>(-(-(minY - 128) >> 8), clipY0);
    const std::int64_t by1 = std::min<std::int64_t>(((maxY - 128) >> 8) + 1, clipY1);
    if (bx0 >= bx1 || by0 >= by1)
        return;

    // Interpolation planes over the snapped positions, relative to vertex 0. The vertices now
    // run clockwise, so twice their area is |area|.
    const double dx1 = v[1].fx - v[0].fx, dy1 = v[1].fy - v[0].fy;
    const double dx2 = v[2].fx - v[0].fx, dy2 = v[2].fy - v[0].fy;
    const double inv = 65536.0 / static_cast<double>(clockwise ? area : -area);
    auto plane = [&](float q0, float q1, float q2)
    {
        Plane pl;
        pl.q0 = q0;
        pl.constant = q0 == q1 && q0 == q2;
        const double e1 = static_cast<double>(q1) - q0, e2 = static_cast<double>(q2) - q0;
        pl.qx = pl.constant ? 0.0f : static_cast<float>((e1 * dy2 - e2 * dy1) * inv);
        pl.qy = pl.constant ? 0.0f : static_cast<float>((e2 * dx1 - e1 * dx2) * inv);
        return pl;
    };
    const Plane wPlane = plane(v[0].invW, v[1].invW, v[2].invW);
    auto attrPlane = [&](const Attr& a)
    {
        const std::uint32_t o = a.offset;
        if (a.mode == AttrMode::Perspective)
        {
            const float q0 = v[0].rec[o], q1 = v[1].rec[o], q2 = v[2].rec[o];
            if (q0 == q1 && q0 == q2)
                return Plane{q0, 0, 0, true};
            // q / w may be the same at the three vertices where q is not (q proportional to
            // w): the value still varies, as w does.
            Plane pl = plane(q0 * v[0].invW, q1 * v[1].invW, q2 * v[2].invW);
            pl.constant = false;
            return pl;
        }
        if (a.mode == AttrMode::Screen)
            return plane(v[0].rec[o], v[1].rec[o], v[2].rec[o]);
        if (a.mode == AttrMode::Flat)
            return Plane{flat[o], 0, 0, true};
        return Plane{0, 0, 0, true};
    };
    // Span of row y: [lo, hi] of pixel indices inside all three edges. Per edge the bound is
    // floor(k(y) / (256 |a|)) with k(y) = A (128 - ax) + B (py - ay) - bias, py = 256 y + 128;
    // k grows by 256 B a row, so the quotient and remainder step exactly without a division.
    struct EdgeStep
    {
        std::int64_t q, r, d; // floor(k / d), k - q d (0 <= r < d), d = 256 |a|
        std::int64_t dq, dr;  // the same for the step 256 B (or -256 B when a < 0)
        int kind;             // 1: a > 0 (lower bound), -1: a < 0 (upper bound), 0: a == 0
        std::int64_t k;       // a == 0: k itself
    } steps[3];
    const std::int64_t yFirst = by0 & ~std::int64_t{1};
    // A triangle of at most 32 pixels each way whose pixel centres span at most 8 columns
    // finds its spans without a division: each edge's function at the 8 columns from bx0,
    // E(x) = A (256 x + 128 - ax) + B (py - ay) - bias, which stays below 2^28 in magnitude
    // there (|A|, |B| <= 2^13, the offsets below 2^14), so 32-bit lanes hold it exactly; a
    // pixel is inside when all three are >= 0, the same test as the bounds below.
    const bool small =
        bx1 - bx0 <= 8 && maxX - minX <= 8192 && maxY - minY <= 8192 && SmallTriangleSpans();
    __m128i smallF[3][2], smallRow[3];
    const int smallColumns = small ? static_cast<int>((1u << (bx1 - bx0)) - 1) : 0;
    for (int e = 0; small && e < 3; ++e)
    {
        const Edge& E = edges[e];
        const std::int64_t f =
            E.a * (256 * bx0 + 128 - E.ax) + E.b * (yFirst * 256 + 128 - E.ay) - E.bias;
        const auto f32 = static_cast<std::int32_t>(f);
        const auto a32 = static_cast<std::int32_t>(256 * E.a);
        smallF[e][0] = _mm_setr_epi32(f32, f32 + a32, f32 + 2 * a32, f32 + 3 * a32);
        smallF[e][1] = _mm_add_epi32(smallF[e][0], _mm_set1_epi32(4 * a32));
        smallRow[e] = _mm_set1_epi32(static_cast<std::int32_t>(256 * E.b));
    }
    for (int e = 0; !small && e < 3; ++e)
    {
        const Edge& E = edges[e];
        EdgeStep& S = steps[e];
        const std::int64_t k = E.a * (128 - E.ax) + E.b * (yFirst * 256 + 128 - E.ay) - E.bias;
        S.kind = E.a > 0 ? 1 : E.a < 0 ? -1 : 0;
        S.k = k;
        S.d = 256 * (E.a < 0 ? -E.a : E.a);
        if (S.kind == 0)
        {
            S.q = S.r = S.dq = S.dr = 0;
            continue;
        }
        // a > 0: lo >= -floor(k / d), i.e. ceil(-k / d): tracked as floor of k / d.
        // a < 0: hi <= floor(k / d).
        S.q = FloorDiv(k, S.d);
        S.r = k - S.q * S.d;
        const std::int64_t step = 256 * E.b;
        S.dq = FloorDiv(step, S.d);
        S.dr = step - S.dq * S.d;
    }
    // Bounds of the current row, then the step to the next.
    auto span = [&](std::int64_t& lo, std::int64_t& hi)
    {
        if (small)
        {
            const __m128i outside = _mm_set1_epi32(-1);
            __m128i in0 = _mm_cmpgt_epi32(smallF[0][0], outside);
            __m128i in1 = _mm_cmpgt_epi32(smallF[0][1], outside);
            for (int e = 1; e < 3; ++e)
            {
                in0 = _mm_and_si128(in0, _mm_cmpgt_epi32(smallF[e][0], outside));
                in1 = _mm_and_si128(in1, _mm_cmpgt_epi32(smallF[e][1], outside));
            }
            // The columns inside are one run (the triangle is convex).
            const int columns = (_mm_movemask_ps(_mm_castsi128_ps(in0)) |
                                 _mm_movemask_ps(_mm_castsi128_ps(in1)) << 4) &
                                smallColumns;
            lo = columns ? bx0 + __builtin_ctz(columns) : 1;
            hi = columns ? bx0 + 31 - __builtin_clz(columns) : 0;
            return;
        }
        lo = bx0;
        hi = bx1 - 1;
        for (const EdgeStep& S : steps)
        {
            if (S.kind > 0)
                lo = std::max(lo, -S.q);
            else if (S.kind < 0)
                hi = std::min(hi, S.q);
            else if (S.k < 0)
                hi = lo - 1;
        }
    };
    auto nextRow = [&]
    {
        if (small)
        {
            for (int e = 0; e < 3; ++e)
            {
                smallF[e][0] = _mm_add_epi32(smallF[e][0], smallRow[e]);
                smallF[e][1] = _mm_add_epi32(smallF[e][1], smallRow[e]);
            }
            return;
        }
        for (int e = 0; e < 3; ++e)
        {
            EdgeStep& S = steps[e];
            if (S.kind == 0)
            {
                S.k += 256 * edges[e].b;
                continue;
            }
            // Without a branch: the carry follows the edge's slope, which no predictor can.
            S.q += S.dq;
            S.r += S.dr;
            const std::int64_t carry = S.r >= S.d;
            S.r -= S.d & -carry;
            S.q += carry;
        }
    };

    // Rows y and y + 1: their spans, and the blocks [xs, xe] that cover them (false: none).
    auto rowPair = [&](std::int64_t y, std::int64_t lo[2], std::int64_t hi[2], std::int64_t& xs,
                       std::int64_t& xe)
    {
        for (int r = 0; r < 2; ++r)
        {
            if (y + r < by0 || y + r >= by1)
            {
                lo[r] = 1;
                hi[r] = 0;
            }
            else
                span(lo[r], hi[r]);
            nextRow();
        }
        const bool e0 = lo[0] > hi[0], e1 = lo[1] > hi[1];
        if (e0 && e1)
            return false;
        xs = std::min(e0 ? lo[1] : lo[0], e1 ? lo[0] : lo[1]);
        xe = std::max(e0 ? hi[1] : hi[0], e1 ? hi[0] : hi[1]);
        // Blocks start at multiples of 4, so none straddles two tiles (a block's rows are
        // read and written whole); quads stay where they are, and no lane's value depends on
        // its block.
        xs &= ~std::int64_t{3};
        return true;
    };
    // The target's next two rows, about where the spans go on: fetched while this pair is
    // shaded (a sprite's rows are rarely in the cache).
    auto prefetch = [&](std::int64_t y, std::int64_t xs, std::int64_t xe)
    {
        if (!hasColour)
            return;
        const RenderTarget& t = st->target;
        const std::int64_t from = std::max<std::int64_t>(xs - 4, 0);
        const std::int64_t to = std::min<std::int64_t>(xe + 5, t.width);
        for (std::int64_t r = y + 2; r < std::min<std::int64_t>(y + 4, by1); ++r)
        {
            const char* row =
                reinterpret_cast<const char*>(t.data) + static_cast<std::size_t>(r) * t.pitch;
            for (std::int64_t px = from; px < to; px += 16)
                _mm_prefetch(row + px * 4, _MM_HINT_T0);
            _mm_prefetch(row + (to - 1) * 4, _MM_HINT_T0);
        }
    };

    if (kernelSpan)
    {
        // The fused kernel's view of the triangle: the planes of the inputs it reads, and
        // nothing of what the interpreter's blocks would need.
        kernels::KernelPlane kernelPlanes[kernels::kMaxKernelInputs];
        for (std::uint32_t j = 0; j < kernelDraw.inputCount; ++j)
        {
            const Attr& a = attrs[kernelResolved.inputAttr[j]];
            const Plane pl = attrPlane(a);
            kernelPlanes[j] = {pl.q0, pl.qx, pl.qy, pl.constant, a.mode == AttrMode::Perspective};
        }
        // Prepare sets the rest; a fresh value-initialised one each triangle (some 200 bytes,
        // the pending chunks included) was a tenth of a small triangle's setup.
        kernels::KernelTriangle& kernelTri = kernelTriangle;
        kernelTri.inputs = kernelPlanes;
        kernelTri.w = {wPlane.q0, wPlane.qx, wPlane.qy, wPlane.constant, false};
        kernelTri.constantW = wPlane.q0 == 1.0f ? 1.0f : 1.0f / wPlane.q0; // 1 / 1 is 1
        kernelTri.v0x = v[0].fx;
        kernelTri.rowEnd = static_cast<std::int32_t>(by1);
        kernelTri.values = kernelValues;
        kernelPrepare(kernelDraw, kernelTri);
        if (!small)
        {
            // The kernel steps the rows itself: the bounds stay in registers, and no call per
            // pair of rows.
            kernels::KernelWalk walk;
            for (int e = 0; e < 3; ++e)
            {
                const EdgeStep& S = steps[e];
                walk.edges[e] = {S.q, S.r, S.d, S.dq, S.dr, S.k, 256 * edges[e].b, S.kind};
            }
            walk.y = yFirst;
            walk.rowBegin = by0;
            walk.rowEnd = by1;
            walk.x0 = bx0;
            walk.x1 = bx1;
            walk.v0y = v[0].fy;
            kernelWalk(kernelDraw, kernelTri, walk); // flushes, held pixels too
            kernelHeld = false;
            return;
        }
        for (std::int64_t y = yFirst; y < by1; y += 2)
        {
            std::int64_t lo[2], hi[2], xs, xe;
            // The kernel prefetches the target's rows itself.
            if (!rowPair(y, lo, hi, xs, xe))
                continue;
            const auto i32 = [](std::int64_t k) { return static_cast<std::int32_t>(k); };
            const float fy = static_cast<float>(static_cast<double>(y) + 0.5 - v[0].fy);
            kernelSpan(
                kernelDraw, kernelTri,
                {i32(y), {i32(lo[0]), i32(lo[1])}, {i32(hi[0]), i32(hi[1])}, i32(xs), i32(xe), fy});
        }
        kernelHeld = kernelFinish(kernelDraw, kernelTri);
        return;
    }

    const Plane zPlane = plane(v[0].z, v[1].z, v[2].z);
    Plane attrPlanes[shader::kMaxSignatureElements * 4];
    for (std::uint32_t i = 0; i < attrCount; ++i)
        attrPlanes[i] = attrPlane(attrs[i]);

    const float minD = std::min(st->viewport.minDepth, st->viewport.maxDepth);
    const float maxD = std::max(st->viewport.minDepth, st->viewport.maxDepth);
    const bool depthOn = st->depth.enable && st->depthTarget.data;

    const bool quads = true;
    ExecEnv env{psB, quads};
    Reg* frame = psFrame.data();
    // Inputs that are constant over the triangle are written once; programs never write their
    // inputs, so they stay for every block.
    std::uint32_t varying[shader::kMaxSignatureElements * 4];
    std::uint32_t varyingCount = 0;
    for (std::uint32_t i = 0; i < attrCount; ++i)
    {
        const AttrMode m = attrs[i].mode;
        if (attrPlanes[i].constant && m != AttrMode::PosX && m != AttrMode::PosY &&
            m != AttrMode::PosZ && m != AttrMode::PosW)
            frame[attrs[i].psReg].c[attrs[i].comp] = Splat(attrPlanes[i].q0);
        else
            varying[varyingCount++] = i;
    }
    // Depth and the pixel positions only where something reads them. With 1/w equal at the
    // vertices its plane is that value at every pixel (q0 + 0 px + 0 py, q0 > 0), so w is
    // the same division done once.
    bool needDepth = depthOn || depthWrite;
    for (std::uint32_t k = 0; k < varyingCount; ++k)
        needDepth |= attrs[varying[k]].mode == AttrMode::PosZ;
    const vf constantW = Splat(1.0f / wPlane.q0);
    for (std::int64_t y = yFirst; y < by1; y += 2)
    {
        std::int64_t lo[2], hi[2], xs, xe;
        if (!rowPair(y, lo, hi, xs, xe))
            continue;
        prefetch(y, xs, xe);
        const vi loV = {(std::int32_t)lo[0], (std::int32_t)lo[0], (std::int32_t)lo[0],
                        (std::int32_t)lo[0], (std::int32_t)lo[1], (std::int32_t)lo[1],
                        (std::int32_t)lo[1], (std::int32_t)lo[1]};
        const vi hiV = {(std::int32_t)hi[0], (std::int32_t)hi[0], (std::int32_t)hi[0],
                        (std::int32_t)hi[0], (std::int32_t)hi[1], (std::int32_t)hi[1],
                        (std::int32_t)hi[1], (std::int32_t)hi[1]};
        const float fy = static_cast<float>(static_cast<double>(y) + 0.5 - v[0].fy);
        const vf py = kLaneY + fy;
        for (std::int64_t x = xs; x <= xe; x += 4)
        {
            const vi lx = kLaneXi + static_cast<std::int32_t>(x);
            vi mask = IGe(lx, loV) & ILe(lx, hiV);
            {
                // A block between the two rows' spans covers nothing: no program to run.
                __m128 m0, m1;
                std::memcpy(&m0, &mask, 16);
                std::memcpy(&m1, reinterpret_cast<const char*>(&mask) + 16, 16);
                if ((_mm_movemask_ps(m0) | _mm_movemask_ps(m1)) == 0)
                    continue;
            }
            const float fx = static_cast<float>(static_cast<double>(x) + 0.5 - v[0].fx);
            const vf px = kLaneX + fx;
            std::int32_t xsArr[kLanes], ysArr[kLanes];
            vf z = Splat(0.0f);
            if (needDepth)
            {
                for (int l = 0; l < kLanes; ++l)
                {
                    xsArr[l] = static_cast<std::int32_t>(x) + (l & 3);
                    ysArr[l] = static_cast<std::int32_t>(y) + (l >> 2);
                }
                z = Splat(zPlane.q0) + Splat(zPlane.qx) * px + Splat(zPlane.qy) * py;
                z = SelectF(FGt(z, Splat(minD)), z, Splat(minD));
                z = SelectF(FLt(z, Splat(maxD)), z, Splat(maxD));
            }
            if (depthOn && !DepthTest(xsArr, ysArr, mask, z))
                continue;
            if (!ps)
            {
                OutputBlock(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), xsArr,
                            ysArr, mask, z);
                continue;
            }
            vi live = SplatI(-1);
            if (colourConstant)
            {
                OutputBlock(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), xsArr,
                            ysArr, mask, z);
                continue;
            }
            const vf w =
                wPlane.constant
                    ? constantW
                    : 1.0f / (Splat(wPlane.q0) + Splat(wPlane.qx) * px + Splat(wPlane.qy) * py);
            for (std::uint32_t k = 0; k < varyingCount; ++k)
            {
                const std::uint32_t i = varying[k];
                const Attr& a = attrs[i];
                const Plane& pl = attrPlanes[i];
                vf val;
                switch (a.mode)
                {
                case AttrMode::PosX:
                    val = __builtin_convertvector(lx, vf) + 0.5f;
                    break;
                case AttrMode::PosY:
                    val = kLaneY + static_cast<float>(static_cast<double>(y) + 0.5);
                    break;
                case AttrMode::PosZ:
                    val = z;
                    break;
                case AttrMode::PosW:
                    val = w;
                    break;
                default:
                    if (pl.constant)
                        val = Splat(pl.q0);
                    else
                    {
                        val = Splat(pl.q0) + Splat(pl.qx) * px + Splat(pl.qy) * py;
                        if (a.mode == AttrMode::Perspective)
                            val *= w;
                    }
                    break;
                }
                frame[a.psReg].c[a.comp] = val;
            }
            Execute(*ps, env, frame, live);
            mask &= live;
            OutputBlock(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), xsArr, ysArr,
                        mask, z);
        }
    }
}

// ---- depth and output ------------------------------------------------------------------------

bool Rasterizer::Impl::DepthTest(const std::int32_t* xs, const std::int32_t* ys, vi& mask,
                                 vf depth) const
{
    const DepthTarget& d = st->depthTarget;
    const std::uint32_t func = st->depth.func;
    bool any = false;
    for (int l = 0; l < kLanes; ++l)
    {
        if (!mask[l])
            continue;
        float stored;
        std::memcpy(&stored, d.data + static_cast<std::size_t>(ys[l]) * d.pitch + xs[l] * 4u, 4);
        const float z = depth[l];
        bool pass;
        switch (func)
        {
        case 1:
            pass = false;
            break;
        case 2:
            pass = z < stored;
            break;
        case 3:
            pass = z == stored;
            break;
        case 4:
            pass = z <= stored;
            break;
        case 5:
            pass = z > stored;
            break;
        case 6:
            pass = z != stored;
            break;
        case 7:
            pass = z >= stored;
            break;
        default:
            pass = true;
            break;
        }
        if (!pass)
            mask[l] = 0;
        any |= pass;
    }
    return any;
}

namespace
{

inline vf BlendFactor(std::uint32_t f, int ch, const vf* src, const vf* dst, const float* bf)
{
    switch (f)
    {
    case 1:
        return Splat(0.0f);
    case 2:
        return Splat(1.0f);
    case 3:
        return src[ch];
    case 4:
        return 1.0f - src[ch];
    case 5:
        return src[3];
    case 6:
        return 1.0f - src[3];
    case 7:
        return dst[3];
    case 8:
        return 1.0f - dst[3];
    case 9:
        return dst[ch];
    case 10:
        return 1.0f - dst[ch];
    case 11:
    {
        if (ch == 3)
            return Splat(1.0f);
        const vf inv = 1.0f - dst[3];
        return SelectF(FLt(src[3], inv), src[3], inv);
    }
    case 14:
        return Splat(bf[ch]);
    case 15:
        return Splat(1.0f - bf[ch]);
    default:
        return Splat(0.0f);
    }
}

inline vf BlendOp(std::uint32_t op, vf s, vf d)
{
    switch (op)
    {
    case 2:
        return s - d;
    case 3:
        return d - s;
    case 4:
        return SelectF(FLt(s, d), s, d);
    case 5:
        return SelectF(FGt(s, d), s, d);
    default:
        return s + d;
    }
}

} // namespace

inline bool AnyLane(vi m)
{
    std::uint64_t w[4];
    std::memcpy(w, &m, 32);
    return (w[0] | w[1] | w[2] | w[3]) != 0;
}

// The general output merger: every blend factor and operation in float, the inputs clamped to
// [0, 1], the result clamped and converted to UNORM.
vu ShadeGeneral(const vf colour[4], vu old, const BlendDesc& b, const float blendFactor[4],
                bool bgra)
{
    const bool sourceOver = b.srcBlend == 5 && b.destBlend == 6 && b.blendOp == 1 &&
                            b.srcBlendAlpha == 5 && b.destBlendAlpha == 6 && b.blendOpAlpha == 1;
    const int shiftR = bgra ? 16 : 0, shiftB = bgra ? 0 : 16;
    vf result[4];
    for (int c = 0; c < 4; ++c)
        result[c] = Saturate(colour[c]);
    if (b.enable)
    {
        vf dst[4];
        dst[0] = __builtin_convertvector((vi)((old >> shiftR) & 0xFFu), vf) / 255.0f;
        dst[1] = __builtin_convertvector((vi)((old >> 8) & 0xFFu), vf) / 255.0f;
        dst[2] = __builtin_convertvector((vi)((old >> shiftB) & 0xFFu), vf) / 255.0f;
        dst[3] = __builtin_convertvector((vi)(old >> 24), vf) / 255.0f;
        if (sourceOver)
        {
            // src * srcAlpha + dst * (1 - srcAlpha), colour and alpha alike.
            const vf sa = result[3], inv = 1.0f - result[3];
            for (int c = 0; c < 4; ++c)
                result[c] = Saturate(result[c] * sa + dst[c] * inv);
        }
        else
        {
            vf src[4] = {result[0], result[1], result[2], result[3]};
            for (int c = 0; c < 4; ++c)
            {
                const bool alpha = c == 3;
                const std::uint32_t sf = alpha ? b.srcBlendAlpha : b.srcBlend;
                const std::uint32_t df = alpha ? b.destBlendAlpha : b.destBlend;
                const std::uint32_t op = alpha ? b.blendOpAlpha : b.blendOp;
                if (op == 4 || op == 5)
                    result[c] = BlendOp(op, src[c], dst[c]);
                else
                    result[c] = BlendOp(op, src[c] * BlendFactor(sf, c, src, dst, blendFactor),
                                        dst[c] * BlendFactor(df, c, src, dst, blendFactor));
                result[c] = Saturate(result[c]);
            }
        }
    }
    vu ch[4];
    for (int c = 0; c < 4; ++c)
        ch[c] = (vu) __builtin_convertvector(result[c] * 255.0f + 0.5f, vi);
    return (ch[0] << shiftR) | (ch[1] << 8) | (ch[2] << shiftB) | (ch[3] << 24);
}

// No blending, or source over (src * srcAlpha + dst * (1 - srcAlpha) for colour and alpha):
// the general path's operations in the same order on 4-lane halves. SSE's max(v, 0) and
// min(v, 1) clamp exactly as the general path does (NaN and -0 to +0).
namespace
{

// ShadeFast on the four pixels of row `h` (lanes 4h .. 4h + 3), whose words are `old`.
template <bool blend, bool bgra>
inline __m128i ShadeRow(const vf colour[4], int h, __m128i old)
{
    constexpr int shift[4] = {bgra ? 16 : 0, 8, bgra ? 0 : 16, 24};
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 k255 = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    const __m128i byte = _mm_set1_epi32(0xFF);
    __m128 src[4];
    for (int c = 0; c < 4; ++c)
    {
        __m128 v;
        std::memcpy(&v, reinterpret_cast<const char*>(&colour[c]) + 16 * h, 16);
        src[c] = _mm_min_ps(_mm_max_ps(v, zero), one);
    }
    __m128i out = _mm_setzero_si128();
    const __m128 inv = _mm_sub_ps(one, src[3]);
    for (int c = 0; c < 4; ++c)
    {
        __m128 r = src[c];
        if constexpr (blend)
        {
            const __m128i d8 = c == 3 ? _mm_srli_epi32(old, 24)
                                      : _mm_and_si128(_mm_srli_epi32(old, shift[c]), byte);
            const __m128 d = _mm_div_ps(_mm_cvtepi32_ps(d8), k255);
            r = _mm_add_ps(_mm_mul_ps(src[c], src[3]), _mm_mul_ps(d, inv));
            r = _mm_min_ps(_mm_max_ps(r, zero), one);
        }
        const __m128i q = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(r, k255), half));
        out = _mm_or_si128(out, _mm_sll_epi32(q, _mm_cvtsi32_si128(shift[c])));
    }
    return out;
}

template <bool blend, bool bgra>
vu ShadeRows(const vf colour[4], vu old)
{
    vu packed;
    for (int h = 0; h < 2; ++h)
    {
        __m128i o;
        std::memcpy(&o, reinterpret_cast<const char*>(&old) + 16 * h, 16);
        const __m128i out = ShadeRow<blend, bgra>(colour, h, o);
        std::memcpy(reinterpret_cast<char*>(&packed) + 16 * h, &out, 16);
    }
    return packed;
}

// Rows of a 4 x 2 block wholly inside the target, straight from and to memory: `live` bit l
// for lane l, `mask` and `keep` the lanes' and the write mask's bits.
template <bool blend, bool bgra>
void ShadeBlockRows(const vf colour[4], std::uint8_t* const row[2], int live, vi mask, vu keep)
{
    for (int r = 0; r < 2; ++r)
    {
        if (!((live >> (4 * r)) & 0xF))
            continue;
        __m128i m, k;
        std::memcpy(&m, reinterpret_cast<const char*>(&mask) + 16 * r, 16);
        std::memcpy(&k, reinterpret_cast<const char*>(&keep) + 16 * r, 16);
        m = _mm_and_si128(m, k); // bits that change
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row[r]));
        const __m128i packed = ShadeRow<blend, bgra>(colour, r, old);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row[r]),
                         _mm_or_si128(_mm_and_si128(packed, m), _mm_andnot_si128(m, old)));
    }
}

} // namespace

vu ShadeFast(const vf colour[4], vu old, bool blend, bool bgra)
{
    return blend ? (bgra ? ShadeRows<true, true>(colour, old) : ShadeRows<true, false>(colour, old))
                 : (bgra ? ShadeRows<false, true>(colour, old)
                         : ShadeRows<false, false>(colour, old));
}

// The blended, converted and packed colour of 8 pixels whose current words are `old`.
vu Rasterizer::Impl::Shade(vu old) const
{
    const vf* colour = psFrame[colourReg].c;
    const vu packed = blendMode == BlendMode::General
                          ? ShadeGeneral(colour, old, st->blend, blendFactor, bgra)
                          : ShadeFast(colour, old, blendMode == BlendMode::SourceOver, bgra);
    return (packed & keepMask) | (old & ~keepMask);
}

void Rasterizer::Impl::WriteDepth(const std::int32_t* xs, const std::int32_t* ys, vi mask, vf depth)
{
    const DepthTarget& d = st->depthTarget;
    for (int l = 0; l < kLanes; ++l)
        if (mask[l])
        {
            const float z = depth[l];
            std::memcpy(d.data + static_cast<std::size_t>(ys[l]) * d.pitch + xs[l] * 4u, &z, 4);
        }
}

void Rasterizer::Impl::Output(const std::int32_t* xs, const std::int32_t* ys, vi mask, vf depth)
{
    if (!AnyLane(mask))
        return;
    if (depthWrite)
        WriteDepth(xs, ys, mask, depth);
    if (!hasColour)
        return;
    const RenderTarget& t = st->target;
    std::uint8_t* px[kLanes];
    vu old = {};
    for (int l = 0; l < kLanes; ++l)
    {
        px[l] = mask[l] ? t.data + static_cast<std::size_t>(ys[l]) * t.pitch + xs[l] * 4u : nullptr;
        if (px[l])
            old[l] = LoadWord(px[l]);
    }
    const vu packed = Shade(old);
    for (int l = 0; l < kLanes; ++l)
        if (px[l])
            StoreWord(px[l], packed[l]);
}

// A 4 x 2 block at (x, y): rows that lie wholly inside the target move as 16-byte words; the
// pixels outside the mask are written back unchanged.
void Rasterizer::Impl::OutputBlock(std::int32_t x, std::int32_t y, const std::int32_t* xs,
                                   const std::int32_t* ys, vi mask, vf depth)
{
    __m128 m0, m1;
    std::memcpy(&m0, &mask, 16);
    std::memcpy(&m1, reinterpret_cast<const char*>(&mask) + 16, 16);
    const int live = _mm_movemask_ps(m0) | _mm_movemask_ps(m1) << 4; // bit l: lane l
    if (live == 0)
        return;
    if (depthWrite)
        WriteDepth(xs, ys, mask, depth);
    if (!hasColour)
        return;
    const RenderTarget& t = st->target;
    const bool wide = x >= 0 && static_cast<std::uint32_t>(x) + 4 <= t.width;
    if (wide && blendMode != BlendMode::General)
    {
        std::uint8_t* rows[2] = {nullptr, nullptr};
        for (int r = 0; r < 2; ++r)
            if ((live >> (4 * r)) & 0xF)
                rows[r] = t.data + static_cast<std::size_t>(y + r) * t.pitch + std::size_t(x) * 4;
        const vf* colour = psFrame[colourReg].c;
        if (blendMode == BlendMode::SourceOver)
            bgra ? ShadeBlockRows<true, true>(colour, rows, live, mask, keepMask)
                 : ShadeBlockRows<true, false>(colour, rows, live, mask, keepMask);
        else
            bgra ? ShadeBlockRows<false, true>(colour, rows, live, mask, keepMask)
                 : ShadeBlockRows<false, false>(colour, rows, live, mask, keepMask);
        return;
    }
    std::uint8_t* row[2];
    vu old = {};
    for (int r = 0; r < 2; ++r)
    {
        const int rowLive = (live >> (4 * r)) & 0xF;
        row[r] = rowLive ? t.data + static_cast<std::size_t>(y + r) * t.pitch + std::size_t(x) * 4
                         : nullptr;
        if (!rowLive)
            continue;
        if (wide)
            std::memcpy(reinterpret_cast<char*>(&old) + 16 * r, row[r], 16);
        else
            for (int c = 0; c < 4; ++c)
                if (rowLive & (1 << c))
                    old[4 * r + c] = LoadWord(row[r] + c * 4);
    }
    vu packed = Shade(old);
    packed = (packed & (vu)mask) | (old & ~(vu)mask);
    for (int r = 0; r < 2; ++r)
    {
        const int rowLive = (live >> (4 * r)) & 0xF;
        if (!rowLive)
            continue;
        if (wide)
            std::memcpy(row[r], reinterpret_cast<const char*>(&packed) + 16 * r, 16);
        else
            for (int c = 0; c < 4; ++c)
                if (rowLive & (1 << c))
                    StoreWord(row[r] + c * 4, packed[4 * r + c]);
    }
}

// ---- lines -----------------------------------------------------------------------------------

namespace
{

// A bound on the segment parameter t, as the fraction num / den (den > 0).
struct Bound
{
    std::int64_t num, den;
    bool strict;
};

inline int Compare(const Bound& a, const Bound& b)
{
    // |num| and den stay below 2^26 (guard band), so the products fit.
    const std::int64_t l = a.num * b.den;
    const std::int64_t r = b.num * a.den;
    return l < r ? -1 : l > r ? 1 : 0;
}

struct Interval
{
    Bound lo{0, 1, false}, hi{1, 1, false};
    bool empty = false;

    // f0 + t fd >= c (strict: >)
    void AtLeast(std::int64_t f0, std::int64_t fd, std::int64_t c, bool strict)
    {
        if (fd == 0)
        {
            if (strict ? !(f0 > c) : !(f0 >= c))
                empty = true;
            return;
        }
        if (fd > 0)
        {
            const Bound b{c - f0, fd, strict};
            const int cmp = Compare(b, lo);
            if (cmp > 0)
                lo = b;
            else if (cmp == 0 && strict)
                lo.strict = true;
        }
        else
        {
            const Bound b{f0 - c, -fd, strict};
            const int cmp = Compare(b, hi);
            if (cmp < 0)
                hi = b;
            else if (cmp == 0 && strict)
                hi.strict = true;
        }
    }
    bool Feasible() const
    {
        if (empty)
            return false;
        const int cmp = Compare(lo, hi);
        return cmp < 0 || (cmp == 0 && !lo.strict && !hi.strict);
    }
};

// The diamond of a pixel, relative to its centre, in 1/256 pixel units: |u| + |v| <= 128 with
// the lower edges and the bottom corner included, the upper edges and the top, left and right
// corners excluded; y-major lines also include the right corner.
inline bool InDiamond(std::int64_t u, std::int64_t v, bool yMajor)
{
    const std::int64_t s = u + v, d = u - v;
    if (s > -128 && s <= 128 && d >= -128 && d < 128)
        return true;
    return yMajor && u == 128 && v == 0;
}

inline bool SegmentMeetsDiamond(std::int64_t u0, std::int64_t v0, std::int64_t du, std::int64_t dv,
                                bool yMajor)
{
    Interval iv;
    const std::int64_t s0 = u0 + v0, sd = du + dv, d0 = u0 - v0, dd = du - dv;
    iv.AtLeast(s0, sd, -128, true);    // s > -128
    iv.AtLeast(-s0, -sd, -128, false); // s <= 128
    iv.AtLeast(d0, dd, -128, false);   // d >= -128
    iv.AtLeast(-d0, -dd, -128, true);  // d < 128
    if (iv.Feasible())
        return true;
    if (yMajor)
    {
        // Through the right corner (128, 0)?
        const std::int64_t cu = 128 - u0, cv = -v0;
        if (du * cv - dv * cu == 0)
        {
            const std::int64_t dot = cu * du + cv * dv;
            return dot >= 0 && dot <= du * du + dv * dv;
        }
    }
    return false;
}

} // namespace

bool LineLightsExact(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                     std::int64_t cx, std::int64_t cy)
{
    const std::int64_t dx = x1 - x0, dy = y1 - y0;
    const bool yMajor = std::llabs(dy) > std::llabs(dx);
    if (InDiamond(x1 - cx, y1 - cy, yMajor))
        return false; // the line ends inside this diamond: it does not leave it
    return SegmentMeetsDiamond(x0 - cx, y0 - cy, dx, dy, yMajor);
}

void Rasterizer::Impl::Line(const float* a, const float* b, const float* flat)
{
    const float* pa = a + posOffset;
    const float* pb = b + posOffset;
    if (!Finite4(pa) || !Finite4(pb))
        return;
    // Clip the segment parametrically: t in [t0, t1] of a -> b.
    float t0 = 0.0f, t1 = 1.0f;
    const int planes = PlaneCount(st->raster.depthClip);
    for (int pl = 0; pl < planes; ++pl)
    {
        const float da = PlaneDistance(pl, pa, guardX, guardY);
        const float db = PlaneDistance(pl, pb, guardX, guardY);
        if (da < 0.0f && db < 0.0f)
            return;
        if (da < 0.0f)
            t0 = std::max(t0, da / (da - db));
        else if (db < 0.0f)
            t1 = std::min(t1, da / (da - db));
    }
    if (t0 > t1)
        return;
    // The clipped ends; an end the clipper left is the vertex's own record.
    const std::uint32_t stride = recStride;
    const float* ca = a;
    const float* cb = b;
    if (t0 != 0.0f || t1 != 1.0f)
    {
        float* oa = clipBuf.data();
        float* ob = oa + stride;
        for (std::uint32_t k = 0; k < stride; ++k)
        {
            oa[k] = t0 == 0.0f ? a[k] : a[k] + (b[k] - a[k]) * t0;
            ob[k] = t1 == 1.0f ? b[k] : a[k] + (b[k] - a[k]) * t1;
        }
        ca = oa;
        cb = ob;
    }
    ScreenVertex s0, s1;
    ToScreen(ca, s0);
    ToScreen(cb, s1);
    const std::int64_t dx = s1.x - s0.x, dy = s1.y - s0.y;
    if (dx == 0 && dy == 0)
        return;
    const LineSegment segment(s0.x, s0.y, s1.x, s1.y);
    const bool yMajor = segment.yMajor;
    const double len2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
    int slot = -1; // this segment's place among the waiting ones, once it has a pixel

    auto visit = [&](std::int64_t i, std::int64_t j)
    {
        if (i < clipX0 || i >= clipX1 || j < clipY0 || j >= clipY1)
            return;
        const std::int64_t cx = i * 256 + 128, cy = j * 256 + 128;
        if (!segment.Lights(cx, cy))
            return;
        const double t = std::clamp(
            (static_cast<double>(cx - s0.x) * dx + static_cast<double>(cy - s0.y) * dy) / len2, 0.0,
            1.0);
        const auto x = static_cast<std::int32_t>(i), y = static_cast<std::int32_t>(j);
        // A pixel already waiting is drawn first, so that this one sees its depth and colour.
        for (int l = 0; l < lineLanes; ++l)
            if (linePx[l].x == x && linePx[l].y == y)
            {
                FlushLines();
                break;
            }
        if (slot < 0 || lineLanes == 0)
        {
            // Lanes drawn since: the segment takes a new place.
            slot = lineSegCount++;
            LineSeg& g = lineSegs[slot];
            g.z0 = s0.z;
            g.z1 = s1.z;
            g.iw0 = s0.invW;
            g.iw1 = s1.invW;
            g.flat = flat;
            if (ca == a)
                g.ca = a;
            else
            {
                float* keep = &lineRecords[static_cast<std::size_t>(slot) * 2 * stride];
                std::memcpy(keep, ca, stride * 4);
                g.ca = keep;
            }
            if (cb == b)
                g.cb = b;
            else
            {
                float* keep = &lineRecords[(static_cast<std::size_t>(slot) * 2 + 1) * stride];
                std::memcpy(keep, cb, stride * 4);
                g.cb = keep;
            }
        }
        linePx[lineLanes] = {x, y, static_cast<float>(t), static_cast<std::uint8_t>(slot)};
        if (++lineLanes == kLanes)
            FlushLines();
    };

    // Walk the major axis in the line's direction; per step, the pixels next to the line.
    if (!yMajor)
    {
        const std::int64_t step = dx > 0 ? 1 : -1;
        std::int64_t i0 = FloorDiv(s0.x, 256) - step, i1 = FloorDiv(s1.x, 256) + step;
        if (step > 0)
        {
            i0 = std::max<std::int64_t>(i0, clipX0 - 1);
            i1 = std::min<std::int64_t>(i1, clipX1);
        }
        else
        {
            i0 = std::min<std::int64_t>(i0, clipX1);
            i1 = std::max<std::int64_t>(i1, clipX0 - 1);
        }
        for (std::int64_t i = i0; step > 0 ? i <= i1 : i >= i1; i += step)
        {
            const double yc =
                static_cast<double>(s0.y) + (static_cast<double>(i * 256 + 128 - s0.x)) * dy / dx;
            const auto j = static_cast<std::int64_t>(std::floor(yc / 256.0));
            for (std::int64_t k = -1; k <= 1; ++k)
                visit(i, j + k);
        }
    }
    else
    {
        const std::int64_t step = dy > 0 ? 1 : -1;
        std::int64_t j0 = FloorDiv(s0.y, 256) - step, j1 = FloorDiv(s1.y, 256) + step;
        if (step > 0)
        {
            j0 = std::max<std::int64_t>(j0, clipY0 - 1);
            j1 = std::min<std::int64_t>(j1, clipY1);
        }
        else
        {
            j0 = std::min<std::int64_t>(j0, clipY1);
            j1 = std::max<std::int64_t>(j1, clipY0 - 1);
        }
        for (std::int64_t j = j0; step > 0 ? j <= j1 : j >= j1; j += step)
        {
            const double xc =
                static_cast<double>(s0.x) + (static_cast<double>(j * 256 + 128 - s0.y)) * dx / dy;
            const auto i = static_cast<std::int64_t>(std::floor(xc / 256.0));
            for (std::int64_t k = -1; k <= 1; ++k)
                visit(i + k, j);
        }
    }
}

// Runs the pixel program on the lit line pixels waiting (those of several segments of the
// draw, no pixel twice) and writes them. Each lane takes its values from its own segment with
// the operations a lane of that segment alone would do, so grouping changes no bit.
void Rasterizer::Impl::FlushLines()
{
    const int filled = lineLanes;
    if (filled == 0)
        return;
    lineLanes = 0;
    lineSegCount = 0;
    std::int32_t xs[kLanes], ys[kLanes];
    vi mask = SplatI(0);
    vf t = Splat(0.0f), z0, z1, iw0, iw1;
    const LineSeg* seg[kLanes];
    for (int l = 0; l < kLanes; ++l)
    {
        const LinePixel& p = linePx[l < filled ? l : 0];
        if (l < filled)
        {
            mask[l] = -1;
            t[l] = p.t;
        }
        xs[l] = p.x;
        ys[l] = p.y;
        seg[l] = &lineSegs[p.seg];
        z0[l] = seg[l]->z0;
        z1[l] = seg[l]->z1;
        iw0[l] = seg[l]->iw0;
        iw1[l] = seg[l]->iw1;
    }
    const float minD = std::min(st->viewport.minDepth, st->viewport.maxDepth);
    const float maxD = std::max(st->viewport.minDepth, st->viewport.maxDepth);
    const bool depthOn = st->depth.enable && st->depthTarget.data;
    vf z = z0 + (z1 - z0) * t;
    z = SelectF(FGt(z, Splat(minD)), z, Splat(minD));
    z = SelectF(FLt(z, Splat(maxD)), z, Splat(maxD));
    if (depthOn && !DepthTest(xs, ys, mask, z))
        return;
    if (!ps)
    {
        Output(xs, ys, mask, z);
        return;
    }
    if (colourConstant)
    {
        Output(xs, ys, mask, z);
        return;
    }
    const vf iw = iw0 + (iw1 - iw0) * t;
    const vf w = 1.0f / iw;
    ExecEnv env{psB, false};
    Reg* frame = psFrame.data();
    for (std::uint32_t i = 0; i < attrCount; ++i)
    {
        const Attr& at = attrs[i];
        vf val, q0, q1;
        switch (at.mode)
        {
        case AttrMode::PosX:
            for (int l = 0; l < kLanes; ++l)
                val[l] = static_cast<float>(xs[l]) + 0.5f;
            break;
        case AttrMode::PosY:
            for (int l = 0; l < kLanes; ++l)
                val[l] = static_cast<float>(ys[l]) + 0.5f;
            break;
        case AttrMode::PosZ:
            val = z;
            break;
        case AttrMode::PosW:
            val = w;
            break;
        case AttrMode::Flat:
            for (int l = 0; l < kLanes; ++l)
                val[l] = seg[l]->flat[at.offset];
            break;
        case AttrMode::Zero:
            val = Splat(0.0f);
            break;
        default:
            for (int l = 0; l < kLanes; ++l)
            {
                q0[l] = seg[l]->ca[at.offset];
                q1[l] = seg[l]->cb[at.offset];
            }
            if (at.mode == AttrMode::Screen)
                val = q0 + (q1 - q0) * t;
            else
                val = Select(FEq(q0, q1), q0, (q0 * iw0 + (q1 * iw1 - q0 * iw0) * t) * w);
            break;
        }
        frame[at.psReg].c[at.comp] = val;
    }
    vi live = SplatI(-1);
    Execute(*ps, env, frame, live);
    mask &= live;
    Output(xs, ys, mask, z);
}

void Rasterizer::Impl::Wireframe(const float* v0, const float* v1, const float* v2)
{
    // A triangle with a NaN or infinite position is dropped whole, as when it is filled (and
    // as the tiles of a deferred draw drop it), not only its edges through that vertex.
    if (!Finite4(v0 + posOffset) || !Finite4(v1 + posOffset) || !Finite4(v2 + posOffset))
        return;
    // Facing from the homogeneous determinant of (x, y, w), which keeps its sign through
    // clipping; the screen's y runs opposite to clip space, hence the minus.
    if (st->raster.cullMode == 2 || st->raster.cullMode == 3)
    {
        const float* a = v0 + posOffset;
        const float* b = v1 + posOffset;
        const float* c = v2 + posOffset;
        const double det = static_cast<double>(a[0]) * (double(b[1]) * c[3] - double(b[3]) * c[1]) -
                           static_cast<double>(a[1]) * (double(b[0]) * c[3] - double(b[3]) * c[0]) +
                           static_cast<double>(a[3]) * (double(b[0]) * c[1] - double(b[1]) * c[0]);
        if (det == 0.0)
            return;
        const bool clockwise = det < 0.0;
        const bool front = st->raster.frontCounterClockwise ? !clockwise : clockwise;
        if ((st->raster.cullMode == 2 && front) || (st->raster.cullMode == 3 && !front))
            return;
    }
    // Edges in the order v0 -> v1, v1 -> v2, v2 -> v0; each is clipped on its own, so the
    // clipper adds no edges.
    Line(v0, v1, v0);
    Line(v1, v2, v0);
    Line(v2, v0, v0);
}

} // namespace platform::raster
