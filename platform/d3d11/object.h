// Lifetime of every object of the Direct3D 11 / DXGI layer.
//
// An object carries two counts: the program's references (`publicRefs`, what AddRef and Release
// return, starting at 1) and the layer's own references (`internalRefs`: a view on its
// resource, the context on a bound object, a child on its device). It is destroyed when both
// are zero. Every live object is listed in a process-wide registry for the live-object report.
#pragma once

#include "winapi/d3d11.h"
#include "winapi/dxgi.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform::d3d11
{

// Data attached with SetPrivateData / SetPrivateDataInterface.
class PrivateData
{
public:
    PrivateData() = default;
    PrivateData(const PrivateData&) = delete;
    PrivateData& operator=(const PrivateData&) = delete;
    ~PrivateData();

    HRESULT Set(REFGUID guid, UINT size, const void* data);
    HRESULT SetInterface(REFGUID guid, const IUnknown* object);
    HRESULT Get(REFGUID guid, UINT* size, void* data) const;
    // The debug name (WKPDID_D3DDebugObjectName), up to its first zero byte.
    std::string DebugName() const;

private:
    struct Entry
    {
        GUID guid;
        std::vector<std::uint8_t> bytes;
        IUnknown* object = nullptr; // holds a reference when set
    };
    // Takes the entry out (under the lock) and returns the interface it held, which the caller
    // releases once the lock is let go of: the release may destroy objects.
    IUnknown* Take(REFGUID guid);
    // Any thread may set and read private data (the device is free-threaded), and the
    // live-object report reads every object's name.
    mutable std::mutex lock;
    std::vector<Entry> entries;
};

// The lifetime part of every object. Not an interface: the concrete classes derive from their
// interface and from Object (see Com below).
class Object
{
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ULONG AddRefPublic();
    // AddRefPublic unless no reference of either kind is left (the object is being destroyed
    // then): for lists of objects that may be looked up while one of them goes.
    bool TryAddRefPublic();
    ULONG ReleasePublic();
    void AddRefInternal();
    void ReleaseInternal();

    ULONG PublicRefs() const { return static_cast<ULONG>(refs.load() >> 32); }
    ULONG InternalRefs() const { return static_cast<ULONG>(refs.load()); }
    std::uint64_t Id() const { return id; }
    const char* TypeName() const { return typeName; }
    std::string DebugName() const { return privateData.DebugName(); }

    // The IUnknown face of this object (for identities in the recorder and reports).
    virtual IUnknown* Unknown() = 0;

    PrivateData privateData;
    // The draws not executed yet that read or write this object are those of the context
    // whose pending serial this is (0: none; see PendingUses in context.h). Written on the
    // context's thread; read there, and by whichever thread lets go of the object last.
    std::atomic<std::uint64_t> pendingUse{0};

    // Destroys an object whose destruction waited for pending draws (FlushPendingUse).
    static void DestroyDeferred(Object* object) { object->Destroy(); }

protected:
    explicit Object(const char* typeName);
    virtual ~Object();

    // Called when a release left no reference of either kind: of threads that let go of an
    // object's last references at the same time, only the one whose change took both counts to
    // zero sees that. Destroys the object, after the pending draws that use it.
    void CheckLifetime();
    void Destroy() { delete this; }
    // For objects that come into being without a program reference (the immediate context).
    void StartUnreferenced() { refs = 0; }
    // For objects whose lifetime another count decides (the device and its context, see
    // device.h): every change of either count is passed to CountsChanged, after this object's
    // own counts changed, and CheckLifetime is never called. The object's own counts then only
    // give what AddRef and Release return and what the live-object report shows. Set before
    // any reference but the first is taken or let go of.
    void ForwardCounts() { forwardsCounts = true; }
    virtual void CountsChanged(int publicDelta, int internalDelta);

private:
    // Both counts in one word (program references in the upper half), so that every change
    // sees the other count as it is at that moment.
    static constexpr std::uint64_t kPublicRef = std::uint64_t{1} << 32;
    std::atomic<std::uint64_t> refs{kPublicRef};
    bool forwardsCounts = false;
    std::uint64_t id;
    const char* typeName;
};

// `object`, which the pending draws of the context whose pending serial is `serial` use, is
// about to go (pipeline.cpp). On the thread that records those draws they are executed first
// and false is returned: the object goes now. On any other thread the draws are left alone
// (executing them there would race with the recording) and true is returned: the context
// destroys the object once it has executed them. False too when they are no longer pending.
bool FlushPendingUse(std::uint64_t serial, Object* object);

// Looks up the object of the layer behind an interface pointer; null for null.
Object* ObjectOf(const IUnknown* unknown);

// Holds an internal reference to an object of the layer (bound state, a view's resource).
template <class T>
class InternalRef
{
public:
    InternalRef() = default;
    explicit InternalRef(T* object) : ptr(object) { Acquire(); }
    InternalRef(const InternalRef& other) : ptr(other.ptr) { Acquire(); }
    InternalRef& operator=(const InternalRef& other)
    {
        Reset(other.ptr);
        return *this;
    }
    ~InternalRef() { Release(); }

    void Reset(T* object = nullptr)
    {
        if (object == ptr)
            return;
        T* old = ptr;
        ptr = object;
        Acquire();
        if (old)
            old->ReleaseInternal();
    }
    T* Get() const { return ptr; }
    T* operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }

private:
    void Acquire()
    {
        if (ptr)
            ptr->AddRefInternal();
    }
    void Release()
    {
        if (ptr)
            ptr->ReleaseInternal();
        ptr = nullptr;
    }
    T* ptr = nullptr;
};

// IUnknown over Object for a concrete class implementing interface I. `ids` are the interface
// ids the object answers to in QueryInterface, besides IUnknown.
template <class I>
class Com : public I, public Object
{
public:
    HRESULT WINAPI QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_POINTER;
        *ppvObject = nullptr;
        if (riid == IID_IUnknown || Answers(riid))
        {
            *ppvObject = static_cast<I*>(this);
            AddRefPublic();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return AddRefPublic(); }
    ULONG WINAPI Release() override { return ReleasePublic(); }
    IUnknown* Unknown() override { return static_cast<I*>(this); }

protected:
    explicit Com(const char* type) : Object(type) {}
    // Whether riid names I or one of its bases (IUnknown aside).
    virtual bool Answers(REFIID riid) const = 0;
};

} // namespace platform::d3d11
