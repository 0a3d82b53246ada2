// What the parent asks a child process to measure and what the child answers, each one text
// line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sidebyside
{

struct MeasureRequest
{
    int sprites = 10000;
    float scale = 1.0f;       // the scene's global scale factor
    int warmupFrames = 10;    // frames drawn before the clock runs...
    double warmupSeconds = 1; // ...or fewer, once they have taken this long (at least one)
    int maxFrames = 200;      // frames timed at most...
    double budgetSeconds = 1; // ...or fewer, once they have taken this long (at least one)
    std::string savePath;     // where the checked frame goes as a PPM; empty: nowhere
};

struct MeasureResult
{
    bool ok = false;
    std::string problem; // when not ok
    int frames = 0;      // timed
    double medianMs = 0, minMs = 0, maxMs = 0;
    double cpuMs = 0; // CPU time of the whole process per frame, every thread counted
    std::uint64_t lit = 0, stray = 0, footprint = 0; // of the checked frame
    std::uint64_t digest = 0;                        // of the checked frame's bytes
    int threads = 0;                                 // the child process's threads
    double allocations = 0; // C++ heap allocations per timed frame, all threads
};

std::string ToLine(const MeasureRequest& r);
std::optional<MeasureRequest> ParseRequest(const std::string& line);
std::string ToLine(const MeasureResult& r);
MeasureResult ParseResult(const std::string& line);

} // namespace sidebyside
