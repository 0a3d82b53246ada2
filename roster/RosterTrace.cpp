/*
 * Formatting stops at the buffer's size, terminator included, so at most 255 characters of a
 * message reach the debugger.
 */
#include "RosterTrace.h"

#include "winapi/kernel32.h"

#include <cstdarg>
#include <cstdio>

namespace Veko::RosterDetail
{

void Trace(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    OutputDebugStringA(buffer);
}

} // namespace Veko::RosterDetail
