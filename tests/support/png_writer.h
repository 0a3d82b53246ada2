// PNG files of any colour type and bit depth, written with libpng's own encoder from raw
// samples, for the loader and converter tests.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace png_files
{

struct PngContent
{
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    int colourType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    bool interlaced = false;
    // Each row's samples packed as the PNG stores them (big-endian for 16 bits).
    std::vector<std::vector<std::uint8_t>> rows;
    std::vector<png_color> palette;
    std::vector<std::uint8_t> paletteAlpha; // tRNS for a palette image
    bool hasTransparentColour = false;      // tRNS for a grey or RGB image
    png_color_16 transparentColour{};
    bool srgbChunk = false;
};

namespace png_writer_detail
{

inline void Append(png_structp png, png_bytep data, std::size_t size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

inline void Flush(png_structp) {}

// Plain frames only between the jump point and libpng.
inline bool Encode(png_structp png, png_infop info, const PngContent& content, png_bytep* rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, content.width, content.height, content.bitDepth, content.colourType,
                 content.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!content.palette.empty())
        png_set_PLTE(png, info, content.palette.data(), int(content.palette.size()));
    if (!content.paletteAlpha.empty())
        png_set_tRNS(png, info, content.paletteAlpha.data(), int(content.paletteAlpha.size()),
                     nullptr);
    if (content.hasTransparentColour)
        png_set_tRNS(png, info, nullptr, 0, &content.transparentColour);
    if (content.srgbChunk)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

} // namespace png_writer_detail

// The file's bytes; empty when libpng refuses the description.
inline std::vector<std::uint8_t> EncodePng(const PngContent& content)
{
    std::vector<std::uint8_t> out;
    std::vector<png_bytep> rows;
    for (const auto& row : content.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    png_set_write_fn(png, &out, png_writer_detail::Append, png_writer_detail::Flush);
    const bool written = png_writer_detail::Encode(png, info, content, rows.data());
    png_destroy_write_struct(&png, &info);
    if (!written)
        out.clear();
    return out;
}

// The checksum of a PNG chunk (CRC-32, reflected, polynomial 0xEDB88320).
inline std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
    {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The file with another size in its header (and the header's checksum to match): a file that
// claims an image its data does not hold.
inline std::vector<std::uint8_t> WithClaimedSize(std::vector<std::uint8_t> png, std::uint32_t width,
                                                 std::uint32_t height)
{
    // IHDR's width and height at 16 and 20; its checksum over type and data at 29.
    auto put32 = [&](std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            png[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
    };
    put32(16, width);
    put32(20, height);
    put32(29, Crc32(png.data() + 12, 17));
    return png;
}

} // namespace png_files
