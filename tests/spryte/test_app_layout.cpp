// The shape a game program compiled against the library relies on: what is public, protected
// and private, the slot order of the virtual tables of Engine and aocGame, and the order of
// Engine's fields. Slots are read from
// the object's table as the C++ ABI of the platform lays it out (two destructor entries first).

#include <spryte/app/Engine.h>
#include <spryte/Spryte.h>
#include <spryte/app/igpDirectXDeviceMan.h>
#include <spryte/app/igpGame.h>
#include <spryte/app/igpGameMan.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

// Whether code outside the classes may use the expression on an object x of the type.
#define REACHABLE(Type, expr)                                                                      \
    ([]<class T = Type>() {                                                                        \
        return requires(T & x)                                                                     \
        {                                                                                          \
            expr;                                                                                  \
        };                                                                                         \
    }())

// Protected and private operations stay out of reach; the public ones are there.
static_assert(REACHABLE(Veko::Engine, x.Run()) && REACHABLE(Veko::Engine, x.Quit()) &&
              REACHABLE(Veko::Engine, x.wWinMain(nullptr, nullptr, nullptr, 0)) &&
              REACHABLE(Veko::Engine, x.InitApplication(nullptr, 0)) &&
              REACHABLE(Veko::Engine, x.InitDirectX(nullptr, 0)) &&
              REACHABLE(Veko::Engine, x.QueryRefreshRate(0u, 0u, 0)) &&
              REACHABLE(Veko::Engine, T::WndProc(nullptr, 0u, 0, 0)));
static_assert(!REACHABLE(Veko::Engine, x.proSetWidthHeight(0, 0)) &&
              !REACHABLE(Veko::Engine, x.proSetClearColor(0, 0, 0, 0)) &&
              !REACHABLE(Veko::Engine, x.proSetWindowName("")) &&
              !REACHABLE(Veko::Engine, x.proSetDefaultTargetMode()) &&
              !REACHABLE(Veko::Engine, x.proClearDepthStencilBuffer()) &&
              !REACHABLE(Veko::Engine, x.proPresent(true)) &&
              !REACHABLE(Veko::Engine, x.proCleanup()) &&
              !REACHABLE(Veko::Engine, x.privPreUpdate()));
static_assert(REACHABLE(Veko::igpGame, x.GetCamera()) && REACHABLE(Veko::igpGame, x.GetTime()) &&
              REACHABLE(Veko::igpGame, x.ResetTime()) &&
              REACHABLE(Veko::igpGame, x.SetWidthHeight(0, 0)) &&
              REACHABLE(Veko::igpGame, x.SetClearColor(0, 0, 0, 0)) &&
              REACHABLE(Veko::igpGame, x.SetWindowName("")) &&
              !REACHABLE(Veko::igpGame, x.privPostRender()));
static_assert(REACHABLE(Veko::igpGameMan, T::GetGame()) &&
              !REACHABLE(Veko::igpGameMan, T::privCreate(nullptr)) &&
              !REACHABLE(Veko::igpGameMan, T::privInstance()));
static_assert(
    !std::is_constructible_v<Veko::igpDirectXDeviceMan, ID3D11Device*, ID3D11DeviceContext*>);

// The engine and both game classes are abstract; docGame adds no field.
static_assert(std::is_abstract_v<Veko::Engine> && std::is_abstract_v<Veko::aocGame> &&
              std::is_abstract_v<Veko::docGame> && !std::is_abstract_v<Veko::igpGame>);
static_assert(sizeof(Veko::docGame) == sizeof(Veko::aocGame));

std::vector<std::string> gCalled;

// Every hook notes its name.
class SlotEngine : public Veko::Engine
{
public:
    SlotEngine() : Engine("slots", 1, 1) {}
    ~SlotEngine() override { proCleanup(); }

    void Initialize() override { gCalled.push_back("Initialize"); }
    void LoadContent() override { gCalled.push_back("LoadContent"); }
    void UnloadContent() override { gCalled.push_back("UnloadContent"); }
    void Update() override { gCalled.push_back("Update"); }
    void Render() override { gCalled.push_back("Render"); }
    bool Quit() override
    {
        gCalled.push_back("Quit");
        return false;
    }

private:
    void privPostInitialize() override { gCalled.push_back("privPostInitialize"); }
    void privPreLoadContent() override { gCalled.push_back("privPreLoadContent"); }
    void privPostLoadContent() override { gCalled.push_back("privPostLoadContent"); }
    void privPreUpdate() override { gCalled.push_back("privPreUpdate"); }
    void privPreRender() override { gCalled.push_back("privPreRender"); }
    void privPostRender() override { gCalled.push_back("privPostRender"); }
    void privPostUnLoadContent() override { gCalled.push_back("privPostUnLoadContent"); }
};

// Calls the operations in slots first..last of the object's table, in slot order.
void CallSlots(void* object, int first, int last)
{
    void** table = nullptr;
    std::memcpy(&table, object, sizeof table);
    for (int i = first; i <= last; ++i)
    {
        void (*slot)(void*) = nullptr;
        std::memcpy(&slot, &table[i], sizeof slot);
        slot(object);
    }
}

TEST(EngineLayout, VirtualSlotsInOrder)
{
    gCalled.clear();
    SlotEngine engine;
    // Slots 0 and 1 are the destructor's.
    CallSlots(static_cast<Veko::Engine*>(&engine), 2, 14);
    const std::vector<std::string> want = {
        "Initialize",    "LoadContent",        "UnloadContent",      "Update",
        "Render",        "privPostInitialize", "privPreLoadContent", "privPostLoadContent",
        "privPreUpdate", "privPreRender",      "privPostRender",     "privPostUnLoadContent",
        "Quit",
    };
    EXPECT_EQ(gCalled, want);
}

// The slot a pointer to a virtual member names: the ABI stores 1 + the slot's byte offset.
template <class Member>
long SlotOf(Member member)
{
    struct
    {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } rep;
    static_assert(sizeof rep == sizeof member);
    std::memcpy(&rep, &member, sizeof rep);
    return static_cast<long>((rep.ptr - 1) / sizeof(void*));
}

TEST(GameLayout, VirtualSlotsInOrder)
{
    using Veko::aocGame;
    // Slots 0 and 1 are the destructor's.
    EXPECT_EQ(SlotOf(&aocGame::Initialize), 2);
    EXPECT_EQ(SlotOf(&aocGame::LoadContent), 3);
    EXPECT_EQ(SlotOf(&aocGame::UnloadContent), 4);
    EXPECT_EQ(SlotOf(&aocGame::Update), 5);
    EXPECT_EQ(SlotOf(&aocGame::Render), 6);
}

TEST(EngineLayout, FieldsInOrder)
{
    SlotEngine e;
    const void* fields[] = {
        &e.hWnd,
        &e.pDevice,
        &e.pContext,
        &e.pSwapChain,
        &e.pRenderTargetView,
        &e.pDepthStencilView,
        &e.pDepthStencilBuffer,
        &e.pBlendStateOpaque,
        &e.pBlendStateAlpha,
        &e.pDepthStencilState,
        &e.pRasterStateSolid,
        &e.pRasterStateWireframe,
        &e.viewport,
        &e.clearColor,
        &e.pWindowName,
        &e.width,
        &e.height,
        &e.gameTimer,
    };
    for (std::size_t i = 1; i < sizeof fields / sizeof fields[0]; ++i)
        EXPECT_LT(static_cast<const char*>(fields[i - 1]), static_cast<const char*>(fields[i]))
            << "field " << i;
}

} // namespace
