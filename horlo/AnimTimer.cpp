#include "AnimTimer.h"
#include "HorloTesting.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <time.h>
#include <vector>

namespace Veko
{

namespace
{

struct Source
{
    HorloTesting::ClockSource read;
    void* user;
};

std::atomic<const Source*> gSource{nullptr};

struct Sink
{
    HorloTesting::SleepSink sleep;
    void* user;
};

std::atomic<const Sink*> gSink{nullptr};

std::int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

AnimTime Now()
{
    const Source* source = gSource.load(std::memory_order_acquire);
    const std::int64_t ns = source ? source->read(source->user) : MonotonicNanoseconds();
    return AnimTime::FromNanoseconds(ns);
}

} // namespace

namespace HorloTesting
{

void SetClockSource(ClockSource read, void* user)
{
    // Each record stays allocated (and reachable) for the life of the process, so that a
    // reader on another thread never sees one freed under it.
    static std::mutex lock;
    static auto* records = new std::vector<std::unique_ptr<Source>>;
    const Source* next = nullptr;
    if (read)
    {
        std::lock_guard<std::mutex> hold(lock);
        records->push_back(std::make_unique<Source>(Source{read, user}));
        next = records->back().get();
    }
    gSource.store(next, std::memory_order_release);
}

void SetSleepSink(SleepSink sleep, void* user)
{
    // Kept for the life of the process, as the clock sources are.
    static std::mutex lock;
    static auto* records = new std::vector<std::unique_ptr<Sink>>;
    const Sink* next = nullptr;
    if (sleep)
    {
        std::lock_guard<std::mutex> hold(lock);
        records->push_back(std::make_unique<Sink>(Sink{sleep, user}));
        next = records->back().get();
    }
    gSink.store(next, std::memory_order_release);
}

} // namespace HorloTesting

AnimTimer::AnimTimer() : start(Now()) {}

AnimTimer::~AnimTimer() = default;

void AnimTimer::Tic()
{
    start = Now();
}

AnimTime AnimTimer::Toc() const
{
    return Now() - start;
}

AnimTime AnimTimer::Lap()
{
    const AnimTime now = Now();
    const AnimTime ran = now - start;
    start = now;
    return ran;
}

void AnimTimer::Sleep(const AnimTime& span)
{
    const std::int64_t ns = span.Ticks() / AnimTime::TICKS_PER_NANOSECOND;
    if (ns <= 0)
        return;
    if (const Sink* sink = gSink.load(std::memory_order_acquire))
    {
        sink->sleep(sink->user, ns);
        return;
    }
    timespec length{};
    length.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    length.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    // A signal ends the sleep early; the caller reads its clock again anyway.
    clock_nanosleep(CLOCK_MONOTONIC, 0, &length, nullptr);
}

} // namespace Veko
