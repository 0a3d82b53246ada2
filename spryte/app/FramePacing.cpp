#include <spryte/app/FramePacing.h>

#include <atomic>

namespace Veko::FramePacing
{

namespace
{
std::atomic<Wait> wait{Wait::SleepThenSpin};
} // namespace

void SetWait(Wait w)
{
    wait = w;
}

Wait CurrentWait()
{
    return wait;
}

AnimTime SpinPart()
{
    return 2 * AnimTime(AnimTime::MILLISECOND);
}

void WaitForDeadline(const AnimTimer& timer)
{
    const AnimTime period(AnimTime::FRAME);
    const AnimTime fine(AnimTime::MICROSECOND);

    AnimTime elapsed = timer.Toc();
    const int periods = AnimTime::Quotient(elapsed, period);
    const AnimTime deadline = (periods + 1) * period - 500 * fine;
    if (wait == Wait::SleepThenSpin && elapsed < deadline - SpinPart())
    {
        // The sleep may end late by the system's timer slack; the spin still ends on time as
        // long as that stays below the spin's part.
        AnimTimer::Sleep(deadline - SpinPart() - elapsed);
        elapsed = timer.Toc();
    }
    // Spin to just before the end of the current period; the synchronised present waits out
    // the rest.
    while (elapsed < deadline)
        elapsed = timer.Toc();
}

} // namespace Veko::FramePacing
