// Picks the kernels of the widest instruction set the machine runs, once, or those that
// VEKO_RASTER_KERNELS names.
#include "kernels/kernel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform::raster::kernels
{

namespace sse2
{
extern const KernelSet kKernels;
}
namespace avx2
{
extern const KernelSet kKernels;
}
namespace avx512
{
extern const KernelSet kKernels;
}

namespace
{

bool Runs(KernelTarget target)
{
    switch (target)
    {
    case KernelTarget::Sse2:
        return true; // the x86-64 baseline
    case KernelTarget::Avx2:
        // The kernels divide with fused multiply-adds.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case KernelTarget::Avx512:
        // The kernels use the 256-bit forms of masked loads and stores, and mask moves.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512dq");
    default:
        return false;
    }
}

KernelTarget Widest(KernelTarget upTo)
{
    for (int t = static_cast<int>(upTo); t > static_cast<int>(KernelTarget::Off); --t)
        if (Runs(static_cast<KernelTarget>(t)))
            return static_cast<KernelTarget>(t);
    return KernelTarget::Off;
}

std::atomic<const KernelSet*>& Active()
{
    static std::atomic<const KernelSet*> active{KernelsFor(BestKernelTarget())};
    return active;
}

// Counted by every thread for every tile of a draw: one counter per cache line, a thread
// keeps to one of them.
struct alignas(64) DrawCounter
{
    std::atomic<std::uint64_t> n{0};
};
constexpr int kCounters = 16;
DrawCounter gKernelDraws[kCounters];
std::atomic<unsigned> gNextCounter{0};

} // namespace

const KernelSet* KernelsFor(KernelTarget target)
{
    if (!Runs(target))
        return nullptr;
    switch (target)
    {
    case KernelTarget::Sse2:
        return &sse2::kKernels;
    case KernelTarget::Avx2:
        return &avx2::kKernels;
    case KernelTarget::Avx512:
        return &avx512::kKernels;
    default:
        return nullptr;
    }
}

KernelTarget BestKernelTarget()
{
    KernelTarget upTo = KernelTarget::Avx512;
    if (const char* env = std::getenv("VEKO_RASTER_KERNELS"))
    {
        if (std::strcmp(env, "off") == 0)
            return KernelTarget::Off;
        if (std::strcmp(env, "sse2") == 0)
            upTo = KernelTarget::Sse2;
        else if (std::strcmp(env, "avx2") == 0)
            upTo = KernelTarget::Avx2;
    }
    return Widest(upTo);
}

void SetKernelTarget(KernelTarget target)
{
    Active().store(KernelsFor(Widest(target)), std::memory_order_relaxed);
}

const KernelSet* ActiveKernels()
{
    return Active().load(std::memory_order_relaxed);
}

std::uint64_t KernelDrawCount()
{
    std::uint64_t sum = 0;
    for (const DrawCounter& c : gKernelDraws)
        sum += c.n.load(std::memory_order_relaxed);
    return sum;
}

void CountKernelDraw()
{
    thread_local const unsigned mine =
        gNextCounter.fetch_add(1, std::memory_order_relaxed) % kCounters;
    gKernelDraws[mine].n.fetch_add(1, std::memory_order_relaxed);
}

} // namespace platform::raster::kernels
