#include "DiagOut.h"

#include "winapi/kernel32.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>

namespace Veko
{

namespace
{
struct DiagState
{
    std::mutex lock;
    char buffer[1024];
};

DiagState& State()
{
    // Never destroyed: traces may come from static destructors. Kept in the library's static
    // storage, not on the heap, so that an unloaded library leaves nothing behind.
    alignas(DiagState) static unsigned char storage[sizeof(DiagState)];
    static DiagState* state = new (storage) DiagState;
    return *state;
}

// Set while this thread holds the lock: a debugger-output listener that traces in turn runs
// on the same thread, inside OutputDebugStringA, and must not wait for the lock it holds.
thread_local bool sending = false;

struct Sending
{
    Sending() { sending = true; }
    ~Sending() { sending = false; }
};
} // namespace

void DiagOut(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (sending)
    {
        // Called back from a listener: its own buffer, the same limit.
        char nested[sizeof DiagState::buffer];
        std::vsnprintf(nested, sizeof nested, format, args);
        va_end(args);
        OutputDebugStringA(nested);
        return;
    }
    DiagState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    Sending mark;
    std::vsnprintf(state.buffer, sizeof state.buffer, format, args);
    va_end(args);
    OutputDebugStringA(state.buffer);
}

} // namespace Veko
