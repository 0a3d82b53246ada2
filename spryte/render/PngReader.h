// PngReader: decodes a PNG image from any byte source into 8-bit RGBA rows, top row first.
//
// Every colour type and bit depth becomes RGBA8: grey and grey with alpha are spread to three
// channels, palettes are looked up (with their tRNS transparency), depths below 8 are widened
// and 16-bit samples are scaled to 8 bits. Samples are taken as they are stored, with no gamma
// or colour-space conversion, so a 16-bit sample v becomes round(v * 255 / 65535) whatever
// the file's chunks say, as an 8-bit image's samples stay what they are. Images without alpha
// get alpha 255. Decoding is row by row into the caller's buffer; the reader holds no copy of
// the image.
//
// Not part of the engine's interface: the texture loader and the texture tool both compile it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Veko
{

class PngReader
{
public:
    // Fills buffer with exactly size bytes of the source; false when the source cannot.
    using ReadFunction = bool (*)(void* source, std::uint8_t* buffer, std::size_t size);

    static constexpr std::size_t kSignatureBytes = 8;

    // True when the bytes begin with the PNG signature (size may be shorter than it: then
    // false).
    static bool HasSignature(const std::uint8_t* bytes, std::size_t size);

    // signatureBytesRead: how many bytes of the signature the caller has already taken from
    // the source (0 to 8).
    PngReader(ReadFunction read, void* source, std::size_t signatureBytesRead);
    ~PngReader();
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // Reads up to the image data. Refuses a width or height of 0 or above maxSide before any
    // pixel memory is needed.
    bool ReadHeader(std::uint32_t maxSide);
    std::uint32_t Width() const { return width; }
    std::uint32_t Height() const { return height; }
    // The image has an alpha channel or tRNS transparency.
    bool HasAlpha() const { return alpha; }

    // After ReadHeader: decodes the image into Height() rows of Width() * 4 bytes, rowStride
    // bytes apart, starting at rgba. Interlaced images are assembled in the same rows.
    bool ReadImage(std::uint8_t* rgba, std::size_t rowStride);

    // Why the last step failed.
    const char* Error() const { return error; }

private:
    friend struct PngCallbacks;

    void HeaderSteps(std::uint32_t maxSide);
    void ImageSteps(std::uint8_t* rgba, std::size_t rowStride);
    void SetError(const char* text);

    void* png = nullptr;  // png_structp
    void* info = nullptr; // png_infop
    ReadFunction read;
    void* source;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool alpha = false;
    int passes = 1;
    bool headerRead = false;
    char error[160] = "";
};

} // namespace Veko
