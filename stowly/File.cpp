#include "File.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace Veko
{

namespace
{

namespace fs = std::filesystem;

std::FILE* AsFile(File::Handle fh)
{
    return static_cast<std::FILE*>(fh);
}

// Why the last Open on this thread failed, for the caller's message.
thread_local std::string lastOpenFailure;

const char* KindText(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder, not a file";
    if (S_ISFIFO(mode))
        return "a named pipe, not a file";
    if (S_ISSOCK(mode))
        return "a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device, not a file";
    return "not a regular file";
}

int OpenFlags(File::Mode mode)
{
    switch (mode)
    {
    case File::Mode::READ:
        return O_RDONLY;
    case File::Mode::WRITE:
        return O_WRONLY | O_CREAT;
    case File::Mode::READ_WRITE:
        return O_RDWR;
    }
    return -1;
}

// Opens only regular files. A folder opens for reading as well (and tells the largest offset
// there is as its size), and a pipe or device has no size at all: neither is a file to read.
// The kind is checked before anything waits: the open does not block (a named pipe without a
// writer would block a plain open for ever), and a file opened to be written is emptied only
// once it is known to be a regular file. Records why a name fails.
std::FILE* OpenRegular(const char* path, File::Mode mode, const char* how)
{
    const int fd = ::open(path, OpenFlags(mode) | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        lastOpenFailure = std::strerror(errno);
        return nullptr;
    }
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0)
    {
        lastOpenFailure = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode))
    {
        lastOpenFailure = KindText(info.st_mode);
        ::close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        (mode == File::Mode::WRITE && ftruncate(fd, 0) != 0))
    {
        lastOpenFailure = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, how);
    if (!file)
    {
        lastOpenFailure = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

// The folder of the running program, or empty when it cannot be told.
const fs::path& ExecutableFolder()
{
    static const fs::path folder = []
    {
        std::error_code ec;
        const fs::path program = fs::read_symlink("/proc/self/exe", ec);
        return ec ? fs::path() : program.parent_path();
    }();
    return folder;
}

// The installed data folder, found from where this library was loaded from.
fs::path InstalledDataFolder()
{
#if defined(STOWLY_DATA_FROM_LIBDIR)
    static const int anchor = 0;
    Dl_info info{};
    if (dladdr(&anchor, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return {};
    std::error_code ec;
    const fs::path library = fs::canonical(info.dli_fname, ec);
    if (ec)
        return {};
    return (library.parent_path() / STOWLY_DATA_FROM_LIBDIR).lexically_normal();
#else
    return {};
#endif
}

// The data folders to look in, in order; only those that exist.
const std::vector<fs::path>& DataFolders()
{
    static const std::vector<fs::path> folders = []
    {
        std::vector<fs::path> found;
        std::error_code ec;
        const fs::path installed = InstalledDataFolder();
        if (!installed.empty() && fs::is_directory(installed, ec))
            found.push_back(installed);
#if defined(STOWLY_BUILD_DATA_DIR)
        const fs::path build(STOWLY_BUILD_DATA_DIR);
        if (fs::is_directory(build, ec))
            found.push_back(build);
#endif
        return found;
    }();
    return folders;
}

// True for a relative path that stays inside the folder it is taken from.
bool IsPlainRelative(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return false;
    std::size_t begin = 0;
    while (begin <= name.size())
    {
        std::size_t end = name.find('/', begin);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(begin, end - begin) == "..")
            return false;
        begin = end + 1;
    }
    return true;
}

const char* ModeText(File::Mode mode)
{
    switch (mode)
    {
    case File::Mode::READ:
        return "rb";
    case File::Mode::WRITE:
        return "wb";
    case File::Mode::READ_WRITE:
        return "r+b";
    }
    return nullptr;
}

} // namespace

File::Error File::Open(Handle& fh, const char* fileName, Mode mode)
{
    fh = nullptr;
    const char* how = ModeText(mode);
    if (!fileName || !*fileName || !how)
    {
        lastOpenFailure = !how ? "not a mode to open a file in" : "no file name";
        return Error::OPEN_FAIL;
    }

    std::FILE* file = OpenRegular(fileName, mode, how);
    if (!file && mode == Mode::READ && IsPlainRelative(fileName))
    {
        // The reason given is that of the name as given, the one its author meant.
        const std::string asGiven = lastOpenFailure;
        if (!ExecutableFolder().empty())
            file = OpenRegular((ExecutableFolder() / fileName).c_str(), mode, how);
        for (const fs::path& folder : DataFolders())
        {
            if (file)
                break;
            file = OpenRegular((folder / fileName).c_str(), mode, how);
        }
        if (!file)
            lastOpenFailure = asGiven;
    }
    if (!file)
        return Error::OPEN_FAIL;
    fh = file;
    return Error::SUCCESS;
}

File::Error File::Close(Handle& fh)
{
    if (!fh)
        return Error::BAD_HANDLE;
    const int result = std::fclose(AsFile(fh));
    fh = nullptr;
    return result == 0 ? Error::SUCCESS : Error::CLOSE_FAIL;
}

File::Error File::Write(Handle fh, const void* buffer, std::size_t size)
{
    if (!fh)
        return Error::BAD_HANDLE;
    if (size == 0)
        return Error::SUCCESS;
    if (!buffer || std::fwrite(buffer, 1, size, AsFile(fh)) != size)
        return Error::WRITE_FAIL;
    return Error::SUCCESS;
}

File::Error File::Read(Handle fh, void* buffer, std::size_t size)
{
    if (!fh)
        return Error::BAD_HANDLE;
    if (size == 0)
        return Error::SUCCESS;
    if (!buffer || std::fread(buffer, 1, size, AsFile(fh)) != size)
        return Error::READ_FAIL;
    return Error::SUCCESS;
}

File::Error File::Seek(Handle fh, Position location, long offset)
{
    if (!fh)
        return Error::BAD_HANDLE;
    int whence;
    switch (location)
    {
    case Position::BEGIN:
        whence = SEEK_SET;
        break;
    case Position::CURRENT:
        whence = SEEK_CUR;
        break;
    case Position::END:
        whence = SEEK_END;
        break;
    default:
        return Error::SEEK_FAIL;
    }
    return std::fseek(AsFile(fh), offset, whence) == 0 ? Error::SUCCESS : Error::SEEK_FAIL;
}

File::Error File::Tell(Handle fh, unsigned long& offset)
{
    if (!fh)
        return Error::BAD_HANDLE;
    const long position = std::ftell(AsFile(fh));
    if (position < 0)
        return Error::TELL_FAIL;
    offset = static_cast<unsigned long>(position);
    return Error::SUCCESS;
}

File::Error File::Flush(Handle fh)
{
    if (!fh)
        return Error::BAD_HANDLE;
    return std::fflush(AsFile(fh)) == 0 ? Error::SUCCESS : Error::FLUSH_FAIL;
}

const char* File::LastOpenFailure()
{
    return lastOpenFailure.c_str();
}

const char* File::DataFolder()
{
    const auto& folders = DataFolders();
    return folders.empty() ? nullptr : folders.front().c_str();
}

} // namespace Veko
