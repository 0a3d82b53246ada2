// TextureImage: the pixels of one image file, read for the texture loader.
//
// Two kinds of file are taken, told apart by their first bytes. A PNG (it starts with the PNG
// signature) is decoded to R8G8B8A8, with alpha when the image has an alpha channel or
// transparency. Anything else is a texture file: a 20-byte header (kind at offset 4, width at
// 8, height at 12, little-endian) followed by width * height pixels of 4 bytes, top row first;
// kinds 0 and 3 are B8G8R8A8, 1 and 2 R8G8B8A8, 2 and 3 carry alpha.
//
// Either way the sides must be 1 to kMaxSide, and exactly the image's bytes are read: the
// header first, then width * height * 4 bytes of pixels, which must all be in the file, so a
// file's size never decides how much is read or held. A file that is not a usable image is
// refused with the reason, never half taken.
#pragma once

#include "../Platform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Veko
{

struct TextureImage
{
    // The largest side the device takes.
    static constexpr std::uint32_t kMaxSide = 16384;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    bool hasAlpha = false;
    // width * height * 4 bytes, top row first. Taken without clearing, so that a file that
    // claims a large image but ends early costs no more than the bytes it held.
    std::unique_ptr<std::uint8_t[]> pixels;
    std::size_t pixelBytes = 0;

    // Reads the named file (names are resolved by the file library). On failure returns false,
    // leaves the image empty and says why in reason. Never throws: a failed allocation is a
    // refusal like any other.
    bool Read(const char* fileName, std::string& reason);
};

} // namespace Veko
