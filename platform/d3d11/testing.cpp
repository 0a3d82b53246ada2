// The test interface: live objects, debug names, forced failures, resource contents.

#include "device.h"
#include "registry.h"

#include "platform/d3d11_testing.h"
#include "raster/raster.h"
#include "winapi/kernel32.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform::d3d11
{

namespace
{

std::mutex failureLock;
HRESULT failureResult = S_OK;
int failureCount = 0;

} // namespace

bool TakeForcedCreationFailure(HRESULT* result)
{
    std::lock_guard<std::mutex> guard(failureLock);
    if (failureCount <= 0)
        return false;
    --failureCount;
    *result = failureResult;
    return true;
}

} // namespace platform::d3d11

namespace platform::d3d11_testing
{

using namespace platform::d3d11;

std::vector<LiveObject> LiveObjects()
{
    std::vector<LiveObject> list;
    for (const LiveEntry& e : SnapshotLiveObjects())
        list.push_back(LiveObject{e.id, e.type, e.name, e.refCount, e.internalRefCount});
    return list;
}

std::size_t LiveObjectCount(const char* type)
{
    std::size_t count = 0;
    for (const LiveEntry& e : SnapshotLiveObjects())
        if (!type || e.type == type)
            ++count;
    return count;
}

std::uint64_t ObjectId(const IUnknown* object)
{
    const Object* o = ObjectOf(object);
    return o ? o->Id() : 0;
}

bool IsAlive(std::uint64_t id)
{
    return id != 0 && IsLive(id);
}

std::size_t ReportLiveObjects()
{
    const std::vector<LiveEntry> list = SnapshotLiveObjects();
    char line[512];
    std::snprintf(line, sizeof line, "D3D11 INFO: %zu live object(s)\n", list.size());
    OutputDebugStringA(line);
    for (const LiveEntry& e : list)
    {
        std::snprintf(line, sizeof line,
                      "D3D11 WARNING: Live %s id %llu, Name: '%s', Refcount: %u, IntRef: %u\n",
                      e.type.c_str(), static_cast<unsigned long long>(e.id), e.name.c_str(),
                      e.refCount, e.internalRefCount);
        OutputDebugStringA(line);
    }
    return list.size();
}

std::size_t OverReleaseCount()
{
    return OverReleases();
}

void SetDebugName(ID3D11DeviceChild* object, const char* name)
{
    if (object && name)
        object->SetPrivateData(WKPDID_D3DDebugObjectName, UINT(std::strlen(name)), name);
}

void FailDeviceCreation(HRESULT result, int count)
{
    std::lock_guard<std::mutex> guard(failureLock);
    failureResult = result;
    failureCount = count;
}

void Reset()
{
    StopRecording();
    ClearRecording();
    FailDeviceCreation(S_OK, 0);
    ResetOverReleases();
}

std::vector<std::uint8_t> ResourceBytes(ID3D11Resource* resource)
{
    const ResourceRef ref = ResolveResource(resource);
    // The draws recorded so far that use the resource are part of its contents: those of its
    // own device's context are executed, on this thread, as Map would. Other contexts' are
    // left to their threads, which may be recording at this very moment.
    if (ref.buffer)
    {
        ref.buffer->OwnerDevice()->Context()->FlushIfUsed(ref.buffer);
        return ref.buffer->bytes;
    }
    if (ref.texture)
    {
        ref.texture->OwnerDevice()->Context()->FlushIfUsed(ref.texture);
        d3d11::SyncFromGl(*ref.texture); // what GL drew is part of the contents too
        return ref.texture->pixels;
    }
    return {};
}

std::uint32_t SetRasterThreads(std::uint32_t n)
{
    raster::SetMaxThreads(n);
    return raster::MaxThreads();
}

std::size_t PendingDraws()
{
    return platform::d3d11::PendingDraws();
}

} // namespace platform::d3d11_testing
