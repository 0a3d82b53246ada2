// The recorder of context calls.

#include "recorder.h"

#include "platform/d3d11_testing.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform::d3d11
{

namespace
{

// Turns one context call into text, argument by argument, and while recording is on appends it to
// a process-wide log that is read back as copies. A CallRecord gathers its text, object pointers
// and raw bytes without a lock; Commit takes the log's mutex and moves the gathered parts in. The
// on/off flag is separate from the log, so stopping keeps the stored calls until they are cleared.
struct Log
{
    std::mutex lock;
    std::vector<d3d11_testing::RecordedCall> calls;
};

Log& TheLog()
{
    // Never deleted, so the log still exists when static destructors make calls at exit.
    static Log* log = new Log;
    return *log;
}

// "#<id>" or "null" (built by appending: GCC 12 warns wrongly about "literal" + string).
std::string IdText(const IUnknown* object)
{
    const Object* o = ObjectOf(object);
    if (!o)
        return "null";
    std::string text = "#";
    text += std::to_string(o->Id());
    return text;
}

std::string FormatFloat(float value)
{
    // Nine significant digits identify every finite float exactly: 0.1f prints as 0.100000001.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

} // namespace

std::atomic<bool> recorderOn{false};

CallRecord::CallRecord(const char* callName) : name(callName) {}

// Puts ", " before each argument except the first. List writers place their own commas, so nothing
// is added while a list is open: Uint(3) followed by Floats over 1 and 2 gives "3, [1, 2]".
void CallRecord::Separate()
{
    if (inList)
        return;
    if (!first)
        args += ", ";
    first = false;
}

void CallRecord::Open()
{
    // Must run before inList is set, or the comma in front of the bracket would be lost.
    Separate();
    args += "[";
    inList = true;
}

CallRecord& CallRecord::Close()
{
    args += "]";
    inList = false;
    return *this;
}

// Adds no comma; callers do that. The pointer is stored without taking a reference, so it may
// outlive the object, while the id is put into the text now. Null is stored too, which keeps the
// pointers in step with the text.
void CallRecord::Ref(const IUnknown* object)
{
    objects.push_back(object);
    args += IdText(object);
}

CallRecord& CallRecord::Text(const std::string& text)
{
    Separate();
    args += text;
    return *this;
}

CallRecord& CallRecord::Uint(UINT value)
{
    return Text(std::to_string(value));
}
CallRecord& CallRecord::Int(INT value)
{
    return Text(std::to_string(value));
}

CallRecord& CallRecord::Hex(UINT value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return Text(text);
}

CallRecord& CallRecord::Float(float value)
{
    return Text(FormatFloat(value));
}

CallRecord& CallRecord::Floats(const float* values, UINT count)
{
    if (!values)
        return Text("null");
    Open();
    for (UINT i = 0; i < count; ++i)
    {
        if (i)
            args += ", ";
        args += FormatFloat(values[i]);
    }
    return Close();
}

CallRecord& CallRecord::Uints(const UINT* values, UINT count)
{
    if (!values)
        return Text("null");
    Open();
    for (UINT i = 0; i < count; ++i)
    {
        if (i)
            args += ", ";
        args += std::to_string(values[i]);
    }
    return Close();
}

CallRecord& CallRecord::Obj(const IUnknown* object)
{
    Separate();
    Ref(object);
    return *this;
}

CallRecord& CallRecord::Viewports(const D3D11_VIEWPORT* viewports, UINT count)
{
    if (!viewports)
        return Text("null");
    Open();
    for (UINT i = 0; i < count; ++i)
    {
        const D3D11_VIEWPORT& v = viewports[i];
        const float values[6] = {v.TopLeftX, v.TopLeftY, v.Width, v.Height, v.MinDepth, v.MaxDepth};
        args += i ? ", {" : "{";
        for (int k = 0; k < 6; ++k)
        {
            if (k)
                args += ", ";
            args += FormatFloat(values[k]);
        }
        args += "}";
    }
    return Close();
}

CallRecord& CallRecord::Box(const D3D11_BOX* box)
{
    if (!box)
        return Text("null");
    std::string text = "{";
    const UINT values[6] = {box->left, box->top, box->front, box->right, box->bottom, box->back};
    for (int i = 0; i < 6; ++i)
    {
        if (i)
            text += ", ";
        text += std::to_string(values[i]);
    }
    text += "}";
    return Text(text);
}

CallRecord& CallRecord::Data(const void* bytes, std::size_t size)
{
    if (!bytes)
        return Text("null");
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    // Replaces earlier bytes: after two calls on one record the text shows both sizes but only the
    // last bytes remain.
    data.assign(p, p + size);
    std::string text = "<";
    text += std::to_string(size);
    text += " bytes>";
    return Text(text);
}

void CallRecord::Commit()
{
    // Asked again here, so a record begun before StopRecording and committed after it is dropped.
    if (!RecorderOn())
        return;
    Log& log = TheLog();
    std::lock_guard<std::mutex> guard(log.lock);
    // The members are moved out, so a record is spent after its first Commit.
    log.calls.push_back(d3d11_testing::RecordedCall{std::move(name), std::move(args),
                                                    std::move(objects), std::move(data)});
}

} // namespace platform::d3d11

namespace platform::d3d11_testing
{

using namespace platform::d3d11;

void StartRecording()
{
    // The log is not emptied: new calls follow those of an earlier recording.
    recorderOn = true;
}
void StopRecording()
{
    recorderOn = false;
}
bool IsRecording()
{
    return RecorderOn();
}

std::vector<RecordedCall> RecordedCalls()
{
    Log& log = TheLog();
    std::lock_guard<std::mutex> guard(log.lock);
    // The copy is made before the guard releases the lock.
    return log.calls;
}

std::vector<std::string> RecordedTexts()
{
    std::vector<std::string> texts;
    // Iterates over a snapshot, so the texts are built without holding the lock.
    for (const RecordedCall& call : RecordedCalls())
        texts.push_back(call.Text());
    return texts;
}

void ClearRecording()
{
    Log& log = TheLog();
    std::lock_guard<std::mutex> guard(log.lock);
    log.calls.clear();
}

std::string Ref(const IUnknown* object)
{
    return IdText(object);
}

} // namespace platform::d3d11_testing
