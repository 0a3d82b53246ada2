// The rasterizer's thread pool (see pool.h).
#include "pool.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <system_error>

#include <pthread.h>

#include <emmintrin.h>

namespace platform::raster
{

namespace
{

// How long a thread keeps looking for the next run after a job, and how long the caller polls
// for the other threads' last jobs before it sleeps.
constexpr std::chrono::microseconds kIdleSpin{kPoolIdleSpinMicroseconds};
constexpr std::chrono::microseconds kCallerSpin{200};

// Polls `ready` for up to `limit`; true once it holds.
template <class Ready>
bool SpinUntil(const Ready& ready, std::chrono::microseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (int i = 0;; ++i)
    {
        if (ready())
            return true;
        _mm_pause();
        if ((i & 63) == 63 && std::chrono::steady_clock::now() > end)
            return false;
    }
}

} // namespace

Pool& Pool::Get()
{
    static Pool pool;
    return pool;
}

Pool::Pool()
{
    std::uint32_t n = std::max(std::thread::hardware_concurrency(), 1u);
    if (const char* env = std::getenv("VEKO_RASTER_THREADS"))
    {
        const long v = std::strtol(env, nullptr, 10);
        if (v >= 1)
            n = static_cast<std::uint32_t>(std::min(v, 256L));
    }
    // Where threads cannot be had, runs use the ones there are (or only the caller).
    try
    {
        for (std::uint32_t i = 1; i < n; ++i)
            threads_.emplace_back([this] { Loop(); });
    }
    catch (const std::system_error&)
    {
    }
    if (!threads_.empty())
        pthread_atfork(nullptr, nullptr, [] { Get().ForgetThreadsInChild(); });
}

void Pool::ForgetThreadsInChild()
{
    // Only the forking thread lives on in a child process. Joining the others' handles would
    // wait on threads that do not exist, and the mutexes and condition variables may hold the
    // state of a thread that was inside them: the child starts afresh with no pool threads,
    // so its runs are the caller's alone. The handles are moved out of reach, never destroyed
    // (destroying a joinable one ends the process).
    alignas(std::vector<std::thread>) static unsigned char parked[sizeof(std::vector<std::thread>)];
    new (parked) std::vector<std::thread>(std::move(threads_));
    threads_.clear();
    new (&dispatch_) std::mutex;
    new (&m_) std::mutex;
    new (&wake_) std::condition_variable;
    new (&finishedCv_) std::condition_variable;
}

Pool::~Pool()
{
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_.store(true);
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

bool Pool::Post(std::uint32_t count, std::uint32_t threads, Task task, const void* job)
{
    if (count == 0)
        return true;
    std::unique_lock<std::mutex> owner(dispatch_, std::try_to_lock);
    if (!owner.owns_lock() || threads_.empty() || threads < 2)
        return false;
    const std::uint32_t helpers = std::min<std::uint32_t>(
        {count - 1, threads - 1, static_cast<std::uint32_t>(threads_.size())});
    std::uint32_t generation;
    {
        std::lock_guard<std::mutex> lock(m_);
        task_ = task;
        job_ = job;
        count_ = count;
        seats_ = helpers;
        done_.store(0, std::memory_order_relaxed);
        generation = static_cast<std::uint32_t>(claim_.load() >> 32) + 1;
        taken_.store(std::uint64_t{generation} << 32, std::memory_order_relaxed);
        claim_.store(std::uint64_t{generation} << 32, std::memory_order_release);
    }
    // A run with jobs for every thread and several each wakes them all at once (woken one by
    // one, the last would start some wake-ups after the first). Otherwise one sleeper is woken
    // and each helper that takes a seat wakes the next while jobs are left unclaimed, so a run
    // of a few short jobs ends before most threads are up.
    if (helpers > 0 && helpers == threads_.size() && count >= 4 * (helpers + 1))
        wake_.notify_all();
    else if (helpers > 0)
        wake_.notify_one();
    Work(generation, task, job, count);
    // The last jobs are being run by other threads: they end soon.
    const auto finished = [&] { return done_.load(std::memory_order_acquire) == count; };
    if (!SpinUntil(finished, kCallerSpin))
    {
        std::unique_lock<std::mutex> lock(m_);
        finishedCv_.wait(lock, finished);
    }
    return true;
}

void Pool::Work(std::uint32_t generation, Task task, const void* job, std::uint32_t count)
{
    for (;;)
    {
        std::uint64_t v = claim_.load(std::memory_order_acquire);
        do
        {
            if (static_cast<std::uint32_t>(v >> 32) != generation ||
                static_cast<std::uint32_t>(v) >= count)
                return;
        } while (!claim_.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel));
        task(job, static_cast<std::uint32_t>(v));
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count)
        {
            std::lock_guard<std::mutex> lock(m_);
            finishedCv_.notify_one();
        }
    }
}

void Pool::Loop()
{
    std::uint32_t seen = 0;
    for (;;)
    {
        const auto posted = [&]
        {
            return stop_.load() ||
                   static_cast<std::uint32_t>(claim_.load(std::memory_order_acquire) >> 32) != seen;
        };
        if (!SpinUntil(posted, kIdleSpin))
        {
            std::unique_lock<std::mutex> lock(m_);
            wake_.wait(lock, posted);
        }
        if (stop_.load())
            return;
        Task task;
        const void* job;
        std::uint32_t count, seats;
        {
            std::lock_guard<std::mutex> lock(m_);
            seen = static_cast<std::uint32_t>(claim_.load() >> 32);
            task = task_;
            job = job_;
            count = count_;
            seats = seats_;
        }
        // A seat of this generation, if one is left.
        std::uint64_t t = taken_.load(std::memory_order_acquire);
        bool seated = false;
        while (static_cast<std::uint32_t>(t >> 32) == seen && static_cast<std::uint32_t>(t) < seats)
            if (taken_.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel))
            {
                seated = true;
                break;
            }
        if (seated)
        {
            if (static_cast<std::uint32_t>(t) + 1 < seats &&
                static_cast<std::uint32_t>(claim_.load(std::memory_order_acquire)) + 1 < count)
                wake_.notify_one();
            Work(seen, task, job, count);
        }
    }
}

} // namespace platform::raster
