// The swap chain's hook for saved frames (VEKO_SAVE_FRAMES, SaveNextPresentedFrame).
#pragma once

#include "objects.h"

namespace platform::d3d11
{

// Called by Present once the back buffer holds the final image of the frame.
void CaptureFrame(const Texture2D& back);
// Whether the next CaptureFrame saves the frame (so that its bytes must be current).
bool FrameWillBeSaved();

} // namespace platform::d3d11
