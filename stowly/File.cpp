#include "File.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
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

// Opens only regular files. A folder opens for reading as well (and tells the largest offset
// there is as its size), and a pipe or device has no size at all: neither is a file to read.
std::FILE* OpenRegular(const char* path, const char* how)
{
    std::FILE* file = std::fopen(path, how);
    struct stat info
    {
    };
    if (file && (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)))
    {
        std::fclose(file);
        return nullptr;
    }
    return file;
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
        return Error::OPEN_FAIL;

    std::FILE* file = OpenRegular(fileName, how);
    if (!file && mode == Mode::READ && IsPlainRelative(fileName))
    {
        for (const fs::path& folder : DataFolders())
        {
            file = OpenRegular((folder / fileName).c_str(), how);
            if (file)
                break;
        }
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

const char* File::DataFolder()
{
    const auto& folders = DataFolders();
    return folders.empty() ? nullptr : folders.front().c_str();
}

} // namespace Veko
