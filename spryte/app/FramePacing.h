// FramePacing: how a frame waits before its present. The rule is the engine's: wait until
// 500 us before the end of the frame period in which the frame's work ended. The wait sleeps
// through the part of it that lies more than 2 ms before that point and spins the rest, so an
// idle game leaves the core alone without losing the spin's accuracy. Spinning throughout is
// kept for comparison (the pacing benchmark).
#pragma once

#include "../horlo/AnimTimer.h"
#include "../SpryteExport.h"

namespace Veko::FramePacing
{

enum class Wait
{
    SleepThenSpin, // the default
    Spin,
};

SPRYTE_API void SetWait(Wait wait);
SPRYTE_API Wait CurrentWait();

// What is left of a wait when the sleep ends: the spin's part.
SPRYTE_API AnimTime SpinPart();

// Waits until `timer` shows the deadline of the frame it times (started by its last Tic):
// (n + 1) frame periods less 500 us, n the whole periods elapsed. Returns at once when the
// frame ends within the last 500 us of its period.
SPRYTE_API void WaitForDeadline(const AnimTimer& timer);

} // namespace Veko::FramePacing
