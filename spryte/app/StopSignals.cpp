// Ctrl-C and SIGTERM end a running game through its close button's path instead of killing the
// process, so that the content is unloaded, the device released and the load counter counted
// down.

#include "EngineState.h"

#include <atomic>
#include <csignal>
#include <signal.h>

namespace Veko::EngineState
{

namespace
{

// Read by the frame loop, written by the handler: lock-free, hence safe in a handler.
std::atomic<int> stopRequested{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Runs only on the thread that runs the game, as the frame loop does.
int installDepth = 0;

struct Handled
{
    int signal;
    bool ours = false;
    struct sigaction previous
    {
    };
};
Handled handled[] = {{SIGINT}, {SIGTERM}};

extern "C" void OnStopSignal(int signal)
{
    // Only async-signal-safe calls here.
    if (stopRequested.exchange(1) == 0)
        return;
    // Asked again before the loop took the first request: the loop may be stuck in a hook, so
    // the signal gets its usual action (delivered once this handler returns).
    struct sigaction usual
    {
    };
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    raise(signal);
}

} // namespace

void InstallStopSignals()
{
    if (installDepth++ > 0)
        return;
    stopRequested = 0;
    for (Handled& h : handled)
    {
        h.ours = false;
        struct sigaction current
        {
        };
        // A signal the program handles or ignores itself keeps its action.
        if (sigaction(h.signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO))
            continue;
        struct sigaction ours
        {
        };
        ours.sa_handler = &OnStopSignal;
        sigemptyset(&ours.sa_mask);
        for (const Handled& other : handled)
            sigaddset(&ours.sa_mask, other.signal);
        // Other system calls of the game go on as if nothing happened; the pacing's sleep ends
        // early, which is what a stop wants.
        ours.sa_flags = SA_RESTART;
        h.ours = sigaction(h.signal, &ours, &h.previous) == 0;
    }
}

void RestoreStopSignals()
{
    if (installDepth == 0 || --installDepth > 0)
        return;
    for (Handled& h : handled)
    {
        if (h.ours)
            sigaction(h.signal, &h.previous, nullptr);
        h.ours = false;
    }
}

bool TakeStopRequest()
{
    return stopRequested.exchange(0) != 0;
}

} // namespace Veko::EngineState
