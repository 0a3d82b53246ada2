// Whole games as processes of their own: a signal ends the game as its close button does (the
// content unloaded, every object released, the load counter counted down to its removal); an
// exception out of a hook reaches main after the same teardown; a display that is configured
// but cannot be opened gives one warning and the window-failure path.
#include "xvfb_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
extern char** environ;

namespace
{

// The environment of the parent, with some variables set (a value) or removed (none).
std::vector<std::string> Environment(const std::map<std::string, std::optional<std::string>>& edits)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!edits.count(name))
            env.push_back(entry);
    }
    for (const auto& [name, value] : edits)
        if (value)
            env.push_back(name + "=" + *value);
    return env;
}

class GameProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("veko_game_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            close(out);
        fs::remove_all(dir);
    }

    // Starts the probe in the scratch folder; its standard output comes through a pipe, its
    // standard error goes to a file.
    void Start(const char* mode, const std::map<std::string, std::optional<std::string>>& edits)
    {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        const std::string errPath = (dir / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // The libraries count themselves in the working folder as they load, before main.
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        std::vector<std::string> args = {GAME_PROBE, mode};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = Environment(edits);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const int spawned =
            posix_spawn(&pid, GAME_PROBE, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        out = pipeFds[0];
        ASSERT_EQ(spawned, 0);
    }

    // Reads standard output until `line` has come (true) or the probe ended or time ran out.
    bool WaitForLine(const std::string& line, int seconds = 20)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (output.find(line + "\n") == std::string::npos)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char chunk[256];
            const ssize_t n = read(out, chunk, sizeof chunk);
            if (n <= 0)
                return false;
            output.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    }

    // Waits for the probe to end (killing it after the time given) and reads what is left.
    int Finish(int seconds = 20)
    {
        int status = -1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (waitpid(pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > until)
            {
                ADD_FAILURE() << "the game did not end";
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid = -1;
        char chunk[256];
        for (ssize_t n; (n = read(out, chunk, sizeof chunk)) > 0;)
            output.append(chunk, static_cast<std::size_t>(n));
        std::ifstream in(dir / "stderr.txt");
        errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return status;
    }

    bool Said(const std::string& line) const
    {
        return output.find(line + "\n") != std::string::npos;
    }
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> lines;
        std::size_t at = 0;
        while ((at = errors.find("spryte: warning: ", at)) != std::string::npos)
        {
            const std::size_t end = errors.find('\n', at);
            lines.push_back(errors.substr(at, end - at));
            at = end;
        }
        return lines;
    }
    fs::path Counter() const { return dir / "Veko" / "DLL_COUNT.bin"; }

    fs::path dir;
    pid_t pid = -1;
    int out = -1;
    std::string output, errors;
};

const std::map<std::string, std::optional<std::string>> kHeadless = {
    {"VEKO_PLATFORM_HEADLESS", "1"}, {"VEKO_QUIET", std::nullopt}};

struct SignalCase
{
    const char* what;
    int signal;
};

TEST_F(GameProcess, SignalEndsTheGameAsItsCloseButtonDoes)
{
    for (const SignalCase c : {SignalCase{"Ctrl-C", SIGINT}, SignalCase{"SIGTERM", SIGTERM}})
    {
        SCOPED_TRACE(c.what);
        output.clear();
        Start("wait", kHeadless);
        ASSERT_TRUE(WaitForLine("running")) << output;
        // The libraries are loaded and counted: the counter file is there while the game runs.
        EXPECT_TRUE(fs::is_regular_file(Counter()));
        ASSERT_EQ(kill(pid, c.signal), 0);
        const int status = Finish();
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << errors;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(Said("unloaded")) << output;
        EXPECT_TRUE(Said("live=0")) << output;
        EXPECT_FALSE(Said("timeout")) << output;
        EXPECT_FALSE(fs::exists(Counter())) << "the counter was not counted down";
        EXPECT_TRUE(Warnings().empty()) << errors;
    }
}

// A game stuck inside a hook never takes the request: the second signal ends the process as
// the signal does by default.
TEST_F(GameProcess, SecondSignalEndsAGameStuckInAHook)
{
    Start("stuck", kHeadless);
    ASSERT_TRUE(WaitForLine("running")) << output;
    ASSERT_EQ(kill(pid, SIGINT), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const int status = Finish();
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << output;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
}

TEST_F(GameProcess, ExceptionReachesMainAfterTheTeardown)
{
    Start("throw", kHeadless);
    const int status = Finish();
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Said("unloaded")) << output;
    EXPECT_TRUE(Said("caught 42")) << output;
    EXPECT_TRUE(Said("frames=2")) << output;
    EXPECT_TRUE(Said("live=0")) << output;
    EXPECT_FALSE(fs::exists(Counter()));
}

struct DisplayCase
{
    const char* what;
    std::map<std::string, std::optional<std::string>> env;
    int frames;           // 0: the window was refused; 4: Quit in frame 3 ends after frame 4
    std::size_t warnings; // lines of "spryte: warning: "
};

TEST_F(GameProcess, ConfiguredDisplayThatCannotOpenTakesTheWindowFailurePath)
{
    ASSERT_NE(access("/tmp/.X11-unix/X987", F_OK), 0) << "something serves :987";
    const std::optional<std::string> none;
    const DisplayCase cases[] = {
        {"DISPLAY names no server",
         {{"DISPLAY", ":987"}, {"WAYLAND_DISPLAY", none}, {"VEKO_PLATFORM_HEADLESS", none}},
         0,
         1},
        {"the same, quiet",
         {{"DISPLAY", ":987"},
          {"WAYLAND_DISPLAY", none},
          {"VEKO_PLATFORM_HEADLESS", none},
          {"VEKO_QUIET", "1"}},
         0,
         0},
        {"told to run headless",
         {{"DISPLAY", ":987"}, {"WAYLAND_DISPLAY", none}, {"VEKO_PLATFORM_HEADLESS", "1"}},
         4,
         0},
        {"no display configured",
         {{"DISPLAY", none}, {"WAYLAND_DISPLAY", none}, {"VEKO_PLATFORM_HEADLESS", none}},
         4,
         0},
    };
    for (const DisplayCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        output.clear();
        std::map<std::string, std::optional<std::string>> env = c.env;
        env.emplace("VEKO_QUIET", none);
        Start("run", env);
        const int status = Finish();
        ASSERT_TRUE(WIFEXITED(status)) << errors;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(Said("frames=" + std::to_string(c.frames))) << output;
        EXPECT_TRUE(Said("live=0")) << output;
        const std::vector<std::string> warnings = Warnings();
        EXPECT_EQ(warnings.size(), c.warnings) << errors;
        if (c.frames == 0)
        {
            // The window-failure path: its message box (written out, as nobody could answer).
            EXPECT_NE(errors.find("Failed to create applicaiton window."), std::string::npos)
                << errors;
            if (!warnings.empty())
            {
                EXPECT_NE(warnings[0].find("DISPLAY=:987"), std::string::npos) << warnings[0];
                EXPECT_NE(warnings[0].find("not available"), std::string::npos) << warnings[0];
            }
        }
        EXPECT_FALSE(fs::exists(Counter()));
    }
}

// The same on a real display through the SDL2 backend, whose own signal handling stays off.
TEST_F(GameProcess, SignalEndsAGameOnARealDisplay)
{
    pid_t server = 0;
    std::string display;
    if (!testsupport::StartXvfb("800x600x24", {}, server, display))
        GTEST_SKIP() << "no Xvfb server could be started";
    Start("wait", {{"DISPLAY", display},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"VEKO_PLATFORM_HEADLESS", std::nullopt},
                   {"VEKO_QUIET", std::nullopt}});
    const bool running = WaitForLine("running");
    if (running)
        kill(pid, SIGINT);
    const int status = Finish();
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    ASSERT_TRUE(running) << output << errors;
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Said("unloaded")) << output;
    EXPECT_TRUE(Said("live=0")) << output;
    EXPECT_FALSE(fs::exists(Counter()));
    EXPECT_TRUE(Warnings().empty()) << errors;
}

} // namespace
