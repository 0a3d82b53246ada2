// The software rasterizer: executes draws for the device layer.
//
// The device validates calls and keeps the pipeline state; for each draw it fills a
// `PipelineState` with plain views of its objects (pointers to bytes, sizes and the state
// descriptors' values) and calls `Rasterizer::Draw`. Nothing here knows the device's object
// model, so another executor (a GPU one, say) could take this module's place.
//
// Numeric values (formats, blend factors, fill and cull modes, comparison functions, filters,
// address modes, topologies) are the platform's own, so the device passes its descriptors'
// fields through unchanged.
#pragma once

#include "shader/bytecode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::raster
{

// Formats (DXGI numbering).
namespace format
{
inline constexpr std::uint32_t Unknown = 0;
inline constexpr std::uint32_t R32G32B32A32_FLOAT = 2;
inline constexpr std::uint32_t R32G32B32A32_UINT = 3;
inline constexpr std::uint32_t R32G32B32A32_SINT = 4;
inline constexpr std::uint32_t R32G32B32_FLOAT = 6;
inline constexpr std::uint32_t R32G32B32_UINT = 7;
inline constexpr std::uint32_t R32G32B32_SINT = 8;
inline constexpr std::uint32_t R32G32_FLOAT = 16;
inline constexpr std::uint32_t R32G32_UINT = 17;
inline constexpr std::uint32_t R32G32_SINT = 18;
inline constexpr std::uint32_t R8G8B8A8_UNORM = 28;
inline constexpr std::uint32_t R8G8B8A8_UINT = 30;
inline constexpr std::uint32_t D32_FLOAT = 40;
inline constexpr std::uint32_t R32_FLOAT = 41;
inline constexpr std::uint32_t R32_UINT = 42;
inline constexpr std::uint32_t R32_SINT = 43;
inline constexpr std::uint32_t R16_UINT = 57;
inline constexpr std::uint32_t B8G8R8A8_UNORM = 87;
} // namespace format

// Size in bytes of one vertex element of `fmt`, 0 when vertex input does not support it.
std::uint32_t VertexFormatSize(std::uint32_t fmt);

// A program decoded for execution: created once per shader object, run on many vertices or
// pixels at a time.
class Program
{
public:
    // `module` must have passed shader::Validate (shader::Parse does that).
    static std::shared_ptr<const Program> Create(const shader::Module& module);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    const shader::Module& Module() const;

    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    explicit Program(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// One vertex element, resolved by the device from its input layout.
struct InputElement
{
    const char* semanticName = nullptr;
    std::uint32_t semanticIndex = 0;
    std::uint32_t format = format::Unknown;
    std::uint32_t slot = 0;
    std::uint32_t offset = 0; // bytes, absolute (no "append" marker)
    bool perInstance = false; // read at instance 0 (draws are not instanced)
};

// Checks an input layout against a vertex program's input signature as the platform does:
// every input the program declares (except system values) must be supplied by an element with
// the same semantic name and index, and the element's format must supply the component type
// (float formats for float inputs, integer formats for integer inputs). Extra elements are
// allowed. Returns false and a reason otherwise.
bool CheckInputLayout(const InputElement* elements, std::uint32_t count,
                      const shader::Module& vertexProgram, const char** reason = nullptr);

struct VertexStream
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::uint32_t stride = 0;
    std::uint32_t offset = 0;
};

struct ConstantBufferView
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

struct TextureView
{
    const std::uint8_t* data = nullptr; // level 0
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pitch = 0; // bytes between rows
    std::uint32_t format = format::Unknown;
};

struct SamplerDesc
{
    std::uint32_t filter = 0x15; // D3D11_FILTER bits: [5:4] min, [3:2] mag, [1:0] mip
    std::uint32_t addressU = 3;  // 1 wrap, 2 mirror, 3 clamp, 4 border, 5 mirror once
    std::uint32_t addressV = 3;
    float borderColor[4] = {0, 0, 0, 0};
};

struct BlendDesc
{
    bool enable = false;
    std::uint32_t srcBlend = 2; // D3D11_BLEND: 1 zero, 2 one, 3 src colour, ...
    std::uint32_t destBlend = 1;
    std::uint32_t blendOp = 1; // D3D11_BLEND_OP: 1 add, 2 subtract, 3 rev subtract, 4 min, 5 max
    std::uint32_t srcBlendAlpha = 2;
    std::uint32_t destBlendAlpha = 1;
    std::uint32_t blendOpAlpha = 1;
    std::uint8_t writeMask = 0xF;
};

struct RasterDesc
{
    std::uint32_t fillMode = 3; // 2 wireframe, 3 solid
    std::uint32_t cullMode = 3; // 1 none, 2 front, 3 back
    bool frontCounterClockwise = false;
    bool depthClip = true;
    bool scissorEnable = false;
};

struct DepthDesc
{
    bool enable = false;
    bool write = true;
    std::uint32_t func = 2; // D3D11_COMPARISON: 1 never, 2 less, ..., 8 always
};

struct Viewport
{
    float x = 0, y = 0, width = 0, height = 0, minDepth = 0, maxDepth = 1;
};

struct Rect
{
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct RenderTarget
{
    std::uint8_t* data = nullptr;
    std::uint32_t width = 0, height = 0, pitch = 0;
    std::uint32_t format = format::Unknown; // R8G8B8A8_UNORM or B8G8R8A8_UNORM
};

struct DepthTarget
{
    std::uint8_t* data = nullptr; // 32-bit floats
    std::uint32_t width = 0, height = 0, pitch = 0;
};

inline constexpr std::uint32_t kMaxVertexStreams = 32;
inline constexpr std::uint32_t kMaxInputElements = 32;
inline constexpr std::uint32_t kMaxBoundTextures = 16;

struct StageBindings
{
    ConstantBufferView constantBuffers[shader::kMaxConstantBuffers];
    TextureView textures[kMaxBoundTextures];
    SamplerDesc samplers[shader::kMaxSamplers];
};

struct PipelineState
{
    const Program* vertexProgram = nullptr;
    const Program* pixelProgram = nullptr; // null: no colour output (depth only)

    InputElement inputElements[kMaxInputElements];
    std::uint32_t inputElementCount = 0;
    // Non-zero: the same key always comes with the same elements (an input layout's id), so
    // their match with a vertex program's inputs is kept from draw to draw.
    std::uint64_t inputElementsKey = 0;
    VertexStream streams[kMaxVertexStreams];

    const std::uint8_t* indexData = nullptr;
    std::size_t indexSize = 0;
    std::uint32_t indexFormat = format::R32_UINT; // or R16_UINT
    std::uint32_t indexOffset = 0;
    std::uint32_t topology = 4; // 2 line list, 3 line strip, 4 triangle list, 5 triangle strip

    StageBindings vs;
    StageBindings ps;

    RasterDesc raster;
    Viewport viewport;
    Rect scissor;
    BlendDesc blend;
    float blendFactor[4] = {0, 0, 0, 0};
    std::uint32_t sampleMask = 0xFFFFFFFFu;
    DepthDesc depth;

    RenderTarget target;
    DepthTarget depthTarget;

    // Non-zero: a draw whose key is that of the draw before it on the same rasterizer has the
    // same state but for what its constant buffers hold (which the rasterizer compares), so
    // the pixel setup (output merger, folded kernel) of that draw holds.
    std::uint64_t stateKey = 0;
};

struct DrawCall
{
    bool indexed = false;
    std::uint32_t count = 0;
    std::uint32_t start = 0; // first vertex or first index
    std::int32_t baseVertex = 0;
};

// Executes draws. Keeps its scratch memory between draws, so a steady stream of draws does not
// allocate. One rasterizer per thread.
class Rasterizer
{
public:
    Rasterizer();
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    void Draw(const PipelineState& state, const DrawCall& call);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Large draws are split into bands of rows drawn on several threads (the result is the same
// as on one). The threads are created once, as many as the machine has cores, or as
// VEKO_RASTER_THREADS says (1: none). SetMaxThreads limits how many a draw or a draw list uses
// (1: the calling thread only); MaxThreads tells the current limit.
void SetMaxThreads(std::uint32_t n);
std::uint32_t MaxThreads();

// Draws recorded to be executed later, all at once: Execute shades every draw's vertices, bins
// its primitives into tiles of the target and draws the tiles on all threads, each tile's
// primitives in the order they were recorded. The result is, bit for bit, that of drawing
// them one after the other with Rasterizer::Draw.
//
// The list keeps copies of the states and of the constant buffers' contents; everything else
// a state points to (vertex and index data, textures, the targets, the programs) must stay in
// place and unchanged until Execute returns. All entries of a list share its targets: a state
// or a fill with other targets executes what the list holds first.
class DrawList
{
public:
    DrawList();
    ~DrawList();
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    // The state of the draws that follow (copied; its constant buffer views are not used).
    void SetState(const PipelineState& state);
    // Whether SetState has been given since the list was last executed.
    bool HasState() const;
    // A copy of `size` bytes, kept until Execute returns (the contents of a constant buffer as
    // a draw sees them).
    const std::uint8_t* Keep(const void* data, std::size_t size);
    // A draw of the current state with these constant buffers (shader::kMaxConstantBuffers
    // views for each stage, copied).
    void Add(const ConstantBufferView* vsConstants, const ConstantBufferView* psConstants,
             const DrawCall& call);
    // The same for a caller that tracks its views: none past the first `vsCount` / `psCount`
    // is bound, and the stages marked in `same` (bit 0 vertex, bit 1 pixel) hold the views of
    // the previous call, whose copies the list then shares without comparing them again.
    void Add(const ConstantBufferView* vsConstants, std::uint32_t vsCount,
             const ConstantBufferView* psConstants, std::uint32_t psCount, std::uint32_t same,
             const DrawCall& call);
    // Sets every 32-bit texel of `target` (a colour target, or with `depth` a depth target)
    // to `value`, in order with the draws (a clear).
    void AddFill(const RenderTarget& target, bool depth, std::uint32_t value);
    // Draws everything recorded and empties the list (its memory is kept for the next frame).
    void Execute();
    std::size_t Size() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Float to 8-bit UNORM as the platform converts: NaN to 0, clamp to [0, 1], scale by 255, add
// 0.5 and truncate.
std::uint8_t FloatToUnorm8(float v);

} // namespace platform::raster
