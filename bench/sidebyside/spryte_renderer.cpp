// Spryte as the benchmark draws it: one running game on the headless window backend, each
// sprite an aocSpriteGame whose angle is set, then Update and Draw, as a game's frame does.
// The frame starts with the engine's clear and target setup and ends with the swap chain's
// Present, after which the presented frame is in memory. The rasterizer's threads come from
// VEKO_RASTER_THREADS, which the parent set in this process's environment.
//
// The engine's frame loop paces every frame to 60 Hz, so the requests are served from inside
// the game's LoadContent, where the window, the device and the built-in content exist.

#include "renderer.h"

#include <spryte/Spryte.h>

#include <spryte/Platform.h>
#include <spryte/Version.h>
#include <spryte/app/igpGame.h>
#include <spryte/testing/user_testing.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace sidebyside
{

namespace
{

using namespace Veko;
namespace ut = platform::testing;

class SpryteRenderer final : public Renderer
{
public:
    SpryteRenderer(Engine& engine, aocTexture& texture) : e_(engine), texture_(texture) {}

    std::string Describe() const override
    {
        const char* threads = std::getenv("VEKO_RASTER_THREADS");
        const char* device = std::getenv("VEKO_DEVICE");
        return std::string("Spryte ") + SpryteVersion() +
               ", headless window backend, VEKO_DEVICE=" + (device ? device : "unset") +
               ", VEKO_RASTER_THREADS=" + (threads ? threads : "unset");
    }

    void Prepare(const std::vector<Sprite>& sprites) override
    {
        objects_.clear();
        objects_.reserve(sprites.size());
        for (const Sprite& s : sprites)
        {
            // The engine's y runs upwards from the bottom row.
            const float x = s.x, y = float(kHeight) - s.y;
            objects_.push_back(std::make_unique<aocSpriteGame>(
                &texture_, aocRect(0, 0, kTextureSide, kTextureSide),
                aocRect(x, y, kTextureSide, kTextureSide), aocVec2D(x, y)));
            objects_.back()->sx = s.scale;
            objects_.back()->sy = s.scale;
        }
        PumpMessages();
    }

    void Frame(std::vector<Sprite>& sprites) override
    {
        static const float blendFactor[4] = {0, 0, 0, 0};
        e_.pContext->ClearRenderTargetView(e_.pRenderTargetView, e_.clearColor);
        e_.pContext->ClearDepthStencilView(e_.pDepthStencilView,
                                           D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
        e_.pContext->RSSetState(e_.pRasterStateSolid);
        e_.pContext->RSSetViewports(1, &e_.viewport);
        e_.pContext->OMSetRenderTargets(1, &e_.pRenderTargetView, e_.pDepthStencilView);
        e_.pContext->OMSetBlendState(e_.pBlendStateOpaque, blendFactor, 0xFFFFFFFF);
        e_.pContext->OMSetDepthStencilState(e_.pDepthStencilState, 1);
        // Counter-clockwise in radians with y up is clockwise on screen with y down.
        const float toRadians = std::numbers::pi_v<float> / 180.0f;
        for (std::size_t i = 0; i < sprites.size(); ++i)
        {
            Advance(sprites[i]);
            aocSpriteGame& o = *objects_[i];
            o.angle = -sprites[i].angle * toRadians;
            o.Update();
            o.Draw();
        }
        e_.pSwapChain->Present(0, 0);
    }

    bool ReadBack(std::vector<std::uint8_t>& rgba) override
    {
        ut::PresentedFrame frame;
        if (!ut::GetLastPresentedFrame(e_.hWnd, &frame) || frame.width != UINT(kWidth) ||
            frame.height != UINT(kHeight))
            return false;
        rgba = std::move(frame.rgba);
        return true;
    }

private:
    static void PumpMessages()
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    Engine& e_;
    aocTexture& texture_;
    std::vector<std::unique_ptr<aocSpriteGame>> objects_;
};

// The scene's texture in the engine's texture file format (kind 2: RGBA8 with alpha), in a
// folder of its own; returns the folder, the file inside it named "sprite.t.veko".
std::string WriteTexture()
{
    char pattern[] = "/tmp/sidebyside.XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make a folder for the texture");
    const std::string folder = pattern;
    const std::vector<std::uint8_t> texels = SpriteTexels();
    std::vector<std::uint8_t> bytes(20, 0);
    bytes[4] = 2;
    bytes[8] = kTextureSide;
    bytes[12] = kTextureSide;
    bytes.insert(bytes.end(), texels.begin(), texels.end());
    std::FILE* f = std::fopen((folder + "/sprite.t.veko").c_str(), "wb");
    const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (!f || std::fclose(f) != 0 || !written)
        throw std::runtime_error("cannot write the texture file");
    return folder;
}

class BenchGame final : public docGame
{
public:
    explicit BenchGame(const Serve& serve) : serve_(serve) {}

    int status = 1;
    std::string problem = "the game did not load its content";

    void Initialize() override
    {
        SetWidthHeight(kWidth, kHeight);
        SetWindowName("sidebyside");
        SetClearColor(kClear[0] / 255.0f, kClear[1] / 255.0f, kClear[2] / 255.0f,
                      kClear[3] / 255.0f);
    }

    void LoadContent() override
    {
        try
        {
            const std::string folder = WriteTexture();
            const std::string file = folder + "/sprite.t.veko";
            aocTexture texture(file.c_str());
            std::remove(file.c_str());
            rmdir(folder.c_str());
            SpryteRenderer renderer(*GetIGP(), texture);
            problem.clear();
            status = serve_(renderer);
        }
        catch (const std::exception& e)
        {
            problem = e.what();
        }
        PostQuitMessage(0);
    }

    void Update() override {}
    void Render() override {}
    void UnloadContent() override {}

private:
    const Serve& serve_;
};

} // namespace

int RunSpryte(const Serve& serve)
{
    ut::ResetUserLayer(ut::WindowBackend::Headless);
    ut::SetVBlankWait(false);
    auto game = std::make_unique<BenchGame>(serve);
    game->Run();
    if (!game->problem.empty())
        throw std::runtime_error(game->problem);
    return game->status;
}

} // namespace sidebyside
