// The recorder of context calls (see platform/d3d11_testing.h): builds the argument text of
// one call and appends it to the log while recording is on.
#pragma once

#include "object.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::d3d11
{

// Whether recording is on; every context call asks, so it is read inline.
extern std::atomic<bool> recorderOn;
inline bool RecorderOn()
{
    return recorderOn.load(std::memory_order_relaxed);
}

// Collects one call's arguments; Commit() appends the call to the log.
class CallRecord
{
public:
    explicit CallRecord(const char* name);
    CallRecord& Uint(UINT value);
    CallRecord& Int(INT value);
    CallRecord& Hex(UINT value);
    CallRecord& Float(float value);
    CallRecord& Floats(const float* values, UINT count); // "[a, b, ...]" or "null"
    CallRecord& Uints(const UINT* values, UINT count);   // "[a, b, ...]" or "null"
    CallRecord& Obj(const IUnknown* object);
    template <class T>
    CallRecord& Objs(T* const* list, UINT count) // "[#a, #b]" or "null"
    {
        if (!list)
            return Text("null");
        Open();
        for (UINT i = 0; i < count; ++i)
        {
            if (i)
                args += ", ";
            Ref(list[i]);
        }
        return Close();
    }
    CallRecord& Viewports(const D3D11_VIEWPORT* viewports, UINT count);
    CallRecord& Box(const D3D11_BOX* box);
    CallRecord& Text(const std::string& text);
    CallRecord& Data(const void* bytes, std::size_t size);
    void Commit();

private:
    void Separate();
    void Open();
    CallRecord& Close();
    void Ref(const IUnknown* object);

    std::string name;
    std::string args;
    std::vector<const void*> objects;
    std::vector<std::uint8_t> data;
    bool first = true;
    bool inList = false;
};

} // namespace platform::d3d11
