// Module handles and the tick count.

#include "winapi/kernel32.h"

#include <dlfcn.h>
#include <time.h>

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName)
{
    // The handle is the loader's handle of the module; the loader keeps it valid while the
    // module stays loaded, and RTLD_NOLOAD takes no reference that would need releasing.
    void* handle = dlopen(moduleName, RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return reinterpret_cast<HMODULE>(handle);
}

extern "C" DWORD WINAPI GetTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(now.tv_sec * 1000ull +
                              static_cast<unsigned long long>(now.tv_nsec) / 1000000ull);
}
