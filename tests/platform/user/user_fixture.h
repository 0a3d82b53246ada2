// A headless window layer with one shown window whose procedure records what it receives and
// behaves like the engine's: Escape typed or the window destroyed posts the quit message.
#pragma once

#include "platform/user_testing.h"
#include "winapi/windows.h"

#include <gtest/gtest.h>

#include <vector>

namespace usertest
{

struct Received
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Received>& Log()
{
    static std::vector<Received> log;
    return log;
}

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Log().push_back({message, wParam, lParam});
    switch (message)
    {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
    {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_CHAR:
        if (wParam == 27)
            PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

class UserLayer : public ::testing::Test
{
protected:
    static constexpr LONG kClientWidth = 400;
    static constexpr LONG kClientHeight = 300;

    void SetUp() override
    {
        ASSERT_TRUE(platform::testing::ResetUserLayer(platform::testing::WindowBackend::Headless));
        platform::testing::SetVBlankWait(false);
        Log().clear();
    }

    void TearDown() override { platform::testing::ResetUserLayer(); }

    static WNDCLASSEXA EngineClass()
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(WNDCLASSEXA);
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = RecordingProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "EngineWindowClass";
        return wc;
    }

    // The engine's sequence: class, adjusted outer size, window, show, update.
    HWND OpenWindow(const char* title = "Test window")
    {
        const WNDCLASSEXA wc = EngineClass();
        if (!RegisterClassExA(&wc))
            return nullptr;
        RECT r{0, 0, kClientWidth, kClientHeight};
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
        HWND hwnd = CreateWindowExA(0, "EngineWindowClass", title, WS_OVERLAPPEDWINDOW,
                                    CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                                    r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        if (hwnd)
        {
            ShowWindow(hwnd, SW_SHOWDEFAULT);
            UpdateWindow(hwnd);
        }
        Log().clear();
        return hwnd;
    }

    // The engine's pump: every message, translated and dispatched, into one record that keeps
    // the last message taken. Returns the messages taken, in order.
    std::vector<UINT> Pump()
    {
        std::vector<UINT> taken;
        while (PeekMessageA(&record, nullptr, 0, 0, PM_REMOVE))
        {
            taken.push_back(record.message);
            TranslateMessage(&record);
            DispatchMessageA(&record);
        }
        return taken;
    }

    static std::vector<WPARAM> Characters()
    {
        std::vector<WPARAM> out;
        for (const Received& r : Log())
            if (r.message == WM_CHAR)
                out.push_back(r.wParam);
        return out;
    }

    static bool WasReceived(UINT message)
    {
        for (const Received& r : Log())
            if (r.message == message)
                return true;
        return false;
    }

    MSG record{};
};

} // namespace usertest
