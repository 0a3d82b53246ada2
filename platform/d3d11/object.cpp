// Object lifetime, the registry of live objects and private data.

#include "object.h"
#include "registry.h"

#include "winapi/kernel32.h"

#include <cstdio>
#include <utility>
#include <cstring>
#include <map>
#include <mutex>

namespace platform::d3d11
{

namespace
{

// Reference counting, private data and a table of live objects for the device's classes. Each
// object enters the table in its constructor and leaves it in its destructor, under the registry's
// lock. One atomic holds two counts, public references in the upper 32 bits and internal ones in
// the lower, so a single comparison with zero tells that both are gone. The release that reaches
// zero goes through CheckLifetime to Destroy, unless the object forwards its counts: then
// CountsChanged takes over.
struct Registry
{
    std::mutex lock;
    std::map<std::uint64_t, Object*> byId;
    std::uint64_t nextId = 1;
    std::size_t overReleases = 0;
};

Registry& TheRegistry()
{
    // Never destroyed: objects may be released from static destructors of other modules.
    static Registry* registry = new Registry;
    return *registry;
}

} // namespace

// ---- PrivateData ------------------------------------------------------------------------------

PrivateData::~PrivateData()
{
    for (Entry& e : entries)
        if (e.object)
            e.object->Release();
}

// The caller must hold the lock and takes over the removed entry's reference; null means there was
// no entry or it held bytes. Both setters call this before adding, so a GUID has at most one
// entry.
IUnknown* PrivateData::Take(REFGUID guid)
{
    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        if (it->guid == guid)
        {
            IUnknown* object = it->object;
            entries.erase(it);
            return object;
        }
    }
    return nullptr;
}

HRESULT PrivateData::Set(REFGUID guid, UINT size, const void* data)
{
    // Refused before the lookup, so an entry already stored under the GUID stays.
    if (data && size == 0)
        return E_INVALIDARG;
    IUnknown* old = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock);
        old = Take(guid);
        // Null data only removes the entry (the size is not looked at then).
        if (data)
        {
            Entry entry{guid, {}, nullptr};
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            entry.bytes.assign(bytes, bytes + size);
            entries.push_back(std::move(entry));
        }
    }
    // Released only after the lock is dropped: a last release runs a destructor, and one that came
    // back to this container would deadlock on the mutex.
    if (old)
        old->Release();
    return S_OK;
}

HRESULT PrivateData::SetInterface(REFGUID guid, const IUnknown* object)
{
    IUnknown* held = const_cast<IUnknown*>(object);
    // Taken before the old entry is released: setting the same object again could otherwise
    // destroy it in between.
    if (held)
        held->AddRef();
    IUnknown* old = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock);
        old = Take(guid);
        if (held)
            entries.push_back(Entry{guid, {}, held});
    }
    if (old)
        old->Release();
    return S_OK;
}

HRESULT PrivateData::Get(REFGUID guid, UINT* size, void* data) const
{
    if (!size)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(lock);
    for (const Entry& e : entries)
    {
        if (!(e.guid == guid))
            continue;
        const UINT needed = e.object ? UINT(sizeof(IUnknown*)) : UINT(e.bytes.size());
        if (!data)
        {
            *size = needed;
            return S_OK;
        }
        // For a 16-byte entry and a *size of 8, *size becomes 16 and nothing is written to data.
        if (*size < needed)
        {
            *size = needed;
            return DXGI_ERROR_MORE_DATA;
        }
        *size = needed;
        if (e.object)
        {
            // The caller gets a reference of its own, taken under the lock so that a concurrent
            // Set cannot release the entry's first.
            e.object->AddRef();
            std::memcpy(data, &e.object, sizeof(IUnknown*));
        }
        else
        {
            std::memcpy(data, e.bytes.data(), needed);
        }
        return S_OK;
    }
    *size = 0;
    return DXGI_ERROR_NOT_FOUND;
}

std::string PrivateData::DebugName() const
{
    std::lock_guard<std::mutex> hold(lock);
    for (const Entry& e : entries)
    {
        if (e.guid == WKPDID_D3DDebugObjectName && !e.object)
        {
            std::string name(e.bytes.begin(), e.bytes.end());
            // A stored terminator is not part of the name: the four bytes "tex\0" give "tex".
            const auto zero = name.find('\0');
            if (zero != std::string::npos)
                name.resize(zero);
            return name;
        }
    }
    return {};
}

// ---- Object -----------------------------------------------------------------------------------

Object::Object(const char* type) : typeName(type)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    id = r.nextId++;
    // A plain pointer without a reference: being listed does not keep an object alive.
    r.byId[id] = this;
}

Object::~Object()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.byId.erase(id);
}

ULONG Object::AddRefPublic()
{
    const auto now = static_cast<ULONG>((refs.fetch_add(kPublicRef) + kPublicRef) >> 32);
    if (forwardsCounts)
        CountsChanged(1, 0);
    return now;
}

// Adds a public reference unless both counts are zero, since an object at zero may already be on
// its way to Destroy. Internal references alone are enough to succeed.
bool Object::TryAddRefPublic()
{
    std::uint64_t current = refs.load();
    while (current != 0)
        if (refs.compare_exchange_weak(current, current + kPublicRef))
        {
            if (forwardsCounts)
                CountsChanged(1, 0);
            return true;
        }
    return false;
}

ULONG Object::ReleasePublic()
{
    // Read before the change: another thread may destroy the object as soon as the count has
    // changed, unless the object forwards its counts (then the count it forwards to holds it
    // until CountsChanged has run).
    const bool forwards = forwardsCounts;
    std::uint64_t current = refs.load();
    while (true)
    {
        // Checked before subtracting: taking one from a public count of 0 would wrap the 64-bit
        // value.
        if ((current >> 32) == 0)
        {
            Registry& r = TheRegistry();
            {
                std::lock_guard<std::mutex> guard(r.lock);
                ++r.overReleases;
            }
            char text[256];
            std::snprintf(text, sizeof text,
                          "D3D11 ERROR: %s::Release: the object (id %llu, name '%s') has no "
                          "references left to release\n",
                          typeName, static_cast<unsigned long long>(id), DebugName().c_str());
            OutputDebugStringA(text);
            return 0;
        }
        if (refs.compare_exchange_weak(current, current - kPublicRef))
            break;
    }
    // With one public and two internal references, now is 2: the caller is told 0, but the object
    // lives until ReleaseInternal drops the last two.
    const std::uint64_t now = current - kPublicRef;
    const auto publicNow = static_cast<ULONG>(now >> 32);
    if (forwards)
        CountsChanged(-1, 0);
    else if (now == 0)
        CheckLifetime();
    return publicNow;
}

void Object::AddRefInternal()
{
    refs.fetch_add(1);
    if (forwardsCounts)
        CountsChanged(0, 1);
}

void Object::ReleaseInternal()
{
    const bool forwards = forwardsCounts; // read before the change, as in ReleasePublic
    const std::uint64_t now = refs.fetch_sub(1) - 1;
    if (forwards)
        CountsChanged(0, -1);
    else if (now == 0)
        CheckLifetime();
}

// The arguments are the changes to the public and the internal count; it is called only for
// objects with forwardsCounts set.
void Object::CountsChanged(int, int) {}

// The exchange clears the serial, so a later call for the same object does not flush for those
// draws again.
void Object::CheckLifetime()
{
    // Draws not executed yet that use this object finish first, or, when they are another
    // thread's, the object goes once that thread has executed them.
    if (const std::uint64_t serial = pendingUse.exchange(0);
        serial != 0 && FlushPendingUse(serial, this))
        return;
    Destroy();
}

Object* ObjectOf(const IUnknown* unknown)
{
    if (!unknown)
        return nullptr;
    // Null also for an interface that no Object implements; no reference is added.
    return dynamic_cast<Object*>(const_cast<IUnknown*>(unknown));
}

// ---- Registry access for the test interface ---------------------------------------------------

std::vector<LiveEntry> SnapshotLiveObjects()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    std::vector<LiveEntry> list;
    list.reserve(r.byId.size());
    // The map is ordered by id, so the list runs in order of creation.
    for (const auto& [id, object] : r.byId)
        list.push_back(LiveEntry{id, object->TypeName(), object->DebugName(), object->PublicRefs(),
                                 object->InternalRefs()});
    return list;
}

bool IsLive(std::uint64_t id)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Ids are not reused, so a destroyed object's id stays false.
    return r.byId.count(id) != 0;
}

std::size_t OverReleases()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.overReleases;
}

void ResetOverReleases()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.overReleases = 0;
}

} // namespace platform::d3d11
