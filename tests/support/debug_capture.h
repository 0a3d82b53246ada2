// Collects every debugger-output message sent while it lives, from any thread.
#pragma once

#include <spryte/testing/debug_output.h>

#include <mutex>
#include <string>
#include <vector>

namespace testsupport
{

class DebugCapture
{
public:
    DebugCapture() : _id(platform::AddDebugListener(&DebugCapture::Receive, this)) {}
    ~DebugCapture() { platform::RemoveDebugListener(_id); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    // Each message as it was sent. Read them once the senders are done.
    const std::vector<std::string>& messages() const { return _messages; }
    // All messages run together.
    std::string text() const
    {
        std::string all;
        for (const std::string& m : _messages)
            all += m;
        return all;
    }

private:
    static void Receive(const char* text, void* user)
    {
        auto* self = static_cast<DebugCapture*>(user);
        std::lock_guard<std::mutex> hold(self->_lock);
        self->_messages.emplace_back(text);
    }

    int _id;
    std::mutex _lock;
    std::vector<std::string> _messages;
};

} // namespace testsupport
