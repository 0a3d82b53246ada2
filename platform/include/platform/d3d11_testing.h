// Test interface of the Direct3D 11 / DXGI layer: the live-object report, the recorder of
// context calls, forced device-creation failures and direct looks at resource contents.
#pragma once

#include "../winapi/d3d11.h"
#include "../winapi/dxgi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::d3d11_testing
{

// ---- Live objects ------------------------------------------------------------------------------

// Every object of the layer (device, context, resources, views, states, shaders, layouts, DXGI
// factory, adapter, output, swap chain) is listed from its creation until its destruction.
// `refCount` counts the references the program holds (what AddRef/Release return);
// `internalRefCount` those the layer holds itself (a view on its resource, a bound object in
// the context, a child on its device). An object dies when both are zero.
struct LiveObject
{
    std::uint64_t id; // unique for the life of the process, never reused
    std::string type; // interface name, e.g. "ID3D11Texture2D"
    std::string name; // debug name (WKPDID_D3DDebugObjectName), empty when unset
    ULONG refCount;
    ULONG internalRefCount;
};

WINAPI_EXPORT std::vector<LiveObject> LiveObjects();
// Number of live objects, optionally of one interface type only (e.g. "ID3D11Buffer").
WINAPI_EXPORT std::size_t LiveObjectCount(const char* type = nullptr);
// The id of a live object of this layer; 0 for null.
WINAPI_EXPORT std::uint64_t ObjectId(const IUnknown* object);
// Whether the object with this id still exists.
WINAPI_EXPORT bool IsAlive(std::uint64_t id);
// Writes the live-object list to the debugger output, one line per object, as the platform's
// debug layer does. Returns the number of objects listed.
WINAPI_EXPORT std::size_t ReportLiveObjects();
// Number of Release calls made on an object whose program references were already all
// released (each one is also reported on the debugger output).
WINAPI_EXPORT std::size_t OverReleaseCount();

// Sets the debug name (the same as SetPrivateData with WKPDID_D3DDebugObjectName).
WINAPI_EXPORT void SetDebugName(ID3D11DeviceChild* object, const char* name);

// ---- Recorder of context calls ---------------------------------------------------------------

// One call on a device context, with its arguments as text. Objects appear as "#<id>" (see
// ObjectId) or "null", arrays in brackets, floats with full precision, e.g.
//   IASetVertexBuffers  "0, 1, [#12], [12], [0]"
//   ClearRenderTargetView  "#7, [0.25, 0.5, 0, 1]"
// `objects` lists the objects named in the arguments in order (null entries included);
// `data` holds the source bytes of UpdateSubresource (empty for other calls).
struct RecordedCall
{
    std::string name;
    std::string args;
    std::vector<const void*> objects;
    std::vector<std::uint8_t> data;

    std::string Text() const { return name + "(" + args + ")"; }
};

// While recording is on, every call on every device context is appended to the log.
WINAPI_EXPORT void StartRecording();
WINAPI_EXPORT void StopRecording();
WINAPI_EXPORT bool IsRecording();
WINAPI_EXPORT std::vector<RecordedCall> RecordedCalls();
// The log as "Name(args)" texts, in call order.
WINAPI_EXPORT std::vector<std::string> RecordedTexts();
WINAPI_EXPORT void ClearRecording();
// "#<id>" of an object or "null": the way objects appear in `args`.
WINAPI_EXPORT std::string Ref(const IUnknown* object);

// ---- Forced failures ---------------------------------------------------------------------------

// Makes the next `count` calls of D3D11CreateDevice / D3D11CreateDeviceAndSwapChain fail with
// `result` (a failure code), creating nothing.
WINAPI_EXPORT void FailDeviceCreation(HRESULT result, int count = 1);

// Stops recording, clears the log and any forced failure, and sets the over-release counter to
// zero. Live objects are not touched.
WINAPI_EXPORT void Reset();

// ---- Resource contents -------------------------------------------------------------------------

// The bytes of a buffer, or of a texture's pixels row after row without padding (what a test
// would otherwise read through a staging copy and Map). The draws recorded into the resource
// are executed first, on the calling thread: call it where the resource's device context is
// used (on its thread, or while no other thread uses that context), as Map is.
WINAPI_EXPORT std::vector<std::uint8_t> ResourceBytes(ID3D11Resource* resource);

// ---- Rasterizer threads ------------------------------------------------------------------------

// Limits the threads the devices' draws use and returns the limit now in force (at most as many
// as the process has). With one, each draw is executed as it is made; with more, draws are
// recorded and executed over tiles of the target when something needs their results.
WINAPI_EXPORT std::uint32_t SetRasterThreads(std::uint32_t n);

// Draws recorded and not executed yet, over every context.
WINAPI_EXPORT std::size_t PendingDraws();

// ---- Executors ---------------------------------------------------------------------------------

// What draws for a device: "software" (the rasterizer) or "opengl" (the GL executor).
WINAPI_EXPORT const char* DeviceExecutor(ID3D11Device* device);
// GL errors the GL executor has met in this process (none is expected).
WINAPI_EXPORT std::uint64_t GlErrorCount();
// Textures the GL executor has read back from GL in this process (draws made visible to the
// processor: Map, copies, presents through the window layer's frame path).
WINAPI_EXPORT std::uint64_t GlReadbackCount();
// Frames the GL executor has shown straight on a window (an EGL window surface).
WINAPI_EXPORT std::uint64_t GlWindowPresentCount();

} // namespace platform::d3d11_testing
