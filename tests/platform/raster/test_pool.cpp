// The rasterizer's thread pool: every job of a run exactly once, and a forked child that goes on
// without the parent's threads.
#include <gtest/gtest.h>

#include "forked_child.h"
#include "pool.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
// Set in a forked child: the memory the parent's other threads held (their thread-local
// scratch) is out of reach there, so the leak checker would report it at the child's exit.
bool forkedChild = false;
} // namespace

// Asked by the leak checker of a sanitizer build at exit; unused otherwise.
extern "C" __attribute__((visibility("default"), used)) int __lsan_is_turned_off()
{
    return forkedChild ? 1 : 0;
}

namespace platform::raster
{
namespace
{

// Runs `count` jobs on up to `threads` threads (when the pool takes the run) and returns how
// often each job ran.
std::vector<int> RunCounts(std::uint32_t count, std::uint32_t threads)
{
    std::vector<std::atomic<int>> runs(count);
    const auto job = [&](std::uint32_t i) { runs[i].fetch_add(1, std::memory_order_relaxed); };
    if (!Pool::Get().Run(count, threads, job))
        for (std::uint32_t i = 0; i < count; ++i)
            job(i);
    std::vector<int> out;
    for (auto& r : runs)
        out.push_back(r.load());
    return out;
}

TEST(Pool, EveryJobRunsOnceWhateverTheCountAndThreads)
{
    const std::uint32_t all = Pool::Get().Size();
    for (std::uint32_t count : {1u, 2u, 7u, 64u, 1000u})
        for (std::uint32_t threads : {1u, 2u, all, all + 3})
            for (int round = 0; round < 20; ++round)
            {
                const std::vector<int> runs = RunCounts(count, threads);
                for (std::uint32_t i = 0; i < count; ++i)
                    ASSERT_EQ(runs[i], 1) << "job " << i << " of " << count << " on " << threads;
            }
}

// A child of fork has only the forking thread. It must still run its jobs and end normally:
// its exit runs the pool's destructor, which must not wait on the parent's threads.
TEST(Pool, AForkedChildRunsItsJobsAndExits)
{
    RunCounts(256, Pool::Get().Size()); // the parent's threads are up and have worked
    // Fork once they sleep (see SettleThreads).
    testsupport::SettleThreads();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        forkedChild = true;
        const std::vector<int> runs = RunCounts(256, Pool::Get().Size());
        for (int r : runs)
            if (r != 1)
                std::_Exit(2);
        std::exit(0); // static destructors, the pool's included
    }
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the forked child hung";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the forked child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent's pool is untouched.
    for (int r : RunCounts(256, Pool::Get().Size()))
        ASSERT_EQ(r, 1);
}

} // namespace
} // namespace platform::raster
