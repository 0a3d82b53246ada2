// Writes the 32 x 32 RGBA ship image the README's first game loads: a yellow arrow on a
// transparent ground.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// Fills a zeroed, and so fully transparent, RGBA buffer with a triangle that widens downward and
// has libpng write it to the path given, returning 2 on wrong usage and 1 when the write fails.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_ship_png out.png\n");
        return 2;
    }
    constexpr int side = 32;
    std::vector<png_byte> pixels(side * side * 4, 0);
    // Row y covers the columns within y / 2 of column 16: row 0 is one pixel, row 31 runs from 1
    // to 31.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (std::abs(x - side / 2) <= y / 2)
            {
                png_byte* p = &pixels[(y * side + x) * 4];
                p[0] = 255, p[1] = 220, p[2] = 0, p[3] = 255;
            }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = side;
    image.height = side;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, argv[1], 0, pixels.data(), 0, nullptr))
    {
        std::fprintf(stderr, "make_ship_png: cannot write %s: %s\n", argv[1], image.message);
        return 1;
    }
    return 0;
}
