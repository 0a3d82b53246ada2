// Load counting across the libraries of a run, kept in "./Veko/DLL_COUNT.bin".
#pragma once

namespace Veko
{

// Attach on construction, detach on destruction. Holds no fields: the count lives in the
// counter file, shared by every library that runs in the same current directory.
class LoadTracker
{
public:
    LoadTracker();
    ~LoadTracker();
    LoadTracker(const LoadTracker&) = delete;
    LoadTracker& operator=(const LoadTracker&) = delete;
};

namespace
{
// One tracker in every source unit that includes the diagnostics declarations.
[[maybe_unused]] LoadTracker loadTracker;
} // namespace

} // namespace Veko
