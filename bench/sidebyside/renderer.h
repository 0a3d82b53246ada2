// One renderer of the side-by-side benchmark, as the measuring loop drives it, and the entry
// points that make each renderer in a child process and hand it to the loop.
#pragma once

#include "scene.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sidebyside
{

class Renderer
{
public:
    virtual ~Renderer() = default;
    // What draws, as the library reports itself.
    virtual std::string Describe() const = 0;
    // Makes what drawing these sprites takes; not timed.
    virtual void Prepare(const std::vector<Sprite>& sprites) = 0;
    // One frame: clear, every sprite turned a step (Advance) and drawn in order, and the work
    // finished, so that the frame is in memory when the call returns.
    virtual void Frame(std::vector<Sprite>& sprites) = 0;
    // The last frame, 800 x 600 RGBA, rows top to bottom; false when it cannot be read.
    virtual bool ReadBack(std::vector<std::uint8_t>& rgba) = 0;
    // The share of the sprites' squares the frame must light (the texture's disc and ears
    // light about half of a square).
    virtual double MinLitShare() const { return 0.25; }
};

// Hands a made renderer to the measuring loop and returns the process's exit status.
using Serve = std::function<int(Renderer&)>;

// Each makes its renderer and serves it; on a setup failure they throw std::runtime_error. The
// libraries take their thread counts from the environment the parent gave this process; the
// ceiling, which is this program's own loop, is told.
int RunSpryte(const Serve& serve);
int RunLlvmpipe(const Serve& serve);
int RunSdlSoftware(const Serve& serve);
int RunCeiling(const Serve& serve, unsigned threads);

} // namespace sidebyside
