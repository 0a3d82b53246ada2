// OutputDebugStringA: the debugger output, delivered to registered listeners and, when a
// debugger traces the process or VEKO_DEBUG_OUTPUT=stderr asks for it, to standard error.

#include "platform/debug_output.h"
#include "winapi/kernel32.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct Listener
{
    int id;
    platform::DebugListener fn;
    void* user;
};

// A text sent from inside a listener, waiting for the text being delivered to finish.
struct Queued
{
    std::string text;
    int sender; // the listener that sent it, which does not receive it
    int depth;  // 1 for a text sent while delivering an outside text, and so on
};

constexpr int MaxDepth = 8;

struct DebugOutput
{
    // Guards the fields below. It is not held while a listener runs, so that a listener may
    // call back in; the delivering thread stands in for it: one thread at a time delivers,
    // so texts from different threads never cut into one another, neither at a listener nor
    // on standard error.
    std::mutex lock;
    std::condition_variable changed;
    std::thread::id deliverer; // the thread delivering now, or none
    int running = 0;           // the listener being called now, or 0
    int depth = 0;             // nesting of the text being delivered
    int removersWaiting = 0;
    std::deque<Queued> queued;
    std::vector<Listener> listeners; // in ascending id order
    int nextId = 1;
    bool toStderr = false;

    DebugOutput()
    {
        const char* setting = std::getenv("VEKO_DEBUG_OUTPUT");
        toStderr = (setting && std::strcmp(setting, "stderr") == 0) || TracedByDebugger();
    }

    static bool TracedByDebugger()
    {
        std::FILE* status = std::fopen("/proc/self/status", "r");
        if (!status)
            return false;
        char line[256];
        bool traced = false;
        while (std::fgets(line, sizeof line, status))
        {
            if (std::strncmp(line, "TracerPid:", 10) == 0)
            {
                traced = std::atoi(line + 10) != 0;
                break;
            }
        }
        std::fclose(status);
        return traced;
    }
};

DebugOutput& Output()
{
    // Never destroyed: texts may still arrive from static destructors of other modules.
    static DebugOutput* output = new DebugOutput;
    return *output;
}

// Releases the lock for the duration of a listener call and takes it back, also when the
// listener throws.
struct Unlocked
{
    explicit Unlocked(std::unique_lock<std::mutex>& lock) : held(lock) { held.unlock(); }
    ~Unlocked() { held.lock(); }
    std::unique_lock<std::mutex>& held;
};

// Gives up the delivering role at the end of a delivery, also when a listener throws.
struct Delivering
{
    explicit Delivering(DebugOutput& output) : out(output)
    {
        out.deliverer = std::this_thread::get_id();
    }
    ~Delivering()
    {
        out.deliverer = {};
        out.running = 0;
        out.depth = 0;
        out.queued.clear();
        out.changed.notify_all();
    }
    DebugOutput& out;
};

// One text to each listener registered before it started, except `skip`; the lock is held on
// entry and on return.
void Deliver(DebugOutput& out, std::unique_lock<std::mutex>& hold, const char* text, int skip)
{
    const int newest = out.nextId - 1;
    int after = 0;
    while (true)
    {
        const auto next = std::upper_bound(out.listeners.begin(), out.listeners.end(), after,
                                           [](int id, const Listener& l) { return id < l.id; });
        if (next == out.listeners.end() || next->id > newest)
            break;
        const Listener listener = *next;
        after = listener.id;
        if (listener.id == skip)
            continue;
        out.running = listener.id;
        {
            Unlocked open(hold);
            listener.fn(text, listener.user);
        }
        out.running = 0;
        if (out.removersWaiting > 0)
            out.changed.notify_all();
    }
    if (out.toStderr)
    {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

} // namespace

extern "C" void WINAPI OutputDebugStringA(LPCSTR text)
{
    if (!text)
        return;
    DebugOutput& out = Output();
    std::unique_lock<std::mutex> hold(out.lock);
    if (out.deliverer == std::this_thread::get_id())
    {
        // From inside a listener: delivered by the call in progress once its text is done.
        if (out.depth < MaxDepth)
            out.queued.push_back({text, out.running, out.depth + 1});
        return;
    }
    out.changed.wait(hold, [&] { return out.deliverer == std::thread::id(); });
    Delivering role(out);
    Deliver(out, hold, text, 0);
    while (!out.queued.empty())
    {
        const Queued next = std::move(out.queued.front());
        out.queued.pop_front();
        out.depth = next.depth;
        Deliver(out, hold, next.text.c_str(), next.sender);
    }
}

namespace platform
{

int AddDebugListener(DebugListener listener, void* user)
{
    DebugOutput& out = Output();
    std::lock_guard<std::mutex> hold(out.lock);
    int id = out.nextId++;
    out.listeners.push_back({id, listener, user});
    return id;
}

void RemoveDebugListener(int id)
{
    DebugOutput& out = Output();
    std::unique_lock<std::mutex> hold(out.lock);
    std::erase_if(out.listeners, [id](const Listener& l) { return l.id == id; });
    if (id <= 0 || out.deliverer == std::this_thread::get_id())
        return; // no such listener, or from inside a listener: nothing else runs meanwhile
    ++out.removersWaiting;
    out.changed.wait(hold, [&] { return out.running != id; });
    --out.removersWaiting;
}

} // namespace platform
