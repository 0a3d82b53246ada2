/*
 * Builds the scene's texture and sprites and works out which pixels a sprite covers. It keeps no
 * state between calls: MakeSprites starts a new generator each time, so the same arguments give
 * the same sprites. SpriteTexels shapes its alpha with Ramp, while AppendSpans derives its rows
 * from the same Side that CoveredArea sums.
 */
#include "scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sidebyside
{

namespace
{

// The scene's generator: a linear congruential sequence whose 24 high bits make a value in
// [0, 1).
class Generator
{
public:
    float Next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on.
        r_ = r_ * 1664525u + 1013904223u;
        // The low 8 bits are dropped because they repeat soonest in such a sequence. A float holds
        // 24 bits exactly, so the largest result is 1 - 2^-24 and never rounds up to 1.
        return float(r_ >> 8 & 0xFFFFFFu) / float(1u << 24);
    }

private:
    std::uint32_t r_ = 12345u;
};

float Ramp(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

std::vector<std::uint8_t> SpriteTexels()
{
    std::vector<std::uint8_t> texels(kTextureSide * kTextureSide * 4);
    for (int y = 0; y < kTextureSide; ++y)
        for (int x = 0; x < kTextureSide; ++x)
        {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // The head: radius 12.5 about (16, 19), the edge ramping over 3 pixels inside it.
            float alpha = Ramp((12.5f - std::hypot(px - 16.0f, py - 19.0f)) / 3.0f);
            // The ears: upright ellipses above the head, reaching into it.
            for (const float ex : {10.5f, 21.5f})
            {
                const float e = std::hypot((px - ex) / 3.5f, (py - 7.0f) / 6.5f);
                // e is 1 on the ellipse's edge, and the factor 3.5 turns the rest into pixels
                // along the short axis. Taking the maximum joins ear and head without adding their
                // alphas.
                alpha = std::max(alpha, Ramp((1.0f - e) * 3.5f / 1.5f));
            }
            std::uint8_t* t = &texels[(y * kTextureSide + x) * 4];
            // With x and y up to 31 the colours stay within a byte: red 200 to 231, green 120 to
            // 213, blue 255 down to 131.
            t[0] = std::uint8_t(200 + x);
            t[1] = std::uint8_t(120 + 3 * y);
            t[2] = std::uint8_t(255 - 4 * x);
            t[3] = std::uint8_t(std::lround(255.0f * alpha));
        }
    return texels;
}

std::vector<Sprite> MakeSprites(int n, float globalScale)
{
    Generator g;
    std::vector<Sprite> sprites(std::size_t(std::max(n, 0)));
    for (Sprite& s : sprites)
    {
        // Five draws per sprite in a fixed order, so a larger n only adds sprites at the end. At
        // globalScale 1 the half diagonal stays below 32 * 1.5 * 0.7072 = 33.95 pixels, which the
        // margin of 35 keeps inside the target.
        s.x = 35.0f + g.Next() * 730.0f;
        s.y = 35.0f + g.Next() * 530.0f;
        s.angle = g.Next() * 360.0f;
        s.scale = (0.5f + g.Next()) * globalScale;
        s.turn = (g.Next() - 0.5f) * 6.0f;
    }
    return sprites;
}

double CoveredArea(const std::vector<Sprite>& sprites)
{
    double area = 0.0;
    for (const Sprite& s : sprites)
        area += double(Side(s)) * double(Side(s));
    return area;
}

void AppendSpans(const Sprite& s, float grow, std::vector<Span>& out)
{
    const float h = Side(s) * 0.5f + grow;
    const float a = s.angle * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(a), sn = std::sin(a);
    // Corners in order around the square, turned clockwise on screen (y down).
    float cx[4], cy[4];
    const float ux[4] = {-h, h, h, -h}, uy[4] = {-h, -h, h, h};
    float top = 1e30f, bottom = -1e30f;
    for (int i = 0; i < 4; ++i)
    {
        cx[i] = s.x + c * ux[i] - sn * uy[i];
        cy[i] = s.y + sn * ux[i] + c * uy[i];
        top = std::min(top, cy[i]);
        bottom = std::max(bottom, cy[i]);
    }
    // The first row whose centre is not above the top: 10.2 gives ceil(9.7) = 10, with its centre
    // at 10.5. The end row is exclusive by the same rule.
    const int y0 = std::max(0, int(std::ceil(top - 0.5f)));
    const int y1 = std::min(kHeight, int(std::ceil(bottom - 0.5f)));
    for (int y = y0; y < y1; ++y)
    {
        const float yc = float(y) + 0.5f;
        float left = 1e30f, right = -1e30f;
        for (int i = 0; i < 4; ++i)
        {
            const int j = (i + 1) & 3;
            const float ya = cy[i], yb = cy[j];
            // Skips edges that do not cross this row's centre line. Horizontal edges are among
            // them, so the division below never has a zero divisor.
            if ((yc < ya) == (yc < yb))
                continue;
            const float x = cx[i] + (yc - ya) / (yb - ya) * (cx[j] - cx[i]);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        const int x0 = std::max(0, int(std::ceil(left - 0.5f)));
        const int x1 = std::min(kWidth, int(std::ceil(right - 0.5f)));
        if (x0 < x1)
            out.push_back({y, x0, x1});
    }
}

} // namespace sidebyside
