// Whether a renderer's frame shows the scene: a renderer that draws nothing, or draws in the
// wrong place, must not report a time.
#pragma once

#include "scene.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sidebyside
{

struct FrameCheck
{
    std::uint64_t lit = 0;       // pixels that differ from the clear colour
    std::uint64_t stray = 0;     // of them, pixels away from every sprite
    std::uint64_t footprint = 0; // pixels inside at least one sprite's square
    std::uint64_t digest = 0;    // of all the frame's bytes (FNV-1a), to compare frames by
    bool ok = false;
    std::string problem; // why not, when not ok
};

// Looks at an 800 x 600 RGBA frame (rows top to bottom) drawn from `sprites`: no pixel more than
// 1.5 pixels away from every sprite's square may differ from the clear colour, and at least
// `minLitShare` of the pixels inside the squares must.
FrameCheck CheckFrame(const std::vector<Sprite>& sprites, const std::uint8_t* rgba,
                      double minLitShare);

// Writes the frame as a binary PPM (for a look at what a renderer drew); false on failure.
bool WritePpm(const std::string& path, const std::uint8_t* rgba);

} // namespace sidebyside
