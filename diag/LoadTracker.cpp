#include "LoadTracker.h"
#include "CounterFile.h"
#include "LoadBanner.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

namespace Veko
{

namespace
{
// Trackers of this library alive now; reported for tests through VekoDiagLiveTrackers.
std::atomic<int> liveTrackers{0};

void CounterPath(char (&path)[512])
{
    std::snprintf(path, sizeof path, "%s/%s", CounterFile::Folder, CounterFile::Name);
}

// Reads the count; false when the file does not open. A short file leaves `count` as it is.
bool ReadCount(const char* path, std::int32_t& count)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, file) == 4)
        count = static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                          std::uint32_t(bytes[2]) << 16 |
                                          std::uint32_t(bytes[3]) << 24);
    std::fclose(file);
    return true;
}

// Replaces the file's contents with the count. An unwritable folder loses the count but
// never stops the library from loading.
void WriteCount(const char* path, std::int32_t count)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return;
    const std::uint32_t value = static_cast<std::uint32_t>(count);
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    std::fwrite(bytes, 1, 4, file);
    std::fclose(file);
}

// The count moves as a 32-bit counter: past either end of its range it wraps around, whatever
// value a file left behind holds.
std::int32_t Step(std::int32_t count, int by)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(count) +
                                     static_cast<std::uint32_t>(by));
}
} // namespace

LoadTracker::LoadTracker()
{
    ++liveTrackers;
    char path[512];
    CounterPath(path);
    std::int32_t count = CounterFile::Unread;
    bool firstAttach = false;
    if (!ReadCount(path, count))
    {
        mkdir(CounterFile::Folder, 0777);
        count = 0;
        WriteCount(path, count);
        firstAttach = true;
    }
    WriteCount(path, Step(count, 1));
    if (firstAttach)
        LoadBanner::ShowOnce();
}

LoadTracker::~LoadTracker()
{
    --liveTrackers;
    char path[512];
    CounterPath(path);
    std::int32_t count = CounterFile::Unread;
    ReadCount(path, count);
    const std::int32_t left = Step(count, -1);
    WriteCount(path, left);
    if (left == 0)
        LoadBanner::CleanUpOnce();
}

} // namespace Veko

// How many trackers of this library are alive; each library that carries the kit has its own.
extern "C" __attribute__((visibility("default"))) int VekoDiagLiveTrackers()
{
    return Veko::liveTrackers.load();
}
