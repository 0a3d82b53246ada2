// AnimTimer: a stopwatch on the monotonic clock. Tic restarts it, Toc reads the time since.
#pragma once

#include "AnimTime.h"
#include "HorloExport.h"

namespace Veko
{

class HORLO_API AnimTimer
{
public:
    // A new timer runs from the moment of construction.
    AnimTimer();
    ~AnimTimer();

    void Tic();
    AnimTime Toc() const;
    // Tic and the Toc just before it in one reading of the clock: restarts the timer and
    // returns the time it had run.
    AnimTime Lap();

    // Puts the calling thread to sleep for about `span` (at least that long, unless a signal
    // ends the sleep early); a test clock is moved on by `span` instead. Nothing for spans of
    // zero or less.
    static void Sleep(const AnimTime& span);

private:
    AnimTime start;
};

} // namespace Veko
