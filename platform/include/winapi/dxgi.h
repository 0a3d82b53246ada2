// The DXGI subset of this platform layer: formats, display modes, the swap chain, and the
// factory, adapter and output through which display modes are listed. Numeric values are the
// platform's.
#pragma once

#include "d3dcommon.h"
#include "wintypes.h"

// Declares the interfaces, structures and constants through which a caller lists display modes and
// puts frames in a window. Control runs down a chain: CreateDXGIFactory yields a factory,
// EnumAdapters an adapter, EnumOutputs an output, and GetDisplayModeList fills DXGI_MODE_DESC
// entries. One such entry can become the BufferDesc of the DXGI_SWAP_CHAIN_DESC passed to
// CreateSwapChain, whose result hands out buffers and presents them. The interfaces all derive
// from IUnknown, so each pointer obtained this way carries a reference that the caller must
// release.
enum DXGI_FORMAT : UINT
{
    DXGI_FORMAT_UNKNOWN = 0,
    // A TYPELESS format fixes only the component widths; a view of the resource then names a typed
    // format of the same family to say how the bits are read.
    DXGI_FORMAT_R32G32B32A32_TYPELESS = 1,
    DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
    DXGI_FORMAT_R32G32B32A32_UINT = 3,
    DXGI_FORMAT_R32G32B32A32_SINT = 4,
    DXGI_FORMAT_R32G32B32_TYPELESS = 5,
    DXGI_FORMAT_R32G32B32_FLOAT = 6,
    DXGI_FORMAT_R32G32B32_UINT = 7,
    DXGI_FORMAT_R32G32B32_SINT = 8,
    DXGI_FORMAT_R16G16B16A16_TYPELESS = 9,
    DXGI_FORMAT_R16G16B16A16_FLOAT = 10,
    DXGI_FORMAT_R16G16B16A16_UNORM = 11,
    DXGI_FORMAT_R16G16B16A16_UINT = 12,
    DXGI_FORMAT_R16G16B16A16_SNORM = 13,
    DXGI_FORMAT_R16G16B16A16_SINT = 14,
    DXGI_FORMAT_R32G32_TYPELESS = 15,
    DXGI_FORMAT_R32G32_FLOAT = 16,
    DXGI_FORMAT_R32G32_UINT = 17,
    DXGI_FORMAT_R32G32_SINT = 18,
    // The values jump from 18 to 23 here, and there are more gaps below, so a table indexed by
    // format needs holes and a loop over the range meets undeclared numbers.
    DXGI_FORMAT_R10G10B10A2_TYPELESS = 23,
    DXGI_FORMAT_R10G10B10A2_UNORM = 24,
    DXGI_FORMAT_R10G10B10A2_UINT = 25,
    DXGI_FORMAT_R11G11B10_FLOAT = 26,
    DXGI_FORMAT_R8G8B8A8_TYPELESS = 27,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R8G8B8A8_UNORM_SRGB = 29,
    DXGI_FORMAT_R8G8B8A8_UINT = 30,
    DXGI_FORMAT_R8G8B8A8_SNORM = 31,
    DXGI_FORMAT_R8G8B8A8_SINT = 32,
    DXGI_FORMAT_R16G16_TYPELESS = 33,
    DXGI_FORMAT_R16G16_FLOAT = 34,
    DXGI_FORMAT_R16G16_UNORM = 35,
    DXGI_FORMAT_R16G16_UINT = 36,
    DXGI_FORMAT_R16G16_SNORM = 37,
    DXGI_FORMAT_R16G16_SINT = 38,
    // This family holds both a depth and a colour format of 32 bits, which lets one typeless
    // resource be written as D32_FLOAT and sampled as R32_FLOAT.
    DXGI_FORMAT_R32_TYPELESS = 39,
    DXGI_FORMAT_D32_FLOAT = 40,
    DXGI_FORMAT_R32_FLOAT = 41,
    DXGI_FORMAT_R32_UINT = 42,
    DXGI_FORMAT_R32_SINT = 43,
    DXGI_FORMAT_R24G8_TYPELESS = 44,
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    DXGI_FORMAT_R8G8_TYPELESS = 48,
    DXGI_FORMAT_R8G8_UNORM = 49,
    DXGI_FORMAT_R8G8_UINT = 50,
    DXGI_FORMAT_R8G8_SNORM = 51,
    DXGI_FORMAT_R8G8_SINT = 52,
    DXGI_FORMAT_R16_TYPELESS = 53,
    DXGI_FORMAT_R16_FLOAT = 54,
    DXGI_FORMAT_D16_UNORM = 55,
    DXGI_FORMAT_R16_UNORM = 56,
    DXGI_FORMAT_R16_UINT = 57,
    DXGI_FORMAT_R16_SNORM = 58,
    DXGI_FORMAT_R16_SINT = 59,
    DXGI_FORMAT_R8_TYPELESS = 60,
    DXGI_FORMAT_R8_UNORM = 61,
    DXGI_FORMAT_R8_UINT = 62,
    DXGI_FORMAT_R8_SNORM = 63,
    DXGI_FORMAT_R8_SINT = 64,
    DXGI_FORMAT_A8_UNORM = 65,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
    DXGI_FORMAT_B8G8R8X8_UNORM = 88,
    DXGI_FORMAT_B8G8R8A8_TYPELESS = 90,
    DXGI_FORMAT_B8G8R8A8_UNORM_SRGB = 91,
    DXGI_FORMAT_B8G8R8X8_TYPELESS = 92,
    DXGI_FORMAT_B8G8R8X8_UNORM_SRGB = 93,
};

// DXGI result codes.
constexpr HRESULT DXGI_ERROR_INVALID_CALL = static_cast<HRESULT>(0x887A0001u);
constexpr HRESULT DXGI_ERROR_NOT_FOUND = static_cast<HRESULT>(0x887A0002u);
// The top bit is set, so this counts as a failure although modes have been written; a caller that
// accepts a partial list must test for it by name.
constexpr HRESULT DXGI_ERROR_MORE_DATA = static_cast<HRESULT>(0x887A0003u);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004u);
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = static_cast<HRESULT>(0x887A0005u);
// The top bit is clear, unlike in the error codes above, so a plain success test lets this value
// through; it has to be compared explicitly.
constexpr HRESULT DXGI_STATUS_OCCLUDED = static_cast<HRESULT>(0x087A0001u);

using DXGI_USAGE = UINT;
// Usages are separate bits to be joined with |: a buffer both rendered to and sampled has 0x20 |
// 0x10 = 0x30.
constexpr DXGI_USAGE DXGI_USAGE_SHADER_INPUT = 0x00000010;
constexpr DXGI_USAGE DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x00000020;
constexpr DXGI_USAGE DXGI_USAGE_BACK_BUFFER = 0x00000040;
constexpr DXGI_USAGE DXGI_USAGE_SHARED = 0x00000080;
constexpr DXGI_USAGE DXGI_USAGE_READ_ONLY = 0x00000100;
constexpr DXGI_USAGE DXGI_USAGE_DISCARD_ON_PRESENT = 0x00000200;
constexpr DXGI_USAGE DXGI_USAGE_UNORDERED_ACCESS = 0x00000400;

// GetDisplayModeList flags.
constexpr UINT DXGI_ENUM_MODES_INTERLACED = 1;
constexpr UINT DXGI_ENUM_MODES_SCALING = 2;

// Present flags.
constexpr UINT DXGI_PRESENT_TEST = 0x00000001;
constexpr UINT DXGI_PRESENT_DO_NOT_SEQUENCE = 0x00000002;
constexpr UINT DXGI_PRESENT_RESTART = 0x00000004;
constexpr UINT DXGI_PRESENT_DO_NOT_WAIT = 0x00000008;

enum DXGI_MODE_SCANLINE_ORDER : UINT
{
    DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED = 0,
    DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE = 1,
    DXGI_MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST = 2,
    DXGI_MODE_SCANLINE_ORDER_LOWER_FIELD_FIRST = 3,
};

enum DXGI_MODE_SCALING : UINT
{
    DXGI_MODE_SCALING_UNSPECIFIED = 0,
    DXGI_MODE_SCALING_CENTERED = 1,
    DXGI_MODE_SCALING_STRETCHED = 2,
};

enum DXGI_SWAP_EFFECT : UINT
{
    // Zero is a real choice here, so a zero-filled description selects DISCARD; the value 2 is not
    // declared.
    DXGI_SWAP_EFFECT_DISCARD = 0,
    DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
    DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
    DXGI_SWAP_EFFECT_FLIP_DISCARD = 4,
};

// A fraction keeps rates exact that a whole number cannot: 60000/1001 is about 59.94 Hz, while
// 60/1 is 60 Hz. Check for a zero denominator before dividing.
struct DXGI_RATIONAL
{
    UINT Numerator;
    UINT Denominator;
};

// No multisampling is Count 1 with Quality 0, so zero-filling the structure is not enough.
struct DXGI_SAMPLE_DESC
{
    UINT Count;
    UINT Quality;
};

// Two modes of equal width and height may still differ in refresh rate, scanline order or scaling,
// so size alone does not identify a list entry.
struct DXGI_MODE_DESC
{
    UINT Width;
    UINT Height;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format;
    DXGI_MODE_SCANLINE_ORDER ScanlineOrdering;
    DXGI_MODE_SCALING Scaling;
};

// Field order and widths are part of the binary interface. The fields before OutputWindow take 44
// bytes, so an 8-byte handle is preceded by 4 bytes of padding.
struct DXGI_SWAP_CHAIN_DESC
{
    DXGI_MODE_DESC BufferDesc;
    DXGI_SAMPLE_DESC SampleDesc;
    DXGI_USAGE BufferUsage;
    UINT BufferCount;
    HWND OutputWindow;
    BOOL Windowed;
    DXGI_SWAP_EFFECT SwapEffect;
    UINT Flags;
};

struct DXGI_ADAPTER_DESC
{
    WCHAR Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory;
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
    LUID AdapterLuid;
};

// The factory and adapter methods below take pointers to interfaces defined after them, for which
// these declarations suffice.
struct IDXGIAdapter;
struct IDXGIOutput;
struct IDXGISwapChain;

// Callers reach these methods by their position in the virtual table, so reordering them or
// inserting one shifts the later slots and breaks code compiled against the old order.
struct IDXGIObject : public IUnknown
{
    virtual HRESULT WINAPI SetPrivateData(REFGUID Name, UINT DataSize, const void* pData) = 0;
    virtual HRESULT WINAPI SetPrivateDataInterface(REFGUID Name, const IUnknown* pUnknown) = 0;
    // pDataSize works both ways: it gives the capacity of pData on entry and receives the size of
    // the data.
    virtual HRESULT WINAPI GetPrivateData(REFGUID Name, UINT* pDataSize, void* pData) = 0;
    virtual HRESULT WINAPI GetParent(REFIID riid, void** ppParent) = 0;
};

struct IDXGIDeviceSubObject : public IDXGIObject
{
    virtual HRESULT WINAPI GetDevice(REFIID riid, void** ppDevice) = 0;
};

struct IDXGIFactory : public IDXGIObject
{
    // Count Adapter up from 0 until DXGI_ERROR_NOT_FOUND ends the list, releasing each adapter
    // after use.
    virtual HRESULT WINAPI EnumAdapters(UINT Adapter, IDXGIAdapter** ppAdapter) = 0;
    virtual HRESULT WINAPI MakeWindowAssociation(HWND WindowHandle, UINT Flags) = 0;
    virtual HRESULT WINAPI GetWindowAssociation(HWND* pWindowHandle) = 0;
    // The device comes in as a plain IUnknown, so this header needs no knowledge of the Direct3D
    // device type.
    virtual HRESULT WINAPI CreateSwapChain(IUnknown* pDevice, DXGI_SWAP_CHAIN_DESC* pDesc,
                                           IDXGISwapChain** ppSwapChain) = 0;
};

struct IDXGIAdapter : public IDXGIObject
{
    virtual HRESULT WINAPI EnumOutputs(UINT Output, IDXGIOutput** ppOutput) = 0;
    virtual HRESULT WINAPI GetDesc(DXGI_ADAPTER_DESC* pDesc) = 0;
};

struct IDXGIOutput : public IDXGIObject
{
    // Two-call pattern: with pDesc null, *pNumModes receives the number of modes; with pDesc,
    // at most *pNumModes modes are written (DXGI_ERROR_MORE_DATA when there are more).
    virtual HRESULT WINAPI GetDisplayModeList(DXGI_FORMAT EnumFormat, UINT Flags, UINT* pNumModes,
                                              DXGI_MODE_DESC* pDesc) = 0;
    virtual HRESULT WINAPI WaitForVBlank() = 0;
};

struct IDXGISwapChain : public IDXGIDeviceSubObject
{
    // SyncInterval counts vertical blanks: 0 does not wait for one, and 2 on a 60 Hz display gives
    // at most 30 frames a second.
    virtual HRESULT WINAPI Present(UINT SyncInterval, UINT Flags) = 0;
    // riid picks the interface written to ppSurface, which must point to a pointer of that same
    // type because void** hides any mismatch.
    virtual HRESULT WINAPI GetBuffer(UINT Buffer, REFIID riid, void** ppSurface) = 0;
    virtual HRESULT WINAPI GetDesc(DXGI_SWAP_CHAIN_DESC* pDesc) = 0;
    virtual HRESULT WINAPI GetLastPresentCount(UINT* pLastPresentCount) = 0;
};

// Being inline, each id is one object shared by all sources that include the header, with no
// separate definition to link.
inline constexpr IID IID_IDXGIObject = {
    0xaec22fb8, 0x76f3, 0x4639, {0x9b, 0xe0, 0x28, 0xeb, 0x43, 0xa6, 0x7a, 0x2e}};
inline constexpr IID IID_IDXGIDeviceSubObject = {
    0x3d3e0379, 0xf9de, 0x4d58, {0xbb, 0x6c, 0x18, 0xd6, 0x29, 0x92, 0xf1, 0xa6}};
inline constexpr IID IID_IDXGIFactory = {
    0x7b7166ec, 0x21c7, 0x44ae, {0xb2, 0x1a, 0xc9, 0xae, 0x32, 0x1a, 0xe3, 0x69}};
inline constexpr IID IID_IDXGIAdapter = {
    0x2411e7e1, 0x12ac, 0x4ccf, {0xbd, 0x14, 0x97, 0x98, 0xe8, 0x53, 0x4d, 0xc0}};
inline constexpr IID IID_IDXGIOutput = {
    0xae02eedb, 0xc735, 0x4690, {0x8d, 0x52, 0x5a, 0x8d, 0xc2, 0x02, 0x13, 0xaa}};
inline constexpr IID IID_IDXGISwapChain = {
    0x310d36a0, 0xd2e7, 0x4c0a, {0xaa, 0x04, 0x6a, 0x9d, 0x23, 0xb8, 0x88, 0x6a}};

extern "C"
{

    // Creates a DXGI factory; riid names the interface wanted (IID_IDXGIFactory).
    WINAPI_EXPORT HRESULT WINAPI CreateDXGIFactory(REFIID riid, void** ppFactory);

} // extern "C"
