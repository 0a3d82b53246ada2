// Tests of a process forked while the rasterizer's threads exist: only the forking thread lives
// on in the child.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

namespace testsupport
{

// True when every thread of this process but the calling one is asleep (state S in /proc).
inline bool OtherThreadsAsleep()
{
    const std::string self = std::to_string(gettid());
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return true;
    bool asleep = true;
    while (dirent* e = readdir(dir))
    {
        const std::string tid = e->d_name;
        if (tid == "." || tid == ".." || tid == self)
            continue;
        std::ifstream stat("/proc/self/task/" + tid + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'S')
            asleep = false;
    }
    closedir(dir);
    return asleep;
}

// Waits up to 10 seconds for the other threads to sleep. A thread caught starting up may hold a
// lock of the sanitizer runtime's allocator, which a child forked then would wait on forever (a
// limit of that runtime, which does not take its locks around fork).
inline void SettleThreads()
{
    const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!OtherThreadsAsleep() && std::chrono::steady_clock::now() < settle)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Ends a forked child at once, without the exit handlers: the memory the parent's other threads
// held (their thread-local scratch) is out of reach in the child, where those threads do not
// exist, and the sanitizers' leak check at exit would report it as leaked. What the child is
// to let go of, it lets go of before.
[[noreturn]] inline void EndChild(int code)
{
    std::_Exit(code);
}

// The end of a child process: its exit code, -signal when a signal ended it, or kHung when it
// did not end within 20 seconds (it is killed then).
inline constexpr int kHung = 1000;
inline int AwaitChild(pid_t child)
{
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return kHung;
    }
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    return WEXITSTATUS(status);
}

} // namespace testsupport
