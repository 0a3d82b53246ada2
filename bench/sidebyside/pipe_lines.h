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
    // The next line without its newline; false at the end of the input, on an error, or when
    // no whole line came within `timeoutMs` (negative: wait as long as it takes).
    bool Next(std::string& line, int timeoutMs = -1);
    // Whether the last Next gave up because of its time limit.
    bool timedOut() const { return timedOut_; }

private:
    int fd_;
    std::string pending_;
    bool timedOut_ = false;
};

} // namespace sidebyside
