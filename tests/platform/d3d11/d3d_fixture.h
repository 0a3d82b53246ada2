// A headless window layer and a fresh device for each test; every test must end with every
// object of the layer released (checked in TearDown through the live-object report).
#pragma once

#include "../com_ptr.h"
#include "platform/d3d11_testing.h"
#include "platform/debug_output.h"
#include "platform/user_testing.h"
#include "shader/bytecode.h"
#include "winapi/d3d11.h"
#include "winapi/dxgi.h"
#include "winapi/windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace d3dtest
{

namespace t = platform::d3d11_testing;

using platformtest::Ptr;

// Gives each test a reset window layer and its own device, and makes the layer's object and error
// counts part of the test's result. SetUp resets the state, notes the GL error count and creates
// the device; TearDown lets go of context and device and then counts what is left. In between, a
// test fills descriptors with the free helpers, creates resources on the device and reads their
// bytes back through staging copies. A derived fixture therefore calls D3D::SetUp before its own
// work and releases its objects before D3D::TearDown.
inline std::string LiveList()
{
    std::string text;
    for (const t::LiveObject& o : t::LiveObjects())
        text += o.type + " #" + std::to_string(o.id) + " '" + o.name + "' refs " +
                std::to_string(o.refCount) + "/" + std::to_string(o.internalRefCount) + "\n";
    return text;
}

// One mip level, one slice, one sample. A staging texture passes bind 0, because D3D11 allows no
// bind flags with STAGING usage.
inline D3D11_TEXTURE2D_DESC TextureDesc(UINT width, UINT height, DXGI_FORMAT format, UINT bind,
                                        D3D11_USAGE usage = D3D11_USAGE_DEFAULT, UINT cpu = 0)
{
    D3D11_TEXTURE2D_DESC d{};
    d.Width = width;
    d.Height = height;
    d.MipLevels = 1;
    d.ArraySize = 1;
    d.Format = format;
    d.SampleDesc = {1, 0};
    d.Usage = usage;
    d.BindFlags = bind;
    d.CPUAccessFlags = cpu;
    return d;
}

// The size is passed on unrounded; for a constant buffer D3D11 wants a multiple of 16.
inline D3D11_BUFFER_DESC BufferDesc(UINT bytes, UINT bind, D3D11_USAGE usage = D3D11_USAGE_DEFAULT,
                                    UINT cpu = 0)
{
    D3D11_BUFFER_DESC d{};
    d.ByteWidth = bytes;
    d.Usage = usage;
    d.BindFlags = bind;
    d.CPUAccessFlags = cpu;
    return d;
}

// The device's bytecode for an assembly listing; a listing that does not assemble fails the test.
inline std::vector<std::uint8_t> Bytecode(const char* source)
{
    std::vector<std::uint8_t> code;
    std::string errors;
    // EXPECT rather than ASSERT, whose bare return does not compile in a function that returns a
    // value; the caller still gets whatever code holds.
    EXPECT_TRUE(platform::shader::Assemble(source, code, errors)) << errors;
    return code;
}

// The engine's swap chain description: two buffers, flip discard, windowed, 60 Hz.
inline DXGI_SWAP_CHAIN_DESC SwapChainDesc(HWND window, UINT width, UINT height,
                                          DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM)
{
    DXGI_SWAP_CHAIN_DESC sd{};
    sd.BufferDesc.Width = width;
    sd.BufferDesc.Height = height;
    sd.BufferDesc.RefreshRate = {60, 1};
    sd.BufferDesc.Format = format;
    sd.SampleDesc = {1, 0};
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    // Flip-model swap effects need at least two buffers and a sample count of one.
    sd.BufferCount = 2;
    sd.OutputWindow = window;
    sd.Windowed = TRUE;
    sd.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    return sd;
}

// Creates a device on the executor `executor` names in VEKO_DEVICE, which is read at creation;
// the process's own setting is put back after it.
inline HRESULT CreateDeviceOn(const char* executor, ID3D11Device** device,
                              ID3D11DeviceContext** context)
{
    const char* before = std::getenv("VEKO_DEVICE");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string saved = before ? before : "";
    setenv("VEKO_DEVICE", executor, 1);
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    const HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1,
                                         D3D11_SDK_VERSION, device, nullptr, context);
    // A variable that was not set is removed again, not left as an empty string.
    if (before)
        setenv("VEKO_DEVICE", saved.c_str(), 1);
    else
        unsetenv("VEKO_DEVICE");
    return hr;
}

inline LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class D3D : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("VEKO_PLATFORM_HEADLESS", "1", 1);
        ASSERT_TRUE(platform::testing::ResetUserLayer(platform::testing::WindowBackend::Headless));
        platform::testing::SetVBlankWait(false);
        t::Reset();
        glErrors = t::GlErrorCount();
        // A fatal failure here leaves device and context null; GoogleTest skips the test body but
        // still calls TearDown, whose Resets accept null.
        ASSERT_EQ(t::LiveObjectCount(), 0u) << LiveList();
        if (WantsDevice())
        {
            const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0};
            ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 1,
                                        D3D11_SDK_VERSION, &device, nullptr, &context),
                      S_OK);
        }
    }

    void TearDown() override
    {
        // Both go before the count, or the fixture's own objects would be reported as left alive.
        context.Reset();
        device.Reset();
        EXPECT_EQ(t::LiveObjectCount(), 0u) << "objects left alive:\n" << LiveList();
        EXPECT_EQ(t::OverReleaseCount(), 0u);
        EXPECT_EQ(t::GlErrorCount(), glErrors) << "the GL executor raised GL errors";
        t::Reset();
        platform::testing::ResetUserLayer();
    }

    // Overridden to return false, it leaves device and context null, and MakeTexture and ReadBack
    // need them.
    virtual bool WantsDevice() const { return true; }

    // Whether the fixture's device draws with the GL executor (VEKO_DEVICE=opengl).
    bool OnGl() const { return device && std::string(t::DeviceExecutor(device)) == "opengl"; }
    // The count at SetUp; TearDown compares with it, so errors raised earlier are not charged to
    // this test.
    std::uint64_t glErrors = 0;

    // A shown window of the given client size on the headless backend.
    static HWND OpenWindow(LONG clientWidth, LONG clientHeight)
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "D3DTestWindow";
        RegisterClassExA(&wc); // may already exist
        RECT r{0, 0, clientWidth, clientHeight};
        // The rectangle grows outward by the frame, so left and top become negative and the
        // window's size has to be taken as differences.
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
        HWND hwnd = CreateWindowExA(0, "D3DTestWindow", "d3d", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                    CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr,
                                    nullptr, nullptr, nullptr);
        if (hwnd)
            ShowWindow(hwnd, SW_SHOW);
        return hwnd;
    }

    // The caller owns the returned reference and must release it, usually by putting it in a Ptr.
    // A failed creation marks the test failed and returns null.
    ID3D11Texture2D* MakeTexture(const D3D11_TEXTURE2D_DESC& desc,
                                 const D3D11_SUBRESOURCE_DATA* init = nullptr)
    {
        ID3D11Texture2D* texture = nullptr;
        EXPECT_EQ(device->CreateTexture2D(&desc, init, &texture), S_OK);
        return texture;
    }

    // The platform's readback: a STAGING copy, CopyResource, Map, Unmap. Rows without padding.
    std::vector<std::uint8_t> ReadBack(ID3D11Texture2D* texture)
    {
        D3D11_TEXTURE2D_DESC d{};
        texture->GetDesc(&d);
        // CopyResource needs matching dimensions and format, so the source must also have a single
        // mip level, slice and sample.
        const D3D11_TEXTURE2D_DESC sd =
            TextureDesc(d.Width, d.Height, d.Format, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
        Ptr<ID3D11Texture2D> staging(MakeTexture(sd));
        if (!staging)
            return {};
        context->CopyResource(staging, texture);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        // Assumes four bytes a texel, whatever the format.
        std::vector<std::uint8_t> bytes(std::size_t(d.Width) * 4 * d.Height);
        // The mapped rows may be padded, so source and destination step differently: at width 300,
        // row 2 is read at 2 * RowPitch and stored at 2400. If Map gave no pointer, the loop is
        // skipped and the bytes stay zero.
        for (UINT y = 0; mapped.pData && y < d.Height; ++y)
            std::memcpy(bytes.data() + std::size_t(y) * d.Width * 4,
                        static_cast<const std::uint8_t*>(mapped.pData) +
                            std::size_t(y) * mapped.RowPitch,
                        std::size_t(d.Width) * 4);
        context->Unmap(staging, 0);
        return bytes;
    }

    // A buffer has no row pitch, so one copy of ByteWidth bytes does. The result is empty if the
    // staging buffer could not be made, and zeros if it could not be mapped.
    std::vector<std::uint8_t> ReadBack(ID3D11Buffer* buffer)
    {
        D3D11_BUFFER_DESC d{};
        buffer->GetDesc(&d);
        const D3D11_BUFFER_DESC sd =
            BufferDesc(d.ByteWidth, 0, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
        Ptr<ID3D11Buffer> staging;
        EXPECT_EQ(device->CreateBuffer(&sd, nullptr, &staging), S_OK);
        if (!staging)
            return {};
        context->CopyResource(staging, buffer);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        std::vector<std::uint8_t> bytes(d.ByteWidth);
        if (mapped.pData)
            std::memcpy(bytes.data(), mapped.pData, d.ByteWidth);
        context->Unmap(staging, 0);
        return bytes;
    }

    // Taking the address of either Ptr releases what it holds first, so a test can create another
    // device into the same slots.
    Ptr<ID3D11Device> device;
    Ptr<ID3D11DeviceContext> context;
};

} // namespace d3dtest
