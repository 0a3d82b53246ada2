// Start-up failures: each shows its message box, and the run ends at once and cleanly: no
// content, no frame, every Direct3D object released, the internal game deleted. The
// refresh-rate query's failures also throw their exception object on to the game program.

#include "AppTestSupport.h"

#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/app/igpGameMan.h>
#include <spryte/Platform.h>

#include <stdexcept>

namespace
{

using namespace spryte_test;
namespace ut = platform::testing;
namespace d3dt = platform::d3d11_testing;

enum class Arm
{
    RegisterClass,
    CreateWindow,
    CreateDevice,
    Dxgi,
};

struct FailureCase
{
    const char* what;
    Arm arm;
    DxgiFailure dxgi;
    const char* text;
    const char* title;
    const char* thrown; // the exception's message, null when nothing is thrown
    bool windowMade;
};

void CheckFailure(const FailureCase& c)
{
    switch (c.arm)
    {
    case Arm::RegisterClass:
        ut::FailRegisterClass(true);
        break;
    case Arm::CreateWindow:
        ut::FailCreateWindow(true);
        break;
    case Arm::CreateDevice:
        d3dt::FailDeviceCreation(E_FAIL);
        break;
    case Arm::Dxgi:
        SetDxgiFailure(c.dxgi);
        break;
    }

    ScriptedGame game;
    std::string thrown;
    try
    {
        game.Run();
    }
    catch (std::exception* e)
    {
        thrown = e->what();
        delete e;
    }

    if (c.thrown)
        EXPECT_EQ(thrown, c.thrown);
    else
        EXPECT_EQ(thrown, "");

    const std::vector<ut::MessageBoxRecord> boxes = ut::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, c.title);
    EXPECT_EQ(boxes[0].type, MB_OK);

    // Only the game's Initialize ran.
    ASSERT_EQ(game.rows.size(), 1u);
    EXPECT_EQ(game.rows[0].hook, "Initialize");
    EXPECT_EQ(ut::PresentCount(), 0u);
    EXPECT_EQ(CountCalls("ClearRenderTargetView"), 0);

    EXPECT_EQ(!ut::LiveWindows().empty(), c.windowMade);
    EXPECT_EQ(d3dt::LiveObjectCount(), 0u);
    EXPECT_EQ(d3dt::OverReleaseCount(), 0u);
    EXPECT_EQ(Veko::igpDirectXDeviceMan::GetDevice(), nullptr);
}

TEST(EngineFailure, EachFailureShowsItsBoxAndEndsTheRunCleanly)
{
    const char* window = "Failed to create applicaiton window.";
    const char* device = "Failed to create DirectX device and swap chain.";
    const char* query = "Query Refresh Rate";
    const FailureCase cases[] = {
        {"class not registered", Arm::RegisterClass, DxgiFailure::None, window, "Error", nullptr,
         false},
        {"window not created", Arm::CreateWindow, DxgiFailure::None, window, "Error", nullptr,
         false},
        {"device not created", Arm::CreateDevice, DxgiFailure::None, device, "Error", nullptr,
         true},
        {"no DXGI factory", Arm::Dxgi, DxgiFailure::CreateFactory,
         "Could not create DXGIFactory instance.", query, "Failed to create DXGIFactory.", true},
        {"no adapter", Arm::Dxgi, DxgiFailure::EnumAdapters, "Failed to enumerate adapters.", query,
         "Failed to enumerate adapters.", true},
        {"no output", Arm::Dxgi, DxgiFailure::EnumOutputs, "Failed to enumerate adapter outputs.",
         query, "Failed to enumerate adapter outputs.", true},
        {"mode count not given", Arm::Dxgi, DxgiFailure::ModeCount,
         "Failed to query display mode list.", query, "Failed to query display mode list.", true},
        {"modes not given", Arm::Dxgi, DxgiFailure::ModeEntries,
         "Failed to query display mode list.", query, "Failed to query display mode list.", true},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        RUN_ISOLATED(CheckFailure(c));
    }
}

// The game singleton binds the first game of the process for good, the device holder the first
// device; Destroy leaves the game holder empty.
void CheckGameSingleton()
{
    EXPECT_EQ(Veko::igpGameMan::GetGame(), nullptr); // before any Create
    ScriptedGame game;
    Veko::igpGame* internal = game.GetIGP();
    game.onLoadContent = [internal](ScriptedGame& g)
    {
        EXPECT_EQ(Veko::igpGameMan::GetGame(), internal);
        // Later calls keep what the holders hold (the pointers are only stored, never used).
        Veko::igpGameMan::Create(reinterpret_cast<Veko::igpGame*>(&g));
        EXPECT_EQ(Veko::igpGameMan::GetGame(), internal);
        Veko::igpDirectXDeviceMan::Create(nullptr, nullptr);
        EXPECT_EQ(Veko::igpDirectXDeviceMan::GetDevice(), g.Engine().pDevice);
        EXPECT_EQ(Veko::igpDirectXDeviceMan::GetContext(), g.Engine().pContext);
    };
    game.onUpdate = [](ScriptedGame&) { PostQuitMessage(0); };
    game.Run();
    EXPECT_EQ(Veko::igpGameMan::GetGame(), nullptr);
}

TEST(EngineSingletons, GameHolderBindsTheRunningGame)
{
    RUN_ISOLATED(CheckGameSingleton());
}

// One game runs per process: a second one cannot register the window class, shows the window
// box and ends. Started while the first runs, its end leaves the first game, its device holder
// and its objects alone; started after the first has ended, it ends just as cleanly.
void CheckSecondGame(bool whileFirstRuns)
{
    const auto runSecond = []
    {
        ut::ClearRecordedMessageBoxes();
        ScriptedGame second;
        second.Run();
        ASSERT_EQ(second.rows.size(), 1u);
        EXPECT_EQ(second.rows[0].hook, "Initialize");
        const std::vector<ut::MessageBoxRecord> boxes = ut::RecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Failed to create applicaiton window.");
    };

    ScriptedGame first;
    Veko::igpGame* internal = first.GetIGP();
    first.onLoadContent = [&](ScriptedGame& g)
    {
        if (!whileFirstRuns)
            return;
        const std::size_t live = d3dt::LiveObjectCount();
        runSecond();
        EXPECT_EQ(Veko::igpGameMan::GetGame(), internal);
        EXPECT_EQ(Veko::igpDirectXDeviceMan::GetDevice(), g.Engine().pDevice);
        EXPECT_EQ(Veko::igpDirectXDeviceMan::GetContext(), g.Engine().pContext);
        EXPECT_EQ(d3dt::LiveObjectCount(), live);
    };
    first.onUpdate = [](ScriptedGame&) { PostQuitMessage(0); };
    first.Run();
    EXPECT_EQ(first.frame, 2);
    EXPECT_EQ(first.rows.back().hook, "UnloadContent");
    EXPECT_EQ(d3dt::LiveObjectCount(), 0u);

    if (!whileFirstRuns)
        runSecond();
    EXPECT_EQ(d3dt::LiveObjectCount(), 0u);
    EXPECT_EQ(d3dt::OverReleaseCount(), 0u);
    EXPECT_EQ(Veko::igpGameMan::GetGame(), nullptr);
}

TEST(EngineSingletons, SecondGameEndsAtTheWindowAndLeavesTheFirstAlone)
{
    for (bool whileFirstRuns : {true, false})
    {
        SCOPED_TRACE(whileFirstRuns ? "while the first runs" : "after the first");
        RUN_ISOLATED(CheckSecondGame(whileFirstRuns));
    }
}

} // namespace
