// Loads the framework's libraries in a given directory, the way a game does, and reports what
// the diagnostics kit did: debugger output lines on stderr ("DBG:" prefix), the banner on
// stdout, and the tracker and file counts after loading.
//   diag_probe <dir> [--shorten] <lib>...
// --shorten cuts the counter file to two bytes after loading, before the libraries unload.
#include "platform/debug_output.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace
{
void ToStderr(const char* text, void*)
{
    std::fprintf(stderr, "DBG:%s", text);
}

long ReadCount()
{
    std::FILE* file = std::fopen("./Veko/DLL_COUNT.bin", "rb");
    if (!file)
        return -1;
    unsigned char b[4];
    long value = -2;
    if (std::fread(b, 1, 4, file) == 4)
        value = static_cast<long>(
            static_cast<int>(b[0] | b[1] << 8 | b[2] << 16 | unsigned(b[3]) << 24));
    std::fclose(file);
    return value;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || chdir(argv[1]) != 0)
        return 2;
    platform::AddDebugListener(ToStderr, nullptr);
    int first = 2;
    const bool shorten = std::strcmp(argv[2], "--shorten") == 0;
    if (shorten)
        ++first;
    int trackers = 0;
    for (int i = first; i < argc; ++i)
    {
        void* lib = dlopen(argv[i], RTLD_NOW | RTLD_LOCAL);
        if (!lib)
        {
            std::fprintf(stderr, "cannot load %s: %s\n", argv[i], dlerror());
            return 3;
        }
        auto live = reinterpret_cast<int (*)()>(dlsym(lib, "VekoDiagLiveTrackers"));
        if (!live)
            return 4;
        trackers += live();
    }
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
    // Returning unloads the libraries: their trackers detach.
    return 0;
}
