// Fused pixel kernels: the data a kernel reads, and the table of kernels one instruction set
// gives.
//
// A kernel shades the spans of a pair of rows of a triangle in one loop: interpolation, the
// pixel program's arithmetic (as a list of per-component operations on lane vectors, the
// decoded program's float operations in the same order), sampling, blending, conversion and
// the write. Each instruction set's kernels come from the same source (span.inc) compiled
// with that set enabled; dispatch.cpp picks one at run time.
//
// This header is read by code compiled for wider instruction sets than the rest of the
// library, so it holds plain data and declarations only: an inline function here could be
// emitted with AVX-512 instructions and then used by the baseline code.
#pragma once

#include <cstdint>

namespace platform::raster::kernels
{

// Operations of a kernel program, on value slots (one lane vector each).
enum KernelOpKind : std::uint8_t
{
    kOpAdd,          // dst = a + b
    kOpMul,          // dst = a * b
    kOpMad,          // dst = a * b + c (two roundings)
    kOpMin,          // dst = a < b || b is NaN ? a : b
    kOpMax,          // dst = a > b || b is NaN ? a : b
    kOpSat,          // dst = clamp(a, 0, 1), NaN to 0
    kOpSampleLinear, // dst .. dst + 3 = bilinear sample at (a, b) through sampler `sampler`
    kOpSamplePoint,  // the same, point sampled
};

struct KernelOp
{
    std::uint8_t kind;
    std::uint8_t sampler; // sampling: index into KernelDraw::samplers
    std::uint16_t dst, a, b, c;
};

inline constexpr std::uint32_t kMaxKernelValues = 96;
inline constexpr std::uint32_t kMaxKernelOps = 96;
inline constexpr std::uint32_t kMaxKernelInputs = 32;
inline constexpr std::uint32_t kMaxKernelSamplers = 4;

// Texel addressing of one axis: a power-of-two wrap (a mask), a clamp, or another mode done
// lane by lane (`mode` holds the platform's value).
enum KernelAddress : std::uint8_t
{
    kAddressMask,
    kAddressClamp,
    kAddressOther,
};

// An 8-bit texture sampled without border texels, whose byte offsets fit in 31 bits.
struct KernelSampler
{
    const std::uint8_t* data;
    std::int32_t width, height, pitch;
    float fw, fh;
    std::uint8_t kindU, kindV; // KernelAddress
    std::uint8_t modeU, modeV; // the platform's address modes
    bool bgra;
};

// What stays fixed over a draw: the program after constant folding, the samplers, the target.
struct KernelDraw
{
    const KernelOp* ops;
    std::uint32_t opCount;
    // Slots holding values uniform over the draw, splatted by the first prepare that sees
    // this `constsSerial` (the caller changes it whenever these or the kernel set change);
    // nothing else writes them.
    const std::uint16_t* constSlots;
    const float* constValues;
    std::uint32_t constCount;
    std::uint64_t constsSerial; // never 0
    // Input j of the triangle (KernelTriangle::inputs[j]) goes to slot inputSlots[j].
    const std::uint16_t* inputSlots;
    std::uint32_t inputCount;
    bool anyPerspective;     // some input is interpolated with perspective
    std::uint16_t colour[4]; // slots of the target's r, g, b, a
    KernelSampler samplers[kMaxKernelSamplers];
    std::uint8_t* target;
    std::int32_t pitch;
    std::uint32_t keep; // bits of a target word the write mask lets through
};

// An interpolation plane: value q0 + qx px + qy py over the pixel's offset (px, py) from the
// triangle's first vertex, times w when perspective; a constant plane is q0 itself.
struct KernelPlane
{
    float q0, qx, qy;
    bool constant;
    bool perspective;
};

// Chunks of pixels (one lane each) are shaded this many at a time, each operation on all of
// them before the next: one chunk's operations form a long chain of dependent steps (a
// sampled colour takes about twice as long as the chunk's share of the core), so shading one
// at a time leaves most of the core idle.
inline constexpr std::uint32_t kKernelGroup = 4;

// Bytes a kernel works in (KernelTriangle::values): the value slots, kMaxKernelValues lane
// vectors of the widest instruction set for each chunk of a group, and the group's chunks;
// to be 64-byte aligned.
inline constexpr std::uint32_t kKernelValueBytes = (kKernelGroup * kMaxKernelValues + 96) * 64;

struct KernelTriangle
{
    const KernelPlane* inputs; // KernelDraw::inputCount of them
    KernelPlane w;             // 1/w over the screen
    float constantW;           // 1 / w.q0 when w.constant
    float v0x;                 // the first vertex's snapped x, in pixels
    std::int32_t rowEnd;       // the triangle's rows end before this one (none prefetched)
    // KernelSet::prepare fills the slots with what stays over the triangle (the draw's
    // constants, the inputs whose planes are constant) and lists the inputs that vary.
    void* values; // kKernelValueBytes
    // The KernelDraw::constsSerial whose constants (and what follows from the ops alone) are
    // in `values`; 0: none. Bit j of inputsReady: input j's slots hold the constant plane
    // value whose bits are inputBits[j] (the last triangle's, kept while triangles agree).
    std::uint64_t constsReady;
    std::uint32_t inputsReady;
    std::uint32_t inputBits[kMaxKernelInputs];
    std::uint8_t varying[kMaxKernelInputs];
    std::uint32_t varyingCount;
    // Chunks of this triangle's spans taken and not shaded yet (KernelSet::flush shades them,
    // KernelSet::finish may keep a partial one for the draw's next triangle).
    std::uint32_t pendingCount;
    bool held; // the chunk kept by finish waits for the next prepare or a flush
};

// Rows y and y + 1: the covered pixels of row y + r are lo[r] .. hi[r] (none when lo > hi);
// blocks of 4 x 2 pixels start at xs, xs + 4, ... up to xe. fy is y + 0.5 less the first
// vertex's y, as the traversal computes it.
struct KernelRows
{
    std::int32_t y, lo[2], hi[2], xs, xe;
    float fy;
};

// A triangle's rows as the traversal steps them: the bound an edge sets on row y is
// floor(k(y) / d), kept as quotient and remainder and stepped by (dq, dr) a row; an edge with
// a = 0 keeps k itself (the row is empty while it is negative), stepped by kStep.
struct KernelEdge
{
    std::int64_t q, r, d, dq, dr;
    std::int64_t k, kStep;
    std::int32_t kind; // 1: lower bound -q, -1: upper bound q, 0: a = 0
};

// Rows [y, rowEnd) from the pair at y (even) on, of which those before rowBegin are empty;
// columns [x0, x1) at most; v0y as KernelRows::fy wants it.
struct KernelWalk
{
    KernelEdge edges[3];
    std::int64_t y, rowBegin, rowEnd, x0, x1;
    double v0y;
};

using PrepareFn = void (*)(const KernelDraw& draw, KernelTriangle& tri);
// Shades the rows' chunks, but may keep up to kKernelGroup - 1 of them pending until the
// triangle's next rows or its flush: a triangle's spans are followed by one flush.
using SpanFn = void (*)(const KernelDraw& draw, KernelTriangle& tri, const KernelRows& rows);
using FlushFn = void (*)(const KernelDraw& draw, KernelTriangle& tri);
// After a triangle's spans: shades its chunks, or keeps them for the draw's next triangle when
// they are one partial chunk (returns true; the draw then ends with a flush, and the
// triangle's next prepare takes them over).
using FinishFn = bool (*)(const KernelDraw& draw, KernelTriangle& tri);
// Steps the triangle's rows itself, shades their spans and flushes: the spans and flush above
// for all its pairs in one call, with the stepping kept in registers.
using WalkFn = void (*)(const KernelDraw& draw, KernelTriangle& tri, const KernelWalk& walk);

// For tests: sample n coordinates, or blend n colours over n target words, lane by lane as
// the kernels do. `colour` holds r, g, b, a planes of n floats each, `out` for samples too.
using SampleFn = void (*)(const KernelSampler& s, bool linear, const float* u, const float* v,
                          int n, float* out);
using ShadeFn = void (*)(const float* colour, const std::uint32_t* old, int n, bool blend,
                         bool bgra, std::uint32_t* out);
// For tests: a[i] / 255 (sum false) or a[i] / (255 x 65536) (sum true) as the kernels divide
// the bytes they unpack and the sampler's sums.
using QuotientFn = void (*)(const float* a, int n, bool sum, float* out);

struct KernelSet
{
    const char* name;
    int lanes;
    PrepareFn prepare;     // once per triangle, before its spans
    SpanFn span[2][2];     // [source-over blending][B8G8R8A8 target]
    FlushFn flush[2][2];   // after a draw's triangles (or a triangle's spans)
    FinishFn finish[2][2]; // once per triangle, after its spans
    WalkFn walk[2][2];     // instead of the spans and the finish
    SampleFn sample;
    ShadeFn shade;
    QuotientFn quotient;
};

// The instruction sets kernels are built for, widest last.
enum class KernelTarget
{
    Off, // no kernels: the general path
    Sse2,
    Avx2,
    Avx512,
};

// The kernels of `target`, or null when this build or this machine lacks it (and for Off).
const KernelSet* KernelsFor(KernelTarget target);
// The widest target the machine runs, unless VEKO_RASTER_KERNELS names another one (off,
// sse2, avx2, avx512).
KernelTarget BestKernelTarget();
// The kernels draws use from now on (Off: none); starts as BestKernelTarget(). A target the
// machine lacks falls back to the widest one below it.
void SetKernelTarget(KernelTarget target);
const KernelSet* ActiveKernels();

// Draws whose triangles ran a kernel, in this process.
std::uint64_t KernelDrawCount();
void CountKernelDraw();

} // namespace platform::raster::kernels
