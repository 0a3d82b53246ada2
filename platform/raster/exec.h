// Internal to the rasterizer: SIMD lanes, decoded programs and their interpreter.
#pragma once

#include "kernels/kernel_program.h"
#include "raster/raster.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::raster
{

// Programs run on kLanes vertices or pixels at once. The lane vectors are GCC vector types;
// on plain x86-64 each operation becomes two SSE2 instructions. Pixel lanes form a 4 x 2
// block: lane = 4 * row + column, so lanes {0, 1, 4, 5} and {2, 3, 6, 7} are 2 x 2 quads.
inline constexpr int kLanes = 8;
typedef float vf __attribute__((vector_size(32)));
typedef std::int32_t vi __attribute__((vector_size(32)));
typedef std::uint32_t vu __attribute__((vector_size(32)));

inline vf Splat(float v)
{
    return vf{v, v, v, v, v, v, v, v};
}
inline vi SplatI(std::int32_t v)
{
    return vi{v, v, v, v, v, v, v, v};
}

// Comparisons run on 4-lane halves: GCC lowers a comparison of 8-lane vectors to scalar code
// when the target has no 8-lane compare, but keeps 4-lane ones as single SSE instructions.
typedef float vf4 __attribute__((vector_size(16)));
typedef std::int32_t vi4 __attribute__((vector_size(16)));
typedef std::uint32_t vu4 __attribute__((vector_size(16)));

template <class H, class V>
inline void SplitHalves(const V& v, H& lo, H& hi)
{
    std::memcpy(&lo, &v, 16);
    std::memcpy(&hi, reinterpret_cast<const char*>(&v) + 16, 16);
}

inline vi JoinHalves(vi4 lo, vi4 hi)
{
    vi r;
    std::memcpy(&r, &lo, 16);
    std::memcpy(reinterpret_cast<char*>(&r) + 16, &hi, 16);
    return r;
}

#define VEKO_LANE_COMPARE(name, V, H, op)                                                          \
    inline vi name(V a, V b)                                                                       \
    {                                                                                              \
        H al, ah, bl, bh;                                                                          \
        SplitHalves(a, al, ah);                                                                    \
        SplitHalves(b, bl, bh);                                                                    \
        return JoinHalves((vi4)(al op bl), (vi4)(ah op bh));                                       \
    }
VEKO_LANE_COMPARE(FLt, vf, vf4, <)
VEKO_LANE_COMPARE(FLe, vf, vf4, <=)
VEKO_LANE_COMPARE(FGt, vf, vf4, >)
VEKO_LANE_COMPARE(FGe, vf, vf4, >=)
VEKO_LANE_COMPARE(FEq, vf, vf4, ==)
VEKO_LANE_COMPARE(FNe, vf, vf4, !=)
VEKO_LANE_COMPARE(ILt, vi, vi4, <)
VEKO_LANE_COMPARE(ILe, vi, vi4, <=)
VEKO_LANE_COMPARE(IGt, vi, vi4, >)
VEKO_LANE_COMPARE(IGe, vi, vi4, >=)
VEKO_LANE_COMPARE(IEq, vi, vi4, ==)
VEKO_LANE_COMPARE(INe, vi, vi4, !=)
VEKO_LANE_COMPARE(ULt, vu, vu4, <)
VEKO_LANE_COMPARE(UGe, vu, vu4, >=)
#undef VEKO_LANE_COMPARE

inline std::uint32_t LoadWord(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void StoreWord(std::uint8_t* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// Per lane: m ? a : b, with m all ones or all zeros.
inline vf Select(vi m, vf a, vf b)
{
    return (vf)(((vi)a & m) | ((vi)b & ~m));
}
inline vi SelectI(vi m, vi a, vi b)
{
    return (a & m) | (b & ~m);
}

// One register for all lanes: four components of kLanes values.
struct alignas(32) Reg
{
    vf c[4];
};

enum class SrcKind : std::uint8_t
{
    Frame,    // a register of the frame
    Relative, // a dynamically indexed constant row
};

struct DecodedSrc
{
    SrcKind kind = SrcKind::Frame;
    std::uint8_t swz[4] = {0, 1, 2, 3};
    std::uint8_t mods = 0;
    std::uint32_t reg = 0; // frame register, or (Relative) the frame register of the index
    std::uint8_t relComp = 0;
    std::uint8_t slot = 0;     // Relative: constant buffer slot
    std::uint32_t baseRow = 0; // Relative: row added to the index
};

struct DecodedIns;
struct ExecEnv;

// Runs one decoded instruction on all lanes of a frame.
using InsHandler = void (*)(const DecodedIns& ins, const ExecEnv& env, Reg* frame, vi& live);

struct DecodedIns
{
    InsHandler run = nullptr; // chosen when the program is decoded
    shader::Opcode op = shader::Opcode::Ret;
    bool sat = false;
    std::uint8_t mask = 0;
    std::uint32_t dst = 0;
    std::uint8_t nsrc = 0;
    std::uint8_t need = 0xF; // source components read (bit c: component c after swizzling)
    std::uint8_t texture = 0;
    std::uint8_t sampler = 0;
    DecodedSrc src[3];
    // Specialised handlers: byte offsets in the frame of each source component after
    // swizzling, filled by ChooseHandler.
    std::uint32_t offset[3][4] = {};
};

struct ConstRef
{
    std::uint32_t slot;
    std::uint32_t row;
};

// Frame: [inputs | outputs | temps | static constant rows | immediates], one Reg each.
struct Program::Impl
{
    shader::Module module;
    std::uint32_t inputCount = 0;
    std::uint32_t outputBase = 0, outputCount = 0;
    std::uint32_t tempBase = 0;
    std::uint32_t constBase = 0;
    std::uint32_t immBase = 0;
    std::uint32_t frameSize = 0;
    std::vector<DecodedIns> code;
    std::vector<ConstRef> constants;
    // The constant rows by buffer: rows [firstRow, firstRow + rowCount) of `slot` (at most
    // kConstRunRows) hold constants constOrder[first .. first + count), so that a draw compares
    // a buffer's rows with the last draw's in one go.
    struct ConstRun
    {
        std::uint32_t slot, firstRow, rowCount, first, count;
    };
    static constexpr std::uint32_t kConstRunRows = 16;
    std::vector<ConstRun> constRuns;
    std::vector<std::uint32_t> constOrder;
    std::uint32_t constSeenWords = 0; // what PrepareFrame keeps: each run's rows and a flag
    std::vector<std::array<std::uint32_t, 4>> immediates;
    bool hasDiscard = false;
    bool samples = false; // some instruction samples a texture
    // Some temp or output component is read before the program writes it: such registers
    // start from zero for every group of lanes, so that no value carries over from one group
    // to the next (the result then does not depend on the order, or the thread, of groups).
    bool readsUnwritten = false;
    // Vertex programs: the instructions whose sources are all uniform over a draw (constant
    // rows, immediates, and temps that only such instructions wrote, whole registers each),
    // split off in `uniformCode`, which writes registers of its own from `uniformBase` on
    // (one per instruction, so no later write disturbs a value the group code reads).
    // `groupCode` is the rest, reading those registers where it read the temps. Run once per
    // draw (again when a constant row changes), they give the bits of `code` run per group.
    // Empty when nothing is uniform.
    std::vector<DecodedIns> uniformCode, groupCode;
    std::uint32_t uniformBase = 0;
    // When the uniform part is only arithmetic ExecuteUniform4 takes (moves, sums, products,
    // dot products, minima, maxima), it runs with the four components of a register in one
    // 4-lane vector instead of on every lane, and only the registers the group code reads
    // (`uniformRead`) are spread over the lanes (uniform4.cpp).
    struct Uniform4Src
    {
        std::uint32_t at;    // the first float of the register's 4 values
        std::uint8_t swz[4]; // components after swizzling
        std::uint8_t shape;  // 0: as it is (xyzw), 1: one component for all, 2: any other
        std::uint8_t mods;
    };
    struct Uniform4Ins
    {
        shader::Opcode op;
        bool sat;
        std::uint8_t nsrc;
        std::uint32_t dst; // the first of its 4 values
        Uniform4Src src[3];
        // Its handler over the values: one made for its operation and source shapes, or the
        // general one; it runs this instruction and the `span - 1` after it.
        void (*run)(const Uniform4Ins& ins, float* values);
        std::uint8_t span = 1;
    };
    // The values count from constBase: constant rows and immediates the uniform part reads
    // (`uniformConsts`, gathered from the frame first), then the uniform registers.
    std::vector<Uniform4Ins> uniform4Code; // empty: uniformCode runs on lanes
    std::vector<std::uint32_t> uniformConsts;
    std::vector<std::uint32_t> uniformRead;
    // Per constant row (with uniform4Code): whether the group code reads its register; rows
    // only the uniform part reads need not be spread over the lanes.
    std::vector<std::uint8_t> constGroupRead;
    // Vertex programs whose position is an affine function of float inputs, each component a
    // sum of terms (an input component times a coefficient, or a coefficient alone) whose
    // coefficients stay the same over a draw: constant rows, immediates and the uniform
    // part's results, read by the code that runs per group (`groupCode`, or `code` when
    // nothing is uniform). PlanPositionForm finds it; `affine` false: not such a program.
    struct PositionTerm
    {
        // reg * 4 + component of an input; -1: the coefficient alone; -2 - (slot * 16 + mask):
        // a component in `mask` of any row of constant buffer `slot` (read by a row index
        // the vertex gives), or zero (a row outside the buffer)
        std::int32_t input;
        std::uint32_t coefReg; // the coefficient's frame register, kCoefOne: 1
        std::uint8_t coefComp;
        bool negated;
        std::uint8_t slot = 0; // the input's register among inputRegs, then the pools
        std::uint8_t comp = 0; // the input's component (0 for a pool)
    };
    static constexpr std::uint32_t kCoefOne = ~0u;
    struct PositionForm
    {
        bool affine = false;
        bool afterUniform = false; // its coefficients include the uniform part's results
        std::vector<PositionTerm> terms[4];
        std::uint32_t ops[4] = {}; // float operations each component's value goes through
        std::vector<std::uint32_t> inputRegs; // the input registers it reads
        std::vector<std::uint32_t> pools;     // the pools it reads (slot * 16 + mask)
        // The four components are one sum of the same terms of registers' components c
        // (the transforms' row vector times a matrix): the terms of component 0 stand for all.
        bool byRegister = false;
        alignas(16) float roomScale[4] = {}; // byRegister: the rounding's room per magnitude
    };
    PositionForm position;
    // Unique for the process's lifetime (never reused, unlike an address): rasterizers key
    // what they derive from a program on it.
    std::uint64_t serial = 0;
    // Pixel programs: the form the fused kernels run (usable or not).
    kernels::KernelProgram kernel;
};

// What a running program reads besides its frame.
struct ExecEnv
{
    const StageBindings* bindings = nullptr;
    bool quads = false; // lanes are 2 x 2 quads (derivatives available)
};

// Fills the frame's constant registers for a draw, and (PrepareImmediates) its immediates,
// which stay as long as the frame serves the same program.
// With `seen` (kept with the frame, emptied when the frame is cleared), rows whose bytes have
// not changed since the last draw are not written again.
// Returns whether it wrote any row.
// With `values` (a vertex program with uniform4Code, hoisted: 4 floats per register from
// constBase on), every row written goes there as well, and only the rows the group code reads
// are spread over the frame's lanes.
bool PrepareFrame(const Program::Impl& p, const StageBindings& b, Reg* frame,
                  std::vector<std::uint32_t>* seen = nullptr, float* values = nullptr);
void PrepareImmediates(const Program::Impl& p, Reg* frame);

// `sample` of texture `texIndex` through sampler `sampIndex` at (u, v) per lane: fast paths
// for the common cases, the general sampler otherwise. Both give the same bits.
void Sample(const ExecEnv& env, std::uint32_t texIndex, std::uint32_t sampIndex, const vf& u,
            const vf& v, vf out[4]);
void SampleGeneral(const ExecEnv& env, std::uint32_t texIndex, std::uint32_t sampIndex, const vf& u,
                   const vf& v, vf out[4]);

// The handler decoding gives an instruction: a specialised one for common operations, the
// general one otherwise; both compute the same bits.
InsHandler ChooseHandler(DecodedIns& ins);
InsHandler GeneralHandler();

// The output merger of a 4 x 2 block: `colour` (the pixel program's target output) blended
// with the target's current words `old`, converted and packed in the target's byte order.
// ShadeFast handles no blending and source-over blending and gives ShadeGeneral's bits.
vu ShadeGeneral(const vf colour[4], vu old, const BlendDesc& blend, const float blendFactor[4],
                bool bgra);
vu ShadeFast(const vf colour[4], vu old, bool blend, bool bgra);

// Runs the program on all lanes of `frame`; lanes that execute a discard are cleared in
// `live` (all bits set = live).
void Execute(const Program::Impl& p, const ExecEnv& env, Reg* frame, vi& live);

// The split execution of a vertex program: ExecuteUniform once the frame's constants and
// immediates are in place (and whenever a constant row changed), then ExecuteGroup for each
// group of lanes. Together they give Execute's bits.
void ExecuteUniform(const Program::Impl& p, const ExecEnv& env, Reg* frame);
// Fills uniform4Code and uniformRead once the split is made, when every uniform instruction
// is one ExecuteUniform4 takes; ExecuteUniform then runs that (the same bits).
void PlanUniform4(Program::Impl& p);
void ExecuteUniform4(const Program::Impl& p, Reg* frame);
// ExecuteUniform4 in steps, for a rasterizer that keeps the values from draw to draw: the
// immediates once per program, the constant rows by PrepareFrame, the uniform part when a row
// changed, and its results spread over the frame's lanes only for a draw that shades.
void PrepareImmediates4(const Program::Impl& p, float* values);
void RunUniform4(const Program::Impl& p, float* values);
void SplatUniform4(const Program::Impl& p, const float* values, Reg* frame);
void ExecuteGroup(const Program::Impl& p, const ExecEnv& env, Reg* frame, vi& live);

// Fills `position` of a vertex program once its code is decoded and split.
void PlanPositionForm(Program::Impl& p);

// What a draw's positions are tested against before anything is shaded: the clip planes as
// the clipper places them and the clip rectangle's sides half a pixel out, as the shaded test
// after the vertex program has them (rasterizer.cpp, OutsideCodes).
struct PositionLimits
{
    float guardX, guardY;
    float left, right, top, bottom; // pixel centres' rectangle, half a pixel out
    Viewport viewport;
    bool depthClip;
};
// Where an input register of the position form is read from: an element (null: it reads as
// zeros).
struct PositionInput
{
    std::uint32_t reg;
    const InputElement* element;
};
// Whether every one of the draw's vertices [0, n) lies outside one clip plane, or in front of
// the eye and more than half a pixel beyond one side of the clip rectangle, proven from the
// box of their position inputs and the coefficients in `frame` with room for every rounding
// of the program and of the test: then the vertex program's positions would show the same,
// and the draw draws nothing. False when it cannot tell (NaN, infinities, huge values, inputs
// of other formats).
// The coefficients are read from `values` (RunUniform4's) when given, else from `frame`.
// `bindings` are the constant buffers the draw reads.
bool PositionsOutside(const Program::Impl& p, const Reg* frame, const float* values,
                      const PipelineState& s, const StageBindings& bindings, const DrawCall& call,
                      std::uint32_t n, const PositionInput* inputs, const PositionLimits& limits);
// Whether draws try PositionsOutside before shading (on by default, with DrawRejection; a
// switch for tests that compare against the test after shading), and how many draws the
// calling thread has found outside so.
bool PositionBounds();
void SetPositionBounds(bool on);
std::uint64_t BoundRejectedDrawCount();

// Whether draws split vertex programs that way (on by default; a switch for tests that compare
// against the whole program run per group).
bool UniformHoisting();
void SetUniformHoisting(bool on);

// The aliased line rule for the segment (x0, y0) -> (x1, y1), in 1/256 pixels (not a point):
// it lights the pixel whose centre is (cx, cy) when it leaves the pixel's diamond.
// LineLightsExact decides that with exact rational arithmetic. LineSegment decides most
// pixels with a few integer operations: over a diamond the line's cross product runs through
// its value at the centre, c0, +- reach (the extremes lie at the corners), so the line misses
// the closed diamond when |c0| > reach and crosses its inside when |c0| < reach; a segment that
// reaches past the diamond on both sides along the major axis then meets it and does not end
// inside it. Only near the segment's ends and where the line touches a corner does it ask
// LineLightsExact.
bool LineLightsExact(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                     std::int64_t cx, std::int64_t cy);

struct LineSegment
{
    std::int64_t x0, y0, x1, y1, dx, dy;
    bool yMajor;
    std::int64_t reach, majorLo, majorHi;

    LineSegment(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by)
        : x0(ax), y0(ay), x1(bx), y1(by), dx(bx - ax), dy(by - ay),
          yMajor((dy < 0 ? -dy : dy) > (dx < 0 ? -dx : dx)),
          reach(128 * std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy)),
          majorLo(yMajor ? std::min(ay, by) : std::min(ax, bx)),
          majorHi(yMajor ? std::max(ay, by) : std::max(ax, bx))
    {
    }

    bool Lights(std::int64_t cx, std::int64_t cy) const
    {
        // The diamond spans +-128 along the major axis.
        const std::int64_t along = yMajor ? cy : cx;
        if (along + 128 < majorLo || along - 128 > majorHi)
            return false;
        const std::int64_t c0 = dx * (cy - y0) - dy * (cx - x0);
        const std::int64_t ac0 = c0 < 0 ? -c0 : c0;
        if (ac0 > reach)
            return false;
        if (ac0 == reach || along - 128 <= majorLo || along + 128 >= majorHi)
            return LineLightsExact(x0, y0, x1, y1, cx, cy);
        return true;
    }
};

// Splitting a draw into bands of rows for the thread pool. A draw is split only when the
// pixels it covers (an estimate from its shaded vertices) reach kSplitPixels, counted
// kSampleWeight times for a pixel program that samples (such pixels cost about three times
// as much): below that, handing bands to other threads costs more than they save. Each band
// then gets at least kPixelsPerBand (weighted) pixels and 8 rows, and there are at most twice
// as many bands as threads, so that a thread that is late (the machine is busy) holds up
// little of the draw.
inline constexpr double kSplitPixels = 4096.0;
inline constexpr double kPixelsPerBand = 1024.0;
inline constexpr double kSampleWeight = 2.0;

// Bands for a draw covering `pixels` pixels over `rows` rows with `threads` threads (1: not
// split).
std::uint32_t BandCount(double pixels, std::int32_t rows, std::uint32_t threads);

// Draws split into bands so far, in this process.
std::uint64_t SplitDrawCount();

// Whether a draw whose shaded vertices all lie outside one clip plane, or all beyond one edge
// of the clip rectangle, ends before its primitives are set up, and a draw whose vertices all
// lie inside every plane skips the clipper's tests (on by default; a switch for tests that
// compare against the primitive-by-primitive path), and how many draws the calling thread
// has ended so.
bool DrawRejection();
void SetDrawRejection(bool on);
std::uint64_t RejectedDrawCount();

// Whether triangles of a few pixels find their rows' spans from their edge functions at each
// column, without dividing (on by default; a switch for tests).
bool SmallTriangleSpans();
void SetSmallTriangleSpans(bool on);

} // namespace platform::raster
