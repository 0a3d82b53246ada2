#include "LoadBanner.h"
#include "BuildInfo.h"
#include "CounterFile.h"
#include "LoadTracker.h"
#include "LockedOut.h"

#include "winapi/kernel32.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Veko
{

LoadBanner& LoadBanner::Instance()
{
    // Never destroyed: the last trackers detach while static objects are being torn down. It
    // lives in the library's own static storage rather than on the heap, so that a library
    // unloaded and loaded again leaves nothing behind.
    alignas(LoadBanner) static unsigned char storage[sizeof(LoadBanner)];
    static LoadBanner* banner = new (storage) LoadBanner;
    return *banner;
}

namespace
{
// Set while this thread holds the banner's lock to print (see SendLocked).
thread_local bool printing = false;
} // namespace

void LoadBanner::Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LoadBanner& self = Instance();
    diag::SendLocked(self.buffer, self.lock, printing, format, args);
    va_end(args);
}

// The banner lines; the debugger output shows the first nine, standard output all ten.
#define VEKO_BANNER_LINES(out)                                                                     \
    out("\n");                                                                                     \
    out("****************************************\n");                                             \
    out("**      Framework: %s               **\n", "4.16");                                       \
    out("**   " VEKO_COMPILER_NAME ": %d          **\n", VEKO_COMPILER_FULL_VERSION);              \
    out("**  Tools Version: %s        **\n", VEKO_TOOLS_VERSION);                                  \
    out("**    Windows SDK: %s       **\n", VEKO_PLATFORM_SDK);                                    \
    out("**   Mem Tracking: %s   **\n", "--> DISABLED <--");                                       \
    out("**           Mode: %s        **\n", VEKO_MODE);                                           \
    out("****************************************\n")

void LoadBanner::ShowOnce()
{
    LoadBanner& self = Instance();
    {
        std::lock_guard<std::mutex> hold(self.lock);
        if (self.bannerShown)
            return;
        self.bannerShown = true;
    }
    VEKO_BANNER_LINES(Print);
    VEKO_BANNER_LINES(std::printf);
    std::printf("\n");
    std::fflush(stdout);
}

void LoadBanner::CleanUpOnce(int folder)
{
    LoadBanner& self = Instance();
    {
        std::lock_guard<std::mutex> hold(self.lock);
        if (self.cleanedUp)
            return;
        self.cleanedUp = true;
    }
    // The same effect as deleting ".\Veko\*.bin": every regular file whose name ends in
    // ".bin"; the folder itself stays. Every name is taken relative to the folder as it was
    // opened, so that nothing outside it is reached.
    const int listing = dup(folder);
    if (listing < 0)
        return;
    DIR* entries = fdopendir(listing);
    if (!entries)
    {
        close(listing);
        return;
    }
    rewinddir(entries);
    while (dirent* entry = readdir(entries))
    {
        const std::size_t length = std::strlen(entry->d_name);
        if (length < 4 || std::strcmp(entry->d_name + length - 4, ".bin") != 0)
            continue;
        struct stat info;
        if (fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            unlinkat(folder, entry->d_name, 0);
    }
    closedir(entries);
}

} // namespace Veko
