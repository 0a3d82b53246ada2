// The headless backend: no display, deterministic. Windows exist only in the layer's state, the
// display is the configurable virtual one, input comes only from tests, frames are kept by the
// layer, and the vertical blank is a simulated 60 Hz clock.

#include "internal.h"

namespace platform::user
{

namespace
{

class HeadlessBackend final : public Backend
{
public:
    testing::WindowBackend Kind() const override { return testing::WindowBackend::Headless; }
    bool KeysCarryText() const override { return false; }

    bool CreateNativeWindow(Window&) override { return true; }
    void DestroyNativeWindow(Window&) override {}
    void ShowNativeWindow(Window&, int) override {}
    void SetNativeTitle(Window&) override {}
    void SetCursorShape(int) override {}
    void Pump() override {}

    bool Present(Window&, const void*, UINT, UINT, UINT, bool) override { return true; }

    std::chrono::nanoseconds RefreshPeriod(Window&) override
    {
        return std::chrono::nanoseconds(1'000'000'000 / 60);
    }

    std::vector<DisplayMode> DisplayModes() override { return GetState().display.modes; }

    DisplayMode CurrentMode(const Window*) override
    {
        const VirtualDisplay& d = GetState().display;
        for (const DisplayMode& m : d.modes)
            if (m.width == d.width && m.height == d.height)
                return m;
        if (!d.modes.empty())
            return {d.width, d.height, d.modes.front().refreshNumerator,
                    d.modes.front().refreshDenominator};
        return {d.width, d.height, 0, 1};
    }

    RECT DisplayBounds() override
    {
        const VirtualDisplay& d = GetState().display;
        return {0, 0, static_cast<LONG>(d.width), static_cast<LONG>(d.height)};
    }

    bool PhysicalCursor(POINT&) override { return false; }
    bool PhysicalButton(int, bool&) override { return false; }
    void WarpCursor(int, int) override {}
    void InitialToggles(bool& caps, bool& num, bool& scroll) override
    {
        caps = num = scroll = false;
    }

    bool CanAskPerson() override { return false; }
    int ShowMessageBox(const Window*, const char*, const char*, UINT) override { return 0; }
};

} // namespace

std::unique_ptr<Backend> CreateHeadlessBackend()
{
    return std::make_unique<HeadlessBackend>();
}

} // namespace platform::user
