// Kernel services: the debugger output and module handles.
#include "platform/debug_output.h"
#include "platform/warning.h"
#include "winapi/kernel32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// `user` must point to a vector of strings that lives until the listener is removed. The text is
// copied into it, so the sender's buffer may go away afterwards.
void Collect(const char* text, void* user)
{
    static_cast<std::vector<std::string>*>(user)->emplace_back(text);
}

TEST(DebugOutput, ReachesEveryListenerUntilRemoved)
{
    std::vector<std::string> first, second;
    const int a = platform::AddDebugListener(Collect, &first);
    const int b = platform::AddDebugListener(Collect, &second);
    OutputDebugStringA("one\n");
    platform::RemoveDebugListener(a);
    OutputDebugStringA("two");
    // A null text must be ignored: the listener still registered gets no entry for it.
    OutputDebugStringA(nullptr);
    platform::RemoveDebugListener(b);
    OutputDebugStringA("three");
    EXPECT_EQ(first, (std::vector<std::string>{"one\n"}));
    EXPECT_EQ(second, (std::vector<std::string>{"one\n", "two"}));
}

// Runs this test program again with the given environment and returns its standard error.
std::string ChildStderr(const char* env, const char* child = "Speak")
{
    // The order of the redirections matters: standard error is first pointed at the pipe, then
    // standard output is dropped. The other way round both would be lost. What googletest prints
    // on standard output thus stays out of the result.
    const std::string command =
        std::string(env) + " " + SELF + " --gtest_filter=Child." + child + " 2>&1 >/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (pipe)
        pclose(pipe);
    return out;
}

// Checks nothing itself; ChildStderr runs it in a second process by its filter and the parent test
// judges the output.
TEST(Child, Speak)
{
    OutputDebugStringA("child says hello\n");
}

TEST(DebugOutput, GoesToStandardErrorOnlyWhenAsked)
{
    EXPECT_EQ(ChildStderr("VEKO_DEBUG_OUTPUT=stderr"), "child says hello\n");
    EXPECT_EQ(ChildStderr("VEKO_DEBUG_OUTPUT="), "");
}

TEST(Child, Warn)
{
    platform::Warn("texture %s: %s", "ship.png", "not a texture or PNG file");
}

TEST(Warning, OneLineOnStandardErrorUnlessQuiet)
{
    // The prefix and the line end come from Warn, as the format string passed in has neither.
    const std::string line = "spryte: warning: texture ship.png: not a texture or PNG file\n";
    EXPECT_EQ(ChildStderr("VEKO_QUIET=", "Warn"), line);
    EXPECT_EQ(ChildStderr("VEKO_QUIET=0", "Warn"), line);
    EXPECT_EQ(ChildStderr("VEKO_QUIET=1", "Warn"), "");
}

TEST(ModuleHandle, FindsLoadedModulesOnly)
{
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    // The library is loaded under its versioned name; the plain one still finds it, a part of
    // the name does not.
    EXPECT_NE(GetModuleHandleA("libplatform_kernel.so"), nullptr);
    // The version macro is a string literal joined to the name at compile time; both spellings
    // must give one and the same handle.
    EXPECT_EQ(GetModuleHandleA("libplatform_kernel.so"),
              GetModuleHandleA("libplatform_kernel.so." SPRYTE_TEST_SOVERSION));
    EXPECT_EQ(GetModuleHandleA("libplatform_kern"), nullptr);
    EXPECT_EQ(GetModuleHandleA("libnot_loaded_here.so"), nullptr);
}

} // namespace
