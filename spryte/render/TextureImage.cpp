/*
 * Loads an image file into memory, testing for the PNG signature first and falling back to the raw
 * texture layout. TextureImage::Read opens and measures the file, then passes one shared handle to
 * ReadPng or ReadTextureFile, so its position matters: just past the signature for the former,
 * just past the 20-byte header for the latter. Both settle the size, allocate, read, and fill in
 * the descriptive fields only once the pixels are there. When either fails, its reason is kept and
 * Read clears the image, which also frees pixels already allocated.
 */
#include "TextureImage.h"

#include <spryte/stowly/File.h>
#include "PngReader.h"

#include <new>

namespace Veko
{

namespace
{

// Texture file header: kind at 4 (signed), width at 8, height at 12; pixels from 20 on.
constexpr std::size_t kHeaderBytes = 20;
constexpr std::size_t kKindOffset = 4;
constexpr std::size_t kWidthOffset = 8;
constexpr std::size_t kHeightOffset = 12;
constexpr std::uint64_t kBytesPerPixel = 4;

// Assembles the value from single bytes, lowest first, so neither the host's byte order nor the
// alignment of the pointer matters: 00 40 00 00 gives 0x4000, that is 16384. Each byte is widened
// before its shift so that the top one cannot run into the sign bit of an int.
std::uint32_t ReadU32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// Kinds outside 0 to 3, negative ones included, come back as DXGI_FORMAT_UNKNOWN, which
// ReadTextureFile takes as its sign to refuse the file.
DXGI_FORMAT FormatOfKind(std::int32_t kind)
{
    switch (kind)
    {
    case 0:
    case 3:
        return DXGI_FORMAT_B8G8R8A8_UNORM;
    case 1:
    case 2:
        return DXGI_FORMAT_R8G8B8A8_UNORM;
    default:
        return DXGI_FORMAT_UNKNOWN;
    }
}

std::string SizeText(std::uint32_t width, std::uint32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// A zero side is refused as well as one above the limit, so an accepted image has at least one
// pixel.
bool SidesFit(std::uint32_t width, std::uint32_t height)
{
    return width >= 1 && height >= 1 && width <= TextureImage::kMaxSide &&
           height <= TextureImage::kMaxSide;
}

std::string SidesRefused(std::uint32_t width, std::uint32_t height)
{
    return "the image is " + SizeText(width, height) + " pixels; the sides must be 1 to " +
           std::to_string(TextureImage::kMaxSide);
}

// The pixel buffer, or false when there is not the memory for it.
bool Allocate(TextureImage& image, std::uint32_t width, std::uint32_t height)
{
    // With both sides at kMaxSide this is 16384 * 16384 * 4 = 2^30 bytes, which even a 32-bit
    // size_t holds. Callers must have limited the sides before they get here.
    const std::size_t size = std::size_t(width) * height * kBytesPerPixel;
    // The nothrow form yields null instead of throwing, so a lack of memory travels back as false
    // and becomes a reason in the caller.
    image.pixels.reset(new (std::nothrow) std::uint8_t[size]);
    image.pixelBytes = image.pixels ? size : 0;
    return image.pixels != nullptr;
}

// The callback through which PngReader pulls its bytes; source is the file handle that ReadPng
// gives the reader, carried as a plain pointer.
bool ReadFromFile(void* source, std::uint8_t* buffer, std::size_t size)
{
    return File::Read(static_cast<File::Handle>(source), buffer, size) == File::Error::SUCCESS;
}

// Closes the handle on each way out of Read. Copying is deleted because two owners would close the
// same handle twice.
class OpenFile
{
public:
    explicit OpenFile(const char* name)
    {
        // The destructor and Read judge success by the handle alone, so it is put back to null
        // whatever a failed open left in it.
        if (File::Open(handle, name, File::Mode::READ) != File::Error::SUCCESS)
            handle = nullptr;
    }
    ~OpenFile()
    {
        if (handle)
            File::Close(handle);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    File::Handle handle = nullptr;
};

// The rest of a PNG whose signature has been read.
bool ReadPng(File::Handle fh, TextureImage& image, std::string& reason)
{
    PngReader png(ReadFromFile, fh, PngReader::kSignatureBytes);
    if (!png.ReadHeader(TextureImage::kMaxSide))
    {
        reason = std::string("not a usable PNG: ") + png.Error();
        return false;
    }
    if (!Allocate(image, png.Width(), png.Height()))
    {
        reason = "not enough memory for a " + SizeText(png.Width(), png.Height()) + " image";
        return false;
    }
    // Rows are packed without padding: the stride is width * 4, 400 bytes for 100 pixels, in step
    // with the size that Allocate reserved.
    if (!png.ReadImage(image.pixels.get(), std::size_t(png.Width()) * kBytesPerPixel))
    {
        reason = std::string("not a usable PNG: ") + png.Error();
        return false;
    }
    image.width = png.Width();
    image.height = png.Height();
    image.format = DXGI_FORMAT_R8G8B8A8_UNORM;
    image.hasAlpha = png.HasAlpha();
    return true;
}

// The rest of a texture file whose first bytes (of the header) are in head.
bool ReadTextureFile(File::Handle fh, const std::uint8_t* head, std::uint64_t fileSize,
                     TextureImage& image, std::string& reason)
{
    const std::int32_t kind = static_cast<std::int32_t>(ReadU32(&head[kKindOffset]));
    const std::uint32_t width = ReadU32(&head[kWidthOffset]);
    const std::uint32_t height = ReadU32(&head[kHeightOffset]);
    const DXGI_FORMAT format = FormatOfKind(kind);
    if (format == DXGI_FORMAT_UNKNOWN)
    {
        reason = "not a texture file or PNG (texture kind " + std::to_string(kind) +
                 " is not one of 0 to 3)";
        return false;
    }
    if (!SidesFit(width, height))
    {
        reason = SidesRefused(width, height);
        return false;
    }
    // Both sides are at most 2^14, so the byte count fits easily in 64 bits.
    const std::uint64_t pixelBytes = std::uint64_t(width) * height * kBytesPerPixel;
    // Read has turned away files under 20 bytes, so the subtraction cannot wrap. A 2 x 2 image
    // needs 16 bytes: a 36-byte file passes, a 35-byte one is refused, and bytes beyond the pixels
    // are ignored.
    if (fileSize - kHeaderBytes < pixelBytes)
    {
        reason = "the file ends inside the pixels (" + std::to_string(fileSize - kHeaderBytes) +
                 " bytes of the " + std::to_string(pixelBytes) + " a " + SizeText(width, height) +
                 " image needs)";
        return false;
    }
    if (!Allocate(image, width, height))
    {
        reason = "not enough memory for a " + SizeText(width, height) + " image";
        return false;
    }
    if (File::Read(fh, image.pixels.get(), image.pixelBytes) != File::Error::SUCCESS)
    {
        reason = "cannot read its pixels";
        return false;
    }
    image.width = width;
    image.height = height;
    image.format = format;
    // Alpha follows from the kind, not the format: 0 and 3 share a format, but only 3 carries
    // alpha.
    image.hasAlpha = kind == 2 || kind == 3;
    return true;
}

} // namespace

bool TextureImage::Read(const char* fileName, std::string& reason)
{
    *this = TextureImage{};
    const OpenFile file(fileName);
    if (!file.handle)
    {
        reason = std::string("cannot open: ") + File::LastOpenFailure();
        return false;
    }

    // The size only says whether the image's bytes can be there at all; it never decides how
    // much is read.
    unsigned long size = 0;
    // The position at the end of the file is its size. The seek back is needed because the
    // signature is read from the start.
    if (File::Seek(file.handle, File::Position::END, 0) != File::Error::SUCCESS ||
        File::Tell(file.handle, size) != File::Error::SUCCESS ||
        File::Seek(file.handle, File::Position::BEGIN, 0) != File::Error::SUCCESS)
    {
        reason = "cannot tell its size";
        return false;
    }

    std::uint8_t head[kHeaderBytes] = {};
    // The size test comes first so that a very short file is not read at all. A failed read or a
    // mismatch moves on to the texture branches, which rewind and read the whole header again.
    if (size >= PngReader::kSignatureBytes &&
        File::Read(file.handle, head, PngReader::kSignatureBytes) == File::Error::SUCCESS &&
        PngReader::HasSignature(head, PngReader::kSignatureBytes))
    {
        // Once the signature matches there is no second try as a texture file: a failed decode
        // goes on to the clearing below with its PNG reason intact.
        if (ReadPng(file.handle, *this, reason))
            return true;
    }
    else if (size < kHeaderBytes)
    {
        reason = "not a texture file or PNG (" + std::to_string(size) +
                 " bytes, shorter than a texture file's 20-byte header)";
    }
    else if (File::Seek(file.handle, File::Position::BEGIN, 0) != File::Error::SUCCESS ||
             File::Read(file.handle, head, kHeaderBytes) != File::Error::SUCCESS)
    {
        reason = "cannot read its header";
    }
    else if (ReadTextureFile(file.handle, head, size, *this, reason))
    {
        return true;
    }
    *this = TextureImage{};
    return false;
}

} // namespace Veko
