// Test support for the application spine: a scripted game, each run in a child process of its
// own (one game per process, as the engine binds the first game for good), and a DXGI factory
// that can be made to fail at each step of the refresh-rate query.
#pragma once

#include <spryte/Spryte.h>
#include <spryte/app/Engine.h>
#include <spryte/app/igpGame.h>
#include <spryte/testing/d3d11_testing.h>
#include <spryte/testing/user_testing.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace spryte_test
{

// Runs body in a child process on a freshly reset headless platform (recording on); the test
// fails when any expectation inside fails or the child does not exit normally.
// SPRYTE_TEST_INLINE=1 runs the body in the test process itself (for a debugger; then only
// one such test per run).
#define RUN_ISOLATED(body)                                                                         \
    do                                                                                             \
    {                                                                                              \
        if (::spryte_test::RunInline())                                                            \
        {                                                                                          \
            ::spryte_test::PreparePlatform();                                                      \
            body;                                                                                  \
            break;                                                                                 \
        }                                                                                          \
        EXPECT_EXIT(                                                                               \
            {                                                                                      \
                ::spryte_test::PreparePlatform();                                                  \
                body;                                                                              \
                ::spryte_test::ExitChild();                                                        \
            },                                                                                     \
            ::testing::ExitedWithCode(0), "");                                                     \
    } while (false)

bool RunInline();
void PreparePlatform();
// Writes the child's failures to standard error (where the parent shows them) and exits, with
// 1 when there were any.
[[noreturn]] void ExitChild();

// One line of the hook table: what existed when a hook of the game ran.
struct HookRow
{
    std::string hook;
    int frame;   // the frame the hook ran in, 0 outside the frame loop
    bool window; // a window lives
    bool device; // the device holder has a device
    std::uint64_t presents;
    int clears; // ClearRenderTargetView calls so far

    bool operator==(const HookRow&) const = default;
};
std::ostream& operator<<(std::ostream& out, const HookRow& row);

class ScriptedGame : public Veko::docGame
{
public:
    using Hook = std::function<void(ScriptedGame&)>;

    Hook onInitialize, onLoadContent, onUpdate, onRender, onUnloadContent;
    std::vector<HookRow> rows;
    int frame = 0;
    // A run that has not ended by then fails and is ended.
    int maxFrames = 40;

    void Initialize() override;
    void LoadContent() override;
    void UnloadContent() override;
    void Update() override;
    void Render() override;

    Veko::igpGame& Engine() { return *GetIGP(); }

private:
    void Log(const char* hook, int inFrame);
};

int CountCalls(const char* name);

// What `body` writes to standard error (file descriptor 2), which it does not reach meanwhile.
std::string StderrOf(const std::function<void()>& body);
// The lines of a text that start with "spryte: warning: ".
std::vector<std::string> WarningLines(const std::string& text);

// Where the refresh-rate query's DXGI calls fail.
enum class DxgiFailure
{
    None,
    CreateFactory,
    EnumAdapters,
    EnumOutputs,
    ModeCount,   // the first GetDisplayModeList call
    ModeEntries, // the second
};
void SetDxgiFailure(DxgiFailure where);
int CreateDxgiFactoryCalls();
// The refresh-rate query's DXGI calls and the releases of what they handed out, in order, e.g.
// "EnumOutputs(0)", "GetDisplayModeList(87, 1, 0, null)", "Release IDXGIOutput".
std::vector<std::string> DxgiLog();
void ClearDxgiLog();

} // namespace spryte_test
