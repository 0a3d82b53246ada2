// DiagOut: bounded formatting and whole messages from many threads at once.
#include "DiagOut.h"
#include "LoadBanner.h"
#include "debug_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Capture = testsupport::DebugCapture;

TEST(DiagOut, FormatsLikePrintf)
{
    Capture capture;
    Veko::DiagOut("%s: %d %9.4g|\n", "name", 42, 1.5);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0], "name: 42       1.5|\n");
}

TEST(DiagOut, CutsTextToItsBuffers)
{
    Capture capture;
    const std::string longText(5000, 'x');
    Veko::DiagOut("%s", longText.c_str());
    Veko::LoadBanner::Print("%s", longText.c_str());
    ASSERT_EQ(capture.messages().size(), 2u);
    EXPECT_EQ(capture.messages()[0], std::string(1023, 'x'));
    EXPECT_EQ(capture.messages()[1], std::string(255, 'x'));
}

TEST(DiagOut, SixteenThreadsNeverCutIntoEachOther)
{
    Capture capture;
    constexpr int threads = 16;
    constexpr int perThread = 400;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(
            [t]
            {
                for (int i = 0; i < perThread; ++i)
                {
                    // Lengths vary up to the buffer's limit, so that a torn or shared buffer shows.
                    const std::string body(static_cast<std::size_t>((i * 37 + t * 11) % 900),
                                           char('a' + t));
                    Veko::DiagOut("<%d:%d:%s>", t, i, body.c_str());
                }
            });
    for (std::thread& th : pool)
        th.join();

    ASSERT_EQ(capture.messages().size(), std::size_t(threads * perThread));
    std::vector<std::vector<bool>> seen(threads, std::vector<bool>(perThread, false));
    for (const std::string& text : capture.messages())
    {
        int t = -1, i = -1, used = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "<%d:%d:%n", &t, &i, &used), 2) << text;
        ASSERT_TRUE(t >= 0 && t < threads && i >= 0 && i < perThread) << text;
        const std::string body(static_cast<std::size_t>((i * 37 + t * 11) % 900), char('a' + t));
        EXPECT_EQ(text.substr(static_cast<std::size_t>(used)), body + ">");
        EXPECT_FALSE(seen[t][i]);
        seen[t][i] = true;
    }
}

// A debugger-output listener that traces in turn, through either printer, while a trace is
// being sent: no deadlock on the printer's lock, and the nested text reaches the others.
TEST(DiagOut, ListenerThatTracesDoesNotDeadlock)
{
    Capture capture; // registered first: hears the outer text, then the nested one
    static const auto answer = [](const char* text, void*)
    {
        if (std::string(text) == "outer 1\n")
            Veko::DiagOut("nested %d\n", 2);
        if (std::string(text) == "banner 3\n")
            Veko::LoadBanner::Print("nested %d\n", 4);
    };
    auto done = std::async(std::launch::async,
                           []
                           {
                               const int id = platform::AddDebugListener(answer, nullptr);
                               Veko::DiagOut("outer %d\n", 1);
                               Veko::LoadBanner::Print("banner %d\n", 3);
                               platform::RemoveDebugListener(id);
                           });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
    {
        std::fprintf(stderr, "deadlock: a listener's trace waits for the printer's lock\n");
        std::_Exit(1);
    }
    EXPECT_EQ(capture.messages(),
              (std::vector<std::string>{"outer 1\n", "nested 2\n", "banner 3\n", "nested 4\n"}));
}

} // namespace
