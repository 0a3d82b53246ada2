#include "DiagOut.h"
#include "LockedOut.h"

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

// Set while this thread holds the lock (see SendLocked).
thread_local bool sending = false;
} // namespace

void DiagOut(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    DiagState& state = State();
    diag::SendLocked(state.buffer, state.lock, sending, format, args);
    va_end(args);
}

} // namespace Veko
