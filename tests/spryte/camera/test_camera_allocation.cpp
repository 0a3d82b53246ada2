// Cameras on the heap go through the 16-byte aligned allocator, in both directions.
#include <spryte/camera/Align16.h>
#include <spryte/camera/igpCamera.h>
#include <spryte/camera/igpCameraNull.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>

// This program's aligned allocation functions: they count what reaches them, so the tests can
// tell the aligned allocator from the ordinary one.
namespace
{

// The allocation operators below write into one instance of this, and each test resets it just
// before the allocation it examines, so the counters read 1 after a single new and a single
// delete. The two "last" fields keep the request as the caller made it, before AlignedAllocate
// raises a small alignment or a zero size.
struct AlignedCounts
{
    int news = 0;
    int deletes = 0;
    std::size_t lastSize = 0;
    std::size_t lastAlignment = 0;
};

// The operators are replaced for the whole program, so another over-aligned allocation between a
// reset and its checks would be counted too.
AlignedCounts counts;

void* AlignedAllocate(std::size_t size, std::align_val_t alignment)
{
    // posix_memalign rejects an alignment below the size of a pointer. With 8-byte pointers a
    // request for 4 becomes 8, while 16 stays 16.
    const std::size_t a = static_cast<std::size_t>(alignment) < sizeof(void*)
                              ? sizeof(void*)
                              : static_cast<std::size_t>(alignment);
    void* p = nullptr;
    // A size of zero is raised to 1 because posix_memalign may hand back null for it, and operator
    // new must return a non-null pointer. Failure comes back as a return code, so it is turned
    // into the exception callers of new expect.
    if (posix_memalign(&p, a, size ? size : 1) != 0)
        throw std::bad_alloc();
    ++counts.news;
    counts.lastSize = size;
    counts.lastAlignment = static_cast<std::size_t>(alignment);
    return p;
}

void AlignedRelease(void* p)
{
    // Deleting null is legal and releases nothing, so it is not counted.
    if (p == nullptr)
        return;
    ++counts.deletes;
    std::free(p);
}

} // namespace

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AlignedAllocate(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AlignedAllocate(size, alignment);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    AlignedRelease(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    AlignedRelease(p);
}

// The compiler may call the sized or the unsized form of delete. Both lead to AlignedRelease, so
// the count does not depend on that choice.
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    AlignedRelease(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    AlignedRelease(p);
}

namespace
{

using Veko::igpCamera;
using Veko::igpCameraNull;

bool Aligned16(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

TEST(CameraAllocation, NewAndDeleteUseTheAlignedAllocator)
{
    struct Case
    {
        const char* what;
        igpCamera* (*make)();
        std::size_t size;
    };
    const Case cases[] = {
        {"igpCamera", [] { return new igpCamera(igpCamera::ORTHOGRAPHIC); }, sizeof(igpCamera)},
        {"igpCameraNull", []() -> igpCamera* { return new igpCameraNull; }, sizeof(igpCameraNull)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        counts = {};
        igpCamera* camera = c.make();
        EXPECT_TRUE(Aligned16(camera));
        EXPECT_EQ(counts.news, 1);
        EXPECT_EQ(counts.lastSize, c.size);
        EXPECT_EQ(counts.lastAlignment, 16u);
        // Through the base pointer: the virtual destructor and the aligned release.
        delete camera;
        EXPECT_EQ(counts.deletes, 1);
    }
}

TEST(CameraAllocation, ArraysUseTheAlignedAllocator)
{
    counts = {};
    igpCameraNull* cameras = new igpCameraNull[3];
    EXPECT_EQ(counts.news, 1);
    // The size is not compared here: an array whose elements have a destructor may carry extra
    // room for its element count, so it need not equal three times sizeof(igpCameraNull).
    EXPECT_EQ(counts.lastAlignment, 16u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(Aligned16(&cameras[i])) << "element " << i;
        EXPECT_EQ(cameras[i].getType(), igpCamera::PERSPECTIVE);
    }
    delete[] cameras;
    EXPECT_EQ(counts.deletes, 1);
}

} // namespace
