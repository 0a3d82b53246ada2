// The build banner shown when the first library of a run comes up.
#pragma once

#include <mutex>

namespace Veko
{

class LoadBanner
{
public:
    // printf-style, through the banner's own 256-character buffer and lock, to the
    // debugger output.
    static void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Shows the banner, at most once per library: lines 1 to 9 to the debugger output,
    // then lines 1 to 10 to standard output.
    static void ShowOnce();

    // Deletes every regular ".bin" file of the work folder, open as `folder`, at most once per
    // library. Links and other kinds of file stay, and so does what a link points to.
    static void CleanUpOnce(int folder);

private:
    LoadBanner() = default;
    static LoadBanner& Instance();

    bool bannerShown = false;
    bool cleanedUp = false;
    char buffer[256] = {};
    std::mutex lock;
};

} // namespace Veko
