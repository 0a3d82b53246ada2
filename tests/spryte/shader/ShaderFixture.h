// A software device handed to the device holder for the length of one test, and the table of
// the six shader-object kinds.
#pragma once

#include <spryte/Platform.h>
#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/render/igpShaderObject.h>
#include <spryte/render/igpShaderObject_Null.h>
#include <spryte/render/igpShaderObject_SpriteGame.h>
#include <spryte/render/igpShaderObject_SpriteQuad.h>
#include <spryte/render/igpShaderObject_SpriteWireBox.h>
#include <spryte/render/igpShaderObject_SpriteWireLine.h>
#include <spryte/render/igpShaderObject_SpriteWireTri.h>
#include <spryte/testing/d3d11_testing.h>

#include <gtest/gtest.h>

namespace shader_test
{

namespace t = platform::d3d11_testing;
using Veko::igpShaderObject;

// Puts a fresh software device in the device holder for each test and compares live objects before
// and after, while the table lets tests build any shader-object kind by row. SetUp resets the
// device layer before taking the baseline count, and TearDown drops the device before comparing
// with it. A test may swap or drop the device midway, but its shader objects must be gone before
// TearDown or the count stays above the baseline.
class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t::Reset();
        liveBefore = t::LiveObjectCount();
        ASSERT_TRUE(MakeDevice(D3D_FEATURE_LEVEL_11_0));
    }

    void TearDown() override
    {
        DropDevice();
        EXPECT_EQ(t::LiveObjectCount(), liveBefore);
        EXPECT_EQ(t::OverReleaseCount(), 0u);
        t::Reset();
    }

    // A device of exactly this feature level, held by the device holder.
    bool MakeDevice(D3D_FEATURE_LEVEL level)
    {
        // Releases the references in both pointers before creation overwrites them.
        DropDevice();
        const HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level,
                                             1, D3D11_SDK_VERSION, &device, nullptr, &context);
        if (FAILED(hr))
            return false;
        Veko::igpDirectXDeviceMan::Create(device, context);
        return true;
    }

    void DropDevice()
    {
        Veko::igpDirectXDeviceMan::Destroy();
        if (context)
            context->Release();
        if (device)
            device->Release();
        // Null pointers let a second call, such as TearDown after a test's own drop, skip the
        // releases.
        context = nullptr;
        device = nullptr;
    }

    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    std::size_t liveBefore = 0;
};

// One kind of shader object and the name the content build registers it under.
struct Kind
{
    const char* label;
    igpShaderObject::Name registered;
    igpShaderObject* (*make)(igpShaderObject::Name);
};

// Gives each constructor the same function type so that the table can hold it; the caller owns the
// returned object.
template <typename T>
igpShaderObject* Make(igpShaderObject::Name name)
{
    return new T(name);
}

// Tests also pick rows by index, such as 0 for SpriteGame and 5 for Null, so reordering changes
// what they draw.
inline const Kind kKinds[] = {
    {"SpriteGame", igpShaderObject::SpriteGame, Make<Veko::igpShaderObject_SpriteGame>},
    {"SpriteQuad", igpShaderObject::SpriteQuad, Make<Veko::igpShaderObject_SpriteQuad>},
    {"SpriteWireBox", igpShaderObject::SpriteWireBox, Make<Veko::igpShaderObject_SpriteWireBox>},
    {"SpriteWireTri", igpShaderObject::SpriteWireTri, Make<Veko::igpShaderObject_SpriteWireTri>},
    {"SpriteWireLine", igpShaderObject::SpriteWireLine, Make<Veko::igpShaderObject_SpriteWireLine>},
    {"Null", igpShaderObject::NullShader, Make<Veko::igpShaderObject_Null>},
};

} // namespace shader_test
