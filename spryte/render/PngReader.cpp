#include "PngReader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

// libpng reports errors by a long jump back to the step that started the work. The steps below
// are split so that the frames a jump leaves hold nothing with a destructor: ReadHeader and
// ReadImage only set the jump point and call the steps, and the callbacks touch plain memory.

namespace Veko
{

struct PngCallbacks
{
    static PngReader* Reader(png_structp png)
    {
        return static_cast<PngReader*>(png_get_error_ptr(png));
    }

    static void Error(png_structp png, png_const_charp message)
    {
        Reader(png)->SetError(message);
        png_longjmp(png, 1);
    }

    // Warnings (a damaged ancillary chunk, an odd colour profile) change nothing decoded here;
    // the game's output is not the place for them.
    static void Warning(png_structp, png_const_charp) {}

    static void Read(png_structp png, png_bytep buffer, std::size_t size)
    {
        PngReader* reader = static_cast<PngReader*>(png_get_io_ptr(png));
        if (!reader->read(reader->source, buffer, size))
            png_error(png, "the file ends inside the image");
    }
};

namespace
{

png_structp Png(void* png)
{
    return static_cast<png_structp>(png);
}

png_infop Info(void* info)
{
    return static_cast<png_infop>(info);
}

} // namespace

bool PngReader::HasSignature(const std::uint8_t* bytes, std::size_t size)
{
    return size >= kSignatureBytes &&
           png_sig_cmp(const_cast<png_bytep>(bytes), 0, kSignatureBytes) == 0;
}

PngReader::PngReader(ReadFunction readFunction, void* sourceData, std::size_t signatureBytesRead)
    : read(readFunction), source(sourceData)
{
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, PngCallbacks::Error,
                                           PngCallbacks::Warning);
    if (!p)
    {
        SetError("not enough memory for the decoder");
        return;
    }
    png_infop i = png_create_info_struct(p);
    if (!i)
    {
        png_destroy_read_struct(&p, nullptr, nullptr);
        SetError("not enough memory for the decoder");
        return;
    }
    png_set_read_fn(p, this, PngCallbacks::Read);
    png_set_sig_bytes(
        p, int(signatureBytesRead < kSignatureBytes ? signatureBytesRead : kSignatureBytes));
    png = p;
    info = i;
}

PngReader::~PngReader()
{
    if (png)
    {
        png_structp p = Png(png);
        png_infop i = Info(info);
        png_destroy_read_struct(&p, &i, nullptr);
    }
}

void PngReader::SetError(const char* text)
{
    std::strncpy(error, text ? text : "unknown error", sizeof error - 1);
    error[sizeof error - 1] = '\0';
}

bool PngReader::ReadHeader(std::uint32_t maxSide)
{
    if (!png || headerRead)
    {
        if (headerRead)
            SetError("the header was read already");
        return false;
    }
    if (setjmp(png_jmpbuf(Png(png))))
        return false;
    HeaderSteps(maxSide);
    headerRead = true;
    return true;
}

void PngReader::HeaderSteps(std::uint32_t maxSide)
{
    png_structp p = Png(png);
    png_infop i = Info(info);
    png_read_info(p, i);

    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(p, i, &w, &h, &depth, &colour, nullptr, nullptr, nullptr);
    if (w == 0 || h == 0 || w > maxSide || h > maxSide)
    {
        char text[sizeof error];
        std::snprintf(text, sizeof text, "the image is %u x %u pixels; the sides must be 1 to %u",
                      unsigned(w), unsigned(h), unsigned(maxSide));
        png_error(p, text);
    }
    const bool transparency = png_get_valid(p, i, PNG_INFO_tRNS) != 0;

    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(p);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(p);
    if (transparency)
        png_set_tRNS_to_alpha(p);
    if (depth == 16)
        png_set_scale_16(p);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(p);
    const bool hasAlphaChannel = (colour & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
    if (!hasAlphaChannel)
        png_set_filler(p, 0xFF, PNG_FILLER_AFTER);
    passes = png_set_interlace_handling(p);
    png_read_update_info(p, i);
    if (png_get_rowbytes(p, i) != std::size_t(w) * 4)
        png_error(p, "the decoder does not give four bytes a pixel");

    width = w;
    height = h;
    alpha = hasAlphaChannel;
}

bool PngReader::ReadImage(std::uint8_t* rgba, std::size_t rowStride)
{
    if (!headerRead)
    {
        SetError("the header was not read");
        return false;
    }
    if (setjmp(png_jmpbuf(Png(png))))
        return false;
    ImageSteps(rgba, rowStride);
    return true;
}

void PngReader::ImageSteps(std::uint8_t* rgba, std::size_t rowStride)
{
    png_structp p = Png(png);
    // An interlaced image comes in passes of sparse pixels; each pass adds its pixels to the
    // rows the earlier passes filled, so that the last one leaves the whole image.
    for (int pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < height; ++y)
            png_read_row(p, rgba + std::size_t(y) * rowStride, nullptr);
}

} // namespace Veko
