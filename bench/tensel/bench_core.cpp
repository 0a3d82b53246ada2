// Vectors and the 4x4 matrix: Tensel side by side with GLM on the same inputs, and the
// benchmark binary's main.
//
// Every benchmark walks arrays of 1024 values so that the loop is throughput-bound. A pair
// of benchmarks named <Case>_Tensel and <Case>_GLM... (any name that starts with <Case>_GLM)
// is compared at the end of the run: the summary prints Tensel time / GLM time per pair.
#include <tensel/Mat4.h>
#include <tensel/Vec3.h>
#include <tensel/Vec4.h>

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

using namespace Veko;

namespace
{

constexpr int Count = 1024;

// Tensel's rows with row vectors are GLM's columns with column vectors: the same sixteen
// floats describe the same transform, and Tensel's A * B is GLM's B * A.
glm::mat4 ToGlm(const Mat4& m)
{
    glm::mat4 g;
    std::memcpy(static_cast<void*>(&g), &m, sizeof g);
    return g;
}

// Count values on their own 4 KiB-aligned block of 64 KiB. Every input and the output area
// start on such a boundary, so that both libraries see the same address relations between
// what they read and what they write (4 KiB aliasing between loads and earlier stores costs
// time and would otherwise differ between the two sides and from run to run).
constexpr std::size_t BlockBytes = 64 * Count;
constexpr std::align_val_t BlockAlign{4096};

template <typename T>
class Block
{
public:
    static_assert(sizeof(T) <= 64);
    Block() : _p(static_cast<T*>(::operator new(BlockBytes, BlockAlign))) {}
    ~Block() { ::operator delete(_p, BlockAlign); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    void set(int i, const T& v) { new (&_p[i]) T(v); }
    const T& operator[](int i) const { return _p[i]; }

private:
    T* _p;
};

struct Inputs
{
    Block<Mat4> a, b;
    Block<glm::mat4> ga, gb;
    Block<Vec4> v4;
    Block<glm::vec4> gv4;
    Block<Vec3> v3a, v3b;
    Block<glm::vec3> gv3a, gv3b;

    Inputs()
    {
        std::mt19937 rng(2024);
        std::uniform_real_distribution<float> u(-2.0f, 2.0f);
        auto general = [&]
        {
            // Random, with a dominant diagonal so that it is well conditioned; m15 is not near
            // 1, so the hint reads General.
            return Mat4(
                Vec4(u(rng) + 6, u(rng), u(rng), u(rng)), Vec4(u(rng), u(rng) + 6, u(rng), u(rng)),
                Vec4(u(rng), u(rng), u(rng) + 6, u(rng)), Vec4(u(rng), u(rng), u(rng), u(rng) + 6));
        };
        for (int i = 0; i < Count; ++i)
        {
            a.set(i, general());
            b.set(i, general());
            ga.set(i, ToGlm(a[i]));
            gb.set(i, ToGlm(b[i]));
            v4.set(i, Vec4(u(rng), u(rng), u(rng), 1.0f));
            gv4.set(i, glm::vec4(v4[i].x(), v4[i].y(), v4[i].z(), v4[i].w()));
            v3a.set(i, Vec3(u(rng), u(rng), u(rng)));
            v3b.set(i, Vec3(u(rng), u(rng), u(rng)));
            gv3a.set(i, glm::vec3(v3a[i].x(), v3a[i].y(), v3a[i].z()));
            gv3b.set(i, glm::vec3(v3b[i].x(), v3b[i].y(), v3b[i].z()));
        }
    }
};

const Inputs& Data()
{
    static const Inputs inputs;
    return inputs;
}

// One output area shared by both sides of every pair.
template <typename T>
T* Output()
{
    static_assert(sizeof(T) <= 64);
    alignas(4096) static unsigned char area[BlockBytes];
    return reinterpret_cast<T*>(area);
}

template <typename T>
void Finish(T* out)
{
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
}

// Both libraries must compute the same values, or the comparison means nothing.
bool SameMat(const Mat4& t, const glm::mat4& g, float tol)
{
    const float* a = reinterpret_cast<const float*>(&t);
    const float* b = &g[0][0];
    for (int i = 0; i < 15; ++i) // m15 carries Tensel's hint bits
    {
        if (!(std::fabs(a[i] - b[i]) <= tol * (1.0f + std::fabs(b[i]))))
        {
            return false;
        }
    }
    return true;
}

void CheckMat(benchmark::State& state, const Mat4* t, const std::vector<glm::mat4>& g)
{
    for (int i = 0; i < Count; ++i)
    {
        if (!SameMat(t[i], g[i], 1e-4f))
        {
            state.SkipWithError("Tensel and GLM results differ");
            return;
        }
    }
}

// --- Mat4 * Mat4 ---------------------------------------------------------------------------

void Mat4_Product_Tensel(benchmark::State& state)
{
    const Inputs& d = Data();
    Mat4* out = Output<Mat4>();
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = d.a[i] * d.b[i];
        }
        Finish(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
    std::vector<glm::mat4> ref(Count);
    for (int i = 0; i < Count; ++i)
    {
        ref[i] = d.gb[i] * d.ga[i];
    }
    CheckMat(state, out, ref);
}

void Mat4_Product_GLM(benchmark::State& state)
{
    const Inputs& d = Data();
    glm::mat4* out = Output<glm::mat4>();
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = d.gb[i] * d.ga[i];
        }
        Finish(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

// --- Vec4 * Mat4 ---------------------------------------------------------------------------

void Vec4_TimesMat4_Tensel(benchmark::State& state)
{
    const Inputs& d = Data();
    Vec4* out = Output<Vec4>();
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = d.v4[i] * d.a[i];
        }
        Finish(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
    for (int i = 0; i < Count; ++i)
    {
        const glm::vec4 g = d.ga[i] * d.gv4[i];
        if (!Vec4(g.x, g.y, g.z, g.w).isEqual(out[i], 1e-4f))
        {
            state.SkipWithError("Tensel and GLM results differ");
            break;
        }
    }
}

void Vec4_TimesMat4_GLM(benchmark::State& state)
{
    const Inputs& d = Data();
    glm::vec4* out = Output<glm::vec4>();
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = d.ga[i] * d.gv4[i];
        }
        Finish(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

// --- general inverse -----------------------------------------------------------------------

void Mat4_InvGeneral_Tensel(benchmark::State& state)
{
    const Inputs& d = Data();
    Mat4* out = Output<Mat4>();
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = d.a[i].getInv();
        }
        Finish(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
    std::vector<glm::mat4> ref(Count);
    for (int i = 0; i < Count; ++i)
    {
        ref[i] = glm::inverse(d.ga[i]);
    }
    CheckMat(state, out, ref);
}

void Mat4_InvGeneral_GLM(benchmark::State& state)
{
    const Inputs& d = Data();
    glm::mat4* out = Output<glm::mat4>();
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = glm::inverse(d.ga[i]);
        }
        Finish(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

// --- Vec3 normalise and cross --------------------------------------------------------------

void Vec3_Normalise_Tensel(benchmark::State& state)
{
    const Inputs& d = Data();
    Vec3* out = Output<Vec3>();
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = d.v3a[i].getNorm();
        }
        Finish(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Vec3_Normalise_GLM(benchmark::State& state)
{
    const Inputs& d = Data();
    glm::vec3* out = Output<glm::vec3>();
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = glm::normalize(d.gv3a[i]);
        }
        Finish(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Vec3_Cross_Tensel(benchmark::State& state)
{
    const Inputs& d = Data();
    Vec3* out = Output<Vec3>();
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = d.v3a[i].cross(d.v3b[i]);
        }
        Finish(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Vec3_Cross_GLM(benchmark::State& state)
{
    const Inputs& d = Data();
    glm::vec3* out = Output<glm::vec3>();
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = glm::cross(d.gv3a[i], d.gv3b[i]);
        }
        Finish(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

BENCHMARK(Mat4_Product_Tensel);
BENCHMARK(Mat4_Product_GLM);
BENCHMARK(Vec4_TimesMat4_Tensel);
BENCHMARK(Vec4_TimesMat4_GLM);
BENCHMARK(Mat4_InvGeneral_Tensel);
BENCHMARK(Mat4_InvGeneral_GLM);
BENCHMARK(Vec3_Normalise_Tensel);
BENCHMARK(Vec3_Normalise_GLM);
BENCHMARK(Vec3_Cross_Tensel);
BENCHMARK(Vec3_Cross_GLM);

// The console output, then a summary of Tensel / GLM time ratios, per element: medians when
// the run has repetitions, else the fastest run of each case.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred || run.iterations == 0)
            {
                continue;
            }
            // Nanoseconds per element.
            const double ns = run.GetAdjustedCPUTime() *
                              benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                              benchmark::GetTimeUnitMultiplier(run.time_unit) / Count;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate)
            {
                // With repetitions the median of each case counts (the machine is shared).
                if (run.aggregate_name == "median")
                {
                    _median[name] = ns;
                }
                continue;
            }
            // Without them, the fastest run.
            auto it = _fastest.find(name);
            if (it == _fastest.end() || ns < it->second)
            {
                _fastest[name] = ns;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto& times = _median.empty() ? _fastest : _median;
        std::printf("\nTensel / GLM (time per element, same run, %s)\n",
                    _median.empty() ? "fastest run" : "median of the repetitions");
        std::printf("%-28s %12s %12s %8s\n", "case", "Tensel ns", "GLM ns", "ratio");
        const std::string tensel = "_Tensel";
        for (const auto& [name, ns] : times)
        {
            if (name.size() <= tensel.size() ||
                name.compare(name.size() - tensel.size(), tensel.size(), tensel) != 0)
            {
                continue;
            }
            const std::string base = name.substr(0, name.size() - tensel.size());
            const std::string glm = base + "_GLM";
            for (const auto& [other, otherNs] : times)
            {
                if (other.compare(0, glm.size(), glm) == 0)
                {
                    const std::string label = base + other.substr(glm.size());
                    std::printf("%-28s %12.3f %12.3f %8.2f\n", label.c_str(), ns, otherNs,
                                ns / otherNs);
                }
            }
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> _fastest;
    std::map<std::string, double> _median;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
