// OutputDebugStringA: the debugger output, delivered to registered listeners and, when a
// debugger traces the process or VEKO_DEBUG_OUTPUT=stderr asks for it, to standard error.

#include "platform/debug_output.h"
#include "winapi/kernel32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{

struct Listener
{
    int id;
    platform::DebugListener fn;
    void* user;
};

struct DebugOutput
{
    // One lock serialises delivery, so that texts from different threads never cut into
    // one another, neither at a listener nor on standard error.
    std::mutex lock;
    std::vector<Listener> listeners;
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

} // namespace

extern "C" void WINAPI OutputDebugStringA(LPCSTR text)
{
    if (!text)
        return;
    DebugOutput& out = Output();
    std::lock_guard<std::mutex> hold(out.lock);
    for (const Listener& l : out.listeners)
        l.fn(text, l.user);
    if (out.toStderr)
    {
        std::fputs(text, stderr);
        std::fflush(stderr);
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
    std::lock_guard<std::mutex> hold(out.lock);
    std::erase_if(out.listeners, [id](const Listener& l) { return l.id == id; });
}

} // namespace platform
