/*
 * Turns the sprite list into per-pixel masks and holds a drawn frame against them to reach one
 * verdict, with counts, a digest and a reason. The sprites are taken where they stand, so the list
 * must already be in the state the frame shows. A frame can also be saved as an image, whatever
 * its verdict.
 */
#include "frame_check.h"

#include <cstdio>

namespace sidebyside
{

namespace
{

// Spans are half-open, x1 being one past the last pixel, and are written without a bounds check,
// so they must lie inside the frame. Overlapping sprites set the same byte, so a pixel counts
// once.
std::vector<std::uint8_t> Mask(const std::vector<Sprite>& sprites, float grow)
{
    std::vector<std::uint8_t> mask(std::size_t(kWidth) * kHeight, 0);
    std::vector<Span> spans;
    for (const Sprite& s : sprites)
    {
        spans.clear();
        AppendSpans(s, grow, spans);
        for (const Span& sp : spans)
            for (int x = sp.x0; x < sp.x1; ++x)
                mask[std::size_t(sp.y) * kWidth + std::size_t(x)] = 1;
    }
    return mask;
}

} // namespace

FrameCheck CheckFrame(const std::vector<Sprite>& sprites, const std::uint8_t* rgba,
                      double minLitShare)
{
    FrameCheck c;
    const std::vector<std::uint8_t> inside = Mask(sprites, 0.0f);
    const std::vector<std::uint8_t> near = Mask(sprites, 1.5f);
    for (std::size_t i = 0; i < inside.size(); ++i)
    {
        const std::uint8_t* p = rgba + 4 * i;
        // Alpha is left out here, though the digest below takes it in.
        const bool lit = p[0] != kClear[0] || p[1] != kClear[1] || p[2] != kClear[2];
        c.lit += lit;
        c.stray += lit && !near[i];
        c.footprint += inside[i];
    }
    // FNV-1a, 64 bits.
    c.digest = 14695981039346656037ull;
    for (std::size_t i = 0; i < inside.size() * 4; ++i)
        c.digest = (c.digest ^ rgba[i]) * 1099511628211ull;
    char text[160];
    // Stray pixels are reported first. With a share of 0.5 and a footprint of 1000, 499 lit pixels
    // fail and 500 pass; a frame with nothing lit fails even at share 0.
    if (c.stray != 0)
        std::snprintf(text, sizeof text, "%llu pixels drawn away from every sprite",
                      static_cast<unsigned long long>(c.stray));
    else if (double(c.lit) < minLitShare * double(c.footprint) || c.lit == 0)
        std::snprintf(text, sizeof text, "only %llu of the sprites' %llu pixels drawn",
                      static_cast<unsigned long long>(c.lit),
                      static_cast<unsigned long long>(c.footprint));
    else
        text[0] = 0;
    c.problem = text;
    c.ok = c.problem.empty();
    return c;
}

bool WritePpm(const std::string& path, const std::uint8_t* rgba)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
    bool written = true;
    std::vector<std::uint8_t> row(std::size_t(kWidth) * 3);
    for (int y = 0; y < kHeight && written; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
            for (int k = 0; k < 3; ++k)
                row[std::size_t(x) * 3 + std::size_t(k)] =
                    rgba[(std::size_t(y) * kWidth + std::size_t(x)) * 4 + std::size_t(k)];
        written = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    // Closing comes first, so the file is closed after a failed write too, and a failed final
    // flush counts as a failure.
    return std::fclose(f) == 0 && written;
}

} // namespace sidebyside
