// Starts an X server (Xvfb) for tests that need a real display.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace testsupport
{

// Starts Xvfb on a display number it picks itself as free (it writes the number to a pipe once
// it listens), so that test programs running side by side never share a server. `screen` is
// its screen's WxHxD, `extra` further arguments. False when Xvfb is not installed or does not
// start; no server is left running then.
inline bool StartXvfb(const char* screen, const std::vector<std::string>& extra, pid_t& server,
                      std::string& display)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"Xvfb",    "-displayfd", std::to_string(fds[1]),
                                     "-screen", "0",          screen};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-nolisten", "tcp"});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    while (!failed)
    {
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        if (poll(&wait, 1, 10000) <= 0 || read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number.push_back(c);
    }
    close(fds[0]);
    if (failed || number.empty())
    {
        if (!failed)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        return false;
    }
    server = pid;
    display = ":" + number;
    return true;
}

} // namespace testsupport
