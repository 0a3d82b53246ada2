// The cells of the examples' sprite sheet (spryte/data/examples/sheet.png, drawn by
// examples/make_sheet.py): 64 x 64 texels each, four to a row.
#pragma once

#include <spryte/Spryte.h>

#include <cstdint>

namespace showcase
{

enum Cell : int
{
    kGem = 0, // four frames, 0 to 3
    kStar = 4,
    kCloud = 5,
    kGlow = 6,
    kBunny = 7,
    kTree = 8,
    kBalloon = 9,
    kMoon = 10,
    kSaucer = 11,
    kBird = 12, // four frames, 12 to 15
};

inline Veko::aocRect CellRect(int cell)
{
    return {float(cell % 4 * 64), float(cell / 4 * 64), 64.0f, 64.0f};
}

// A repeatable number from 0 to 1 for a seed: the scene looks the same on every run.
inline float Noise(std::uint32_t seed)
{
    seed ^= seed >> 16;
    seed *= 0x7feb352dU;
    seed ^= seed >> 15;
    seed *= 0x846ca68bU;
    seed ^= seed >> 16;
    return float(seed & 0xFFFFFF) / float(0xFFFFFF);
}

} // namespace showcase
