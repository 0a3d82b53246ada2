// The sprite scene every renderer of the side-by-side benchmark draws: an 800 x 600 RGBA8
// target, one 32 x 32 texture with straight alpha, and N sprites placed, turned and scaled by a
// fixed generator, each turning a little further every frame.
//
// Coordinates are pixels from the target's top-left corner, y downwards; a positive angle turns
// a sprite clockwise on screen. Every sprite lies fully inside the target.
#pragma once

#include <cstdint>
#include <vector>

namespace sidebyside
{

constexpr int kWidth = 800, kHeight = 600;
constexpr int kTextureSide = 32;
// The clear colour, opaque black: a covered pixel that shows anything differs from it.
constexpr std::uint8_t kClear[4] = {0, 0, 0, 255};

struct Sprite
{
    float x, y;  // centre
    float angle; // degrees
    float scale; // of the 32 x 32 square
    float turn;  // degrees added to the angle each frame
};

// The texture's texels, RGBA8 with straight alpha, rows top to bottom: a soft-edged disc with
// two ears on a clear ground.
std::vector<std::uint8_t> SpriteTexels();

// The first n sprites of the generator, their scales multiplied by globalScale (0.125 gives the
// tiny-sprite case).
std::vector<Sprite> MakeSprites(int n, float globalScale);

// One frame's turn of one sprite.
inline void Advance(Sprite& s)
{
    s.angle += s.turn;
    if (s.angle >= 360.0f)
        s.angle -= 360.0f;
    else if (s.angle < 0.0f)
        s.angle += 360.0f;
}

// Side of a sprite's square on screen, in pixels.
inline float Side(const Sprite& s)
{
    return float(kTextureSide) * s.scale;
}

// The area the sprites cover, counted with overlaps: the sum of their squares' areas.
double CoveredArea(const std::vector<Sprite>& sprites);

// A horizontal run of pixels [x0, x1) of row y.
struct Span
{
    int y, x0, x1;
};

// The pixels whose centres lie inside the sprite's square grown by `grow` pixels on every side,
// as spans appended to `out`, rows top to bottom, clipped to the target.
void AppendSpans(const Sprite& s, float grow, std::vector<Span>& out);

} // namespace sidebyside
