// Listeners that call back into the debugger output: removing themselves, adding others,
// sending texts, from one thread and from many. None of it may deadlock.
#include "platform/debug_output.h"
#include "winapi/kernel32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Runs `body` on its own thread; a body still running after 20 s is a deadlock, and the
// program stops with a message instead of hanging the suite.
void WithinDeadline(const std::function<void()>& body)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread runner(
        [&]
        {
            body();
            done.set_value();
        });
    if (finished.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
    {
        std::fprintf(stderr, "deadlock: the body did not finish within 20 s\n");
        std::_Exit(1);
    }
    runner.join();
}

// A listener that records what it receives and runs an action on its first text.
struct Probe
{
    std::vector<std::string> got;
    std::function<void(Probe&, const char*)> onText;
    int id = 0;
    int calls = 0;

    static void Receive(const char* text, void* user)
    {
        auto& self = *static_cast<Probe*>(user);
        self.got.emplace_back(text);
        ++self.calls;
        if (self.onText)
            self.onText(self, text);
    }
    void Add() { id = platform::AddDebugListener(Receive, this); }
    void Remove() { platform::RemoveDebugListener(id); }
};

using Texts = std::vector<std::string>;

// The text thread `t` sends as its `i`th, opened by `open`: lengths vary so that a torn text
// shows.
std::string ThreadText(char open, int t, int i)
{
    std::string text(1, open);
    text += std::to_string(t);
    text += ':';
    text += std::to_string(i);
    text += ':';
    text.append(std::size_t(i % 200), 'x');
    text += '>';
    return text;
}

struct ReentryCase
{
    const char* what;
    // Acts inside the first listener (`self`) while it receives a text; `other` is the
    // listener registered after it, `extra` one that is not registered at the start.
    std::function<void(Probe& self, Probe& other, Probe& extra, const char* text)> act;
    Texts first, second, extra;
};

class DebugReentry : public ::testing::TestWithParam<ReentryCase>
{
};

TEST_P(DebugReentry, ListenerCallsBackWithoutDeadlock)
{
    const ReentryCase& c = GetParam();
    Probe first, second, extra;
    first.onText = [&](Probe& self, const char* text) { c.act(self, second, extra, text); };
    WithinDeadline(
        [&]
        {
            first.Add();
            second.Add();
            OutputDebugStringA("one");
            OutputDebugStringA("two");
            first.Remove();
            second.Remove();
            extra.Remove();
        });
    EXPECT_EQ(first.got, c.first);
    EXPECT_EQ(second.got, c.second);
    EXPECT_EQ(extra.got, c.extra);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DebugReentry,
    ::testing::Values(
        ReentryCase{"RemovesItself",
                    [](Probe& self, Probe&, Probe&, const char*) { self.Remove(); },
                    {"one"},
                    {"one", "two"},
                    {}},
        ReentryCase{"RemovesTheNextListener",
                    [](Probe&, Probe& other, Probe&, const char*) { other.Remove(); },
                    {"one", "two"},
                    {},
                    {}},
        ReentryCase{"AddsAListener",
                    [](Probe&, Probe&, Probe& extra, const char*)
                    {
                        if (extra.id == 0)
                            extra.Add();
                    },
                    {"one", "two"},
                    {"one", "two"},
                    {"two"}},
        // A text sent from a listener reaches the others after the text being delivered.
        ReentryCase{"SendsAText",
                    [](Probe&, Probe&, Probe&, const char* text)
                    {
                        if (std::string(text) == "one")
                            OutputDebugStringA("from first");
                    },
                    {"one", "two"},
                    {"one", "from first", "two"},
                    {}},
        ReentryCase{"RemovesItselfThenSends",
                    [](Probe& self, Probe&, Probe&, const char*)
                    {
                        self.Remove();
                        OutputDebugStringA("goodbye");
                    },
                    {"one"},
                    {"one", "goodbye", "two"},
                    {}}),
    [](const ::testing::TestParamInfo<ReentryCase>& param) { return param.param.what; });

// A listener answering another's text, which answers in turn: texts sent from inside a
// listener nest, and the nesting stops at a fixed depth instead of running for ever.
TEST(DebugOutput, ListenersAnsweringEachOtherStop)
{
    Probe ping, pong;
    ping.onText = [](Probe&, const char*) { OutputDebugStringA("ping"); };
    pong.onText = [](Probe&, const char*) { OutputDebugStringA("pong"); };
    WithinDeadline(
        [&]
        {
            ping.Add();
            pong.Add();
            OutputDebugStringA("start");
            ping.Remove();
            pong.Remove();
        });
    // Each one hears the start and then every other answer of its partner.
    ASSERT_FALSE(ping.got.empty());
    EXPECT_EQ(ping.got.front(), "start");
    EXPECT_EQ(pong.got.front(), "start");
    for (std::size_t i = 1; i < ping.got.size(); ++i)
        EXPECT_EQ(ping.got[i], "pong");
    for (std::size_t i = 1; i < pong.got.size(); ++i)
        EXPECT_EQ(pong.got[i], "ping");
    EXPECT_GT(ping.calls + pong.calls, 4);
    EXPECT_LT(ping.calls + pong.calls, 40);
}

// Many threads send while a listener re-enters on every text: every text arrives whole at
// the other listener, exactly once, and no two listener calls ever overlap.
TEST(DebugOutput, ThreadsAndReentryKeepTextsWholeAndCallsApart)
{
    constexpr int threads = 8;
    constexpr int perThread = 300;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    struct Counter
    {
        std::atomic<int>* inside;
        std::atomic<int>* overlaps;
        std::vector<std::string> got;
    };
    Counter echoState{&inside, &overlaps, {}};
    Counter collectState{&inside, &overlaps, {}};
    static const auto echo = [](const char* text, void* user)
    {
        auto& c = *static_cast<Counter*>(user);
        if (c.inside->fetch_add(1) != 0)
            ++*c.overlaps;
        std::this_thread::yield();
        c.inside->fetch_sub(1);
        if (text[0] == '<')
        {
            std::string answer = text;
            answer[0] = '[';
            OutputDebugStringA(answer.c_str());
        }
    };
    static const auto collect = [](const char* text, void* user)
    {
        auto& c = *static_cast<Counter*>(user);
        if (c.inside->fetch_add(1) != 0)
            ++*c.overlaps;
        c.got.emplace_back(text);
        c.inside->fetch_sub(1);
    };
    WithinDeadline(
        [&]
        {
            const int a = platform::AddDebugListener(echo, &echoState);
            const int b = platform::AddDebugListener(collect, &collectState);
            std::vector<std::thread> pool;
            for (int t = 0; t < threads; ++t)
                pool.emplace_back(
                    [t]
                    {
                        for (int i = 0; i < perThread; ++i)
                        {
                            OutputDebugStringA(ThreadText('<', t, i).c_str());
                        }
                    });
            for (std::thread& th : pool)
                th.join();
            platform::RemoveDebugListener(a);
            platform::RemoveDebugListener(b);
        });
    EXPECT_EQ(overlaps.load(), 0);
    ASSERT_EQ(collectState.got.size(), std::size_t(2 * threads * perThread));
    std::vector<std::vector<int>> seen(threads, std::vector<int>(perThread, 0));
    for (std::size_t k = 0; k < collectState.got.size(); k += 2)
    {
        // Each text is followed at once by its echo, before any other thread's text.
        const std::string& text = collectState.got[k];
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(text.c_str(), "<%d:%d:", &t, &i), 2) << text;
        ASSERT_TRUE(t >= 0 && t < threads && i >= 0 && i < perThread) << text;
        EXPECT_EQ(text, ThreadText('<', t, i));
        EXPECT_EQ(collectState.got[k + 1], ThreadText('[', t, i));
        ++seen[t][i];
    }
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; ++i)
            EXPECT_EQ(seen[t][i], 1) << t << ":" << i;
}

// Removing a listener from another thread while it runs returns only once it has returned,
// so the remover may free what the listener uses.
TEST(DebugOutput, RemoveFromAnotherThreadWaitsForTheRunningCall)
{
    struct Slow
    {
        std::atomic<bool> entered{false};
        std::atomic<bool> running{false};
    } slow;
    const auto listener = [](const char*, void* user)
    {
        auto& s = *static_cast<Slow*>(user);
        s.running = true;
        s.entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s.running = false;
    };
    WithinDeadline(
        [&]
        {
            const int id = platform::AddDebugListener(listener, &slow);
            std::thread sender([] { OutputDebugStringA("slow"); });
            while (!slow.entered)
                std::this_thread::yield();
            platform::RemoveDebugListener(id);
            EXPECT_FALSE(slow.running.load());
            sender.join();
        });
}

} // namespace
