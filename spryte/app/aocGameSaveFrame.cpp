// aocGame::SaveNextFrame: the platform layer writes the frame when it is presented.

#include <spryte/app/aocGame.h>

#include "platform/frame_capture.h"

namespace Veko
{

void aocGame::SaveNextFrame(const char* pngFile)
{
    platform::SaveNextPresentedFrame(pngFile);
}

} // namespace Veko
