// vekotex: converts PNG images to texture files and back.
//
//   vekotex [--bgra] [--opaque] <input.png> <output.t.veko>
//   vekotex --to-png <input.t.veko> <output.png>
//
// A texture file is a 20-byte header (kind at offset 4, width at 8, height at 12, all 32-bit
// little-endian; the other bytes are written as zero) followed by width * height pixels of
// 4 bytes, top row first. Kinds: 0 blue-green-red-alpha, 1 red-green-blue-alpha, 2 as 1 with
// meaningful alpha, 3 as 0 with meaningful alpha. A PNG with an alpha channel (or transparency)
// becomes kind 2, one without kind 1; --bgra gives kinds 3 and 0 instead; --opaque treats the
// image as having no alpha (the alpha bytes are then 255). PNG samples are taken as stored, as
// the engine's own PNG loader takes them (16-bit samples scaled to 8 bits). Back to PNG, the
// kinds with alpha give RGBA, the others RGB. Sides are 1 to 16384, the device's limit.
//
// The output appears whole or not at all: it is written to a temporary file beside it and
// renamed into place only after a complete, flushed write, so a failed conversion leaves the
// old output as it was. An output that exists and is not a regular file (a device, a pipe) is
// written in place. On any failure the tool says "cannot read <path>: <reason>" or "cannot
// write <path>: <reason>" and exits with 1.

#include "PngReader.h"

#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{

constexpr std::size_t kHeaderBytes = 20;
constexpr std::uint32_t kMaxSide = 16384;

struct Failure
{
    std::string message;
};

Failure CannotRead(const std::string& path, const std::string& reason)
{
    return {"cannot read " + path + ": " + reason};
}

Failure CannotWrite(const std::string& path, const std::string& reason)
{
    return {"cannot write " + path + ": " + reason};
}

std::string SystemReason()
{
    return std::strerror(errno);
}

void PutU32(std::uint8_t* at, std::uint32_t value)
{
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
    at[2] = std::uint8_t(value >> 16);
    at[3] = std::uint8_t(value >> 24);
}

std::uint32_t GetU32(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
           std::uint32_t(at[3]) << 24;
}

std::string SidesText(std::uint32_t width, std::uint32_t height)
{
    return "the image is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; the sides must be 1 to " + std::to_string(kMaxSide);
}

bool SidesFit(std::uint32_t width, std::uint32_t height)
{
    return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
}

// A buffer of size bytes, or null when there is not the memory for it. Its bytes are not
// cleared: an image that claims many pixels but ends early costs only what it held.
struct Buffer
{
    explicit Buffer(std::size_t bytes) : data(new (std::nothrow) std::uint8_t[bytes]), size(bytes)
    {
    }
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size;
};

// An input file, closed when it goes.
class Input
{
public:
    explicit Input(const char* path) : file(std::fopen(path, "rb")) {}
    ~Input()
    {
        if (file)
            std::fclose(file);
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    std::FILE* file;
};

// The output, written to a temporary file beside it and renamed into place by Commit. Until
// then nothing at the output's path changes; a temporary file that was not committed is
// removed. Nothing else is ever removed.
class Output
{
public:
    explicit Output(std::string outputPath) : path(std::move(outputPath)) {}
    ~Output()
    {
        if (file)
            std::fclose(file);
        if (!temporary.empty())
            unlink(temporary.c_str());
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool Open(Failure& failure)
    {
        struct stat existing
        {
        };
        const bool exists = stat(path.c_str(), &existing) == 0;
        if (exists && !S_ISREG(existing.st_mode))
        {
            if (S_ISDIR(existing.st_mode))
            {
                failure = CannotWrite(path, "a folder, not a file");
                return false;
            }
            // A device or a pipe has no contents to keep: it is written as it is.
            file = std::fopen(path.c_str(), "wb");
            if (!file)
                failure = CannotWrite(path, SystemReason());
            return file != nullptr;
        }

        // Beside the file the path names in the end (through a symbolic link, the link's
        // target), so that the rename stays within one file system and replaces that file.
        std::string target = path;
        if (exists)
        {
            char resolved[PATH_MAX];
            if (realpath(path.c_str(), resolved))
                target = resolved;
        }
        renameTo = target;
        const std::size_t slash = target.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        std::string pattern = folder + "." + name + ".vekotex-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
        {
            failure = CannotWrite(path, SystemReason());
            return false;
        }
        temporary = pattern;
        // The new file gets the old one's permissions, or the usual ones for a new file.
        mode_t mode = existing.st_mode & 07777;
        if (!exists)
        {
            const mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
        fchmod(fd, mode);
        file = fdopen(fd, "wb");
        if (!file)
        {
            failure = CannotWrite(path, SystemReason());
            close(fd);
            return false;
        }
        return true;
    }

    std::FILE* Stream() const { return file; }

    bool Write(const void* bytes, std::size_t size, Failure& failure)
    {
        if (size != 0 && std::fwrite(bytes, 1, size, file) != size)
        {
            failure = CannotWrite(path, SystemReason());
            return false;
        }
        return true;
    }

    // Flushes everything to the disk and puts the file in place.
    bool Commit(Failure& failure)
    {
        const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
        const int flushError = errno;
        const bool synced = flushed && (temporary.empty() || fsync(fileno(file)) == 0);
        const int syncError = errno;
        const bool closed = std::fclose(file) == 0;
        const int closeError = errno;
        file = nullptr;
        if (!flushed || !synced || !closed)
        {
            errno = !flushed ? flushError : !synced ? syncError : closeError;
            // A write error the stream kept to itself has no errno of its own.
            failure = CannotWrite(path, errno ? SystemReason() : "the write failed");
            return false;
        }
        if (temporary.empty())
            return true;
        if (std::rename(temporary.c_str(), renameTo.c_str()) != 0)
        {
            failure = CannotWrite(path, SystemReason());
            return false;
        }
        temporary.clear();
        return true;
    }

private:
    std::string path;
    std::string renameTo;
    std::string temporary;
    std::FILE* file = nullptr;
};

bool ReadFromStream(void* source, std::uint8_t* buffer, std::size_t size)
{
    return std::fread(buffer, 1, size, static_cast<std::FILE*>(source)) == size;
}

// PNG to texture file: the image is decoded row by row straight into the file's bytes.
bool PngToTexture(const char* inPath, const char* outPath, bool bgra, bool opaque, Failure& failure)
{
    const Input input(inPath);
    if (!input.file)
    {
        failure = CannotRead(inPath, SystemReason());
        return false;
    }
    std::uint8_t signature[Veko::PngReader::kSignatureBytes] = {};
    if (std::fread(signature, 1, sizeof signature, input.file) != sizeof signature ||
        !Veko::PngReader::HasSignature(signature, sizeof signature))
    {
        failure = CannotRead(inPath, std::ferror(input.file) ? SystemReason() : "not a PNG image");
        return false;
    }
    Veko::PngReader png(ReadFromStream, input.file, sizeof signature);
    if (!png.ReadHeader(kMaxSide))
    {
        failure = CannotRead(inPath, png.Error());
        return false;
    }
    const std::uint32_t width = png.Width(), height = png.Height();
    const std::size_t rowBytes = std::size_t(width) * 4;
    Buffer file(kHeaderBytes + rowBytes * height);
    std::uint8_t* const bytes = file.data.get();
    if (!bytes)
    {
        failure = CannotRead(inPath, "not enough memory for a " + std::to_string(width) + " x " +
                                         std::to_string(height) + " image");
        return false;
    }
    if (!png.ReadImage(bytes + kHeaderBytes, rowBytes))
    {
        failure = CannotRead(inPath, png.Error());
        return false;
    }

    const bool alpha = png.HasAlpha() && !opaque;
    const std::int32_t kind = alpha ? (bgra ? 3 : 2) : (bgra ? 0 : 1);
    std::memset(bytes, 0, kHeaderBytes);
    PutU32(&bytes[4], std::uint32_t(kind));
    PutU32(&bytes[8], width);
    PutU32(&bytes[12], height);
    for (std::size_t i = kHeaderBytes; i < file.size; i += 4)
    {
        if (bgra)
            std::swap(bytes[i], bytes[i + 2]);
        if (!alpha)
            bytes[i + 3] = 0xff;
    }

    Output output(outPath);
    return output.Open(failure) && output.Write(bytes, file.size, failure) &&
           output.Commit(failure);
}

// libpng's writer reports errors by a long jump; the frames it leaves hold nothing with a
// destructor.
struct PngWriteState
{
    char error[160] = "";
};

void OnWriteError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
    std::snprintf(state->error, sizeof state->error, "%s", message);
    png_longjmp(png, 1);
}

void OnWriteWarning(png_structp, png_const_charp) {}

// Rows of the texture's pixels, each converted into row before it is written.
bool WritePngRows(png_structp png, png_infop info, std::FILE* stream, const std::uint8_t* pixels,
                  std::uint32_t width, std::uint32_t height, bool bgra, bool alpha,
                  std::uint8_t* row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, stream);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t channels = alpha ? 4 : 3;
    for (std::uint32_t y = 0; y < height; ++y)
    {
        const std::uint8_t* in = pixels + std::size_t(y) * width * 4;
        for (std::uint32_t x = 0; x < width; ++x, in += 4)
        {
            std::uint8_t* out = row + std::size_t(x) * channels;
            out[0] = bgra ? in[2] : in[0];
            out[1] = in[1];
            out[2] = bgra ? in[0] : in[2];
            if (alpha)
                out[3] = in[3];
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

// Texture file to PNG: the header is checked before the pixels are read, and exactly the
// image's bytes are read.
bool TextureToPng(const char* inPath, const char* outPath, Failure& failure)
{
    const Input input(inPath);
    if (!input.file)
    {
        failure = CannotRead(inPath, SystemReason());
        return false;
    }
    std::uint8_t header[kHeaderBytes];
    if (std::fread(header, 1, kHeaderBytes, input.file) != kHeaderBytes)
    {
        failure = CannotRead(inPath, std::ferror(input.file) ? SystemReason()
                                                             : "shorter than its 20-byte header");
        return false;
    }
    const std::int32_t kind = std::int32_t(GetU32(&header[4]));
    const std::uint32_t width = GetU32(&header[8]);
    const std::uint32_t height = GetU32(&header[12]);
    if (kind < 0 || kind > 3)
    {
        failure = CannotRead(inPath, "pixel kind " + std::to_string(kind) + " is not one of 0..3");
        return false;
    }
    if (!SidesFit(width, height))
    {
        failure = CannotRead(inPath, SidesText(width, height));
        return false;
    }
    const std::size_t pixelBytes = std::size_t(width) * height * 4;
    struct stat info
    {
    };
    if (fstat(fileno(input.file), &info) == 0 && S_ISREG(info.st_mode) &&
        std::uint64_t(info.st_size) - kHeaderBytes < pixelBytes)
    {
        failure = CannotRead(inPath, "the pixels are cut short");
        return false;
    }
    const Buffer pixels(pixelBytes);
    const Buffer row(std::size_t(width) * 4);
    if (!pixels.data || !row.data)
    {
        failure = CannotRead(inPath, "not enough memory for the image");
        return false;
    }
    if (std::fread(pixels.data.get(), 1, pixelBytes, input.file) != pixelBytes)
    {
        failure = CannotRead(inPath,
                             std::ferror(input.file) ? SystemReason() : "the pixels are cut short");
        return false;
    }

    Output output(outPath);
    if (!output.Open(failure))
        return false;
    PngWriteState state;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnWriteError, OnWriteWarning);
    png_infop pngInfo = png ? png_create_info_struct(png) : nullptr;
    const bool encoded =
        pngInfo && WritePngRows(png, pngInfo, output.Stream(), pixels.data.get(), width, height,
                                kind == 0 || kind == 3, kind == 2 || kind == 3, row.data.get());
    const int writeError = errno;
    png_destroy_write_struct(&png, &pngInfo);
    if (!encoded)
    {
        errno = writeError;
        const bool systemError = std::ferror(output.Stream()) && errno != 0;
        failure = CannotWrite(outPath, systemError      ? SystemReason()
                                       : state.error[0] ? std::string(state.error)
                                                        : "not enough memory for the encoder");
        return false;
    }
    return output.Commit(failure);
}

const char kUsage[] = "usage: vekotex [--bgra] [--opaque] <input.png> <output.t.veko>\n"
                      "       vekotex --to-png <input.t.veko> <output.png>\n";

} // namespace

int main(int argc, char** argv)
{
    bool toPng = false, bgra = false, opaque = false;
    std::vector<const char*> paths;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
        {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (arg == "--to-png")
            toPng = true;
        else if (arg == "--bgra")
            bgra = true;
        else if (arg == "--opaque")
            opaque = true;
        else if (arg.size() > 1 && arg[0] == '-')
        {
            std::fprintf(stderr, "vekotex: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
        else
            paths.push_back(argv[i]);
    }
    if (paths.size() != 2 || (toPng && (bgra || opaque)))
    {
        std::fputs(kUsage, stderr);
        return 2;
    }

    Failure failure;
    const bool done = toPng ? TextureToPng(paths[0], paths[1], failure)
                            : PngToTexture(paths[0], paths[1], bgra, opaque, failure);
    if (!done)
    {
        std::fprintf(stderr, "vekotex: %s\n", failure.message.c_str());
        return 1;
    }
    return 0;
}
