#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

extern char** environ;

namespace sidebyside
{

namespace
{

// Setting up takes seconds (a game's window and device, an OpenGL context).
constexpr int kSetupTimeoutMs = 120000;

// This program's environment without the variables the child gets its own values of, and with
// those values.
std::vector<std::string> ChildEnvironment(const Config& c)
{
    const std::string threads = std::to_string(c.threads);
    const std::vector<std::pair<std::string, std::string>> own = {
        {"VEKO_PLATFORM_HEADLESS", "1"}, {"VEKO_RASTER_THREADS", threads},
        {"LP_NUM_THREADS", threads},     {"GALLIUM_DRIVER", "llvmpipe"},
        {"LIBGL_ALWAYS_SOFTWARE", "1"},  {"EGL_PLATFORM", "surfaceless"},
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        bool replaced = false;
        for (const auto& [name, value] : own)
            replaced = replaced || std::strncmp(*e, (name + "=").c_str(), name.size() + 1) == 0;
        if (!replaced)
            env.emplace_back(*e);
    }
    for (const auto& [name, value] : own)
        env.push_back(name + "=" + value);
    // Spryte's row is its software device, even where a GPU would have the engine take GL; a
    // caller's VEKO_DEVICE (opengl, to see the GL executor on llvmpipe) is left as it is.
    if (!std::getenv("VEKO_DEVICE"))
        env.push_back("VEKO_DEVICE=software");
    return env;
}

} // namespace

ChildProcess::~ChildProcess()
{
    Stop();
}

bool ChildProcess::Start(std::string& problem)
{
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
    {
        problem = "cannot find this program's file";
        return false;
    }
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0)
    {
        problem = std::strerror(errno);
        return false;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0)
    {
        problem = std::strerror(errno);
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    // Everything exec needs is made before the fork.
    const std::string threads = std::to_string(config_.threads);
    std::vector<std::string> args = {self, "--child", config_.renderer, threads};
    std::vector<std::string> env = ChildEnvironment(config_);
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0)
    {
        // Moved above the fixed numbers first, so that dup2 onto them never meets a pipe already
        // there and always clears close-on-exec.
        const int in = fcntl(toChild[0], F_DUPFD_CLOEXEC, 10);
        const int out = fcntl(fromChild[1], F_DUPFD_CLOEXEC, 10);
        if (in < 0 || out < 0 || dup2(in, kChildRequestFd) < 0 || dup2(out, kChildAnswerFd) < 0)
            _exit(127);
        execve(self, argv.data(), envp.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    if (pid < 0)
    {
        problem = std::strerror(errno);
        close(toChild[1]);
        close(fromChild[0]);
        return false;
    }
    pid_ = pid;
    requests_ = toChild[1];
    answers_ = fromChild[0];
    reader_ = std::make_unique<LineReader>(answers_);
    return true;
}

bool ChildProcess::AwaitReady(std::string& problem)
{
    std::string line;
    if (!reader_ || !reader_->Next(line, kSetupTimeoutMs))
    {
        problem = reader_ && reader_->timedOut() ? "the child process did not get ready in time"
                                                 : "the child process ended before it was ready";
        Kill();
        return false;
    }
    if (line.rfind("ready ", 0) == 0)
    {
        description_ = line.substr(6);
        return true;
    }
    gone_ = true;
    problem = line.rfind("fail ", 0) == 0 ? line.substr(5) : line;
    return false;
}

MeasureResult ChildProcess::Ask(const MeasureRequest& request)
{
    MeasureResult result;
    std::string line;
    // Frames may take seconds each: the warm-up, the timed frames and the checked frame may each
    // run over their budgets by a frame.
    const double seconds = 120.0 + 5.0 * (request.warmupSeconds + request.budgetSeconds);
    if (!alive() || !WriteLine(requests_, ToLine(request)) ||
        !reader_->Next(line, int(seconds * 1000.0)))
    {
        result.problem = reader_ && reader_->timedOut() ? "no answer in time: the child was ended"
                                                        : "the child process is gone";
        Kill();
        return result;
    }
    return ParseResult(line);
}

double ChildProcess::CpuSeconds() const
{
    if (!alive())
        return -1.0;
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which sits in parentheses and may hold spaces:
    // user time is the 14th field of the line, system time the 15th.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14)
            user = std::strtoull(field.c_str(), nullptr, 10);
        else if (i == 15)
            system = std::strtoull(field.c_str(), nullptr, 10);
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

void ChildProcess::Kill()
{
    gone_ = true;
    if (pid_ > 0)
        kill(pid_, SIGKILL);
}

void ChildProcess::Stop()
{
    if (pid_ <= 0)
        return;
    if (!gone_)
        WriteLine(requests_, "quit");
    close(requests_);
    reader_.reset();
    close(answers_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR)
    {
    }
    pid_ = -1;
}

} // namespace sidebyside
