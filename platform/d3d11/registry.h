// Read access to the registry of live objects, for the test interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "winapi/wintypes.h"

namespace platform::d3d11
{

struct LiveEntry
{
    std::uint64_t id;
    std::string type;
    std::string name;
    ULONG refCount;
    ULONG internalRefCount;
};

std::vector<LiveEntry> SnapshotLiveObjects();
bool IsLive(std::uint64_t id);
std::size_t OverReleases();
void ResetOverReleases();

} // namespace platform::d3d11

namespace platform::d3d11
{

// A forced failure armed through the test interface: true (with the code) when this device
// creation is to fail.
bool TakeForcedCreationFailure(HRESULT* result);

} // namespace platform::d3d11
