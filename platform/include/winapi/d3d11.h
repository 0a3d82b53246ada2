// The Direct3D 11 subset of this platform layer: the device, its immediate context, resources,
// views, states, shaders and input layouts, with the platform's numeric values and descriptor
// layouts. Methods this layer does not offer are left out of the interfaces.
#pragma once

#include "d3dcommon.h"
#include "dxgi.h"
#include "wintypes.h"

// Defines the binary contract between a program and a Direct3D 11 implementation: plain descriptor
// structs going in, reference-counted abstract interfaces coming out. The creation functions at
// the end hand out a device and its immediate context. The program fills a descriptor, passes it
// to a Create method of the device, binds the resulting object through the context's IA, VS, PS,
// RS and OM setters, and then draws. Bindings are state shared by later draw calls, so setters
// have to run before the draw that relies on them. Enum values, member order and the order of
// virtual methods are all part of the contract, so changing any of them requires rebuilding the
// callers.
constexpr UINT D3D11_SDK_VERSION = 7;

// Slot counts of the pipeline.
constexpr UINT D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT = 32;
// Slots are numbered from 0 and counted per shader stage. With StartSlot 12 and NumBuffers 2 a
// call covers slots 12 and 13, which are the last two.
constexpr UINT D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT = 14;
constexpr UINT D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT = 128;
constexpr UINT D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT = 16;
// Equals the length of the RenderTarget array in D3D11_BLEND_DESC, which is written there as a
// literal 8; the two have to stay in step.
constexpr UINT D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT = 8;
constexpr UINT D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE = 16;
constexpr UINT D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION = 16384;
// Counted in elements of four 32-bit components, so 4096 elements of 16 bytes give 65536 bytes.
constexpr UINT D3D11_REQ_CONSTANT_BUFFER_ELEMENT_COUNT = 4096;
// Marker for AlignedByteOffset: the element is placed right after the previous one in the same
// input slot. A three-float position at offset 0 takes 12 bytes, so an appended element of 32-bit
// components starts at offset 12.
constexpr UINT D3D11_APPEND_ALIGNED_ELEMENT = 0xffffffff;
// Has all 32 bits set, so passing it as SampleMask to OMSetBlendState masks out no sample.
constexpr UINT D3D11_DEFAULT_SAMPLE_MASK = 0xffffffff;
// Largest finite 32-bit float. As MaxLOD of a sampler it leaves the mip level without an upper
// clamp.
constexpr FLOAT D3D11_FLOAT32_MAX = 3.402823466e+38f;

using D3D11_PRIMITIVE_TOPOLOGY = D3D_PRIMITIVE_TOPOLOGY;
// The type is an alias and not a new enum, so the D3D_ and D3D11_ names can be mixed freely, and
// each constant takes its value from the D3D_ enumerator.
constexpr D3D11_PRIMITIVE_TOPOLOGY D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED =
    D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
constexpr D3D11_PRIMITIVE_TOPOLOGY D3D11_PRIMITIVE_TOPOLOGY_POINTLIST =
    D3D_PRIMITIVE_TOPOLOGY_POINTLIST;
constexpr D3D11_PRIMITIVE_TOPOLOGY D3D11_PRIMITIVE_TOPOLOGY_LINELIST =
    D3D_PRIMITIVE_TOPOLOGY_LINELIST;
constexpr D3D11_PRIMITIVE_TOPOLOGY D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP =
    D3D_PRIMITIVE_TOPOLOGY_LINESTRIP;
constexpr D3D11_PRIMITIVE_TOPOLOGY D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST =
    D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
constexpr D3D11_PRIMITIVE_TOPOLOGY D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP =
    D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;

using D3D11_SRV_DIMENSION = D3D_SRV_DIMENSION;
constexpr D3D11_SRV_DIMENSION D3D11_SRV_DIMENSION_UNKNOWN = D3D_SRV_DIMENSION_UNKNOWN;
constexpr D3D11_SRV_DIMENSION D3D11_SRV_DIMENSION_BUFFER = D3D_SRV_DIMENSION_BUFFER;
constexpr D3D11_SRV_DIMENSION D3D11_SRV_DIMENSION_TEXTURE2D = D3D_SRV_DIMENSION_TEXTURE2D;

// Values are single bits, to be combined with | and passed as the UINT Flags of the creation
// functions. The sequence skips 0x10, so the bits must not be derived from an enumerator's
// position.
enum D3D11_CREATE_DEVICE_FLAG : UINT
{
    D3D11_CREATE_DEVICE_SINGLETHREADED = 0x1,
    D3D11_CREATE_DEVICE_DEBUG = 0x2,
    D3D11_CREATE_DEVICE_SWITCH_TO_REF = 0x4,
    D3D11_CREATE_DEVICE_PREVENT_INTERNAL_THREADING_OPTIMIZATIONS = 0x8,
    D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20,
};

// Decides who may access the resource. DEFAULT is 0, so a zeroed descriptor asks for it. Under
// Direct3D 11 rules IMMUTABLE needs its data at creation, DYNAMIC is for CPU writes through Map,
// and STAGING serves copies and cannot be bound to the pipeline.
enum D3D11_USAGE : UINT
{
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};

// Bits that name every way the resource will be bound, since this is fixed at creation. A texture
// that is drawn to and later sampled needs 0x20 | 0x8 = 0x28. CONSTANT_BUFFER is the exception
// that cannot be combined with other bits.
enum D3D11_BIND_FLAG : UINT
{
    D3D11_BIND_VERTEX_BUFFER = 0x1,
    D3D11_BIND_INDEX_BUFFER = 0x2,
    D3D11_BIND_CONSTANT_BUFFER = 0x4,
    D3D11_BIND_SHADER_RESOURCE = 0x8,
    D3D11_BIND_STREAM_OUTPUT = 0x10,
    D3D11_BIND_RENDER_TARGET = 0x20,
    D3D11_BIND_DEPTH_STENCIL = 0x40,
    D3D11_BIND_UNORDERED_ACCESS = 0x80,
};

// These bits have to agree with the usage: DYNAMIC goes with WRITE alone, STAGING may take READ,
// WRITE or both, and DEFAULT or IMMUTABLE takes 0.
enum D3D11_CPU_ACCESS_FLAG : UINT
{
    D3D11_CPU_ACCESS_WRITE = 0x10000,
    D3D11_CPU_ACCESS_READ = 0x20000,
};

enum D3D11_RESOURCE_MISC_FLAG : UINT
{
    D3D11_RESOURCE_MISC_GENERATE_MIPS = 0x1,
    D3D11_RESOURCE_MISC_SHARED = 0x2,
    D3D11_RESOURCE_MISC_TEXTURECUBE = 0x4,
};

// Result of ID3D11Resource::GetType, which tells a caller what a base pointer really refers to: 1
// means ID3D11Buffer and 3 means ID3D11Texture2D.
enum D3D11_RESOURCE_DIMENSION : UINT
{
    D3D11_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D11_RESOURCE_DIMENSION_BUFFER = 1,
    D3D11_RESOURCE_DIMENSION_TEXTURE1D = 2,
    D3D11_RESOURCE_DIMENSION_TEXTURE2D = 3,
    D3D11_RESOURCE_DIMENSION_TEXTURE3D = 4,
};

// Selects the union member that is meaningful in D3D11_RENDER_TARGET_VIEW_DESC. The numbering is
// separate from the depth-stencil one, so a value cannot be carried over by a cast.
enum D3D11_RTV_DIMENSION : UINT
{
    D3D11_RTV_DIMENSION_UNKNOWN = 0,
    D3D11_RTV_DIMENSION_BUFFER = 1,
    D3D11_RTV_DIMENSION_TEXTURE1D = 2,
    D3D11_RTV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_RTV_DIMENSION_TEXTURE2D = 4,
    D3D11_RTV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_RTV_DIMENSION_TEXTURE2DMS = 6,
    D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D11_RTV_DIMENSION_TEXTURE3D = 8,
};

// There is no buffer entry here, so from TEXTURE1D on each value is one lower than its render
// target counterpart: TEXTURE2D is 3 here and 4 there.
enum D3D11_DSV_DIMENSION : UINT
{
    D3D11_DSV_DIMENSION_UNKNOWN = 0,
    D3D11_DSV_DIMENSION_TEXTURE1D = 1,
    D3D11_DSV_DIMENSION_TEXTURE1DARRAY = 2,
    D3D11_DSV_DIMENSION_TEXTURE2D = 3,
    D3D11_DSV_DIMENSION_TEXTURE2DARRAY = 4,
    D3D11_DSV_DIMENSION_TEXTURE2DMS = 5,
    D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY = 6,
};

// An enumeration and not a bit mask, although READ_WRITE happens to equal READ | WRITE. Testing
// bits would misread the rest: 5 is WRITE_NO_OVERWRITE, not WRITE_DISCARD combined with READ.
// Compare for equality.
enum D3D11_MAP : UINT
{
    D3D11_MAP_READ = 1,
    D3D11_MAP_WRITE = 2,
    D3D11_MAP_READ_WRITE = 3,
    // The old contents become undefined, so the caller has to write again everything that later
    // draws will read, not just the changed part.
    D3D11_MAP_WRITE_DISCARD = 4,
    // The caller promises to leave alone the data that draws already issued may still read. It
    // suits appending to a buffer after a first WRITE_DISCARD.
    D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};

// Bits for the ClearFlags argument of ClearDepthStencilView; 0x1 | 0x2 = 0x3 clears both parts.
enum D3D11_CLEAR_FLAG : UINT
{
    D3D11_CLEAR_DEPTH = 0x1,
    D3D11_CLEAR_STENCIL = 0x2,
};

// Values start at 2, so a zeroed rasterizer descriptor does not name a valid fill mode and the
// field must be set explicitly.
enum D3D11_FILL_MODE : UINT
{
    D3D11_FILL_WIREFRAME = 2,
    D3D11_FILL_SOLID = 3,
};

// Which triangles count as front is decided by FrontCounterClockwise in the rasterizer descriptor,
// so flipping that member swaps the effect of FRONT and BACK.
enum D3D11_CULL_MODE : UINT
{
    D3D11_CULL_NONE = 1,
    D3D11_CULL_FRONT = 2,
    D3D11_CULL_BACK = 3,
};

// The value minus one is a three-bit mask of accepted outcomes: less is 1, equal is 2, greater is
// 4. LESS_EQUAL is 4, and 4 - 1 = 3 = 1 | 2; NOT_EQUAL is 6, and 6 - 1 = 5 = 1 | 4. Zero is not a
// valid function.
enum D3D11_COMPARISON_FUNC : UINT
{
    D3D11_COMPARISON_NEVER = 1,
    D3D11_COMPARISON_LESS = 2,
    D3D11_COMPARISON_EQUAL = 3,
    D3D11_COMPARISON_LESS_EQUAL = 4,
    D3D11_COMPARISON_GREATER = 5,
    D3D11_COMPARISON_NOT_EQUAL = 6,
    D3D11_COMPARISON_GREATER_EQUAL = 7,
    D3D11_COMPARISON_ALWAYS = 8,
};

// ZERO turns off depth writes only. The depth test still runs, which is the usual setup for
// transparent geometry drawn over opaque geometry.
enum D3D11_DEPTH_WRITE_MASK : UINT
{
    D3D11_DEPTH_WRITE_MASK_ZERO = 0,
    D3D11_DEPTH_WRITE_MASK_ALL = 1,
};

// The SAT forms clamp and the plain forms wrap in the 8-bit stencil value: at 255 INCR_SAT stays
// at 255 while INCR gives 0, and at 0 DECR gives 255.
enum D3D11_STENCIL_OP : UINT
{
    D3D11_STENCIL_OP_KEEP = 1,
    D3D11_STENCIL_OP_ZERO = 2,
    D3D11_STENCIL_OP_REPLACE = 3,
    D3D11_STENCIL_OP_INCR_SAT = 4,
    D3D11_STENCIL_OP_DECR_SAT = 5,
    D3D11_STENCIL_OP_INVERT = 6,
    D3D11_STENCIL_OP_INCR = 7,
    D3D11_STENCIL_OP_DECR = 8,
};

// Factors that multiply a colour before the blend operation. Numbering starts at 1 and leaves out
// 12 and 13, so a table indexed by these values needs room for 20 entries and handling for the
// gaps. The SRC1 factors read the second colour output of the pixel shader.
enum D3D11_BLEND : UINT
{
    D3D11_BLEND_ZERO = 1,
    D3D11_BLEND_ONE = 2,
    D3D11_BLEND_SRC_COLOR = 3,
    D3D11_BLEND_INV_SRC_COLOR = 4,
    D3D11_BLEND_SRC_ALPHA = 5,
    D3D11_BLEND_INV_SRC_ALPHA = 6,
    D3D11_BLEND_DEST_ALPHA = 7,
    D3D11_BLEND_INV_DEST_ALPHA = 8,
    D3D11_BLEND_DEST_COLOR = 9,
    D3D11_BLEND_INV_DEST_COLOR = 10,
    D3D11_BLEND_SRC_ALPHA_SAT = 11,
    // Takes its value from the BlendFactor array passed to OMSetBlendState, not from the blend
    // state object, so it can change without creating another state.
    D3D11_BLEND_BLEND_FACTOR = 14,
    D3D11_BLEND_INV_BLEND_FACTOR = 15,
    D3D11_BLEND_SRC1_COLOR = 16,
    D3D11_BLEND_INV_SRC1_COLOR = 17,
    D3D11_BLEND_SRC1_ALPHA = 18,
    D3D11_BLEND_INV_SRC1_ALPHA = 19,
};

// SUBTRACT is source minus destination and REV_SUBTRACT is destination minus source: for weighted
// values 0.75 and 0.25 they give 0.5 and -0.5. MIN and MAX compare the colours without applying
// the blend factors.
enum D3D11_BLEND_OP : UINT
{
    D3D11_BLEND_OP_ADD = 1,
    D3D11_BLEND_OP_SUBTRACT = 2,
    D3D11_BLEND_OP_REV_SUBTRACT = 3,
    D3D11_BLEND_OP_MIN = 4,
    D3D11_BLEND_OP_MAX = 5,
};

// One bit per channel, with ALL = 1 | 2 | 4 | 8 = 15. Every combination fits the UINT8 member
// RenderTargetWriteMask; 0 writes no channel.
enum D3D11_COLOR_WRITE_ENABLE : UINT
{
    D3D11_COLOR_WRITE_ENABLE_RED = 1,
    D3D11_COLOR_WRITE_ENABLE_GREEN = 2,
    D3D11_COLOR_WRITE_ENABLE_BLUE = 4,
    D3D11_COLOR_WRITE_ENABLE_ALPHA = 8,
    D3D11_COLOR_WRITE_ENABLE_ALL = 15,
};

// Filter codes: bits [1:0] mip, [3:2] mag, [5:4] min (0 point, 1 linear), bit 6 anisotropic,
// bits [8:7] reduction (0 standard, 1 comparison, 2 minimum, 3 maximum).
enum D3D11_FILTER : UINT
{
    D3D11_FILTER_MIN_MAG_MIP_POINT = 0x00,
    D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x01,
    // Only bit 2 is set, which is the mag field at value 1; min and mip stay at point.
    D3D11_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x04,
    D3D11_FILTER_MIN_POINT_MAG_MIP_LINEAR = 0x05,
    D3D11_FILTER_MIN_LINEAR_MAG_MIP_POINT = 0x10,
    D3D11_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x11,
    D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
    // 0x15 is 0x10 (min) + 0x04 (mag) + 0x01 (mip), so all three fields are linear.
    D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    // Adds bit 6 to the fully linear code: 0x40 + 0x15 = 0x55.
    D3D11_FILTER_ANISOTROPIC = 0x55,
    // Reduction 1 shifted to bits [8:7] gives 0x80. The comparison codes are the standard codes
    // plus 0x80, and they bring the sampler's ComparisonFunc into use.
    D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT = 0x80,
    D3D11_FILTER_COMPARISON_MIN_MAG_POINT_MIP_LINEAR = 0x81,
    D3D11_FILTER_COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x84,
    D3D11_FILTER_COMPARISON_MIN_POINT_MAG_MIP_LINEAR = 0x85,
    D3D11_FILTER_COMPARISON_MIN_LINEAR_MAG_MIP_POINT = 0x90,
    D3D11_FILTER_COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x91,
    D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT = 0x94,
    D3D11_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR = 0x95,
    D3D11_FILTER_COMPARISON_ANISOTROPIC = 0xd5,
    // Reduction 2 gives 2 << 7 = 0x100, added to the same low seven bits as the standard codes.
    // The result is the smallest of the texels considered instead of their weighted average.
    D3D11_FILTER_MINIMUM_MIN_MAG_MIP_POINT = 0x100,
    D3D11_FILTER_MINIMUM_MIN_MAG_POINT_MIP_LINEAR = 0x101,
    D3D11_FILTER_MINIMUM_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x104,
    D3D11_FILTER_MINIMUM_MIN_POINT_MAG_MIP_LINEAR = 0x105,
    D3D11_FILTER_MINIMUM_MIN_LINEAR_MAG_MIP_POINT = 0x110,
    D3D11_FILTER_MINIMUM_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x111,
    D3D11_FILTER_MINIMUM_MIN_MAG_LINEAR_MIP_POINT = 0x114,
    D3D11_FILTER_MINIMUM_MIN_MAG_MIP_LINEAR = 0x115,
    D3D11_FILTER_MINIMUM_ANISOTROPIC = 0x155,
    // Reduction 3 gives 3 << 7 = 0x180; the last code of the group is 0x180 + 0x55 = 0x1d5.
    D3D11_FILTER_MAXIMUM_MIN_MAG_MIP_POINT = 0x180,
    D3D11_FILTER_MAXIMUM_MIN_MAG_POINT_MIP_LINEAR = 0x181,
    D3D11_FILTER_MAXIMUM_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x184,
    D3D11_FILTER_MAXIMUM_MIN_POINT_MAG_MIP_LINEAR = 0x185,
    D3D11_FILTER_MAXIMUM_MIN_LINEAR_MAG_MIP_POINT = 0x190,
    D3D11_FILTER_MAXIMUM_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x191,
    D3D11_FILTER_MAXIMUM_MIN_MAG_LINEAR_MIP_POINT = 0x194,
    D3D11_FILTER_MAXIMUM_MIN_MAG_MIP_LINEAR = 0x195,
    D3D11_FILTER_MAXIMUM_ANISOTROPIC = 0x1d5,
};

// Handling of coordinates outside 0 to 1. For u = 1.25, WRAP samples at 0.25, MIRROR at 0.75,
// CLAMP at the edge, and BORDER returns the sampler's BorderColor. MIRROR_ONCE mirrors around 0
// and then clamps. Zero is not a valid mode, so all three address members need a value.
enum D3D11_TEXTURE_ADDRESS_MODE : UINT
{
    D3D11_TEXTURE_ADDRESS_WRAP = 1,
    D3D11_TEXTURE_ADDRESS_MIRROR = 2,
    D3D11_TEXTURE_ADDRESS_CLAMP = 3,
    D3D11_TEXTURE_ADDRESS_BORDER = 4,
    D3D11_TEXTURE_ADDRESS_MIRROR_ONCE = 5,
};

// PER_VERTEX_DATA advances with the vertex and requires an InstanceDataStepRate of 0;
// PER_INSTANCE_DATA advances after that many instances.
enum D3D11_INPUT_CLASSIFICATION : UINT
{
    D3D11_INPUT_PER_VERTEX_DATA = 0,
    D3D11_INPUT_PER_INSTANCE_DATA = 1,
};

enum D3D11_DEVICE_CONTEXT_TYPE : UINT
{
    D3D11_DEVICE_CONTEXT_IMMEDIATE = 0,
    D3D11_DEVICE_CONTEXT_DEFERRED = 1,
};

// ---- Descriptors, members in the platform's order --------------------------------------------

struct D3D11_BUFFER_DESC
{
    // Size in bytes. A constant buffer has to be a multiple of 16 bytes, so a 20-byte struct needs
    // a buffer of 32.
    UINT ByteWidth;
    D3D11_USAGE Usage;
    // A plain UINT and not D3D11_BIND_FLAG because it holds an OR of several flags, which C++
    // would not convert back to the enum without a cast. CPUAccessFlags and MiscFlags follow the
    // same pattern.
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
    UINT StructureByteStride;
};

// Initial contents for one subresource. A texture with several mips or slices takes an array of
// these, with all mips of slice 0 first: the index is mip + slice * MipLevels, so mip 1 of slice 2
// with 4 mips is entry 9.
struct D3D11_SUBRESOURCE_DATA
{
    const void* pSysMem;
    // Bytes from the start of one row to the start of the next, padding included. A tightly packed
    // row of 100 four-byte pixels has pitch 400. Buffers have no rows and do not use it.
    UINT SysMemPitch;
    UINT SysMemSlicePitch;
};

// Filled by Map and valid until the matching Unmap, after which pData must not be used.
struct D3D11_MAPPED_SUBRESOURCE
{
    void* pData;
    // Chosen by the implementation and possibly larger than the row's pixel data, so textures have
    // to be copied row by row, advancing by this value.
    UINT RowPitch;
    UINT DepthPitch;
};

// Half-open region: right, bottom and back lie just outside it. A 16 by 8 area at (32, 64) has
// left 32, right 48, top 64, bottom 72, front 0 and back 1. For a buffer left and right are byte
// offsets, with top and front 0 and bottom and back 1.
struct D3D11_BOX
{
    UINT left;
    UINT top;
    UINT front;
    UINT right;
    UINT bottom;
    UINT back;
};

struct D3D11_TEXTURE2D_DESC
{
    UINT Width;
    UINT Height;
    // Zero asks for the full chain down to 1 by 1. For 256 by 64 the larger side halves from 256
    // to 1, which makes 9 levels.
    UINT MipLevels;
    UINT ArraySize;
    DXGI_FORMAT Format;
    // A texture without multisampling has Count 1 and Quality 0; leaving Count at 0 is not valid.
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

// Each union gives two names to the same four bytes, so setting FirstElement and then
// ElementOffset overwrites the first value.
struct D3D11_BUFFER_RTV
{
    union
    {
        UINT FirstElement;
        UINT ElementOffset;
    };
    union
    {
        UINT NumElements;
        UINT ElementWidth;
    };
};

struct D3D11_TEX2D_RTV
{
    UINT MipSlice;
};

struct D3D11_TEX2D_ARRAY_RTV
{
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};

// A tagged union: ViewDimension states which member is valid, and it has to be set together with
// that member. Passing a null descriptor to CreateRenderTargetView instead takes the format from
// the resource and views its mip 0.
struct D3D11_RENDER_TARGET_VIEW_DESC
{
    DXGI_FORMAT Format;
    D3D11_RTV_DIMENSION ViewDimension;
    union
    {
        D3D11_BUFFER_RTV Buffer;
        D3D11_TEX2D_RTV Texture2D;
        D3D11_TEX2D_ARRAY_RTV Texture2DArray;
    };
};

struct D3D11_TEX2D_DSV
{
    UINT MipSlice;
};

struct D3D11_TEX2D_ARRAY_DSV
{
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};

struct D3D11_DEPTH_STENCIL_VIEW_DESC
{
    DXGI_FORMAT Format;
    D3D11_DSV_DIMENSION ViewDimension;
    // Sits before the union, so the union starts four bytes later than in the render target
    // descriptor, and the two structs cannot be treated as the same layout. Zero gives a view that
    // can write both depth and stencil.
    UINT Flags;
    union
    {
        D3D11_TEX2D_DSV Texture2D;
        D3D11_TEX2D_ARRAY_DSV Texture2DArray;
    };
};

struct D3D11_BUFFER_SRV
{
    union
    {
        UINT FirstElement;
        UINT ElementOffset;
    };
    union
    {
        UINT NumElements;
        UINT ElementWidth;
    };
};

struct D3D11_TEX2D_SRV
{
    UINT MostDetailedMip;
    // A count starting at MostDetailedMip, not the index of the last level. The value -1
    // (0xffffffff) takes all remaining levels: with 9 levels and MostDetailedMip 2 the view covers
    // 7.
    UINT MipLevels;
};

struct D3D11_TEX2D_ARRAY_SRV
{
    UINT MostDetailedMip;
    UINT MipLevels;
    UINT FirstArraySlice;
    UINT ArraySize;
};

// ViewDimension again selects the union member. Its values come from the shared D3D_SRV_DIMENSION
// enum and not from the render target or depth-stencil enums.
struct D3D11_SHADER_RESOURCE_VIEW_DESC
{
    DXGI_FORMAT Format;
    D3D11_SRV_DIMENSION ViewDimension;
    union
    {
        D3D11_BUFFER_SRV Buffer;
        D3D11_TEX2D_SRV Texture2D;
        D3D11_TEX2D_ARRAY_SRV Texture2DArray;
    };
};

struct D3D11_SAMPLER_DESC
{
    D3D11_FILTER Filter;
    D3D11_TEXTURE_ADDRESS_MODE AddressU;
    D3D11_TEXTURE_ADDRESS_MODE AddressV;
    D3D11_TEXTURE_ADDRESS_MODE AddressW;
    // Added to the computed mip level before the clamp to MinLOD and MaxLOD, so a positive bias
    // picks smaller, blurrier mips.
    FLOAT MipLODBias;
    // Used by the anisotropic filters, with a range of 1 to 16.
    UINT MaxAnisotropy;
    D3D11_COMPARISON_FUNC ComparisonFunc;
    FLOAT BorderColor[4];
    FLOAT MinLOD;
    FLOAT MaxLOD;
};

struct D3D11_RENDER_TARGET_BLEND_DESC
{
    BOOL BlendEnable;
    D3D11_BLEND SrcBlend;
    D3D11_BLEND DestBlend;
    D3D11_BLEND_OP BlendOp;
    // The alpha factors must be ones that do not end in _COLOR, because the alpha equation has no
    // colour operand.
    D3D11_BLEND SrcBlendAlpha;
    D3D11_BLEND DestBlendAlpha;
    D3D11_BLEND_OP BlendOpAlpha;
    // One byte at the end of a struct aligned to four, so three padding bytes follow. Code that
    // hashes or compares descriptors by their bytes has to zero the whole struct first. A zeroed
    // mask also turns off colour writes.
    UINT8 RenderTargetWriteMask;
};

struct D3D11_BLEND_DESC
{
    BOOL AlphaToCoverageEnable;
    // When FALSE, RenderTarget[0] applies to all bound targets and entries 1 to 7 are ignored.
    BOOL IndependentBlendEnable;
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

struct D3D11_RASTERIZER_DESC
{
    D3D11_FILL_MODE FillMode;
    D3D11_CULL_MODE CullMode;
    // FALSE makes clockwise triangles, as seen on the render target, the front faces.
    BOOL FrontCounterClockwise;
    INT DepthBias;
    FLOAT DepthBiasClamp;
    FLOAT SlopeScaledDepthBias;
    // TRUE in Direct3D's default state, so a descriptor that is merely zeroed turns depth clipping
    // off and differs from binding no state at all.
    BOOL DepthClipEnable;
    BOOL ScissorEnable;
    BOOL MultisampleEnable;
    BOOL AntialiasedLineEnable;
};

// Exactly one of the three operations applies to a sample: StencilFailOp if the stencil test
// fails, StencilDepthFailOp if it passes but the depth test fails, StencilPassOp if both pass.
struct D3D11_DEPTH_STENCILOP_DESC
{
    D3D11_STENCIL_OP StencilFailOp;
    D3D11_STENCIL_OP StencilDepthFailOp;
    D3D11_STENCIL_OP StencilPassOp;
    D3D11_COMPARISON_FUNC StencilFunc;
};

struct D3D11_DEPTH_STENCIL_DESC
{
    BOOL DepthEnable;
    D3D11_DEPTH_WRITE_MASK DepthWriteMask;
    D3D11_COMPARISON_FUNC DepthFunc;
    BOOL StencilEnable;
    // ANDed with both the reference value and the stored stencil value before StencilFunc compares
    // them; StencilWriteMask limits the bits that the operations may change.
    UINT8 StencilReadMask;
    UINT8 StencilWriteMask;
    D3D11_DEPTH_STENCILOP_DESC FrontFace;
    D3D11_DEPTH_STENCILOP_DESC BackFace;
};

// Maps clip-space results to pixels, with y pointing down on the target. For a 640 by 480 viewport
// at the origin, normalized (0.5, 0.5) lands at x = 1.5 / 2 * 640 = 480 and y = 0.5 / 2 * 480 =
// 120. Depth 0 to 1 maps to MinDepth to MaxDepth.
struct D3D11_VIEWPORT
{
    FLOAT TopLeftX;
    FLOAT TopLeftY;
    FLOAT Width;
    FLOAT Height;
    FLOAT MinDepth;
    FLOAT MaxDepth;
};

// An 8-byte pointer and six 4-byte members make the 32 bytes asserted below, so the assertion
// holds only for targets with 64-bit pointers.
struct D3D11_INPUT_ELEMENT_DESC
{
    LPCSTR SemanticName;
    // Separates elements that share a name: "TEXCOORD" with index 1 feeds the shader input
    // TEXCOORD1.
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;
    D3D11_INPUT_CLASSIFICATION InputSlotClass;
    UINT InstanceDataStepRate;
};
// Programs count the elements of a layout table as its byte size divided by 32.
static_assert(sizeof(D3D11_INPUT_ELEMENT_DESC) == 32,
              "D3D11_INPUT_ELEMENT_DESC has the platform's layout");

// ---- Interfaces -------------------------------------------------------------------------------

struct ID3D11Device;
// Declared early because the context and device methods take pointers to these types ahead of any
// need for their definitions.
struct ID3D11ClassLinkage;
struct ID3D11ClassInstance;

// Base of everything a device creates. Lifetime follows the IUnknown reference count, so whoever
// receives a pointer from a Create or Get call has to Release it.
struct ID3D11DeviceChild : public IUnknown
{
    // Adds a reference to the returned device, which the caller must Release; otherwise the device
    // stays alive.
    virtual void WINAPI GetDevice(ID3D11Device** ppDevice) = 0;
    // pDataSize goes in as the size of the pData buffer and comes back as the size of the stored
    // data. A null pData asks for the size alone.
    virtual HRESULT WINAPI GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) = 0;
    virtual HRESULT WINAPI SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) = 0;
    // Keeps a reference to the interface while it is attached, unlike SetPrivateData, which stores
    // raw bytes and does no reference counting.
    virtual HRESULT WINAPI SetPrivateDataInterface(REFGUID guid, const IUnknown* pData) = 0;
};

// Common type for calls that accept both buffers and textures, such as Map and CopyResource. It
// has no GetDesc, because the descriptor type depends on the derived interface.
struct ID3D11Resource : public ID3D11DeviceChild
{
    virtual void WINAPI GetType(D3D11_RESOURCE_DIMENSION* pResourceDimension) = 0;
};

struct ID3D11Buffer : public ID3D11Resource
{
    virtual void WINAPI GetDesc(D3D11_BUFFER_DESC* pDesc) = 0;
};

struct ID3D11Texture2D : public ID3D11Resource
{
    virtual void WINAPI GetDesc(D3D11_TEXTURE2D_DESC* pDesc) = 0;
};

struct ID3D11View : public ID3D11DeviceChild
{
    // The viewed resource, with a reference added.
    virtual void WINAPI GetResource(ID3D11Resource** ppResource) = 0;
};

struct ID3D11RenderTargetView : public ID3D11View
{
    virtual void WINAPI GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* pDesc) = 0;
};

struct ID3D11DepthStencilView : public ID3D11View
{
    virtual void WINAPI GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* pDesc) = 0;
};

struct ID3D11ShaderResourceView : public ID3D11View
{
    virtual void WINAPI GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* pDesc) = 0;
};

// State objects cannot change after creation: GetDesc reports the settings, and a different
// setting needs another object from the device.
struct ID3D11SamplerState : public ID3D11DeviceChild
{
    virtual void WINAPI GetDesc(D3D11_SAMPLER_DESC* pDesc) = 0;
};

struct ID3D11BlendState : public ID3D11DeviceChild
{
    virtual void WINAPI GetDesc(D3D11_BLEND_DESC* pDesc) = 0;
};

struct ID3D11RasterizerState : public ID3D11DeviceChild
{
    virtual void WINAPI GetDesc(D3D11_RASTERIZER_DESC* pDesc) = 0;
};

struct ID3D11DepthStencilState : public ID3D11DeviceChild
{
    virtual void WINAPI GetDesc(D3D11_DEPTH_STENCIL_DESC* pDesc) = 0;
};

// Adds no methods, but being a distinct type lets the compiler reject a layout passed where a
// shader is expected. The two shader types below gain the same protection from each other.
struct ID3D11InputLayout : public ID3D11DeviceChild
{
};

struct ID3D11VertexShader : public ID3D11DeviceChild
{
};

struct ID3D11PixelShader : public ID3D11DeviceChild
{
};

// Declared so that the shader calls have their full parameter lists; this layer creates
// neither (class linkage must be null, class instances absent).
struct ID3D11ClassLinkage : public ID3D11DeviceChild
{
};

struct ID3D11ClassInstance : public ID3D11DeviceChild
{
};

// Holds the current pipeline bindings and issues the work. A binding stays in force across draws
// until it is replaced or ClearState resets it. Virtual slots follow declaration order, so
// inserting a method in the middle shifts all later ones for callers already built.
struct ID3D11DeviceContext : public ID3D11DeviceChild
{
    // Replaces slots StartSlot to StartSlot + NumBuffers - 1 and leaves the others alone. A null
    // entry in the array unbinds its slot.
    virtual void WINAPI VSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                             ID3D11Buffer* const* ppConstantBuffers) = 0;
    virtual void WINAPI PSSetShaderResources(
        UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView* const* ppShaderResourceViews) = 0;
    // A null shader unbinds the stage. With no class instances in this layer, callers pass null
    // and 0 for the last two arguments.
    virtual void WINAPI PSSetShader(ID3D11PixelShader* pPixelShader,
                                    ID3D11ClassInstance* const* ppClassInstances,
                                    UINT NumClassInstances) = 0;
    virtual void WINAPI PSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                      ID3D11SamplerState* const* ppSamplers) = 0;
    virtual void WINAPI VSSetShader(ID3D11VertexShader* pVertexShader,
                                    ID3D11ClassInstance* const* ppClassInstances,
                                    UINT NumClassInstances) = 0;
    // BaseVertexLocation is added to each index after it is read and may be negative: index 3 with
    // a base of 100 fetches vertex 103. This lets several meshes share one vertex buffer without
    // rewriting their indices.
    virtual void WINAPI DrawIndexed(UINT IndexCount, UINT StartIndexLocation,
                                    INT BaseVertexLocation) = 0;
    virtual void WINAPI Draw(UINT VertexCount, UINT StartVertexLocation) = 0;
    // Check the HRESULT before using pMappedResource. Each successful call needs an Unmap with the
    // same resource and subresource before the pipeline uses that data.
    virtual HRESULT WINAPI Map(ID3D11Resource* pResource, UINT Subresource, D3D11_MAP MapType,
                               UINT MapFlags, D3D11_MAPPED_SUBRESOURCE* pMappedResource) = 0;
    virtual void WINAPI Unmap(ID3D11Resource* pResource, UINT Subresource) = 0;
    virtual void WINAPI PSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                             ID3D11Buffer* const* ppConstantBuffers) = 0;
    virtual void WINAPI IASetInputLayout(ID3D11InputLayout* pInputLayout) = 0;
    // The three arrays run in parallel with NumBuffers entries each; strides and offsets are in
    // bytes.
    virtual void WINAPI IASetVertexBuffers(UINT StartSlot, UINT NumBuffers,
                                           ID3D11Buffer* const* ppVertexBuffers,
                                           const UINT* pStrides, const UINT* pOffsets) = 0;
    // Format gives the index width, DXGI_FORMAT_R16_UINT or DXGI_FORMAT_R32_UINT, and Offset is in
    // bytes, not in indices.
    virtual void WINAPI IASetIndexBuffer(ID3D11Buffer* pIndexBuffer, DXGI_FORMAT Format,
                                         UINT Offset) = 0;
    virtual void WINAPI IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY Topology) = 0;
    virtual void WINAPI VSSetShaderResources(
        UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView* const* ppShaderResourceViews) = 0;
    virtual void WINAPI VSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                      ID3D11SamplerState* const* ppSamplers) = 0;
    // Replaces the whole output set at once: targets beyond NumViews are unbound, and a null
    // depth-stencil view leaves none bound. A texture being sampled has to be unbound as an input
    // before it can serve as a target.
    virtual void WINAPI OMSetRenderTargets(UINT NumViews,
                                           ID3D11RenderTargetView* const* ppRenderTargetViews,
                                           ID3D11DepthStencilView* pDepthStencilView) = 0;
    // A null state selects default blending, which is off, and a null BlendFactor means 1, 1, 1,
    // 1.
    virtual void WINAPI OMSetBlendState(ID3D11BlendState* pBlendState, const FLOAT BlendFactor[4],
                                        UINT SampleMask) = 0;
    virtual void WINAPI OMSetDepthStencilState(ID3D11DepthStencilState* pDepthStencilState,
                                               UINT StencilRef) = 0;
    virtual void WINAPI RSSetState(ID3D11RasterizerState* pRasterizerState) = 0;
    // Sets all viewports together, so any beyond NumViewports are dropped. With none set, nothing
    // is rasterized to the target.
    virtual void WINAPI RSSetViewports(UINT NumViewports, const D3D11_VIEWPORT* pViewports) = 0;
    // Source and destination must be different resources of the same type with matching dimensions
    // and compatible formats; there is no scaling or conversion between unrelated formats.
    virtual void WINAPI CopyResource(ID3D11Resource* pDstResource,
                                     ID3D11Resource* pSrcResource) = 0;
    // Copies from pSrcData during the call, so the memory may be reused afterwards. A null pDstBox
    // updates the whole subresource. With a box, pSrcData points at the box's first texel, not at
    // the start of a full image.
    virtual void WINAPI UpdateSubresource(ID3D11Resource* pDstResource, UINT DstSubresource,
                                          const D3D11_BOX* pDstBox, const void* pSrcData,
                                          UINT SrcRowPitch, UINT SrcDepthPitch) = 0;
    // Fills the whole view, whatever viewport is set.
    virtual void WINAPI ClearRenderTargetView(ID3D11RenderTargetView* pRenderTargetView,
                                              const FLOAT ColorRGBA[4]) = 0;
    virtual void WINAPI ClearDepthStencilView(ID3D11DepthStencilView* pDepthStencilView,
                                              UINT ClearFlags, FLOAT Depth, UINT8 Stencil) = 0;

    // Getters: every returned object carries an added reference.
    virtual void WINAPI VSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                             ID3D11Buffer** ppConstantBuffers) = 0;
    // Fills NumViews entries, with null for empty slots. The caller has to Release each non-null
    // one, which matters when saving and restoring state around other drawing code.
    virtual void WINAPI PSGetShaderResources(UINT StartSlot, UINT NumViews,
                                             ID3D11ShaderResourceView** ppShaderResourceViews) = 0;
    virtual void WINAPI PSGetShader(ID3D11PixelShader** ppPixelShader,
                                    ID3D11ClassInstance** ppClassInstances,
                                    UINT* pNumClassInstances) = 0;
    virtual void WINAPI PSGetSamplers(UINT StartSlot, UINT NumSamplers,
                                      ID3D11SamplerState** ppSamplers) = 0;
    virtual void WINAPI VSGetShader(ID3D11VertexShader** ppVertexShader,
                                    ID3D11ClassInstance** ppClassInstances,
                                    UINT* pNumClassInstances) = 0;
    virtual void WINAPI PSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                             ID3D11Buffer** ppConstantBuffers) = 0;
    virtual void WINAPI IAGetInputLayout(ID3D11InputLayout** ppInputLayout) = 0;
    virtual void WINAPI IAGetVertexBuffers(UINT StartSlot, UINT NumBuffers,
                                           ID3D11Buffer** ppVertexBuffers, UINT* pStrides,
                                           UINT* pOffsets) = 0;
    virtual void WINAPI IAGetIndexBuffer(ID3D11Buffer** pIndexBuffer, DXGI_FORMAT* Format,
                                         UINT* Offset) = 0;
    virtual void WINAPI IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* pTopology) = 0;
    // Either output pointer may be null when that part is not wanted, which also avoids a
    // reference that would have to be released.
    virtual void WINAPI OMGetRenderTargets(UINT NumViews,
                                           ID3D11RenderTargetView** ppRenderTargetViews,
                                           ID3D11DepthStencilView** ppDepthStencilView) = 0;
    virtual void WINAPI OMGetBlendState(ID3D11BlendState** ppBlendState, FLOAT BlendFactor[4],
                                        UINT* pSampleMask) = 0;
    virtual void WINAPI OMGetDepthStencilState(ID3D11DepthStencilState** ppDepthStencilState,
                                               UINT* pStencilRef) = 0;
    virtual void WINAPI RSGetState(ID3D11RasterizerState** ppRasterizerState) = 0;
    // pNumViewports is both input and output: it goes in as the capacity of pViewports and comes
    // back as the count. A null pViewports asks for the count alone.
    virtual void WINAPI RSGetViewports(UINT* pNumViewports, D3D11_VIEWPORT* pViewports) = 0;
    // Returns all bindings to their defaults and drops the references the context holds on them,
    // so targets, shaders and viewports must be set again before the next draw.
    virtual void WINAPI ClearState() = 0;
    virtual void WINAPI Flush() = 0;
    virtual D3D11_DEVICE_CONTEXT_TYPE WINAPI GetType() = 0;
};

// Factory for resources, views, states and shaders. Each Create method reports failure through its
// HRESULT, and on success the caller owns one reference to the object written to the last
// argument.
struct ID3D11Device : public IUnknown
{
    // pInitialData may be null, in which case the contents start undefined; an IMMUTABLE buffer
    // cannot be filled later and so needs it.
    virtual HRESULT WINAPI CreateBuffer(const D3D11_BUFFER_DESC* pDesc,
                                        const D3D11_SUBRESOURCE_DATA* pInitialData,
                                        ID3D11Buffer** ppBuffer) = 0;
    virtual HRESULT WINAPI CreateTexture2D(const D3D11_TEXTURE2D_DESC* pDesc,
                                           const D3D11_SUBRESOURCE_DATA* pInitialData,
                                           ID3D11Texture2D** ppTexture2D) = 0;
    virtual HRESULT WINAPI CreateShaderResourceView(ID3D11Resource* pResource,
                                                    const D3D11_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                                    ID3D11ShaderResourceView** ppSRView) = 0;
    virtual HRESULT WINAPI CreateRenderTargetView(ID3D11Resource* pResource,
                                                  const D3D11_RENDER_TARGET_VIEW_DESC* pDesc,
                                                  ID3D11RenderTargetView** ppRTView) = 0;
    virtual HRESULT WINAPI CreateDepthStencilView(ID3D11Resource* pResource,
                                                  const D3D11_DEPTH_STENCIL_VIEW_DESC* pDesc,
                                                  ID3D11DepthStencilView** ppDepthStencilView) = 0;
    // Takes the compiled vertex shader because element names and formats are checked against its
    // input signature. The layout can then be used with other vertex shaders that have the same
    // signature.
    virtual HRESULT WINAPI CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* pInputElementDescs,
                                             UINT NumElements,
                                             const void* pShaderBytecodeWithInputSignature,
                                             SIZE_T BytecodeLength,
                                             ID3D11InputLayout** ppInputLayout) = 0;
    virtual HRESULT WINAPI CreateVertexShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                              ID3D11ClassLinkage* pClassLinkage,
                                              ID3D11VertexShader** ppVertexShader) = 0;
    virtual HRESULT WINAPI CreatePixelShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                             ID3D11ClassLinkage* pClassLinkage,
                                             ID3D11PixelShader** ppPixelShader) = 0;
    virtual HRESULT WINAPI CreateBlendState(const D3D11_BLEND_DESC* pBlendStateDesc,
                                            ID3D11BlendState** ppBlendState) = 0;
    virtual HRESULT WINAPI
    CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* pDepthStencilDesc,
                            ID3D11DepthStencilState** ppDepthStencilState) = 0;
    virtual HRESULT WINAPI CreateRasterizerState(const D3D11_RASTERIZER_DESC* pRasterizerDesc,
                                                 ID3D11RasterizerState** ppRasterizerState) = 0;
    virtual HRESULT WINAPI CreateSamplerState(const D3D11_SAMPLER_DESC* pSamplerDesc,
                                              ID3D11SamplerState** ppSamplerState) = 0;
    virtual HRESULT WINAPI GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) = 0;
    virtual HRESULT WINAPI SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) = 0;
    virtual HRESULT WINAPI SetPrivateDataInterface(REFGUID guid, const IUnknown* pData) = 0;
    virtual D3D_FEATURE_LEVEL WINAPI GetFeatureLevel() = 0;
    virtual UINT WINAPI GetCreationFlags() = 0;
    // Returns the device's one immediate context, not a new one, with a reference added for the
    // caller to Release.
    virtual void WINAPI GetImmediateContext(ID3D11DeviceContext** ppImmediateContext) = 0;
};

// Interface ids, with the platform's values.
inline constexpr IID IID_ID3D11DeviceChild = {
    0x1841e5c8, 0x16b0, 0x489b, {0xbc, 0xc8, 0x44, 0xcf, 0xb0, 0xd5, 0xde, 0xae}};
// Ids such as this one are what QueryInterface matches, so their bytes must stay as they are.
// Being inline, each id is a single object across all source files that include the header.
inline constexpr IID IID_ID3D11Resource = {
    0xdc8e63f3, 0xd12b, 0x4952, {0xb4, 0x7b, 0x5e, 0x45, 0x02, 0x6a, 0x86, 0x2d}};
inline constexpr IID IID_ID3D11Buffer = {
    0x48570b85, 0xd1ee, 0x4fcd, {0xa2, 0x50, 0xeb, 0x35, 0x07, 0x22, 0xb0, 0x37}};
inline constexpr IID IID_ID3D11Texture2D = {
    0x6f15aaf2, 0xd208, 0x4e89, {0x9a, 0xb4, 0x48, 0x95, 0x35, 0xd3, 0x4f, 0x9c}};
inline constexpr IID IID_ID3D11View = {
    0x839d1216, 0xbb2e, 0x412b, {0xb7, 0xf4, 0xa9, 0xdb, 0xeb, 0xe0, 0x8e, 0xd1}};
inline constexpr IID IID_ID3D11RenderTargetView = {
    0xdfdba067, 0x0b8d, 0x4865, {0x87, 0x5b, 0xd7, 0xb4, 0x51, 0x6c, 0xc1, 0x64}};
inline constexpr IID IID_ID3D11DepthStencilView = {
    0x9fdac92a, 0x1876, 0x48c3, {0xaf, 0xad, 0x25, 0xb9, 0x4f, 0x84, 0xa9, 0xb6}};
inline constexpr IID IID_ID3D11ShaderResourceView = {
    0xb0e06fe0, 0x8192, 0x4e1a, {0xb1, 0xca, 0x36, 0xd7, 0x41, 0x47, 0x10, 0xb2}};
inline constexpr IID IID_ID3D11SamplerState = {
    0xda6fea51, 0x564c, 0x4487, {0x98, 0x10, 0xf0, 0xd0, 0xf9, 0xb4, 0xe3, 0xa5}};
inline constexpr IID IID_ID3D11BlendState = {
    0x75b68faa, 0x347d, 0x4159, {0x8f, 0x45, 0xa0, 0x64, 0x0f, 0x01, 0xcd, 0x9a}};
inline constexpr IID IID_ID3D11RasterizerState = {
    0x9bb4ab81, 0xab1a, 0x4d8f, {0xb5, 0x06, 0xfc, 0x04, 0x20, 0x0b, 0x6e, 0xe7}};
inline constexpr IID IID_ID3D11DepthStencilState = {
    0x03823efb, 0x8d8f, 0x4e1c, {0x9a, 0xa2, 0xf6, 0x4b, 0xb2, 0xcb, 0xfd, 0xf1}};
inline constexpr IID IID_ID3D11InputLayout = {
    0xe4819ddc, 0x4cf0, 0x4025, {0xbd, 0x26, 0x5d, 0xe8, 0x2a, 0x3e, 0x07, 0xb7}};
inline constexpr IID IID_ID3D11VertexShader = {
    0x3b301d64, 0xd678, 0x4289, {0x88, 0x97, 0x22, 0xf8, 0x92, 0x8b, 0x72, 0xf3}};
inline constexpr IID IID_ID3D11PixelShader = {
    0xea82e40d, 0x51dc, 0x4f33, {0x93, 0xd4, 0xdb, 0x7c, 0x91, 0x25, 0xae, 0x8c}};
inline constexpr IID IID_ID3D11DeviceContext = {
    0xc0bfa96c, 0xe089, 0x44fb, {0x8e, 0xaf, 0x26, 0xf8, 0x79, 0x61, 0x90, 0xda}};
inline constexpr IID IID_ID3D11Device = {
    0xdb6f6ddb, 0xac77, 0x4e88, {0x82, 0x53, 0x81, 0x9d, 0xf9, 0xbb, 0xf1, 0x40}};

extern "C"
{

    // Creates the device and its immediate context. The device of this layer renders in software
    // whatever the driver type (HARDWARE, WARP or REFERENCE); its feature level is the first of
    // pFeatureLevels (default: 11_0 down to 9_1) that it supports.
    WINAPI_EXPORT HRESULT WINAPI
    D3D11CreateDevice(IDXGIAdapter* pAdapter, D3D_DRIVER_TYPE DriverType, HMODULE Software,
                      UINT Flags, const D3D_FEATURE_LEVEL* pFeatureLevels, UINT FeatureLevels,
                      UINT SDKVersion, ID3D11Device** ppDevice, D3D_FEATURE_LEVEL* pFeatureLevel,
                      ID3D11DeviceContext** ppImmediateContext);

    // The same, and a swap chain for pSwapChainDesc->OutputWindow.
    WINAPI_EXPORT HRESULT WINAPI D3D11CreateDeviceAndSwapChain(
        IDXGIAdapter* pAdapter, D3D_DRIVER_TYPE DriverType, HMODULE Software, UINT Flags,
        const D3D_FEATURE_LEVEL* pFeatureLevels, UINT FeatureLevels, UINT SDKVersion,
        const DXGI_SWAP_CHAIN_DESC* pSwapChainDesc, IDXGISwapChain** ppSwapChain,
        ID3D11Device** ppDevice, D3D_FEATURE_LEVEL* pFeatureLevel,
        ID3D11DeviceContext** ppImmediateContext);

} // extern "C"
