// Reference counting as the platform does it, and the live-object report.

#include "d3d_fixture.h"
#include "forked_child.h"

#include <atomic>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace d3dtest
{
namespace
{

using Lifetime = D3D;

const t::LiveObject* Find(const std::vector<t::LiveObject>& list, std::uint64_t id)
{
    for (const t::LiveObject& o : list)
        if (o.id == id)
            return &o;
    return nullptr;
}

TEST_F(Lifetime, CountsAreReturnedAndAnObjectDiesAtZero)
{
    const D3D11_BUFFER_DESC desc = BufferDesc(64, D3D11_BIND_CONSTANT_BUFFER);
    ID3D11Buffer* buffer = nullptr;
    ASSERT_EQ(device->CreateBuffer(&desc, nullptr, &buffer), S_OK);
    const std::uint64_t id = t::ObjectId(buffer);
    t::SetDebugName(buffer, "projection");

    EXPECT_EQ(buffer->AddRef(), 2u);
    EXPECT_EQ(buffer->AddRef(), 3u);
    EXPECT_EQ(buffer->Release(), 2u);

    const auto list = t::LiveObjects();
    const t::LiveObject* entry = Find(list, id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->type, "ID3D11Buffer");
    EXPECT_EQ(entry->name, "projection");
    EXPECT_EQ(entry->refCount, 2u);
    EXPECT_EQ(t::LiveObjectCount("ID3D11Buffer"), 1u);

    EXPECT_EQ(buffer->Release(), 1u);
    EXPECT_TRUE(t::IsAlive(id));
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_FALSE(t::IsAlive(id)) << "released exactly to zero, the buffer is gone";
}

TEST_F(Lifetime, AViewKeepsItsTextureAndAReleaseTooManyIsCaught)
{
    Ptr<ID3D11Texture2D> texture(
        MakeTexture(TextureDesc(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET)));
    ID3D11RenderTargetView* view = nullptr;
    ASSERT_EQ(device->CreateRenderTargetView(texture, nullptr, &view), S_OK);
    const std::uint64_t textureId = t::ObjectId(texture);
    const std::uint64_t viewId = t::ObjectId(view);

    EXPECT_EQ(texture.p->Release(), 0u) << "the program's count reaches zero";
    ID3D11Texture2D* raw = texture.p;
    texture.p = nullptr;
    ASSERT_TRUE(t::IsAlive(textureId)) << "the view still holds the texture";
    const auto list = t::LiveObjects();
    const t::LiveObject* entry = Find(list, textureId);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->refCount, 0u);
    EXPECT_EQ(entry->internalRefCount, 1u);

    // A second release of the same reference: caught, reported, and nothing changes.
    EXPECT_EQ(raw->Release(), 0u);
    EXPECT_EQ(t::OverReleaseCount(), 1u);
    t::Reset(); // the fixture checks that no other over-release happens

    ID3D11Resource* viewed = nullptr;
    view->GetResource(&viewed);
    EXPECT_EQ(t::ObjectId(viewed), textureId);
    EXPECT_EQ(viewed->Release(), 0u);

    EXPECT_EQ(view->Release(), 0u);
    EXPECT_FALSE(t::IsAlive(viewId));
    EXPECT_FALSE(t::IsAlive(textureId)) << "the texture goes with its last view";
}

TEST_F(Lifetime, BoundObjectsLiveUntilUnbound)
{
    D3D11_RASTERIZER_DESC rd{};
    rd.FillMode = D3D11_FILL_WIREFRAME;
    rd.CullMode = D3D11_CULL_NONE;
    rd.DepthClipEnable = TRUE;
    ID3D11RasterizerState* state = nullptr;
    ASSERT_EQ(device->CreateRasterizerState(&rd, &state), S_OK);
    const std::uint64_t id = t::ObjectId(state);
    context->RSSetState(state);
    EXPECT_EQ(state->Release(), 0u);
    EXPECT_TRUE(t::IsAlive(id)) << "the context holds what it binds";

    Ptr<ID3D11RasterizerState> bound;
    context->RSGetState(&bound);
    EXPECT_EQ(t::ObjectId(bound), id);
    D3D11_RASTERIZER_DESC back{};
    bound->GetDesc(&back);
    EXPECT_EQ(back.FillMode, D3D11_FILL_WIREFRAME);
    bound.Reset();

    context->RSSetState(nullptr);
    EXPECT_FALSE(t::IsAlive(id));
}

TEST_F(Lifetime, TwoThreadsLettingGoOfTheLastReferencesTogetherDestroyTheObjectOnce)
{
    // The program releases a bound buffer on one thread while the context unbinds it on
    // another, both at once after meeting: each of the two lets go of the last reference of
    // its kind. Exactly one of them may destroy the buffer (the sanitizers see a second
    // destruction; without them the heap usually does).
    constexpr int kRounds = 10000;
    // Spins a while (the two threads meet within nanoseconds), then lets others run (a busy
    // machine may have no core for the other thread).
    const auto waitFor = [](const std::atomic<int>& value, int round)
    {
        for (int spins = 0; value.load() != round; ++spins)
            if (spins > 2000)
                std::this_thread::yield();
    };
    const D3D11_BUFFER_DESC desc = BufferDesc(16, D3D11_BIND_CONSTANT_BUFFER);
    const std::size_t before = t::LiveObjectCount("ID3D11Buffer");
    std::atomic<ID3D11Buffer*> handed{nullptr};
    std::atomic<int> ready{-1}, met{-1}, done{-1};
    std::thread releaser(
        [&]
        {
            for (int round = 0; round < kRounds; ++round)
            {
                waitFor(ready, round);
                ID3D11Buffer* b = handed.load();
                met.store(round);
                if (b)
                    b->Release();
                done.store(round);
            }
        });
    ID3D11Buffer* const none = nullptr;
    for (int round = 0; round < kRounds; ++round)
    {
        ID3D11Buffer* buffer = nullptr;
        EXPECT_EQ(device->CreateBuffer(&desc, nullptr, &buffer), S_OK); // the thread is joined
        context->VSSetConstantBuffers(0, 1, &buffer);
        handed.store(buffer);
        ready.store(round);
        waitFor(met, round);
        context->VSSetConstantBuffers(0, 1, &none);
        waitFor(done, round);
    }
    releaser.join();
    EXPECT_EQ(t::LiveObjectCount("ID3D11Buffer"), before);
    EXPECT_EQ(t::OverReleaseCount(), 0u);
}

TEST_F(Lifetime, TheDeviceAndItsContextCountTheirOwnReferences)
{
    // The device and its context each return and report their own program references, however
    // many the other has; the device's internal ones are its children's and its context's.
    const std::uint64_t deviceId = t::ObjectId(device), contextId = t::ObjectId(context);
    using Counts = std::pair<ULONG, ULONG>; // program and internal references
    const auto counts = [&](std::uint64_t id)
    {
        const auto list = t::LiveObjects();
        const t::LiveObject* entry = Find(list, id);
        return entry ? Counts{entry->refCount, entry->internalRefCount} : Counts{~0u, ~0u};
    };
    ASSERT_EQ(counts(deviceId), (Counts{1, 1})) << LiveList();
    ASSERT_EQ(counts(contextId), (Counts{1, 0})) << LiveList();

    ID3D11DeviceContext* more = nullptr;
    device->GetImmediateContext(&more);
    EXPECT_EQ(more, context.p);
    EXPECT_EQ(counts(contextId), (Counts{2, 0}));
    EXPECT_EQ(counts(deviceId), (Counts{1, 1}));
    EXPECT_EQ(device->AddRef(), 2u);
    EXPECT_EQ(more->AddRef(), 3u);
    EXPECT_EQ(more->Release(), 2u);
    EXPECT_EQ(more->Release(), 1u);
    EXPECT_EQ(device->Release(), 1u);

    ID3D11Buffer* buffer = nullptr;
    const D3D11_BUFFER_DESC desc = BufferDesc(16, D3D11_BIND_VERTEX_BUFFER);
    ASSERT_EQ(device->CreateBuffer(&desc, nullptr, &buffer), S_OK);
    EXPECT_EQ(counts(deviceId), (Counts{1, 2})) << "the buffer holds its device";
    ID3D11Device* owner = nullptr;
    buffer->GetDevice(&owner);
    EXPECT_EQ(counts(deviceId), (Counts{2, 2}));
    EXPECT_EQ(owner->Release(), 1u);
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(counts(deviceId), (Counts{1, 1}));
    EXPECT_EQ(t::OverReleaseCount(), 0u);
}

TEST_F(Lifetime, TheDeviceWaitsForItsLastChild)
{
    const D3D11_BUFFER_DESC desc = BufferDesc(16, D3D11_BIND_VERTEX_BUFFER);
    const float data[4] = {1, 2, 3, 4};
    const D3D11_SUBRESOURCE_DATA init{data, 0, 0};
    ID3D11Buffer* buffer = nullptr;
    ASSERT_EQ(device->CreateBuffer(&desc, &init, &buffer), S_OK);
    const UINT strides[] = {16}, offsets[] = {0};
    context->IASetVertexBuffers(0, 1, &buffer, strides, offsets);
    const std::uint64_t deviceId = t::ObjectId(device);

    context.Reset();
    device.Reset();
    EXPECT_TRUE(t::IsAlive(deviceId)) << "the buffer still holds its device";
    EXPECT_EQ(t::LiveObjectCount(), 3u) << LiveList(); // device, context, buffer

    ID3D11Device* owner = nullptr;
    buffer->GetDevice(&owner);
    EXPECT_EQ(t::ObjectId(owner), deviceId);
    EXPECT_EQ(owner->Release(), 0u);

    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(t::LiveObjectCount(), 0u) << LiveList();
}

// What each of the threads of a round lets go of, all at the same moment.
enum class Last
{
    Device,
    Context,
    Child0,
    Child1,
    Child2,
};

struct TeardownCase
{
    const char* name;
    std::vector<Last> released; // one per thread
};

TEST_F(Lifetime, ThreadsLettingGoOfADevicesLastReferencesAtOnceDestroyItOnce)
{
    // A device whose program references (and its context's) are gone lives on for its
    // children. Threads let go of the last references at once, after meeting: exactly one of
    // them may have the context drop its bindings and exactly one may destroy the device and
    // its context (the sanitizers see a second destruction; without them the heap often does).
    if (OnGl())
        GTEST_SKIP() << "the object model is the executors' own; a GL device per round (a GL "
                        "context each) would take minutes";
    const std::vector<TeardownCase> cases = {
        {"two children", {Last::Child0, Last::Child1}},
        {"three children", {Last::Child0, Last::Child1, Last::Child2}},
        {"the device and a child", {Last::Device, Last::Child0}},
        {"the context and a child", {Last::Context, Last::Child0}},
        {"the device, the context and a child", {Last::Device, Last::Context, Last::Child0}},
    };
    constexpr int kRounds = 1500;
    constexpr std::size_t kThreads = 3;
    const auto waitFor = [](const std::atomic<int>& value, int round)
    {
        for (int spins = 0; value.load() < round; ++spins)
            if (spins > 2000)
                std::this_thread::yield();
    };
    const D3D11_BUFFER_DESC desc = BufferDesc(16, D3D11_BIND_VERTEX_BUFFER);
    const std::size_t devicesBefore = t::LiveObjectCount("ID3D11Device");
    const std::size_t allBefore = t::LiveObjectCount();
    IUnknown* handed[kThreads] = {};
    std::atomic<int> go{-1}, arrived{0}, finished{0};
    std::atomic<bool> stop{false};
    int round = -1; // the round of the threads' turns, as `go` publishes it
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < kThreads; ++i)
        threads.emplace_back(
            [&, i]
            {
                for (int turn = 0;; ++turn)
                {
                    waitFor(go, turn);
                    if (stop.load())
                        return;
                    IUnknown* mine = handed[i];
                    arrived.fetch_add(1);
                    // Every thread of the round is here before any lets go.
                    for (int spins = 0; arrived.load() < (turn + 1) * int(kThreads); ++spins)
                        if (spins > 2000)
                            std::this_thread::yield();
                    if (mine)
                        mine->Release();
                    finished.fetch_add(1);
                }
            });
    // Failures end the rounds, never the test with the threads still running.
    for (const TeardownCase& c : cases)
    {
        for (int r = 0; r < kRounds && !HasFailure(); ++r)
        {
            ID3D11Device* dev = nullptr;
            ID3D11DeviceContext* ctx = nullptr;
            if (D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                  D3D11_SDK_VERSION, &dev, nullptr, &ctx) != S_OK)
            {
                ADD_FAILURE() << "no device";
                break;
            }
            ID3D11Buffer* children[3] = {};
            for (ID3D11Buffer*& b : children)
                EXPECT_EQ(dev->CreateBuffer(&desc, nullptr, &b), S_OK);
            // A bound child is let go of by the context as it drops its bindings.
            const UINT strides[] = {16}, offsets[] = {0};
            ctx->IASetVertexBuffers(0, 1, &children[2], strides, offsets);
            bool kept[5] = {};
            for (Last l : c.released)
                kept[int(l)] = true;
            IUnknown* const objects[5] = {dev, ctx, children[0], children[1], children[2]};
            for (int o = 0; o < 5; ++o)
                if (!kept[o] && objects[o])
                    objects[o]->Release();
            for (std::size_t i = 0; i < kThreads; ++i)
                handed[i] = i < c.released.size() ? objects[int(c.released[i])] : nullptr;
            go.store(++round);
            waitFor(finished, (round + 1) * int(kThreads));
            EXPECT_EQ(t::LiveObjectCount("ID3D11Device"), devicesBefore)
                << c.name << ", round " << r << "\n"
                << LiveList();
        }
        EXPECT_EQ(t::LiveObjectCount(), allBefore) << c.name << "\n" << LiveList();
        EXPECT_EQ(t::OverReleaseCount(), 0u) << c.name;
    }
    // The threads' last turn: nothing to let go of, and the signal to end.
    for (IUnknown*& h : handed)
        h = nullptr;
    stop.store(true);
    go.store(++round);
    for (std::thread& th : threads)
        th.join();
}

TEST_F(Lifetime, AForkedChildLetsGoOfADeviceWhoseClearsWentToItsDriverThread)
{
    // Enough recorded clears hand a batch to the draw list's driver thread, which a child of
    // fork does not have: the child still executes the list and lets go of the device.
    if (OnGl())
        GTEST_SKIP() << "the draw list is the software rasterizer's";
    if (t::SetRasterThreads(~0u) < 2)
        GTEST_SKIP() << "one rasterizer thread: clears are done at once";
    constexpr int kClears = 1500;
    Ptr<ID3D11Texture2D> texture(
        MakeTexture(TextureDesc(64, 64, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET)));
    Ptr<ID3D11RenderTargetView> view;
    ASSERT_EQ(device->CreateRenderTargetView(texture, nullptr, &view), S_OK);
    // Clears to 1/255, 2/255, ... in red; returns the last one's texel.
    const auto clears = [&](int first)
    {
        for (int i = 0; i < kClears; ++i)
        {
            const FLOAT colour[4] = {float((first + i) % 256) / 255.0f, 0, 0, 1};
            context->ClearRenderTargetView(view, colour);
        }
        return std::vector<std::uint8_t>{std::uint8_t((first + kClears - 1) % 256), 0, 0, 255};
    };
    const auto holds = [&](const std::vector<std::uint8_t>& texel)
    {
        const std::vector<std::uint8_t> bytes = t::ResourceBytes(texture);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != texel[i % 4])
                return false;
        return !bytes.empty();
    };
    ASSERT_TRUE(holds(clears(1)));
    const std::vector<std::uint8_t> last = clears(100);
    EXPECT_GT(t::PendingDraws(), 0u);
    testsupport::SettleThreads();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Exit codes tell which step failed.
        if (!holds(last))
            testsupport::EndChild(2);
        view.Reset();
        texture.Reset();
        context.Reset();
        device.Reset();
        if (t::LiveObjectCount() != 0)
            testsupport::EndChild(3);
        testsupport::EndChild(0);
    }
    const int end = testsupport::AwaitChild(child);
    EXPECT_NE(end, testsupport::kHung) << "the forked child hung";
    EXPECT_EQ(end, 0) << "(2: the clears were not executed, 3: objects were left, negative: a "
                         "signal ended it)";
    EXPECT_TRUE(holds(last)) << "the parent's device goes on";
    EXPECT_TRUE(holds(clears(7))) << "and records more";
}

TEST_F(Lifetime, EqualStatesAreOneObject)
{
    D3D11_SAMPLER_DESC sd{};
    sd.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
    sd.ComparisonFunc = D3D11_COMPARISON_NEVER;
    sd.MaxLOD = D3D11_FLOAT32_MAX;
    Ptr<ID3D11SamplerState> a, b, c;
    ASSERT_EQ(device->CreateSamplerState(&sd, &a), S_OK);
    ASSERT_EQ(device->CreateSamplerState(&sd, &b), S_OK);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->AddRef(), 3u);
    EXPECT_EQ(a->Release(), 2u);
    sd.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    ASSERT_EQ(device->CreateSamplerState(&sd, &c), S_OK);
    EXPECT_NE(a.get(), c.get());
}

// What makes each of two descriptions of a state kind differ (variant 0 or 1), and whether a
// state's own description is that variant's.
struct StateVariants
{
    static D3D11_SAMPLER_DESC Sampler(int v)
    {
        D3D11_SAMPLER_DESC d{};
        d.Filter = v ? D3D11_FILTER_MIN_MAG_MIP_POINT : D3D11_FILTER_MIN_MAG_MIP_LINEAR;
        d.AddressU = d.AddressV = d.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        d.MaxLOD = D3D11_FLOAT32_MAX;
        return d;
    }
    static D3D11_BLEND_DESC Blend(int v)
    {
        D3D11_BLEND_DESC d{};
        auto& rt = d.RenderTarget[0];
        rt.BlendEnable = v ? TRUE : FALSE;
        rt.SrcBlend = rt.SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
        rt.DestBlend = rt.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
        rt.BlendOp = rt.BlendOpAlpha = D3D11_BLEND_OP_ADD;
        rt.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
        return d;
    }
    static D3D11_RASTERIZER_DESC Rasterizer(int v)
    {
        D3D11_RASTERIZER_DESC d{};
        d.FillMode = D3D11_FILL_SOLID;
        d.CullMode = v ? D3D11_CULL_NONE : D3D11_CULL_BACK;
        d.DepthClipEnable = TRUE;
        return d;
    }
    static D3D11_DEPTH_STENCIL_DESC DepthStencil(int v)
    {
        D3D11_DEPTH_STENCIL_DESC d{};
        d.DepthEnable = TRUE;
        d.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
        d.DepthFunc = v ? D3D11_COMPARISON_ALWAYS : D3D11_COMPARISON_LESS;
        return d;
    }
};

TEST_F(Lifetime, ThreadsCreatingAndReleasingEqualStatesGetLiveStatesAsAsked)
{
    // The device is free-threaded: threads create equal states at once (each but the first
    // gets the shared object) and release them, so that a state often goes while another
    // thread asks for its equal. What each gets must be alive and what it asked for (a state
    // handed out as it is being destroyed is a use after free, which the sanitizers report).
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::atomic<int> wrong{0}, failed{0};
    const auto work = [&](int thread)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            const int v = (round + thread / 2) % 2; // two threads ask for each variant at once
            ID3D11SamplerState* sampler = nullptr;
            ID3D11BlendState* blend = nullptr;
            ID3D11RasterizerState* rasterizer = nullptr;
            ID3D11DepthStencilState* depth = nullptr;
            const D3D11_SAMPLER_DESC sd = StateVariants::Sampler(v);
            const D3D11_BLEND_DESC bd = StateVariants::Blend(v);
            const D3D11_RASTERIZER_DESC rd = StateVariants::Rasterizer(v);
            const D3D11_DEPTH_STENCIL_DESC dd = StateVariants::DepthStencil(v);
            if (device->CreateSamplerState(&sd, &sampler) != S_OK ||
                device->CreateBlendState(&bd, &blend) != S_OK ||
                device->CreateRasterizerState(&rd, &rasterizer) != S_OK ||
                device->CreateDepthStencilState(&dd, &depth) != S_OK)
                ++failed;
            if (sampler)
            {
                D3D11_SAMPLER_DESC got{};
                sampler->GetDesc(&got);
                wrong += got.Filter != sd.Filter;
                sampler->Release();
            }
            if (blend)
            {
                D3D11_BLEND_DESC got{};
                blend->GetDesc(&got);
                wrong += got.RenderTarget[0].BlendEnable != bd.RenderTarget[0].BlendEnable;
                blend->Release();
            }
            if (rasterizer)
            {
                D3D11_RASTERIZER_DESC got{};
                rasterizer->GetDesc(&got);
                wrong += got.CullMode != rd.CullMode;
                rasterizer->Release();
            }
            if (depth)
            {
                D3D11_DEPTH_STENCIL_DESC got{};
                depth->GetDesc(&got);
                wrong += got.DepthFunc != dd.DepthFunc;
                depth->Release();
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(work, i);
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(wrong.load(), 0) << "states handed out that were not what was asked for";
    for (const char* type : {"ID3D11SamplerState", "ID3D11BlendState", "ID3D11RasterizerState",
                             "ID3D11DepthStencilState"})
        EXPECT_EQ(t::LiveObjectCount(type), 0u) << type << "\n" << LiveList();
    EXPECT_EQ(t::OverReleaseCount(), 0u);
}

TEST_F(Lifetime, InterfacesAndPrivateData)
{
    Ptr<ID3D11Texture2D> texture(
        MakeTexture(TextureDesc(2, 2, DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_BIND_SHADER_RESOURCE)));
    Ptr<ID3D11Resource> resource;
    ASSERT_EQ(texture->QueryInterface(IID_ID3D11Resource, reinterpret_cast<void**>(&resource)),
              S_OK);
    EXPECT_EQ(t::ObjectId(resource), t::ObjectId(texture));
    void* none = &none;
    EXPECT_EQ(texture->QueryInterface(IID_ID3D11Buffer, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    const char name[] = "hot pink";
    ASSERT_EQ(texture->SetPrivateData(WKPDID_D3DDebugObjectName, 8, name), S_OK);
    UINT size = 0;
    EXPECT_EQ(texture->GetPrivateData(WKPDID_D3DDebugObjectName, &size, nullptr), S_OK);
    EXPECT_EQ(size, 8u);
    char small[4];
    size = sizeof small;
    EXPECT_EQ(texture->GetPrivateData(WKPDID_D3DDebugObjectName, &size, small),
              DXGI_ERROR_MORE_DATA);
    char out[8];
    size = sizeof out;
    EXPECT_EQ(texture->GetPrivateData(WKPDID_D3DDebugObjectName, &size, out), S_OK);
    EXPECT_EQ(std::string(out, 8), "hot pink");
    EXPECT_EQ(t::LiveObjects().back().name, "hot pink");

    // An interface kept as private data holds a reference until replaced.
    Ptr<ID3D11Texture2D> other(
        MakeTexture(TextureDesc(1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE)));
    const GUID key = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    ASSERT_EQ(texture->SetPrivateDataInterface(key, other), S_OK);
    EXPECT_EQ(other->AddRef(), 3u);
    other->Release();
    ASSERT_EQ(texture->SetPrivateDataInterface(key, nullptr), S_OK);
    EXPECT_EQ(other->AddRef(), 2u);
    other->Release();
}

TEST_F(Lifetime, PrivateDataOfTheDeviceIsSetAndReadOnSeveralThreadsAtOnce)
{
    // The device is free-threaded, so is its private data: threads name it and keep data on
    // it while others read both, and the live-object report reads every object's name. Each
    // read sees one whole value that was set (the sanitizers see storage replaced while read).
    constexpr int kRounds = 2000;
    const GUID key = {7, 7, 7, {7, 7, 7, 7, 7, 7, 7, 7}};
    const char* const names[] = {"left", "right"};
    std::atomic<int> wrong{0};
    const auto writer = [&](int which)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            const char* name = names[(round + which) % 2];
            const UINT value = UINT(round);
            if (device->SetPrivateData(WKPDID_D3DDebugObjectName, UINT(std::strlen(name)), name) !=
                    S_OK ||
                device->SetPrivateData(key, sizeof value, &value) != S_OK)
                ++wrong;
        }
    };
    const auto reader = [&]
    {
        for (int round = 0; round < kRounds; ++round)
        {
            char name[16] = {};
            UINT size = sizeof name;
            if (device->GetPrivateData(WKPDID_D3DDebugObjectName, &size, name) == S_OK)
                wrong += std::string(name, size) != "left" && std::string(name, size) != "right";
            UINT value = 0;
            size = sizeof value;
            if (device->GetPrivateData(key, &size, &value) == S_OK)
                wrong += size != sizeof value || value >= UINT(kRounds);
            for (const t::LiveObject& o : t::LiveObjects())
                if (o.type == "ID3D11Device")
                    wrong += !o.name.empty() && o.name != "left" && o.name != "right";
        }
    };
    std::thread a(writer, 0), b(writer, 1), c(reader);
    reader();
    a.join(), b.join(), c.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(Lifetime, TheReportListsEveryLiveObjectOnTheDebuggerOutput)
{
    std::vector<std::string> lines;
    const int listener = platform::AddDebugListener(
        [](const char* text, void* user)
        { static_cast<std::vector<std::string>*>(user)->push_back(text); },
        &lines);
    Ptr<ID3D11Texture2D> texture(
        MakeTexture(TextureDesc(2, 2, DXGI_FORMAT_D32_FLOAT, D3D11_BIND_DEPTH_STENCIL)));
    t::SetDebugName(texture, "depth");
    EXPECT_EQ(t::ReportLiveObjects(), 3u); // device, context, texture
    platform::RemoveDebugListener(listener);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[3].find("ID3D11Texture2D"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("'depth'"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("Refcount: 1"), std::string::npos) << lines[3];
}

} // namespace
} // namespace d3dtest
