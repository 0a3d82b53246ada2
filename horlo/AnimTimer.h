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

private:
    AnimTime start;
};

} // namespace Veko
