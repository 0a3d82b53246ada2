#include "DiagOut.h"

#include "winapi/kernel32.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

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
    // Never destroyed: traces may come from static destructors.
    static DiagState* state = new DiagState;
    return *state;
}
} // namespace

void DiagOut(const char* format, ...)
{
    DiagState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    va_list args;
    va_start(args, format);
    std::vsnprintf(state.buffer, sizeof state.buffer, format, args);
    va_end(args);
    OutputDebugStringA(state.buffer);
}

} // namespace Veko
