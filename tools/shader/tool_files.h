// Whole-file reads and writes for the shader tools. A failure prints
// "<tool>: cannot read|write <path>: <reason>" on standard error and returns false; a file
// that could not be written completely is removed (when it is a regular file, never a device),
// so that a build never takes a half-written output for a finished one.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace tools
{

inline bool ReportFailure(const char* tool, const char* what, const std::string& path, int error)
{
    std::fprintf(stderr, "%s: cannot %s %s: %s\n", tool, what, path.c_str(),
                 std::strerror(error ? error : EIO));
    return false;
}

inline bool ReadWholeFile(const char* tool, const std::string& path, std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return ReportFailure(tool, "read", path, errno);
    bytes.clear();
    char chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    const int error = std::ferror(file) ? errno : 0;
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? ReportFailure(tool, "read", path, error) : true;
}

inline bool WriteWholeFile(const char* tool, const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return ReportFailure(tool, "write", path, errno);
    struct stat info
    {
    };
    const bool regular = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
    int error = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0)
        error = errno ? errno : EIO;
    if (std::fclose(file) != 0 && error == 0)
        error = errno ? errno : EIO;
    if (error == 0)
        return true;
    if (regular)
        std::remove(path.c_str());
    return ReportFailure(tool, "write", path, error);
}

} // namespace tools
