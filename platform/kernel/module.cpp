// Module handles and the tick count.

#include "winapi/kernel32.h"

#include <dlfcn.h>
#include <link.h>
#include <time.h>

#include <cstring>

namespace
{

// A loaded library's file name is the name asked for, or that name followed by its version
// ("libspryte.so" is loaded as "libspryte.so.4" once libraries carry a versioned SONAME).
bool NamesModule(const char* path, const char* name)
{
    const char* slash = std::strrchr(path, '/');
    const char* file = slash ? slash + 1 : path;
    const std::size_t length = std::strlen(name);
    return std::strncmp(file, name, length) == 0 && (file[length] == '\0' || file[length] == '.');
}

struct Search
{
    const char* name;
    void* handle;
};

int FindLoaded(dl_phdr_info* info, std::size_t, void* data)
{
    auto* search = static_cast<Search*>(data);
    if (!info->dlpi_name || !*info->dlpi_name || !NamesModule(info->dlpi_name, search->name))
        return 0;
    search->handle = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD);
    if (search->handle)
        dlclose(search->handle);
    return search->handle ? 1 : 0;
}

} // namespace

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName)
{
    // The handle is the loader's handle of the module; the loader keeps it valid while the
    // module stays loaded, and RTLD_NOLOAD takes no reference that would need releasing.
    void* handle = dlopen(moduleName, RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    else if (moduleName && *moduleName && !std::strchr(moduleName, '/'))
    {
        Search search{moduleName, nullptr};
        dl_iterate_phdr(FindLoaded, &search);
        handle = search.handle;
    }
    return reinterpret_cast<HMODULE>(handle);
}

extern "C" DWORD WINAPI GetTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(now.tv_sec * 1000ull +
                              static_cast<unsigned long long>(now.tv_nsec) / 1000000ull);
}
