// Listening to the debugger output of this platform layer (tests and tools).
#pragma once

#include "winapi/wintypes.h"

namespace platform
{

// A listener receives every text given to OutputDebugStringA, whole and unchanged, on the
// thread that sent it. Listeners are called one at a time, never concurrently.
using DebugListener = void (*)(const char* text, void* user);

// Registers a listener; the returned id removes it again. Thread-safe.
WINAPI_EXPORT int AddDebugListener(DebugListener listener, void* user);
WINAPI_EXPORT void RemoveDebugListener(int id);

} // namespace platform
