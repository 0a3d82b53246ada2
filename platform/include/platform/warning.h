// One-line warnings for the game author on standard error, for mistakes that would otherwise
// pass silently (a missing file, a refused window size, a device error).
#pragma once

#include "winapi/wintypes.h"

namespace platform
{

// Prints "spryte: warning: <text>" and a line break on standard error, as one write, unless
// VEKO_QUIET=1 is set. printf-style; safe from any thread.
WINAPI_EXPORT void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True when VEKO_QUIET=1 silences the warnings (read once).
WINAPI_EXPORT bool WarningsQuiet();

} // namespace platform
