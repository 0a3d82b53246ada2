// Trace output of the library to the debugger output.
#pragma once

#include "LoadTracker.h"

namespace Veko
{

// printf-style trace, formatted into a 1024-character buffer (longer text is cut) and sent
// to the debugger output whole. Safe to call from any thread.
void DiagOut(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Veko
