// The GL executor and threads: a device's GL context is current on one thread at a time, and
// the device works on the thread that holds it; a call that needs GL from another thread is
// refused with a D3D11 error on the debugger output and changes
// nothing (no draw lost silently, no stale bytes handed out as a success), until Flush on the
// holding thread hands the context over (or the thread ends). Each device has a context of its
// own: devices on different threads draw at the same time.

#include "d3d_fixture.h"

#include <functional>
#include <thread>

namespace d3dtest
{
namespace
{

constexpr UINT kW = 16, kH = 8;

class GlThreads : public D3D
{
protected:
    void TearDown() override
    {
        rtv.Reset(), staging.Reset(), target.Reset();
        D3D::TearDown();
    }

    // Runs `work` on a new thread and waits for it.
    static void OnAnotherThread(const std::function<void()>& work) { std::thread(work).join(); }

    // The debugger output while `work` runs.
    static std::string OutputOf(const std::function<void()>& work)
    {
        std::string text;
        const int listener = platform::AddDebugListener(
            [](const char* t, void* user) { *static_cast<std::string*>(user) += t; }, &text);
        work();
        platform::RemoveDebugListener(listener);
        return text;
    }

    void Clear(float r, float g, float b)
    {
        const float colour[4] = {r, g, b, 1};
        context->ClearRenderTargetView(rtv, colour);
    }

    // The first texel of `bytes` as R, G, B, A.
    static std::uint32_t First(const std::vector<std::uint8_t>& bytes)
    {
        return bytes.size() < 4 ? 0
                                : std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                      std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    }

    // A target of `device` cleared to `colour` (R, G, B, A bytes) and read back by Map.
    static std::uint32_t OwnColour(ID3D11Device* device, ID3D11DeviceContext* context,
                                   std::uint32_t colour)
    {
        Ptr<ID3D11Texture2D> texture, copy;
        const D3D11_TEXTURE2D_DESC td =
            TextureDesc(kW, kH, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
        EXPECT_EQ(device->CreateTexture2D(&td, nullptr, &texture), S_OK);
        const D3D11_TEXTURE2D_DESC sd = TextureDesc(kW, kH, DXGI_FORMAT_R8G8B8A8_UNORM, 0,
                                                    D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
        EXPECT_EQ(device->CreateTexture2D(&sd, nullptr, &copy), S_OK);
        Ptr<ID3D11RenderTargetView> view;
        EXPECT_EQ(device->CreateRenderTargetView(texture, nullptr, &view), S_OK);
        if (!view || !copy)
            return 0;
        const float rgba[4] = {float(colour & 0xFF) / 255, float(colour >> 8 & 0xFF) / 255,
                               float(colour >> 16 & 0xFF) / 255, float(colour >> 24) / 255};
        context->ClearRenderTargetView(view, rgba);
        context->CopyResource(copy, texture);
        D3D11_MAPPED_SUBRESOURCE m{};
        if (context->Map(copy, 0, D3D11_MAP_READ, 0, &m) != S_OK)
            return 0;
        std::uint32_t texel = 0;
        std::memcpy(&texel, m.pData, 4);
        context->Unmap(copy, 0);
        return texel;
    }

    Ptr<ID3D11Texture2D> target, staging;
    Ptr<ID3D11RenderTargetView> rtv;
};

constexpr std::uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u;
const char* const kRefused = "the GL executor's context is current on another thread";

TEST_F(GlThreads, AnotherThreadIsRefusedUntilTheContextIsHandedOver)
{
    if (!OnGl())
        GTEST_SKIP() << "the software device is not bound to a thread";
    target.p = MakeTexture(TextureDesc(kW, kH, DXGI_FORMAT_R8G8B8A8_UNORM,
                                       D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE));
    staging.p = MakeTexture(TextureDesc(kW, kH, DXGI_FORMAT_R8G8B8A8_UNORM, 0, D3D11_USAGE_STAGING,
                                        D3D11_CPU_ACCESS_READ));
    ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, &rtv), S_OK);
    Clear(1, 0, 0); // the context is current here now
    context->CopyResource(staging, target);

    // Another thread: every call that needs GL is refused and does nothing; Map fails rather
    // than hand out bytes that GL has not given.
    const std::string refused = OutputOf(
        [&]
        {
            OnAnotherThread(
                [&]
                {
                    Clear(0, 0, 1);
                    context->CopyResource(staging, target);
                    D3D11_MAPPED_SUBRESOURCE m{};
                    EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &m), E_FAIL);
                    EXPECT_EQ(m.pData, nullptr);
                    // A device made here has a context of its own, which it uses here.
                    Ptr<ID3D11Device> other;
                    Ptr<ID3D11DeviceContext> otherContext;
                    ASSERT_EQ(CreateDeviceOn("opengl", &other, &otherContext), S_OK);
                    EXPECT_STREQ(t::DeviceExecutor(other), "opengl");
                    EXPECT_EQ(OwnColour(other, otherContext, kGreen), kGreen);
                });
        });
    for (const char* method : {"ClearRenderTargetView", "CopyResource", "Map"})
        EXPECT_NE(refused.find(std::string("ID3D11DeviceContext::") + method + ": " + kRefused),
                  std::string::npos)
            << method << "\n"
            << refused;
    D3D11_MAPPED_SUBRESOURCE m{};
    ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &m), S_OK);
    std::uint32_t texel = 0;
    std::memcpy(&texel, m.pData, 4);
    EXPECT_EQ(texel, kRed) << "the copy refused elsewhere changed the staging texture";
    context->Unmap(staging, 0);

    // Flush here hands the context over: the other thread draws and reads back what GL drew,
    // and as it ends it lets the context go again.
    context->Flush();
    const std::string handedOver = OutputOf(
        [&]
        {
            OnAnotherThread(
                [&]
                {
                    Clear(0, 1, 0);
                    context->CopyResource(staging, target);
                    D3D11_MAPPED_SUBRESOURCE mapped{};
                    ASSERT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
                    std::uint32_t green = 0;
                    std::memcpy(&green, mapped.pData, 4);
                    EXPECT_EQ(green, kGreen);
                    context->Unmap(staging, 0);
                    Clear(0, 0, 1); // drawn there, read back here
                });
            EXPECT_EQ(First(t::ResourceBytes(target)), kBlue);
            Clear(1, 0, 0);
            EXPECT_EQ(First(t::ResourceBytes(target)), kRed);
        });
    EXPECT_EQ(handedOver.find(kRefused), std::string::npos) << handedOver;
}

TEST_F(GlThreads, DevicesOnTwoThreadsDrawAtTheSameTime)
{
    // Each device has a context of its own: two threads, each with a device, draw and read
    // back at the same time, and neither is refused.
    if (!OnGl())
        GTEST_SKIP() << "the software device is not bound to a thread";
    const std::string output = OutputOf(
        [&]
        {
            const auto run = [](std::uint32_t colour, int& right)
            {
                Ptr<ID3D11Device> own;
                Ptr<ID3D11DeviceContext> ownContext;
                ASSERT_EQ(CreateDeviceOn("opengl", &own, &ownContext), S_OK);
                ASSERT_STREQ(t::DeviceExecutor(own), "opengl");
                for (int i = 0; i < 20; ++i)
                    right += OwnColour(own, ownContext, colour) == colour;
            };
            int rightRed = 0, rightBlue = 0;
            std::thread one(run, kRed, std::ref(rightRed)), two(run, kBlue, std::ref(rightBlue));
            one.join();
            two.join();
            EXPECT_EQ(rightRed, 20);
            EXPECT_EQ(rightBlue, 20);
        });
    EXPECT_EQ(output.find(kRefused), std::string::npos) << output;
}

} // namespace
} // namespace d3dtest
