// Starts a Wayland compositor (weston) on the X11 backend of an X server, so that what it shows
// can be read back from that server.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{

// weston on the X11 backend of `display`, its socket `socket` in `runtime`; false when it does
// not start (no server is left running then).
inline bool StartWeston(const std::string& display, const std::string& runtime,
                        const std::string& socket, pid_t& weston)
{
    std::vector<std::string> env = {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + runtime,
                                    "HOME=" + runtime, "PATH=/usr/bin:/bin"};
    std::vector<std::string> args = {"weston",        "--backend=x11-backend.so",
                                     "--use-pixman",  "--socket=" + socket,
                                     "--idle-time=0", "--width=640",
                                     "--height=480"};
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
    const int failed = posix_spawnp(&weston, "weston", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return false;
    // Ready once its socket is there.
    for (int i = 0; i < 100; ++i)
    {
        if (std::filesystem::exists(runtime + "/" + socket))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(weston, SIGKILL);
    waitpid(weston, nullptr, 0);
    return false;
}

} // namespace testsupport
