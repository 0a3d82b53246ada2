// Which executor a new device gets: VEKO_DEVICE forces one, otherwise the hardware driver type
// takes GL only on a GPU (a render node and a hardware renderer); the choice is named on the
// debugger output.

#include "d3d_fixture.h"

#include <filesystem>

namespace d3dtest
{
namespace
{

bool HasRenderNode()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().rfind("renderD", 0) == 0)
            return true;
    return false;
}

class ExecutorChoice : public D3D
{
protected:
    bool WantsDevice() const override { return false; }

    void SetUp() override
    {
        D3D::SetUp();
        const char* before = std::getenv("VEKO_DEVICE");
        had = before != nullptr;
        saved = before ? before : "";
        listener = platform::AddDebugListener([](const char* text, void* user)
                                              { *static_cast<std::string*>(user) += text; },
                                              &output);
    }

    void TearDown() override
    {
        platform::RemoveDebugListener(listener);
        if (had)
            setenv("VEKO_DEVICE", saved.c_str(), 1);
        else
            unsetenv("VEKO_DEVICE");
        D3D::TearDown();
    }

    // The executor of a device made with `setting` in VEKO_DEVICE (null: unset).
    std::string Make(const char* setting, D3D_DRIVER_TYPE type)
    {
        if (setting)
            setenv("VEKO_DEVICE", setting, 1);
        else
            unsetenv("VEKO_DEVICE");
        Ptr<ID3D11Device> made;
        const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
        EXPECT_EQ(D3D11CreateDevice(nullptr, type, nullptr, 0, &level, 1, D3D11_SDK_VERSION, &made,
                                    nullptr, nullptr),
                  S_OK);
        return made ? t::DeviceExecutor(made) : "";
    }

    bool had = false;
    std::string saved, output;
    int listener = 0;
};

TEST_F(ExecutorChoice, TheSettingForcesOneAndTheDefaultTakesGlOnlyOnAGpu)
{
    EXPECT_EQ(Make("software", D3D_DRIVER_TYPE_HARDWARE), "software");
    // Without a GPU (no render node) the default is the software device; an unknown setting
    // is ignored (with a warning).
    if (!HasRenderNode())
    {
        EXPECT_EQ(Make(nullptr, D3D_DRIVER_TYPE_HARDWARE), "software");
        EXPECT_EQ(Make("neither", D3D_DRIVER_TYPE_HARDWARE), "software");
    }
    // WARP and REFERENCE never take GL unless it is forced.
    EXPECT_EQ(Make(nullptr, D3D_DRIVER_TYPE_WARP), "software");
    EXPECT_EQ(Make(nullptr, D3D_DRIVER_TYPE_REFERENCE), "software");
    // The choice is named when it changes, GL with its renderer; forcing GL works on any type.
    output.clear();
    if (Make("opengl", D3D_DRIVER_TYPE_WARP) != "opengl")
        GTEST_SKIP() << "no OpenGL 3.3 core context here (needs EGL and Mesa)";
    const std::size_t at = output.find("spryte: device executor: opengl (");
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_NE(output.find("OpenGL", at + 33), std::string::npos) << output;
    output.clear();
    EXPECT_EQ(Make("opengl", D3D_DRIVER_TYPE_HARDWARE), "opengl");
    EXPECT_EQ(output.find("device executor"), std::string::npos) << output;
    EXPECT_EQ(Make("software", D3D_DRIVER_TYPE_HARDWARE), "software");
    EXPECT_NE(output.find("spryte: device executor: software"), std::string::npos) << output;
}

} // namespace
} // namespace d3dtest
