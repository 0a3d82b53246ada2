// The teardown after UnloadContent: the device holder goes first, then the clean-up frees the
// name buffer and releases the Direct3D objects in its order, and the game is deleted last.
// Once the game has unloaded, nothing draws any more, so the test puts a stand-in in front of
// each object that logs its release.

#include "AppTestSupport.h"

#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/app/igpGameMan.h>
#include <spryte/Platform.h>

#include <string>
#include <vector>

namespace
{

using namespace spryte_test;
namespace d3dt = platform::d3d11_testing;

struct ReleaseLog
{
    struct Entry
    {
        std::string name;
        bool holderGone;  // the device holder was destroyed before
        bool nameFreed;   // the window-name buffer was freed before
        bool gameHeld;    // the game holder still holds the game
        bool deviceAlive; // the device and the context are still alive
    };
    std::vector<Entry> entries;
    Veko::igpGame* game = nullptr;
    // Ids instead of pointers: they hold no reference that would keep the objects alive, and they
    // can still be asked about after both are gone.
    std::uint64_t device = 0, context = 0;
};

ReleaseLog gLog;

// Samples the engine's state at the moment of a release. It reads pWindowName through gLog.game,
// so the game must still exist then, which the expected order (the game deleted last) provides.
// deviceAlive needs both the device and the context.
void Note(const char* name)
{
    gLog.entries.push_back({name, Veko::igpDirectXDeviceMan::GetDevice() == nullptr,
                            gLog.game->pWindowName == nullptr,
                            Veko::igpGameMan::GetGame() == gLog.game,
                            d3dt::IsAlive(gLog.device) && d3dt::IsAlive(gLog.context)});
}

// Logs its one release, passes it on and goes.
template <class Interface>
class Logged : public Interface
{
public:
    // Takes over the reference the engine held, without AddRef; Release passes exactly that one
    // on.
    Logged(Interface* inner, const char* what) : real(inner), name(what) {}

    HRESULT WINAPI QueryInterface(REFIID riid, void** ppv) override
    {
        return real->QueryInterface(riid, ppv);
    }
    ULONG WINAPI AddRef() override { return 2; }
    ULONG WINAPI Release() override
    {
        // Noted before the real release, so the entry shows what was still alive when the engine
        // let go of this object.
        Note(name);
        real->Release();
        delete this;
        return 0;
    }

protected:
    Interface* real;
    const char* name;
};

// Adds the methods that Direct3D device children share. The base depends on the template
// parameter, so real has to be reached through this->; a bare name would not be looked up there.
template <class Interface>
class LoggedChild : public Logged<Interface>
{
public:
    using Logged<Interface>::Logged;
    void WINAPI GetDevice(ID3D11Device** device) override { this->real->GetDevice(device); }
    HRESULT WINAPI GetPrivateData(REFGUID guid, UINT* size, void* data) override
    {
        return this->real->GetPrivateData(guid, size, data);
    }
    HRESULT WINAPI SetPrivateData(REFGUID guid, UINT size, const void* data) override
    {
        return this->real->SetPrivateData(guid, size, data);
    }
    HRESULT WINAPI SetPrivateDataInterface(REFGUID guid, const IUnknown* data) override
    {
        return this->real->SetPrivateDataInterface(guid, data);
    }
};

// A state or view: its own GetDesc (and GetResource for views).
template <class Interface, class Desc>
class LoggedState : public LoggedChild<Interface>
{
public:
    using LoggedChild<Interface>::LoggedChild;
    void WINAPI GetDesc(Desc* desc) override { this->real->GetDesc(desc); }
};

// Views have GetResource on top of GetDesc, so this builds on LoggedState and adds the one call.
template <class Interface, class Desc>
class LoggedView : public LoggedState<Interface, Desc>
{
public:
    using LoggedState<Interface, Desc>::LoggedState;
    void WINAPI GetResource(ID3D11Resource** resource) override
    {
        this->real->GetResource(resource);
    }
};

// Not a template, so its base is a known type and real can be named without this->.
class LoggedTexture : public LoggedState<ID3D11Texture2D, D3D11_TEXTURE2D_DESC>
{
public:
    using LoggedState::LoggedState;
    void WINAPI GetType(D3D11_RESOURCE_DIMENSION* dimension) override { real->GetType(dimension); }
};

// The engine still holds this pointer when the clean-up starts, so the DXGI methods are forwarded
// to the real chain and it behaves as before, apart from its logged release.
class LoggedSwapChain : public Logged<IDXGISwapChain>
{
public:
    using Logged::Logged;
    HRESULT WINAPI SetPrivateData(REFGUID n, UINT size, const void* data) override
    {
        return real->SetPrivateData(n, size, data);
    }
    HRESULT WINAPI SetPrivateDataInterface(REFGUID n, const IUnknown* object) override
    {
        return real->SetPrivateDataInterface(n, object);
    }
    HRESULT WINAPI GetPrivateData(REFGUID n, UINT* size, void* data) override
    {
        return real->GetPrivateData(n, size, data);
    }
    HRESULT WINAPI GetParent(REFIID riid, void** parent) override
    {
        return real->GetParent(riid, parent);
    }
    HRESULT WINAPI GetDevice(REFIID riid, void** device) override
    {
        return real->GetDevice(riid, device);
    }
    HRESULT WINAPI Present(UINT interval, UINT flags) override
    {
        return real->Present(interval, flags);
    }
    HRESULT WINAPI GetBuffer(UINT index, REFIID riid, void** surface) override
    {
        return real->GetBuffer(index, riid, surface);
    }
    HRESULT WINAPI GetDesc(DXGI_SWAP_CHAIN_DESC* desc) override { return real->GetDesc(desc); }
    HRESULT WINAPI GetLastPresentCount(UINT* count) override
    {
        return real->GetLastPresentCount(count);
    }
};

void CheckTeardownOrder()
{
    ScriptedGame game;
    game.onUpdate = [](ScriptedGame&) { PostQuitMessage(0); };
    game.onUnloadContent = [](ScriptedGame& g)
    {
        Veko::igpGame& e = g.Engine();
        gLog.game = &e;
        gLog.device = d3dt::ObjectId(e.pDevice);
        gLog.context = d3dt::ObjectId(e.pContext);
        using RTV = LoggedView<ID3D11RenderTargetView, D3D11_RENDER_TARGET_VIEW_DESC>;
        using DSV = LoggedView<ID3D11DepthStencilView, D3D11_DEPTH_STENCIL_VIEW_DESC>;
        using Blend = LoggedState<ID3D11BlendState, D3D11_BLEND_DESC>;
        using Depth = LoggedState<ID3D11DepthStencilState, D3D11_DEPTH_STENCIL_DESC>;
        using Raster = LoggedState<ID3D11RasterizerState, D3D11_RASTERIZER_DESC>;
        e.pDepthStencilView = new DSV(e.pDepthStencilView, "pDepthStencilView");
        e.pRenderTargetView = new RTV(e.pRenderTargetView, "pRenderTargetView");
        e.pDepthStencilBuffer = new LoggedTexture(e.pDepthStencilBuffer, "pDepthStencilBuffer");
        e.pBlendStateOpaque = new Blend(e.pBlendStateOpaque, "pBlendStateOpaque");
        e.pBlendStateAlpha = new Blend(e.pBlendStateAlpha, "pBlendStateAlpha");
        e.pDepthStencilState = new Depth(e.pDepthStencilState, "pDepthStencilState");
        e.pRasterStateSolid = new Raster(e.pRasterStateSolid, "pRasterStateSolid");
        e.pRasterStateWireframe = new Raster(e.pRasterStateWireframe, "pRasterStateWireframe");
        e.pSwapChain = new LoggedSwapChain(e.pSwapChain, "pSwapChain");
    };
    game.Run();

    std::vector<std::string> order;
    // Each entry must show the same state: the holder gone and the name freed already, the game,
    // the device and the context still there. The names are collected for the order check.
    for (const ReleaseLog::Entry& entry : gLog.entries)
    {
        order.push_back(entry.name);
        EXPECT_TRUE(entry.holderGone) << entry.name;
        EXPECT_TRUE(entry.nameFreed) << entry.name;
        EXPECT_TRUE(entry.gameHeld) << entry.name;
        EXPECT_TRUE(entry.deviceAlive) << entry.name; // the context and the device come last
    }
    const std::vector<std::string> want = {
        "pDepthStencilView", "pRenderTargetView",     "pDepthStencilBuffer",
        "pBlendStateOpaque", "pBlendStateAlpha",      "pDepthStencilState",
        "pRasterStateSolid", "pRasterStateWireframe", "pSwapChain",
    };
    // Comparing whole vectors also checks the length, so a release that is missing or extra fails
    // as well as a wrong order.
    EXPECT_EQ(order, want);
    EXPECT_FALSE(d3dt::IsAlive(gLog.device));
    EXPECT_FALSE(d3dt::IsAlive(gLog.context));
    EXPECT_EQ(d3dt::LiveObjectCount(), 0u);
    EXPECT_EQ(Veko::igpGameMan::GetGame(), nullptr); // deleted last
}

TEST(EngineTeardown, HolderThenNameAndObjectsInOrderThenTheGame)
{
    RUN_ISOLATED(CheckTeardownOrder());
}

} // namespace
