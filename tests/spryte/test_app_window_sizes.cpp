// Window sizes a game may ask for: below one pixel or too large for a window with its frame,
// the window is refused through the window-failure path with one warning; larger than the
// display, the window is clamped to it with one warning naming both sizes, and the camera keeps
// the size asked for.

#include "AppTestSupport.h"

#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/Platform.h>

#include <climits>
#include <string>

namespace
{

using namespace spryte_test;
namespace ut = platform::testing;
namespace d3dt = platform::d3d11_testing;

struct SizeCase
{
    const char* what;
    int width, height;
    bool refused;
    const char* warning; // a part of the one warning, null for none
};

void CheckSize(const SizeCase& c)
{
    ScriptedGame game;
    game.onInitialize = [&c](ScriptedGame& g) { g.SetWidthHeight(c.width, c.height); };
    ut::WindowInfo info;
    float cameraWidth = 0, cameraHeight = 0;
    game.onLoadContent = [&](ScriptedGame& g)
    {
        ASSERT_TRUE(ut::GetWindowInfo(g.Engine().hWnd, &info));
        cameraWidth = g.GetScreenWidth();
        cameraHeight = g.GetScreenHeight();
    };
    game.onUpdate = [](ScriptedGame& g) { g.Quit(); };
    const std::string err = StderrOf([&] { game.Run(); });
    const std::vector<std::string> warnings = WarningLines(err);

    if (c.warning)
    {
        ASSERT_EQ(warnings.size(), 1u) << err;
        const std::string asked = std::to_string(c.width) + " x " + std::to_string(c.height);
        EXPECT_NE(warnings[0].find(asked), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
    else
        EXPECT_TRUE(warnings.empty()) << err;

    const std::vector<ut::MessageBoxRecord> boxes = ut::RecordedMessageBoxes();
    if (c.refused)
    {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Failed to create applicaiton window.");
        ASSERT_EQ(game.rows.size(), 1u);
        EXPECT_EQ(game.rows[0].hook, "Initialize");
        EXPECT_TRUE(ut::LiveWindows().empty());
    }
    else
    {
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(game.frame, 2);
        // The camera keeps the size asked for.
        EXPECT_EQ(cameraWidth, static_cast<float>(c.width));
        EXPECT_EQ(cameraHeight, static_cast<float>(c.height));
        if (c.warning)
        {
            // The client area the display left, named in the warning.
            const std::string got =
                std::to_string(info.clientWidth) + " x " + std::to_string(info.clientHeight);
            EXPECT_LT(info.clientWidth, c.width);
            EXPECT_NE(warnings[0].find(got), std::string::npos) << warnings[0];
        }
        else
        {
            EXPECT_EQ(info.clientWidth, c.width);
            EXPECT_EQ(info.clientHeight, c.height);
        }
    }
    EXPECT_EQ(d3dt::LiveObjectCount(), 0u);
    EXPECT_EQ(Veko::igpDirectXDeviceMan::GetDevice(), nullptr);
}

TEST(EngineWindowSize, RefusedClampedOrMadeWithOneWarningEach)
{
    const char* tiny = "at least 1 pixel";
    const char* huge = "larger than a window can be";
    const char* clamped = "does not fit the display";
    // The virtual display is 1920 x 1080.
    const SizeCase cases[] = {
        {"zero width", 0, 300, true, tiny},
        {"zero height", 400, 0, true, tiny},
        {"negative", -5, 10, true, tiny},
        {"INT_MAX both ways", INT_MAX, INT_MAX, true, huge},
        {"INT_MAX wide", INT_MAX, 300, true, huge},
        {"INT_MAX high", 400, INT_MAX, true, huge},
        {"larger than the display", 3000, 2000, false, clamped},
        {"one pixel", 1, 1, false, nullptr},
        {"the default size", 400, 300, false, nullptr},
    };
    for (const SizeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        RUN_ISOLATED(CheckSize(c));
    }
}

} // namespace
