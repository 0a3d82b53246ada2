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
// image as having no alpha (the alpha bytes are then 255). Back to PNG, the kinds with alpha
// give RGBA, the others RGB.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr std::size_t kHeaderBytes = 20;

struct Image
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool hasAlpha = false;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes
};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "vekotex: %s\n", message.c_str());
    return 1;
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

bool ReadFileBytes(const char* path, std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    bytes.clear();
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool WriteFileBytes(const char* path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::string ReadPng(const char* path, Image& image)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path))
        return std::string("cannot read ") + path + ": " + png.message;
    image.width = png.width;
    image.height = png.height;
    image.hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_RGBA;
    image.rgba.resize(std::size_t(PNG_IMAGE_SIZE(png)));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr))
    {
        const std::string message = png.message;
        png_image_free(&png);
        return std::string("cannot decode ") + path + ": " + message;
    }
    return {};
}

std::string WritePng(const char* path, const Image& image)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    std::vector<std::uint8_t> pixels;
    if (image.hasAlpha)
    {
        png.format = PNG_FORMAT_RGBA;
        pixels = image.rgba;
    }
    else
    {
        png.format = PNG_FORMAT_RGB;
        const std::size_t count = std::size_t(image.width) * image.height;
        pixels.resize(count * 3);
        for (std::size_t i = 0; i < count; ++i)
            std::memcpy(&pixels[i * 3], &image.rgba[i * 4], 3);
    }
    if (!png_image_write_to_file(&png, path, 0, pixels.data(), 0, nullptr))
        return std::string("cannot write ") + path + ": " + png.message;
    return {};
}

std::vector<std::uint8_t> EncodeTexture(const Image& image, bool bgra)
{
    const std::int32_t kind = image.hasAlpha ? (bgra ? 3 : 2) : (bgra ? 0 : 1);
    std::vector<std::uint8_t> bytes(kHeaderBytes + image.rgba.size(), 0);
    PutU32(&bytes[4], std::uint32_t(kind));
    PutU32(&bytes[8], image.width);
    PutU32(&bytes[12], image.height);
    std::uint8_t* out = bytes.data() + kHeaderBytes;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
    {
        const std::uint8_t* p = &image.rgba[i];
        const std::uint8_t alpha = image.hasAlpha ? p[3] : 0xff;
        out[i + 0] = bgra ? p[2] : p[0];
        out[i + 1] = p[1];
        out[i + 2] = bgra ? p[0] : p[2];
        out[i + 3] = alpha;
    }
    return bytes;
}

std::string DecodeTexture(const std::vector<std::uint8_t>& bytes, Image& image)
{
    if (bytes.size() < kHeaderBytes)
        return "shorter than its 20-byte header";
    const std::int32_t kind = std::int32_t(GetU32(&bytes[4]));
    if (kind < 0 || kind > 3)
        return "pixel kind " + std::to_string(kind) + " is not one of 0..3";
    image.width = GetU32(&bytes[8]);
    image.height = GetU32(&bytes[12]);
    if (image.width == 0 || image.height == 0)
        return "the image is empty";
    const std::uint64_t pixels = std::uint64_t(image.width) * image.height;
    if (pixels > (bytes.size() - kHeaderBytes) / 4)
        return "the pixels are cut short";
    image.hasAlpha = kind == 2 || kind == 3;
    const bool bgra = kind == 0 || kind == 3;
    image.rgba.resize(std::size_t(pixels) * 4);
    const std::uint8_t* in = bytes.data() + kHeaderBytes;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
    {
        image.rgba[i + 0] = bgra ? in[i + 2] : in[i + 0];
        image.rgba[i + 1] = in[i + 1];
        image.rgba[i + 2] = bgra ? in[i + 0] : in[i + 2];
        image.rgba[i + 3] = in[i + 3];
    }
    return {};
}

int Usage()
{
    std::fprintf(stderr, "usage: vekotex [--bgra] [--opaque] <input.png> <output.t.veko>\n"
                         "       vekotex --to-png <input.t.veko> <output.png>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool toPng = false, bgra = false, opaque = false;
    std::vector<const char*> paths;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--to-png")
            toPng = true;
        else if (arg == "--bgra")
            bgra = true;
        else if (arg == "--opaque")
            opaque = true;
        else if (arg.size() > 1 && arg[0] == '-')
            return Usage();
        else
            paths.push_back(argv[i]);
    }
    if (paths.size() != 2 || (toPng && (bgra || opaque)))
        return Usage();

    Image image;
    if (toPng)
    {
        std::vector<std::uint8_t> bytes;
        if (!ReadFileBytes(paths[0], bytes))
            return Fail(std::string("cannot read ") + paths[0]);
        const std::string problem = DecodeTexture(bytes, image);
        if (!problem.empty())
            return Fail(std::string(paths[0]) + ": " + problem);
        const std::string written = WritePng(paths[1], image);
        return written.empty() ? 0 : Fail(written);
    }

    const std::string problem = ReadPng(paths[0], image);
    if (!problem.empty())
        return Fail(problem);
    if (opaque)
        image.hasAlpha = false;
    if (!WriteFileBytes(paths[1], EncodeTexture(image, bgra)))
        return Fail(std::string("cannot write ") + paths[1]);
    return 0;
}
