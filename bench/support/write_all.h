// Writes to pipes between a benchmark and its child processes.
#pragma once

#include <string>

namespace bench
{

// Writes the whole text, going on after interrupted writes; false when the other end is gone.
bool WriteAll(int fd, const std::string& text);

} // namespace bench
