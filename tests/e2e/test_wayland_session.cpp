// The end-to-end tests' Wayland session (tests/support/wayland_session.h): the compositor is
// there while the session lives, and nothing it started outlives it, whether it started or
// was given up on.
#include "wayland_session.h"

#include <gtest/gtest.h>
// After the test framework: Xlib defines short macro names such as None and Bool.
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// True when this process has no child left, running or unreaped.
bool NoChildLeft()
{
    errno = 0;
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

bool XServerAnswers(const std::string& display)
{
    Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    XCloseDisplay(x);
    return true;
}

TEST(WaylandSession, TheCompositorIsThereWhileTheSessionLivesAndGoesWithIt)
{
    ASSERT_TRUE(NoChildLeft());
    std::string display, runtime;
    {
        const testsupport::WaylandSession session("wayland_session");
        if (!session.Started())
            GTEST_SKIP() << session.SkipReason();
        display = session.XDisplay();
        runtime = session.RuntimeDir();
        EXPECT_TRUE(std::filesystem::exists(runtime + "/" + session.Socket())) << "weston's socket";
        EXPECT_TRUE(XServerAnswers(display)) << "the X server weston shows its output on";
        EXPECT_EQ(std::filesystem::status(runtime).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all)
            << "the runtime directory is the user's alone";
        EXPECT_FALSE(NoChildLeft());
    }
    EXPECT_TRUE(NoChildLeft()) << "weston and Xvfb are ended and reaped";
    EXPECT_FALSE(std::filesystem::exists(runtime)) << "the runtime directory is removed";
    // Whether the display still answers says nothing here: tests running in parallel may take
    // the freed display number at once. The reaped children above are the proof.
}

// Where a program the session needs is missing, or fails: what PATH holds.
struct Missing
{
    const char* name;
    bool xvfb;          // Xvfb on PATH
    const char* weston; // what "weston" on PATH is: null for nothing, "" for the real one
    const char* reason; // words of the skip reason
    friend void PrintTo(const Missing& m, std::ostream* os) { *os << m.name; }
};

// The installed program's path, or an empty string.
std::string Installed(const char* program)
{
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
        if (access((std::string(dir) + program).c_str(), X_OK) == 0)
            return std::string(dir) + program;
    return {};
}

class WaylandSessionWithout : public ::testing::TestWithParam<Missing>
{
};

TEST_P(WaylandSessionWithout, ItIsNotStartedSaysWhyAndLeavesNothing)
{
    const Missing& m = GetParam();
    ASSERT_TRUE(NoChildLeft());
    const std::string xvfb = Installed("Xvfb");
    const std::string weston =
        m.weston && *m.weston == '\0' ? Installed("weston") : std::string(m.weston ? m.weston : "");
    if ((m.xvfb && xvfb.empty()) || (m.weston && weston.empty()))
        GTEST_SKIP() << "Xvfb or weston is not installed";
    const std::filesystem::path bin = std::filesystem::temp_directory_path() /
                                      ("wayland_session_path_" + std::to_string(getpid()));
    std::filesystem::remove_all(bin);
    std::filesystem::create_directories(bin);
    if (m.xvfb)
        std::filesystem::create_symlink(xvfb, bin / "Xvfb");
    if (m.weston)
        std::filesystem::create_symlink(weston, bin / "weston");
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    setenv("PATH", bin.c_str(), 1);
    {
        const testsupport::WaylandSession session("wayland_session_without");
        EXPECT_FALSE(session.Started());
        EXPECT_NE(session.SkipReason().find(m.reason), std::string::npos) << session.SkipReason();
    }
    setenv("PATH", saved.c_str(), 1);
    std::filesystem::remove_all(bin);
    EXPECT_TRUE(NoChildLeft()) << "an Xvfb started for nothing is ended and reaped";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WaylandSessionWithout,
    ::testing::Values(Missing{"Neither", false, nullptr, "Xvfb is not installed"},
                      Missing{"NoXvfb", false, "", "Xvfb is not installed"},
                      Missing{"NoWeston", true, nullptr, "weston (a Wayland compositor) is not"},
                      Missing{"WestonEndsAtOnce", true, "/bin/false", "weston does not start"}),
    [](const ::testing::TestParamInfo<Missing>& p) { return std::string(p.param.name); });

} // namespace
