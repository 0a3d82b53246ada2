// Saved frames: every presented frame (or every k-th) into a folder, and one-off requests for
// the next frame, as PNG files.

#include "frame_capture.h"

#include "platform/frame_capture.h"
#include "platform/warning.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#if VEKO_D3D11_WITH_PNG
#include <png.h>
#endif

namespace platform
{

namespace
{

// Decides at each present whether the back buffer goes to disk, and writes it as an RGB PNG. Two
// sources can ask for a frame: a one-off path left by SaveNextPresentedFrame, and the environment
// settings for a folder and an interval. FrameWillBeSaved looks ahead without using up the
// request, so it has to be asked before CaptureFrame, which advances the frame count and takes the
// request. The lock guards the requested path.
std::mutex requestLock;
std::string requested; // the next frame's file, empty when none is asked for

// The frames presented in this process: the number in the saved files' names.
unsigned long long framesPresented = 0;

struct FolderSetting
{
    std::string folder;
    unsigned long long every = 1;
};

// Read once: the settings are meant for a whole run.
const FolderSetting& Setting()
{
    // The static's initialiser runs once, so the folder is made and a bad setting reported a
    // single time; later changes to the environment have no effect.
    static const FolderSetting setting = []
    {
        FolderSetting s;
        if (const char* folder = std::getenv("VEKO_SAVE_FRAMES"))
            s.folder = folder;
        if (const char* every = std::getenv("VEKO_SAVE_FRAMES_EVERY"); every && *every)
        {
            char* end = nullptr;
            // strtoull sets errno on overflow but never clears it, so an old error would otherwise
            // look like a bad number.
            errno = 0;
            const unsigned long long k = std::strtoull(every, &end, 10);
            // Rejects trailing text such as "10x", overflow, and zero, which would be a modulo by
            // zero later. The sign is tested because strtoull accepts "-1" and wraps it to a huge
            // value.
            if (*end != '\0' || errno != 0 || k == 0 || every[0] == '-')
                Warn("VEKO_SAVE_FRAMES_EVERY=%s is not a whole number above 0: every frame is "
                     "saved",
                     every);
            else
                s.every = k;
        }
        if (!s.folder.empty())
        {
            std::error_code ec;
            std::filesystem::create_directories(s.folder, ec);
            if (ec)
                Warn("VEKO_SAVE_FRAMES: cannot make the folder %s (%s)", s.folder.c_str(),
                     ec.message().c_str());
        }
        return s;
    }();
    return setting;
}

} // namespace

void SaveNextPresentedFrame(const char* path)
{
    std::lock_guard<std::mutex> hold(requestLock);
    // The path is copied. A second request before the next present replaces the first, and null
    // cancels it.
    requested = path ? path : "";
}

#if VEKO_D3D11_WITH_PNG

bool WritePixelsToPng(const char* path, const void* pixels, UINT width, UINT height, UINT rowPitch,
                      bool bgra)
{
    if (!path || !pixels || width == 0 || height == 0)
        return false;
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One RGB row, converted from the 4-byte texels.
    std::vector<png_byte> row(std::size_t(width) * 3);
    bool ok = png && info;
    // libpng reports errors by jumping back here with a nonzero value, which leads to the else
    // branch and the shared cleanup. The row buffer is declared before this point so that the jump
    // skips no destructor.
    if (ok && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        // Fast compression: saving every frame of a run must not slow it to a crawl.
        png_set_compression_level(png, 3);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const auto* base = static_cast<const unsigned char*>(pixels);
        for (UINT y = 0; y < height; ++y)
        {
            // Rows are found by rowPitch, in bytes, which may be larger than width * 4.
            const unsigned char* in = base + std::size_t(y) * rowPitch;
            for (UINT x = 0; x < width; ++x, in += 4)
            {
                // Bytes 10, 20, 30, 255 of a BGRA texel become 30, 20, 10; alpha is dropped.
                row[x * 3 + 0] = bgra ? in[2] : in[0];
                row[x * 3 + 1] = in[1];
                row[x * 3 + 2] = bgra ? in[0] : in[2];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    else
        ok = false;
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Closing flushes buffered data, so a full disk may only show up here. After any failure the
    // partial file is removed.
    if (std::fclose(file) != 0)
        ok = false;
    if (!ok)
        std::remove(path);
    return ok;
}

#else

bool WritePixelsToPng(const char*, const void*, UINT, UINT, UINT, bool)
{
    static std::once_flag told;
    std::call_once(told, [] { Warn("frames cannot be saved: built without libpng"); });
    return false;
}

#endif

namespace d3d11
{

bool FrameWillBeSaved()
{
    {
        std::lock_guard<std::mutex> hold(requestLock);
        if (!requested.empty())
            return true;
    }
    const FolderSetting& setting = Setting();
    // The + 1 stands for the increment CaptureFrame makes first: with every = 3 and two frames
    // presented, the coming frame is the third and is saved.
    return !setting.folder.empty() && (framesPresented + 1) % setting.every == 0;
}

void CaptureFrame(const Texture2D& back)
{
    ++framesPresented;
    std::string once;
    {
        std::lock_guard<std::mutex> hold(requestLock);
        // Swapping with an empty string takes the request and clears it in one step, so it serves
        // one frame. The slow file writing happens after the lock is released.
        once.swap(requested);
    }
    const FolderSetting& setting = Setting();
    if (once.empty() && (setting.folder.empty() || framesPresented % setting.every != 0))
        return;

    const bool bgra = back.Format() == DXGI_FORMAT_B8G8R8A8_UNORM;
    const auto save = [&](const std::string& path)
    {
        if (!WritePixelsToPng(path.c_str(), back.pixels.data(), back.Width(), back.Height(),
                              back.rowPitch, bgra))
            Warn("cannot write the frame to %s", path.c_str());
    };
    if (!once.empty())
        save(once);
    if (!setting.folder.empty() && framesPresented % setting.every == 0)
    {
        char name[32];
        // Six digits are a minimum: frame 7 gives frame-000007.png, and larger numbers grow wider.
        // Even 20 digits need only 31 bytes with the terminator.
        std::snprintf(name, sizeof name, "frame-%06llu.png", framesPresented);
        save((std::filesystem::path(setting.folder) / name).string());
    }
}

} // namespace d3d11

} // namespace platform
