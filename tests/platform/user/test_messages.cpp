// The message semantics: characters from TranslateMessage, closing, quitting, the order of the
// queue, painting, and the key state that follows the pump.

#include "user_fixture.h"

#include <algorithm>

using namespace platform::testing;
using usertest::Log;
using usertest::Received;

namespace
{

// Drives one headless window with injected input and posted messages, then checks three views of
// the result: the messages Pump took, the ones the window procedure logged, and the last one kept
// in record. OpenWindow empties the log once the window is shown, so a test that uses it sees only
// what its own steps caused. Injected input waits in the queue until a peek removes it, which is
// why the checks on the log come after Pump. Sent messages such as WM_DESTROY appear in the log
// alone, while WM_QUIT appears in the taken list alone.
class Messages : public usertest::UserLayer
{
};

// One key press and the characters it must yield; an empty expected list means that no WM_CHAR may
// arrive at all.
struct CharCase
{
    const char* name;
    std::vector<int> held; // keys held down around the press
    int key;
    std::vector<WPARAM> expected; // WM_CHAR codes
};

TEST_F(Messages, TranslateMessagePostsTheCharacterOfEachKey)
{
    const CharCase cases[] = {
        {"Escape", {}, VK_ESCAPE, {27}},
        {"Return", {}, VK_RETURN, {13}},
        {"Backspace", {}, VK_BACK, {8}},
        {"Tab", {}, VK_TAB, {9}},
        {"Space", {}, VK_SPACE, {' '}},
        {"letter", {}, 'A', {'a'}},
        {"shifted letter", {VK_LSHIFT}, 'A', {'A'}},
        {"digit", {}, '7', {'7'}},
        {"shifted digit", {VK_RSHIFT}, '1', {'!'}},
        {"minus", {}, VK_OEM_MINUS, {'-'}},
        {"shifted slash", {VK_LSHIFT}, VK_OEM_2, {'?'}},
        {"Ctrl+C", {VK_LCONTROL}, 'C', {3}},
        {"arrow", {}, VK_LEFT, {}},
        {"F1", {}, VK_F1, {}},
        {"Shift alone", {}, VK_LSHIFT, {}},
    };
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    for (const CharCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The modifiers go down before the key and up after it, so they count as held when the
        // pump reaches the key-down, although the device has already released them by then.
        for (int key : c.held)
            InjectKeyDown(key);
        InjectKeyPress(c.key);
        for (int key : c.held)
            InjectKeyUp(key);
        // Drops the characters of the previous case. Clearing after the injection loses nothing,
        // because the keys reach the window procedure only when Pump dispatches them.
        Log().clear();
        Pump();
        EXPECT_EQ(Characters(), c.expected);
        // Escape quits in this window procedure; keep the queue clean for the next case.
        record = MSG{};
    }
}

TEST_F(Messages, CapsLockTogglesTheCaseOfLetters)
{
    ASSERT_NE(OpenWindow(), nullptr);
    InjectKeyPress(VK_CAPITAL);
    InjectKeyPress('Q');
    InjectKeyDown(VK_LSHIFT);
    InjectKeyPress('Q');
    InjectKeyUp(VK_LSHIFT);
    Pump();
    // Caps Lock makes the plain press upper case, and Shift then reverses it, so the same key
    // gives 'Q' first and 'q' second.
    EXPECT_EQ(Characters(), (std::vector<WPARAM>{'Q', 'q'}));
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
}

TEST_F(Messages, CharacterFollowsItsKeyDownBeforeTheKeyUp)
{
    ASSERT_NE(OpenWindow(), nullptr);
    InjectKeyPress('X');
    Pump();
    std::vector<UINT> order;
    for (const Received& r : Log())
        if (r.message == WM_KEYDOWN || r.message == WM_CHAR || r.message == WM_KEYUP)
            order.push_back(r.message);
    // The key-up is already queued when TranslateMessage posts the character for the key-down, yet
    // the posted WM_CHAR must be taken ahead of it.
    EXPECT_EQ(order, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    // A key-down carries the virtual key, which is 'X' with or without Shift; only the WM_CHAR
    // tells the cases apart.
    EXPECT_EQ(Log().front().wParam, static_cast<WPARAM>('X'));
}

TEST_F(Messages, EscapeEndsThePumpWithQuitAndKeepsTheWindow)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    InjectKeyPress(VK_ESCAPE);
    const std::vector<UINT> taken = Pump();
    ASSERT_FALSE(taken.empty());
    // The quit takes a detour: the key-down is translated to WM_CHAR 27, and the window procedure
    // answers that with PostQuitMessage. The key-up is still taken before the quit.
    EXPECT_EQ(taken.back(), WM_QUIT);
    // The record keeps WM_QUIT after the final empty peek: that is what the frame loop reads.
    EXPECT_EQ(record.message, WM_QUIT);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), WM_QUIT), 1);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(WasReceived(WM_DESTROY));
}

TEST_F(Messages, CloseButtonDestroysTheWindowWhichPostsQuit)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    InjectCloseButton(hwnd);
    const std::vector<UINT> taken = Pump();
    std::vector<UINT> seen;
    for (const Received& r : Log())
        seen.push_back(r.message);
    // DefWindowProcA answers WM_CLOSE by destroying the window, which sends the other two messages
    // straight to the procedure. They never pass through the queue, so the taken list below lacks
    // them.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(taken, (std::vector<UINT>{WM_CLOSE, WM_QUIT}));
    EXPECT_EQ(record.message, WM_QUIT);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(LiveWindows().size(), 0u);
}

TEST_F(Messages, QuitComesLastWithItsExitCodeAndOnlyOnce)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    // Posted first on purpose: the quit must still come out behind the message and the key press
    // queued after it.
    PostQuitMessage(7);
    ASSERT_TRUE(PostMessageA(hwnd, WM_USER + 1, 11, 22));
    InjectKeyPress('K');

    std::vector<UINT> taken = Pump();
    ASSERT_GE(taken.size(), 3u);
    EXPECT_EQ(taken.front(), WM_USER + 1); // posted before input
    EXPECT_EQ(taken.back(), WM_QUIT);      // quit after everything else
    // The exit code given to PostQuitMessage travels in wParam of WM_QUIT.
    EXPECT_EQ(record.wParam, 7u);

    MSG probe{};
    // Taking WM_QUIT uses up the request, so a further peek finds nothing. The zeroed probe shows
    // whether that peek writes to its record.
    EXPECT_FALSE(PeekMessageA(&probe, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(probe.message, 0u) << "a failed peek leaves the record alone";
}

TEST_F(Messages, PeekWithoutRemoveLeavesTheMessageAndFiltersApply)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    PostMessageA(hwnd, WM_USER, 1, 0);
    PostMessageA(hwnd, WM_USER + 5, 2, 0);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER);
    // Equal lower and upper bounds select a single message number, so this takes the second
    // message past the one still at the head of the queue.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2u);
    // WM_USER is still there after the unremoved peek and the filtered one, and a window filter
    // with a 0, 0 range accepts it.
    ASSERT_TRUE(PeekMessageA(&m, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_EQ(m.hwnd, hwnd);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, UpdateWindowPaintsOnceAndInvalidationPaintsAgain)
{
    // The window is made by hand because OpenWindow shows and updates it at once, which would skip
    // the hidden state tested first.
    const WNDCLASSEXA wc = EngineClass();
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "EngineWindowClass", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    UpdateWindow(hwnd); // hidden: nothing to paint
    WindowInfo info;
    ASSERT_TRUE(GetWindowInfo(hwnd, &info));
    EXPECT_EQ(info.paintMessages, 0u);

    ShowWindow(hwnd, SW_SHOWDEFAULT);
    UpdateWindow(hwnd);
    ASSERT_TRUE(GetWindowInfo(hwnd, &info));
    EXPECT_EQ(info.paintMessages, 1u) << "UpdateWindow sends WM_PAINT at once";
    // The BeginPaint and EndPaint pair in RecordingProc validates the window, so no WM_PAINT is
    // left for the pump. Without it the pump would keep finding a paint message and never end.
    EXPECT_EQ(Pump(), std::vector<UINT>{}) << "the window was validated";

    // Invalidation only marks the area; the WM_PAINT comes from the next pump, once, and not at
    // the call.
    InvalidateRect(hwnd, nullptr, FALSE);
    EXPECT_EQ(Pump(), std::vector<UINT>{WM_PAINT});
    EXPECT_EQ(Pump(), std::vector<UINT>{});
}

TEST_F(Messages, CreationSendsNcCreateThenCreateAndCanBeRefused)
{
    // OpenWindow would clear the log and with it the creation messages, so this test registers and
    // creates the window itself.
    const WNDCLASSEXA wc = EngineClass();
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "EngineWindowClass", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_GE(Log().size(), 2u);
    EXPECT_EQ(Log()[0].message, WM_NCCREATE);
    EXPECT_EQ(Log()[1].message, WM_CREATE);
    // The structure is meant for use during the WM_CREATE call, so after creation only the pointer
    // is compared with null and nothing is read through it.
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(Log()[1].lParam);
    ASSERT_NE(create, nullptr);

    WNDCLASSEXA refusing = wc;
    refusing.lpszClassName = "Refusing";
    // A result of -1 from WM_CREATE makes CreateWindowExA destroy the new window and return null.
    // WM_NCCREATE still goes to DefWindowProcA, so creation gets as far as the step being tested.
    refusing.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT
    { return m == WM_CREATE ? -1 : DefWindowProcA(h, m, w, l); };
    ASSERT_NE(RegisterClassExA(&refusing), 0);
    EXPECT_EQ(
        CreateWindowExA(0, "Refusing", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    // The one left is the first window; the refused one must not stay listed.
    EXPECT_EQ(LiveWindows().size(), 1u);
}

TEST_F(Messages, KeyStateFollowsThePumpNotTheDevice)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    InjectKeyDown('W');
    InjectKeyUp('W');
    // The device has seen the press and the release; the pump has taken nothing yet.
    EXPECT_EQ(GetAsyncKeyState('W') & 0x8000, 0);
    EXPECT_EQ(GetKeyState('W') & 0x8000, 0);

    MSG m{};
    // Single peeks replace Pump here, so that the key state can be checked between the key-down
    // and the key-up.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(m.message, WM_KEYDOWN);
    // GetKeyState returns a signed 16-bit value with the down state in its top bit, so a held key
    // reads as negative.
    EXPECT_LT(GetKeyState('W'), 0) << "down as of the key-down just taken";
    EXPECT_EQ(GetAsyncKeyState('W') & 0x8000, 0) << "while the key is physically up";

    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_EQ(m.message, WM_KEYUP);
    EXPECT_LT(GetKeyState('W'), 0) << "a message only looked at changes nothing";
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetKeyState('W') & 0x8000, 0);
    EXPECT_EQ(GetKeyState('W') & 1, 1) << "one press toggles";

    InjectKeyDown('W');
    EXPECT_NE(GetAsyncKeyState('W') & 0x8000, 0) << "the device state changes at once";
    EXPECT_EQ(GetKeyState('W') & 0x8000, 0);
    Pump();
    EXPECT_LT(GetKeyState('W'), 0);
    EXPECT_EQ(GetKeyState('W') & 1, 0) << "the second press toggles back";
}

TEST_F(Messages, SidedModifiersSetTheGenericKeyAndKeyMessagesCarryIt)
{
    ASSERT_NE(OpenWindow(), nullptr);
    InjectKeyDown(VK_RCONTROL);
    InjectKeyDown(VK_LCONTROL);
    InjectKeyUp(VK_RCONTROL);
    Pump();
    // The generic key stays down while either side is held: right Ctrl is up again, but left Ctrl
    // still holds it.
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    EXPECT_LT(GetKeyState(VK_LCONTROL), 0);
    EXPECT_EQ(GetKeyState(VK_RCONTROL) & 0x8000, 0);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().front().message, WM_KEYDOWN);
    // The message names the generic key, not the side; bit 24 of lParam is what marks the right
    // one.
    EXPECT_EQ(Log().front().wParam, static_cast<WPARAM>(VK_CONTROL));
    EXPECT_NE(Log().front().lParam & (1 << 24), 0) << "right Ctrl is an extended key";

    InjectKeyUp(VK_LCONTROL);
    Pump();
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
}

TEST_F(Messages, KeyMessageParametersCarryScanCodeRepeatAndTransition)
{
    ASSERT_NE(OpenWindow(), nullptr);
    InjectKeyDown(VK_ESCAPE);
    InjectKeyDown(VK_ESCAPE); // held: a repeat
    InjectKeyUp(VK_ESCAPE);
    Pump();
    std::vector<LPARAM> params;
    for (const Received& r : Log())
        if (r.message == WM_KEYDOWN || r.message == WM_KEYUP)
            params.push_back(r.lParam);
    ASSERT_EQ(params.size(), 3u);
    // The low word is the repeat count, 1, and bits 16 to 23 hold the scan code of Escape, also 1.
    EXPECT_EQ(params[0], 0x00010001);
    // The repeat adds bit 30, 0x40000000, because the key was already down.
    EXPECT_EQ(params[1], 0x40010001);
    // The release sets bit 30 for the earlier down state and bit 31 for the transition: 0x40000000
    // + 0x80000000 + 0x00010001.
    EXPECT_EQ(params[2], static_cast<LPARAM>(0xC0010001u));
}

TEST_F(Messages, AltKeysAreSystemKeysAndAltF4Closes)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    InjectKeyDown(VK_LMENU);
    // With Alt held, F4 arrives as a system key. DefWindowProcA turns the pair into WM_CLOSE, and
    // the destruction that follows posts the quit.
    InjectKeyPress(VK_F4);
    InjectKeyUp(VK_LMENU);
    Pump();
    EXPECT_TRUE(WasReceived(WM_SYSKEYDOWN));
    EXPECT_TRUE(WasReceived(WM_CLOSE));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(record.message, WM_QUIT);
}

TEST_F(Messages, MouseButtonsFollowThePumpAndTheDeviceAtOnce)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    // The button call takes no position, so this move sets the one that WM_LBUTTONDOWN must
    // report.
    InjectMouseMove(hwnd, 10, 20);
    InjectMouseButton(VK_LBUTTON, true);
    EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0);
    EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);
    Pump();
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
    const auto down = std::find_if(Log().begin(), Log().end(),
                                   [](const Received& r) { return r.message == WM_LBUTTONDOWN; });
    ASSERT_NE(down, Log().end());
    EXPECT_EQ(down->wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(GET_X_LPARAM(down->lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(down->lParam), 20);

    InjectMouseButton(VK_LBUTTON, false);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
    Pump();
    EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);
}

TEST_F(Messages, ScheduledInputArrivesAfterTheGivenPresent)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    // The 2 holds the key back until two frames are presented. Frames 1 and 2 pump after zero and
    // one presents and see nothing; frame 3 pumps after the second and gets the quit.
    InjectKeyPress(VK_ESCAPE, 2);
    const std::uint32_t pixel = 0;
    for (int frame = 1; frame <= 3; ++frame)
    {
        const std::vector<UINT> taken = Pump();
        const bool quit = !taken.empty() && taken.back() == WM_QUIT;
        EXPECT_EQ(quit, frame == 3) << "frame " << frame;
        ASSERT_TRUE(platform::PresentToWindow(hwnd, &pixel, 1, 1, 4, false, true));
    }
}

TEST_F(Messages, InputScriptedBeforeTheWindowExistsFindsIt)
{
    // No window exists yet, so the target is null and must be resolved on delivery: the move after
    // one present, the close after two.
    InjectMouseMove(nullptr, 5, 6, 1);
    InjectCloseButton(nullptr, 2);
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    const std::uint32_t pixel = 0;
    std::vector<UINT> taken;
    for (int frame = 1; frame <= 3 && IsWindow(hwnd); ++frame)
    {
        const std::vector<UINT> pumped = Pump();
        taken.insert(taken.end(), pumped.begin(), pumped.end());
        // The result goes unchecked because the pump of frame 3 has already destroyed the window
        // by the time this runs.
        platform::PresentToWindow(hwnd, &pixel, 1, 1, 4, false, false);
    }
    EXPECT_EQ(taken, (std::vector<UINT>{WM_MOUSEMOVE, WM_CLOSE, WM_QUIT}));
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(Messages, DestroyedWindowsLoseTheirQueuedMessages)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    PostMessageA(hwnd, WM_USER, 0, 0);
    InjectKeyPress('Z');
    DestroyWindow(hwnd);
    Log().clear();
    const std::vector<UINT> taken = Pump();
    // The posted message and both key messages vanish with their window, but the quit posted from
    // WM_DESTROY belongs to the thread and survives.
    EXPECT_EQ(taken, std::vector<UINT>{WM_QUIT});
    EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
    // The record still holds WM_QUIT, which has no window, so dispatching it reaches no procedure
    // and returns 0.
    EXPECT_EQ(DispatchMessageA(&record), 0);
}

TEST_F(Messages, InjectedCharactersArriveAsCharacterMessages)
{
    ASSERT_NE(OpenWindow(), nullptr);
    InjectCharacter(0xE9); // a character an input method composed
    InjectCharacter('!');
    Pump();
    EXPECT_EQ(Characters(), (std::vector<WPARAM>{0xE9, '!'}));
}

} // namespace
