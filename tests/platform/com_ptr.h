// Owns one reference of a device-layer object for a test; releases it when it goes or when the
// slot is handed out again to receive a new object.
#pragma once

namespace platformtest
{

template <class T>
class Ptr
{
public:
    Ptr() = default;
    explicit Ptr(T* object) : p(object) {}
    Ptr(const Ptr&) = delete;
    Ptr& operator=(const Ptr&) = delete;
    ~Ptr() { Reset(); }
    void Reset()
    {
        if (p)
            p->Release();
        p = nullptr;
    }
    T** operator&()
    {
        Reset();
        return &p;
    }
    T* operator->() const { return p; }
    T* get() const { return p; }
    operator T*() const { return p; }
    T* p = nullptr;
};

} // namespace platformtest
