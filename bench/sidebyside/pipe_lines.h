// Text lines over pipes between the benchmark's parent and its child processes.
#pragma once

#include <string>

namespace sidebyside
{

// Writes the whole line and its newline; false when the other end is gone.
bool WriteLine(int fd, const std::string& line);

// Reads lines from one descriptor, keeping what follows the last line for the next call.
class LineReader
{
public:
    explicit LineReader(int fd) : fd_(fd) {}
    // The next line without its newline; false at the end of the input or on an error.
    bool Next(std::string& line);

private:
    int fd_;
    std::string pending_;
};

} // namespace sidebyside
