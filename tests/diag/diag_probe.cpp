// Loads the framework's libraries in a given directory, the way a game does, and reports what
// the diagnostics kit did: debugger output lines on stderr ("DBG:" prefix), the banner on
// stdout, and the tracker and file counts after loading.
//   diag_probe <dir> [options] <lib>...
//   --shorten      cut the counter file to two bytes after loading, before the libraries unload
//   --start-at F   wait until the file F exists before loading (games started together)
//   --cycles N     load and unload the libraries N times before the last load
//   --hold F       after reporting, wait until the file F exists before unloading
#include <spryte/testing/debug_output.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
void ToStderr(const char* text, void*)
{
    std::fprintf(stderr, "DBG:%s", text);
}

// The count in the counter file; -1 when there is none, -2 when it is short, -3 when it is
// not a regular file (read without blocking on a pipe).
long ReadCount()
{
    const int fd = open("./Veko/DLL_COUNT.bin", O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct stat info;
    unsigned char b[4];
    long value = -3;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        value = read(fd, b, 4) == 4 ? static_cast<long>(static_cast<int>(
                                          b[0] | b[1] << 8 | b[2] << 16 | unsigned(b[3]) << 24))
                                    : -2;
    close(fd);
    return value;
}

void WaitFor(const char* path)
{
    while (access(path, F_OK) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Loads every library; the number of trackers they report, or -1 when one does not load.
int LoadAll(const std::vector<const char*>& libs, std::vector<void*>& handles)
{
    int trackers = 0;
    for (const char* name : libs)
    {
        void* lib = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!lib)
        {
            std::fprintf(stderr, "cannot load %s: %s\n", name, dlerror());
            return -1;
        }
        handles.push_back(lib);
        auto live = reinterpret_cast<int (*)()>(dlsym(lib, "VekoDiagLiveTrackers"));
        if (!live)
            return -1;
        trackers += live();
    }
    return trackers;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || chdir(argv[1]) != 0)
        return 2;
    platform::AddDebugListener(ToStderr, nullptr);
    bool shorten = false;
    const char* startAt = nullptr;
    const char* hold = nullptr;
    int cycles = 0;
    int arg = 2;
    for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; ++arg)
    {
        if (std::strcmp(argv[arg], "--shorten") == 0)
            shorten = true;
        else if (arg + 1 < argc && std::strcmp(argv[arg], "--start-at") == 0)
            startAt = argv[++arg];
        else if (arg + 1 < argc && std::strcmp(argv[arg], "--hold") == 0)
            hold = argv[++arg];
        else if (arg + 1 < argc && std::strcmp(argv[arg], "--cycles") == 0)
            cycles = std::atoi(argv[++arg]);
        else
            return 2;
    }
    const std::vector<const char*> libs(argv + arg, argv + argc);
    if (startAt)
        WaitFor(startAt);
    for (int i = 0; i < cycles; ++i)
    {
        std::vector<void*> handles;
        if (LoadAll(libs, handles) < 0)
            return 3;
        for (auto h = handles.rbegin(); h != handles.rend(); ++h)
            dlclose(*h);
    }
    std::vector<void*> handles;
    const int trackers = LoadAll(libs, handles);
    if (trackers < 0)
        return 3;
    std::fflush(stdout);
    std::fprintf(stderr, "RESULT trackers=%d count=%ld\n", trackers, ReadCount());
    if (shorten)
    {
        std::FILE* file = std::fopen("./Veko/DLL_COUNT.bin", "wb");
        if (!file)
            return 5;
        std::fwrite("\x01\x02", 1, 2, file);
        std::fclose(file);
    }
    if (hold)
        WaitFor(hold);
    // Returning unloads the libraries: their trackers detach.
    return 0;
}
