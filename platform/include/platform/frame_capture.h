// Presented frames as PNG files: for golden-image tests, screenshots and bug reports.
//
//   VEKO_SAVE_FRAMES=dir          every presented frame goes to dir/frame-000001.png,
//                                 dir/frame-000002.png, ... (numbered by frame from 1; the
//                                 folder is made when missing)
//   VEKO_SAVE_FRAMES_EVERY=k      only every k-th frame (k, 2k, 3k, ...)
//
// The image is the back buffer as shown, red, green and blue, 8 bits each; the alpha channel
// is dropped because the window does not show it either.
#pragma once

#include "winapi/wintypes.h"

namespace platform
{

// Asks for the next presented frame to be written to the PNG file `path` (folders must exist).
// A later call before that frame replaces the earlier request; null or "" cancels it. A file
// that cannot be written gives a warning on standard error.
WINAPI_EXPORT void SaveNextPresentedFrame(const char* path);

// Writes `width` x `height` pixels of 4 bytes (rows `rowPitch` bytes apart, top row first,
// red first or, with `bgra`, blue first) as an 8-bit RGB PNG. False when the file cannot be
// written.
WINAPI_EXPORT bool WritePixelsToPng(const char* path, const void* pixels, UINT width, UINT height,
                                    UINT rowPitch, bool bgra);

} // namespace platform
