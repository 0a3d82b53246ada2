// A Wayland compositor for end-to-end tests: Xvfb on a free display, weston on its X11 backend
// inside it (so that what weston shows can be read back from the X server), each a process of
// its own, both stopped when the session goes, whatever ended the test.
//
//     testsupport::WaylandSession session("gl_wayland");
//     if (!session.Started())
//         GTEST_SKIP() << session.SkipReason();
//     session.UseForWindows();
//
// The servers are started with posix_spawn, never with fork: a forked copy of a test process
// that has threads (the rasterizer's, Mesa's) could wait forever on a lock one of them held,
// and a child that failed to exec and returned would run the sanitizers' leak check at its
// exit, in a copy of the process whose other threads are gone.
#pragma once

#include "xvfb_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace testsupport
{

// Whether `program` is an executable file in a directory of PATH.
inline bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size())
    {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        if (access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

class WaylandSession
{
public:
    // `name` tells the session's runtime directory from other programs' (the process id is
    // added); `screen` is the X server's WxHxD, `width` x `height` weston's output.
    explicit WaylandSession(const std::string& name, const char* screen = "800x600x24",
                            int width = 640, int height = 480)
    {
        if (!OnPath("Xvfb"))
        {
            skipReason_ = "Xvfb is not installed";
            return;
        }
        if (!OnPath("weston"))
        {
            skipReason_ = "weston (a Wayland compositor) is not installed";
            return;
        }
        if (!StartXvfb(screen, {"-noreset"}, xvfb_, display_))
        {
            xvfb_ = 0;
            skipReason_ = "no Xvfb server could be started";
            return;
        }
        runtime_ = std::filesystem::temp_directory_path().string() + "/" + name + "_" +
                   std::to_string(getpid());
        std::error_code error;
        std::filesystem::remove_all(runtime_, error); // left by an earlier process of this id
        if (!std::filesystem::create_directories(runtime_, error) ||
            chmod(runtime_.c_str(), 0700) != 0)
        {
            skipReason_ = "the runtime directory " + runtime_ + " cannot be made";
            Stop();
            return;
        }
        if (!StartWeston(width, height))
        {
            skipReason_ = "weston does not start on the X11 backend";
            Stop();
            return;
        }
    }
    ~WaylandSession() { Stop(); }
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    bool Started() const { return weston_ > 0; }
    const std::string& SkipReason() const { return skipReason_; }
    // The X server weston shows its output on (for reading it back).
    const std::string& XDisplay() const { return display_; }
    const std::string& RuntimeDir() const { return runtime_; }
    const std::string& Socket() const { return socket_; }

    // Points this process's window layer at the compositor, and at nothing else: no X
    // display, no headless window backend.
    void UseForWindows() const
    {
        unsetenv("DISPLAY");
        unsetenv("VEKO_PLATFORM_HEADLESS");
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
        setenv("SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR", "0", 1);
    }

private:
    bool StartWeston(int width, int height)
    {
        std::vector<std::string> env = {"DISPLAY=" + display_, "XDG_RUNTIME_DIR=" + runtime_,
                                        "HOME=" + runtime_, "PATH=/usr/bin:/bin"};
        std::vector<std::string> args = {"weston",
                                         "--backend=x11-backend.so",
                                         "--use-pixman",
                                         "--socket=" + socket_,
                                         "--idle-time=0",
                                         "--width=" + std::to_string(width),
                                         "--height=" + std::to_string(height)};
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int failed =
            posix_spawnp(&pid, "weston", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed)
            return false;
        weston_ = pid;
        // Ready once its socket is there; given up on when it ends first or takes 10 seconds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end)
        {
            if (std::filesystem::exists(runtime_ + "/" + socket_))
                return true;
            if (waitpid(weston_, nullptr, WNOHANG) == weston_)
            {
                weston_ = 0; // ended, and reaped
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Ends `pid` (SIGTERM, SIGKILL after 5 seconds) and reaps it.
    static void End(pid_t& pid)
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(pid, nullptr, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > end)
            {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid = 0;
    }

    // weston first: it is a client of the X server.
    void Stop()
    {
        End(weston_);
        End(xvfb_);
        if (!runtime_.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(runtime_, ignored);
        }
    }

    pid_t xvfb_ = 0, weston_ = 0;
    std::string display_, runtime_, skipReason_;
    std::string socket_ = "spryte-wayland";
};

} // namespace testsupport
