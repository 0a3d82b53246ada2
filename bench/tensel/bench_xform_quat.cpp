// Transforms, quaternions and slerp: Tensel side by side with GLM on the same inputs.
//
// Each benchmark walks arrays of 1024 values so that the loop is throughput-bound; the
// reported time is per element (items processed = elements).
#include <tensel/Mat4.h>
#include <tensel/Quat.h>
#include <tensel/QuatApp.h>
#include <tensel/Rot.h>
#include <tensel/Scale.h>
#include <tensel/Trans.h>
#include <tensel/Vec3.h>

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <random>
#include <vector>

using namespace Veko;

namespace
{

constexpr int Count = 1024;

// Every array (inputs and outputs alike) on its own 4 KiB-aligned block of 64 KiB, so that
// both libraries see the same address relations between what they read and what they write
// (4 KiB aliasing between loads and earlier stores costs time and would otherwise depend on
// where the heap happened to put each array).
constexpr std::size_t BlockBytes = 64 * Count;
constexpr std::align_val_t BlockAlign{4096};

template <typename T>
struct BlockAllocator
{
    using value_type = T;
    BlockAllocator() = default;
    template <typename U>
    BlockAllocator(const BlockAllocator<U>&)
    {
    }
    T* allocate(std::size_t n)
    {
        if (n * sizeof(T) > BlockBytes)
        {
            throw std::bad_alloc();
        }
        return static_cast<T*>(::operator new(BlockBytes, BlockAlign));
    }
    void deallocate(T* p, std::size_t) { ::operator delete(p, BlockAlign); }
    template <typename U>
    bool operator==(const BlockAllocator<U>&) const
    {
        return true;
    }
};

template <typename T>
using Array = std::vector<T, BlockAllocator<T>>;

glm::mat4 ToGlm(const Mat4& m)
{
    // Tensel's row-major rows with row vectors are GLM's columns with column vectors: the
    // same sixteen floats describe the same transform.
    glm::mat4 g;
    std::memcpy(static_cast<void*>(&g), &m, sizeof g);
    return g;
}

glm::quat ToGlm(const Quat& q)
{
    return glm::quat(q.real(), q.qx(), q.qy(), q.qz());
}

Quat RandomUnitQuat(std::mt19937& rng)
{
    std::normal_distribution<float> n(0.0f, 1.0f);
    Quat q(n(rng), n(rng), n(rng), n(rng));
    return q.norm();
}

struct Inputs
{
    Array<Mat4> rigid, scales;
    Array<glm::mat4> gRigid, gScales;
    Array<float> angle, sx, sy, tx, ty;
    Array<Quat> qa, qb, qNear;
    Array<glm::quat> gqa, gqb, gqNear;
    Array<Mat4> rotations;
    Array<glm::mat4> gRotations;

    Inputs()
    {
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> a(-3.14159f, 3.14159f);
        std::uniform_real_distribution<float> pos(-500.0f, 500.0f);
        std::uniform_real_distribution<float> scale(0.25f, 4.0f);
        std::uniform_real_distribution<float> small(0.01f, 0.08f);
        // One block each, taken before the first value goes in.
        for (auto* v : {&rigid, &scales, &rotations})
        {
            v->reserve(Count);
        }
        for (auto* v : {&gRigid, &gScales, &gRotations})
        {
            v->reserve(Count);
        }
        for (auto* v : {&angle, &sx, &sy, &tx, &ty})
        {
            v->reserve(Count);
        }
        for (auto* v : {&qa, &qb, &qNear})
        {
            v->reserve(Count);
        }
        for (auto* v : {&gqa, &gqb, &gqNear})
        {
            v->reserve(Count);
        }
        for (int i = 0; i < Count; ++i)
        {
            rigid.push_back(Rot(Rot3::XYZ, a(rng), a(rng), a(rng)) *
                            Trans(pos(rng), pos(rng), pos(rng)));
            scales.push_back(Scale(scale(rng), scale(rng), scale(rng)));
            gRigid.push_back(ToGlm(rigid.back()));
            gScales.push_back(ToGlm(scales.back()));

            angle.push_back(a(rng));
            sx.push_back(scale(rng));
            sy.push_back(scale(rng));
            tx.push_back(pos(rng));
            ty.push_back(pos(rng));

            qa.push_back(RandomUnitQuat(rng));
            qb.push_back(RandomUnitQuat(rng));
            // A turn of 0.01..0.08 rad away: dot between 0.9992 and 0.99999, inside Tensel's
            // linear shortcut but outside GLM's (which needs 1 - float epsilon).
            Quat turn(Axis::AxisAngle, Vec3(a(rng), a(rng), a(rng)), small(rng));
            qNear.push_back(qa.back() * turn);
            gqa.push_back(ToGlm(qa.back()));
            gqb.push_back(ToGlm(qb.back()));
            gqNear.push_back(ToGlm(qNear.back()));

            rotations.push_back(Mat4(qb.back()));
            gRotations.push_back(glm::mat4_cast(gqb.back()));
        }
    }
};

const Inputs& Data()
{
    static const Inputs inputs;
    return inputs;
}

template <typename T>
void Keep(Array<T>& out)
{
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
}

// --- inverses -----------------------------------------------------------------------------

void Xform_InvRotTrans_Tensel(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<Mat4> out(Count);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = d.rigid[i].getInv();
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Xform_InvRotTrans_GLM(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<glm::mat4> out(Count);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = glm::affineInverse(d.gRigid[i]);
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Xform_InvScale_Tensel(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<Mat4> out(Count);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = d.scales[i].getInv();
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Xform_InvScale_GLM(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<glm::mat4> out(Count);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = glm::affineInverse(d.gScales[i]);
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

// --- the sprite world matrix ------------------------------------------------------------------

void Xform_SpriteWorld_Tensel(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<Mat4> out(Count);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            // As the engine builds it: two full products.
            out[i] = Scale(d.sx[i], d.sy[i], 1.0f) * Rot(Rot1::Z, d.angle[i]) *
                     Trans(d.tx[i], d.ty[i], 0.0f);
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Xform_SpriteWorld_GLM(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<glm::mat4> out(Count);
    const glm::vec3 zAxis(0.0f, 0.0f, 1.0f);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = glm::translate(
                glm::rotate(glm::scale(glm::mat4(1.0f), glm::vec3(d.sx[i], d.sy[i], 1.0f)),
                            d.angle[i], zAxis),
                glm::vec3(d.tx[i], d.ty[i], 0.0f));
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

// --- quaternions ------------------------------------------------------------------------------

void Quat_Product_Tensel(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<Quat> out(Count);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = d.qa[i] * d.qb[i];
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Quat_Product_GLM(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<glm::quat> out(Count);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            // Tensel's q * p applies q first: GLM writes that composition p * q.
            out[i] = d.gqb[i] * d.gqa[i];
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
    // Both sides must compute the same rotations, or the comparison means nothing.
    for (int i = 0; i < Count; ++i)
    {
        const glm::quat t = ToGlm(d.qa[i] * d.qb[i]);
        if (!(std::fabs(t.x - out[i].x) <= 1e-5f && std::fabs(t.y - out[i].y) <= 1e-5f &&
              std::fabs(t.z - out[i].z) <= 1e-5f && std::fabs(t.w - out[i].w) <= 1e-5f))
        {
            state.SkipWithError("Tensel and GLM products differ");
            return;
        }
    }
}

// The same products with every result handed to the benchmark as it is made, as scattered
// game code would use them. In the array loop above GCC's loop vectorizer (at -O3) can
// transpose four of GLM's scalar products into one pass; here neither side can be batched,
// so the pair measures the product itself.
void Quat_ProductEach_Tensel(benchmark::State& state)
{
    const Inputs& d = Data();
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            Quat r = d.qa[i] * d.qb[i];
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Quat_ProductEach_GLM(benchmark::State& state)
{
    const Inputs& d = Data();
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            glm::quat r = d.gqb[i] * d.gqa[i];
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Quat_ToMat4_Tensel(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<Mat4> out(Count);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i].set(d.qa[i]);
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Quat_ToMat4_GLM(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<glm::mat4> out(Count);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = glm::mat4_cast(d.gqa[i]);
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Quat_FromMat4_Tensel(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<Quat> out(Count);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i].set(d.rotations[i]);
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Quat_FromMat4_GLM(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<glm::quat> out(Count);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = glm::quat_cast(d.gRotations[i]);
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

// --- slerp ------------------------------------------------------------------------------------

constexpr float SlerpT = 0.37f;

void Quat_Slerp_Tensel(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<Quat> out(Count);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            QuatApp::Slerp(out[i], d.qa[i], d.qb[i], SlerpT);
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Quat_Slerp_GLM(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<glm::quat> out(Count);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = glm::slerp(d.gqa[i], d.gqb[i], SlerpT);
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Quat_SlerpNear_Tensel(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<Quat> out(Count);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            QuatApp::Slerp(out[i], d.qa[i], d.qNear[i], SlerpT);
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Quat_SlerpNear_GLM(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<glm::quat> out(Count);
    for (auto _ : state)
    {
        for (int i = 0; i < Count; ++i)
        {
            out[i] = glm::slerp(d.gqa[i], d.gqNear[i], SlerpT);
        }
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

void Quat_SlerpArray_Tensel(benchmark::State& state)
{
    const Inputs& d = Data();
    Array<Quat> out(Count);
    for (auto _ : state)
    {
        QuatApp::SlerpArray(out.data(), d.qa.data(), d.qb.data(), SlerpT, Count);
        Keep(out);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}

// GLM has no array form: its slerp in a loop, the same work as Quat_Slerp_GLM.
void Quat_SlerpArray_GLM(benchmark::State& state)
{
    Quat_Slerp_GLM(state);
}

} // namespace

BENCHMARK(Xform_InvRotTrans_Tensel);
BENCHMARK(Xform_InvRotTrans_GLM);
BENCHMARK(Xform_InvScale_Tensel);
BENCHMARK(Xform_InvScale_GLM);
BENCHMARK(Xform_SpriteWorld_Tensel);
BENCHMARK(Xform_SpriteWorld_GLM);
BENCHMARK(Quat_Product_Tensel);
BENCHMARK(Quat_Product_GLM);
BENCHMARK(Quat_ProductEach_Tensel);
BENCHMARK(Quat_ProductEach_GLM);
BENCHMARK(Quat_ToMat4_Tensel);
BENCHMARK(Quat_ToMat4_GLM);
BENCHMARK(Quat_FromMat4_Tensel);
BENCHMARK(Quat_FromMat4_GLM);
BENCHMARK(Quat_Slerp_Tensel);
BENCHMARK(Quat_Slerp_GLM);
BENCHMARK(Quat_SlerpNear_Tensel);
BENCHMARK(Quat_SlerpNear_GLM);
BENCHMARK(Quat_SlerpArray_Tensel);
BENCHMARK(Quat_SlerpArray_GLM);
