// Roster's own small trace formatter: printf-style text to the debugger output.
#pragma once

namespace Veko::RosterDetail
{

// Formats into a 256-character buffer (longer text is cut) and sends it whole.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Veko::RosterDetail
