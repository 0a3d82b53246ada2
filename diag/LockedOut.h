// Formats a printf-style line into a caller's buffer, under the caller's lock, and sends it to
// the debugger output whole.
#pragma once

#include "winapi/kernel32.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <mutex>

namespace Veko::diag
{

// `sending` is the caller's thread_local flag, set while this thread holds `lock`: a debugger-
// output listener that prints in turn runs on the same thread, inside OutputDebugStringA, and
// must not wait for the lock its thread holds, so it formats into a buffer of its own, with the
// same limit.
template <std::size_t N>
void SendLocked(char (&buffer)[N], std::mutex& lock, bool& sending, const char* format,
                va_list args)
{
    if (sending)
    {
        char nested[N];
        std::vsnprintf(nested, N, format, args);
        OutputDebugStringA(nested);
        return;
    }
    std::lock_guard<std::mutex> hold(lock);
    struct Mark
    {
        bool& flag;
        explicit Mark(bool& f) : flag(f) { flag = true; }
        ~Mark() { flag = false; }
    } mark(sending);
    std::vsnprintf(buffer, N, format, args);
    OutputDebugStringA(buffer);
}

} // namespace Veko::diag
