// platform::Warn: one warning line on standard error, silenced by VEKO_QUIET=1.

#include "platform/warning.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace platform
{

bool WarningsQuiet()
{
    static const bool quiet = []
    {
        const char* setting = std::getenv("VEKO_QUIET");
        return setting && std::strcmp(setting, "1") == 0;
    }();
    return quiet;
}

void Warn(const char* format, ...)
{
    if (WarningsQuiet())
        return;
    // The whole line goes out in one write, so lines from different threads never mix.
    char line[1024];
    int prefix = std::snprintf(line, sizeof line, "spryte: warning: ");
    va_list args;
    va_start(args, format);
    int body = std::vsnprintf(line + prefix, sizeof line - prefix - 1, format, args);
    va_end(args);
    size_t length = prefix + (body < 0 ? 0 : static_cast<size_t>(body));
    if (length > sizeof line - 2)
        length = sizeof line - 2;
    line[length++] = '\n';
    ssize_t ignored = ::write(STDERR_FILENO, line, length);
    (void)ignored;
}

} // namespace platform
