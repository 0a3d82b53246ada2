// Internal to the rasterizer: the threads that share a frame's (or a large draw's) work.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::raster
{

// How long a pool thread keeps looking for work after a job before it sleeps.
inline constexpr int kPoolIdleSpinMicroseconds = 50;

// Threads created once: as many as the machine has cores, or VEKO_RASTER_THREADS=n (1: none).
//
// Run posts jobs 0 .. count - 1 under a new generation; the caller and the threads that come
// by claim them one at a time from a counter that carries the generation in its upper half,
// so a thread that arrives late (or still holds an earlier run) finds nothing to claim and
// never runs a job of a run that has returned. A run takes at most `threads` threads (the
// caller's included): each helper first takes a seat, counted under the same generation.
// Sleeping threads are woken one by one: each helper that takes a seat wakes the next while
// jobs are left unclaimed, up to as many as there are jobs beside the caller's; after a job a
// thread keeps looking for work for a short, bounded while and then sleeps on a condition
// variable, so an idle program's pool uses no processor time.
class Pool
{
public:
    static Pool& Get();

    // Threads including the caller.
    std::uint32_t Size() const { return static_cast<std::uint32_t>(threads_.size()) + 1; }

    // Runs job(0) .. job(count - 1) on at most `threads` threads (the caller included) and
    // returns when all are done; false (nothing run) when another thread is using the pool or
    // there is no thread to share with.
    template <class Job>
    bool Run(std::uint32_t count, std::uint32_t threads, const Job& job)
    {
        const Task task = [](const void* j, std::uint32_t i) { (*static_cast<const Job*>(j))(i); };
        return Post(count, threads, task, &job);
    }

private:
    using Task = void (*)(const void*, std::uint32_t);

    Pool();
    ~Pool();
    // In a child process after fork (registered with pthread_atfork).
    void ForgetThreadsInChild();
    bool Post(std::uint32_t count, std::uint32_t threads, Task task, const void* job);
    void Work(std::uint32_t generation, Task task, const void* job, std::uint32_t count);
    void Loop();

    std::mutex dispatch_; // held by the thread whose run is going on
    std::mutex m_;        // guards the task fields; the condition variables' mutex
    std::condition_variable wake_, finishedCv_;
    Task task_ = nullptr;
    const void* job_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t seats_ = 0;             // helpers the current run takes
    std::atomic<std::uint64_t> claim_{0}; // generation << 32 | next job
    std::atomic<std::uint64_t> taken_{0}; // generation << 32 | seats taken
    std::atomic<std::uint32_t> done_{0};  // jobs of the current generation finished
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

} // namespace platform::raster
