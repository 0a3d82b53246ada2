// A device-context error that the debug messages report also reaches the game author as one
// warning line on standard error, the first time each call fails; every error still goes to
// the debugger output.

#include "AppTestSupport.h"

#include "debug_capture.h"

#include <string>

namespace
{

using namespace spryte_test;

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

void CheckDeviceErrorWarning()
{
    ScriptedGame game;
    std::string debug;
    game.onRender = [&](ScriptedGame& g)
    {
        ID3D11DeviceContext* context = g.Engine().pContext;
        // Invalid every frame, and another call's error once.
        context->IASetPrimitiveTopology(static_cast<D3D11_PRIMITIVE_TOPOLOGY>(99));
        if (g.frame == 2)
        {
            ID3D11SamplerState* none = nullptr;
            context->PSSetSamplers(D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT, 1, &none);
        }
        if (g.frame == 3)
            g.Quit();
    };
    std::string err;
    {
        testsupport::DebugCapture capture;
        err = StderrOf([&] { game.Run(); });
        debug = capture.text();
    }
    const std::vector<std::string> warnings = WarningLines(err);
    ASSERT_EQ(warnings.size(), 2u) << err;
    EXPECT_NE(warnings[0].find("ID3D11DeviceContext::IASetPrimitiveTopology"), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find("Topology 99 is not valid"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("ID3D11DeviceContext::PSSetSamplers"), std::string::npos)
        << warnings[1];
    // All four frames' errors on the debugger output.
    EXPECT_EQ(Count(debug, "D3D11 ERROR: ID3D11DeviceContext::IASetPrimitiveTopology"), 4u)
        << debug;
}

TEST(EngineWarnings, DeviceErrorWarnsOncePerCall)
{
    RUN_ISOLATED(CheckDeviceErrorWarning());
}

} // namespace
