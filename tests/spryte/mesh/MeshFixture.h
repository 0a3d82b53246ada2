// A software device handed to the device holder for the length of one test, the context
// recorder, and readers of buffer contents.
#pragma once

#include <spryte/Platform.h>
#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/testing/d3d11_testing.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mesh_test
{

namespace t = platform::d3d11_testing;

// Gives each mesh test a device and context, hands them to the device holder that buffer creation
// depends on, and checks afterwards that nothing leaked or was released too often. SetUp resets
// the counters and notes the live objects before it creates the device; TearDown gives everything
// up and compares. In between, Record turns the context calls made by an action into text, while
// Desc and Contents read back a buffer's description and bytes.
class MeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t::Reset();
        liveBefore = t::LiveObjectCount();
        const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0};
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 1,
                                    D3D11_SDK_VERSION, &device, nullptr, &context),
                  S_OK);
        Veko::igpDirectXDeviceMan::Create(device, context);
        // Counted once the device exists, so that NewBuffers starts at zero.
        buffersBefore = t::LiveObjectCount("ID3D11Buffer");
    }

    void TearDown() override
    {
        Veko::igpDirectXDeviceMan::Destroy();
        // Both pointers stay null if device creation failed, and TearDown runs even then.
        if (context)
            context->Release();
        if (device)
            device->Release();
        EXPECT_EQ(t::LiveObjectCount(), liveBefore);
        EXPECT_EQ(t::OverReleaseCount(), 0u);
        t::Reset();
    }

    // Buffers made since the test began that are still alive.
    std::size_t NewBuffers() const { return t::LiveObjectCount("ID3D11Buffer") - buffersBefore; }

    static std::vector<std::string> Record(const auto& action)
    {
        // Drops earlier calls, so the result holds those of the action alone.
        t::ClearRecording();
        t::StartRecording();
        action();
        t::StopRecording();
        std::vector<std::string> texts = t::RecordedTexts();
        t::ClearRecording();
        return texts;
    }

    static D3D11_BUFFER_DESC Desc(ID3D11Buffer* buffer)
    {
        D3D11_BUFFER_DESC desc{};
        buffer->GetDesc(&desc);
        return desc;
    }

    template <typename T>
    static std::vector<T> Contents(ID3D11Buffer* buffer)
    {
        const std::vector<std::uint8_t> bytes = t::ResourceBytes(buffer);
        // Bytes too few for a whole T are dropped; 64 bytes give 16 floats.
        std::vector<T> values(bytes.size() / sizeof(T));
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
        return values;
    }

    static std::string R(IUnknown* object) { return t::Ref(object); }

    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    std::size_t liveBefore = 0;
    std::size_t buffersBefore = 0;
};

} // namespace mesh_test
