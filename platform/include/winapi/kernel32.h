// Kernel services of this platform layer: module handles and the debugger output.
#pragma once

#include "wintypes.h"

extern "C"
{

    // Sends a text to the debugger output. Listeners registered through
    // platform/debug_output.h receive every text whole; a person sees the texts on standard
    // error when a debugger traces the process or when VEKO_DEBUG_OUTPUT=stderr is set.
    WINAPI_EXPORT void WINAPI OutputDebugStringA(LPCSTR text);

    // The handle of the running program (for nullptr) or of a loaded module by file name;
    // nullptr when no such module is loaded.
    WINAPI_EXPORT HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);

    // Milliseconds since the system started (monotonic).
    WINAPI_EXPORT DWORD WINAPI GetTickCount();

} // extern "C"
