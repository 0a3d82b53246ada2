#include "LoadTracker.h"
#include "CounterFile.h"
#include "LoadBanner.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Veko
{

namespace
{
// Trackers of this library alive now; reported for tests through VekoDiagLiveTrackers.
std::atomic<int> liveTrackers{0};

// The work folder, opened without following a symbolic link and locked for one step on the
// count. Games started together in one folder share the counter file; the lock on the folder
// makes each read, change and write of it (and the clean-up at zero) one step, and since the
// folder itself stays, a game that waits for the lock never holds a counter file another one
// has just deleted.
class LockedFolder
{
public:
    enum class State
    {
        Locked,
        Missing, // no folder, and none could be made
        Unusable // something else than a folder stands in its place (a link, a file, ...)
    };

    explicit LockedFolder(bool make)
    {
        fd = Open();
        if (fd < 0 && errno == ENOENT && make)
        {
            mkdir(CounterFile::Folder, 0777);
            fd = Open();
        }
        if (fd < 0)
        {
            state = errno == ENOENT || errno == EACCES ? State::Missing : State::Unusable;
            return;
        }
        int locked;
        do
            locked = flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        state = State::Locked;
    }
    ~LockedFolder()
    {
        if (fd >= 0)
            close(fd); // releases the lock
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    State state = State::Missing;
    int fd = -1;

private:
    static int Open()
    {
        return open(CounterFile::Folder,
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
};

enum class Counter
{
    Opened,
    Missing,
    Unusable // not a regular file: a pipe, a folder, a device, a socket or a link
};

// Opens the counter file for reading and writing, only when it is a regular file: the kind is
// checked before opening, and the open neither blocks nor follows a link.
Counter OpenCounter(int folder, int& fd)
{
    struct stat info;
    if (fstatat(folder, CounterFile::Name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Counter::Missing : Counter::Unusable;
    if (!S_ISREG(info.st_mode))
        return Counter::Unusable;
    fd = openat(folder, CounterFile::Name, O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Counter::Unusable;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        fd = -1;
        return Counter::Unusable;
    }
    return Counter::Opened;
}

int CreateCounter(int folder, int flags)
{
    return openat(folder, CounterFile::Name,
                  O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | flags, 0666);
}

// The count the file holds; a file shorter than four bytes leaves `count` as it is.
void ReadCount(int fd, std::int32_t& count)
{
    unsigned char bytes[4];
    if (pread(fd, bytes, 4, 0) == 4)
        count = static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                          std::uint32_t(bytes[2]) << 16 |
                                          std::uint32_t(bytes[3]) << 24);
}

// Replaces the file's contents with the count. A failed write loses the count but never stops
// the library from loading.
void WriteCount(int fd, std::int32_t count)
{
    const std::uint32_t value = static_cast<std::uint32_t>(count);
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    if (pwrite(fd, bytes, 4, 0) == 4 && ftruncate(fd, 4) != 0)
        return; // a longer file keeps its tail; the count is still its first four bytes
}

// The count moves as a 32-bit counter: past either end of its range it wraps around, whatever
// value a file left behind holds.
std::int32_t Step(std::int32_t count, int by)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(count) +
                                     static_cast<std::uint32_t>(by));
}

// Trackers run while a library loads or unloads, in the middle of the caller's code (dlopen,
// exit): what they do leaves the caller's errno as it was.
struct KeepErrno
{
    KeepErrno() : saved(errno) {}
    ~KeepErrno() { errno = saved; }
    int saved;
};
} // namespace

LoadTracker::LoadTracker()
{
    const KeepErrno keep;
    ++liveTrackers;
    bool firstAttach = false;
    {
        LockedFolder folder(true);
        if (folder.state == LockedFolder::State::Missing)
            firstAttach = true; // no counter file, and none can be made: counted nowhere
        else if (folder.state == LockedFolder::State::Locked)
        {
            int fd = -1;
            std::int32_t count = CounterFile::Unread;
            switch (OpenCounter(folder.fd, fd))
            {
            case Counter::Missing:
                fd = CreateCounter(folder.fd, O_EXCL);
                count = 0;
                firstAttach = true;
                break;
            case Counter::Opened:
                ReadCount(fd, count);
                break;
            case Counter::Unusable:
                break;
            }
            if (fd >= 0)
            {
                WriteCount(fd, Step(count, 1));
                close(fd);
            }
        }
    }
    if (firstAttach)
        LoadBanner::ShowOnce();
}

LoadTracker::~LoadTracker()
{
    const KeepErrno keep;
    --liveTrackers;
    LockedFolder folder(false);
    if (folder.state != LockedFolder::State::Locked)
        return;
    int fd = -1;
    std::int32_t count = CounterFile::Unread;
    switch (OpenCounter(folder.fd, fd))
    {
    case Counter::Missing:
        // Gone while counted (removed by hand): counts down from the unread value.
        fd = CreateCounter(folder.fd, 0);
        break;
    case Counter::Opened:
        ReadCount(fd, count);
        break;
    case Counter::Unusable:
        return;
    }
    if (fd < 0)
        return;
    const std::int32_t left = Step(count, -1);
    WriteCount(fd, left);
    close(fd);
    if (left == 0)
        LoadBanner::CleanUpOnce(folder.fd); // still locked: no game counts meanwhile
}

} // namespace Veko

// How many trackers of this library are alive; each library that carries the kit has its own.
extern "C" __attribute__((visibility("default"))) int VekoDiagLiveTrackers()
{
    return Veko::liveTrackers.load();
}
