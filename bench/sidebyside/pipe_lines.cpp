/*
 * Moves text lines over file descriptors. The reader collects raw chunks in a buffer and cuts one
 * line off its front per call, so lines that arrive together are handed out by later calls.
 */
#include "pipe_lines.h"

#include "support/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace sidebyside
{

bool WriteLine(int fd, const std::string& line)
{
    return bench::WriteAll(fd, line + "\n");
}

bool LineReader::Next(std::string& line, int timeoutMs)
{
    timedOut_ = false;
    // Fixed once per call, so partial lines and interrupted waits do not restart the time limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos)
        {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        if (timeoutMs >= 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            const int ready = left.count() > 0 ? poll(&p, 1, int(left.count())) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
            {
                timedOut_ = true;
                return false;
            }
        }
        char buffer[4096];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // At the end of the input an unfinished last line stays in pending_ and is not returned.
        if (n <= 0)
            return false;
        pending_.append(buffer, std::size_t(n));
    }
}

} // namespace sidebyside
