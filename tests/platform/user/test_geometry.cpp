// Window classes, window geometry, the cursor in screen and client coordinates, and failures on
// purpose.

#include "user_fixture.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace platform::testing;

namespace
{

// Adds nothing to the base fixture. TEST_F names a suite after its fixture class, so this gives
// the tests below a suite of their own.
class Geometry : public usertest::UserLayer
{
};

// One set of styles and the outer rectangle they must lead to. The edges are absolute, so a frame
// shows up as a negative left and top.
struct AdjustCase
{
    const char* name;
    DWORD style;
    BOOL menu;
    DWORD exStyle;
    RECT expected; // for the client rectangle (0, 0, 400, 300)
};

TEST_F(Geometry, AdjustWindowRectAddsTheFrameOfEachStyle)
{
    // Read the frame off the difference to (0, 0, 400, 300). The overlapped window adds 8 on three
    // sides and 31 at the top, and a menu adds 20 more at the top, from -31 to -51. The fixed
    // caption has 3 on the sides and 26 at the top, so in both styles the caption itself accounts
    // for 23. The client edge adds 2 on each side to the thin border's 1.
    const AdjustCase cases[] = {
        {"overlapped window", WS_OVERLAPPEDWINDOW, FALSE, 0, {-8, -31, 408, 308}},
        {"with a menu", WS_OVERLAPPEDWINDOW, TRUE, 0, {-8, -51, 408, 308}},
        {"fixed caption", WS_CAPTION | WS_SYSMENU, FALSE, 0, {-3, -26, 403, 303}},
        {"thin border", WS_POPUP | WS_BORDER, FALSE, 0, {-1, -1, 401, 301}},
        {"bare popup", WS_POPUP, FALSE, 0, {0, 0, 400, 300}},
        {"client edge", WS_POPUP | WS_BORDER, FALSE, WS_EX_CLIENTEDGE, {-3, -3, 403, 303}},
    };
    for (const AdjustCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The call works in place, so every case needs the client rectangle set up afresh.
        RECT r{0, 0, 400, 300};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.exStyle));
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    EXPECT_FALSE(AdjustWindowRect(nullptr, WS_OVERLAPPEDWINDOW, FALSE));
}

TEST_F(Geometry, ClientAreaIsTheSizeAskedForThroughAdjustWindowRect)
{
    HWND hwnd = OpenWindow("Geometry");
    ASSERT_NE(hwnd, nullptr);
    RECT client{};
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, kClientWidth);
    EXPECT_EQ(client.bottom, kClientHeight);

    // Besides the state of the window this records what its creator asked for, so the arguments
    // can be checked apart from the placement they led to.
    WindowInfo info;
    ASSERT_TRUE(GetWindowInfo(hwnd, &info));
    EXPECT_EQ(info.title, "Geometry");
    EXPECT_EQ(info.className, "EngineWindowClass");
    EXPECT_EQ(info.style, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(info.requestedX, CW_USEDEFAULT);
    // The client area plus the frame of an overlapped window: 400 + 8 + 8 = 416 wide and 300 + 31
    // + 8 = 339 high.
    EXPECT_EQ(info.requestedWidth, 416);
    EXPECT_EQ(info.requestedHeight, 339);
    EXPECT_TRUE(info.visible);
    EXPECT_EQ(info.lastShowCommand, SW_SHOWDEFAULT);

    RECT outer{};
    ASSERT_TRUE(GetWindowRect(hwnd, &outer));
    EXPECT_EQ(outer.right - outer.left, 416);
    EXPECT_EQ(outer.bottom - outer.top, 339);
    // The position was left to the system, so only the distance between the two corners can be
    // checked: the left border of 8 and the 31 above the client area.
    EXPECT_EQ(info.clientOrigin.x - outer.left, 8);
    EXPECT_EQ(info.clientOrigin.y - outer.top, 31);

    char title[64];
    // The result counts the characters copied without the terminating zero, 8 for this title.
    EXPECT_EQ(GetWindowTextA(hwnd, title, sizeof title), 8);
    EXPECT_STREQ(title, "Geometry");
    // The size given includes the terminator, so room for 4 leaves 3 characters, and the shortened
    // title is still terminated.
    EXPECT_EQ(GetWindowTextA(hwnd, title, 4), 3);
    EXPECT_STREQ(title, "Geo");
}

TEST_F(Geometry, DisplaySmallerThanTheWindowClipsTheClientArea)
{
    // Has to precede the window, whose size is fitted to the display when it is made.
    SetVirtualDisplay(320, 240, {{320, 240, 60, 1}});
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    RECT outer{}, client{};
    ASSERT_TRUE(GetWindowRect(hwnd, &outer));
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(outer.right - outer.left, 320);
    EXPECT_EQ(outer.bottom - outer.top, 240);
    // The outer window is cut to the display and the frame keeps its thickness, so the client area
    // bears the loss: 320 - 16 = 304 and 240 - 39 = 201.
    EXPECT_EQ(client.right, 320 - 16);
    EXPECT_EQ(client.bottom, 240 - 39);
}

TEST_F(Geometry, ExplicitPositionPlacesTheFrame)
{
    const WNDCLASSEXA wc = EngineClass();
    ASSERT_NE(RegisterClassExA(&wc), 0);
    // Creates the window directly rather than through the fixture's helper, to choose the position
    // and to spell the class name in lower case.
    HWND hwnd = CreateWindowExA(0, "enginewindowclass", "", WS_OVERLAPPEDWINDOW, 100, 50, 216, 239,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr) << "class names compare without regard to case";
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(hwnd, &outer));
    EXPECT_EQ(outer.left, 100);
    EXPECT_EQ(outer.top, 50);
    // The client origin lies inside the frame: 100 + 8 = 108 across and 50 + 31 = 81 down.
    POINT p{0, 0};
    ASSERT_TRUE(ClientToScreen(hwnd, &p));
    EXPECT_EQ(p.x, 108);
    EXPECT_EQ(p.y, 81);
}

// A cursor position in client coordinates. Positions outside the client area are allowed.
struct CursorCase
{
    int clientX, clientY;
};

TEST_F(Geometry, CursorPositionRoundTripsThroughScreenToClient)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    // The size itself is already outside, as the last pixel is one less. Together with -1 and the
    // height plus one, this shows that positions beyond the edges are converted and not clamped.
    const CursorCase cases[] = {
        {0, 0}, {kClientWidth, kClientHeight}, {-1, 10}, {10, kClientHeight + 1}, {123, 45}};
    for (const CursorCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.clientX << ", " << c.clientY);
        InjectMouseMove(hwnd, c.clientX, c.clientY);
        POINT p{};
        ASSERT_TRUE(GetCursorPos(&p));
        WindowInfo info;
        ASSERT_TRUE(GetWindowInfo(hwnd, &info));
        // The screen position is checked against the client origin first, so that two conversions
        // wrong in the same way cannot cancel out in the round trip.
        EXPECT_EQ(p.x, info.clientOrigin.x + c.clientX);
        EXPECT_EQ(p.y, info.clientOrigin.y + c.clientY);
        ASSERT_TRUE(ScreenToClient(hwnd, &p));
        EXPECT_EQ(p.x, c.clientX);
        EXPECT_EQ(p.y, c.clientY);
    }
    // A refused conversion must leave the point as it was, hence starting values other than zero.
    POINT p{5, 5};
    EXPECT_FALSE(ScreenToClient(nullptr, &p));
    EXPECT_EQ(p.x, 5);
    EXPECT_FALSE(ScreenToClient(hwnd, nullptr));
    EXPECT_FALSE(GetCursorPos(nullptr));
}

TEST_F(Geometry, MouseMovesGoToTheWindowUnderTheCursorAndCoalesce)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    // All three moves come before the pump, since only moves still waiting can merge. The second
    // replaces the first, so one message with 30, 40 is left.
    InjectMouseMove(hwnd, 1, 2);
    InjectMouseMove(hwnd, 30, 40);
    InjectMouseMove(hwnd, -5, 40); // outside the client area: no message
    Pump();
    std::vector<LPARAM> moves;
    // The log also holds other messages the window received, so only the moves are picked out.
    for (const usertest::Received& r : usertest::Log())
        if (r.message == WM_MOUSEMOVE)
            moves.push_back(r.lParam);
    // The lines below read the first entry, so an empty list must end the test here.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(moves[0]), 30);
    EXPECT_EQ(GET_Y_LPARAM(moves[0]), 40);
}

TEST_F(Geometry, RegisteredClassKeepsEveryFieldAndNamesAreUnique)
{
    WNDCLASSEXA wc = EngineClass();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    wc.hInstance = instance;
    // The atom is kept because it is compared with the stored class and later used in place of the
    // class name.
    const ATOM atom = RegisterClassExA(&wc);
    ASSERT_NE(atom, 0);
    EXPECT_EQ(RegisterClassExA(&wc), 0) << "a second class of the same name";

    RegisteredClass cls;
    ASSERT_TRUE(GetRegisteredClass("EngineWindowClass", &cls));
    EXPECT_EQ(cls.atom, atom);
    // The size of the structure with 8-byte pointers: 24 bytes up to the two extra-byte counts,
    // then seven pointers of 8.
    EXPECT_EQ(cls.wc.cbSize, 80u);
    EXPECT_EQ(cls.wc.style, 3u);
    EXPECT_EQ(cls.wc.lpfnWndProc, &usertest::RecordingProc);
    EXPECT_EQ(cls.wc.hInstance, instance);
    EXPECT_EQ(cls.wc.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    // The comparison above would also hold if both cursors were null, so this rules that out.
    EXPECT_NE(cls.wc.hCursor, nullptr);
    EXPECT_EQ(cls.wc.hbrBackground, reinterpret_cast<HBRUSH>(6));
    EXPECT_EQ(cls.wc.hIcon, nullptr);
    EXPECT_EQ(cls.wc.lpszMenuName, nullptr);
    EXPECT_STREQ(cls.wc.lpszClassName, "EngineWindowClass");
    // Still one: the refused second registration left nothing behind.
    EXPECT_EQ(RegisteredClassCount(), 1u);

    // A window made through the atom belongs to the same class.
    HWND hwnd = CreateWindowExA(0, MAKEINTATOM(atom), "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    // The window just made must still exist at this point, because it is what blocks the
    // unregistering.
    EXPECT_FALSE(UnregisterClassA("EngineWindowClass", nullptr)) << "a window of it lives";
}

TEST_F(Geometry, InvalidClassesAreRefused)
{
    // Before each attempt the class is filled in again from a good one, so only one field is wrong
    // at a time.
    WNDCLASSEXA wc = EngineClass();
    // Differs from the 80 bytes the structure really has, and a size that does not match is
    // refused.
    wc.cbSize = 48;
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    wc = EngineClass();
    wc.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    wc = EngineClass();
    wc.lpszClassName = "";
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(RegisterClassExA(nullptr), 0);
    EXPECT_EQ(
        CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
}

TEST_F(Geometry, FailuresOnPurpose)
{
    // The switch stays on until it is turned off. The same class registers afterwards, which shows
    // that the refusal came from the switch and not from the class.
    FailRegisterClass(true);
    const WNDCLASSEXA wc = EngineClass();
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    FailRegisterClass(false);
    ASSERT_NE(RegisterClassExA(&wc), 0);

    // Left armed on purpose: the last check of this test relies on the reset, not on a call with
    // false, to clear it.
    FailCreateWindow(true);
    EXPECT_EQ(CreateWindowExA(0, "EngineWindowClass", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                              nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // The failure must come before any creation message is sent, so the window procedure sees
    // nothing of the attempt.
    EXPECT_TRUE(usertest::Log().empty()) << "no message reaches the procedure";
    ASSERT_TRUE(ResetUserLayer());
    // The reset drops registered classes as well, so a class has to be registered again before a
    // window can use it.
    EXPECT_EQ(RegisteredClassCount(), 0u);
    EXPECT_NE(OpenWindow(), nullptr) << "a reset disarms the failures";
}

TEST_F(Geometry, StandardCursorsOnlyWithoutAnInstance)
{
    // Standard cursors are asked for with a null instance. With the module's own handle the same
    // identifier means a resource of that module, and none is found.
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    // Distinct identifiers must give distinct handles; otherwise a change of cursor could not be
    // told from the handle.
    EXPECT_NE(LoadCursorA(nullptr, IDC_HAND), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(LoadCursorA(GetModuleHandleA(nullptr), IDC_ARROW), nullptr);
}

TEST_F(Geometry, ForcedHeadlessAndNoDisplayChooseHeadless)
{
    // Keeps a variable's value along with whether it was set, because an unset variable and an
    // empty one are restored differently.
    struct Saved
    {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved;
    for (const char* name : {"VEKO_PLATFORM_HEADLESS", "DISPLAY", "WAYLAND_DISPLAY"})
    {
        const char* v = std::getenv(name);
        // The value is copied into a string because the pointer from getenv may stop being valid
        // once the environment is changed below.
        saved.push_back({name, v ? v : "", v != nullptr});
    }
    // A display is named as well, so the result shows that the forced setting takes precedence
    // over it.
    setenv("VEKO_PLATFORM_HEADLESS", "1", 1);
    setenv("DISPLAY", ":0", 1);
    ResetUserLayer(WindowBackend::Automatic);
    EXPECT_EQ(ActiveWindowBackend(), WindowBackend::Headless);

    // With none of the three variables set, the automatic choice has no display to try.
    unsetenv("VEKO_PLATFORM_HEADLESS");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ResetUserLayer(WindowBackend::Automatic);
    EXPECT_EQ(ActiveWindowBackend(), WindowBackend::Headless);
    // Asking for SDL outright reports failure, where the automatic choice falls back silently, and
    // the headless backend stays active.
    EXPECT_FALSE(ResetUserLayer(WindowBackend::Sdl)) << "no display for SDL";
    EXPECT_EQ(ActiveWindowBackend(), WindowBackend::Headless);

    // Reached on every path because the checks above are all EXPECT. An ASSERT before this loop
    // could leave the changed environment to later tests.
    for (const Saved& s : saved)
        if (s.set)
            setenv(s.name, s.value.c_str(), 1);
        else
            unsetenv(s.name);
}

// Edges that the frame would push beyond the range of a LONG are refused, the rectangle left as
// it was; the largest sizes that still fit pass.
TEST_F(Geometry, AdjustWindowRectRefusesEdgesBeyondTheRange)
{
    // The overlapped frame adds 8 left, right and bottom and 31 at the top.
    const RECT refused[] = {
        {0, 0, INT_MAX, INT_MAX},   {0, 0, INT_MAX - 7, 300},    {0, 0, 400, INT_MAX - 7},
        {INT_MIN + 7, 0, 400, 300}, {0, INT_MIN + 30, 400, 300},
    };
    for (const RECT& c : refused)
    {
        // Works on a copy so that the original stays at hand for the comparison. One step too far
        // is enough to be refused: INT_MAX - 7 + 8 is one above the range, and INT_MIN + 30 - 31
        // is one below it.
        RECT r = c;
        EXPECT_FALSE(AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE))
            << c.right << " x " << c.bottom;
        // All four edges are compared because some of them would still fit: an edge must not be
        // written before the others have been checked.
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.right, c.right);
        EXPECT_EQ(r.bottom, c.bottom);
    }
    // Each edge lands exactly on the limit, for example INT_MIN + 31 - 31 at the top and INT_MAX -
    // 8 + 8 at the right.
    RECT r{INT_MIN + 8, INT_MIN + 31, INT_MAX - 8, INT_MAX - 8};
    ASSERT_TRUE(AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE));
    EXPECT_EQ(r.left, INT_MIN);
    EXPECT_EQ(r.top, INT_MIN);
    EXPECT_EQ(r.right, INT_MAX);
    EXPECT_EQ(r.bottom, INT_MAX);
}

// A display named in the environment that cannot be opened: one warning with the reason, and
// no window can be made (the program does not go on unseen on the headless backend).
TEST_F(Geometry, ConfiguredDisplayThatCannotOpenRefusesWindows)
{
    // A display number nothing serves.
    const char* display = ":987";
    // Checked before the environment is touched, so a failure here leaves nothing to restore.
    // access gives 0 when the socket of that display exists.
    ASSERT_NE(access("/tmp/.X11-unix/X987", F_OK), 0) << "something serves " << display;
    struct Saved
    {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved;
    for (const char* name : {"VEKO_PLATFORM_HEADLESS", "DISPLAY", "WAYLAND_DISPLAY"})
    {
        const char* v = std::getenv(name);
        saved.push_back({name, v ? v : "", v != nullptr});
    }
    unsetenv("VEKO_PLATFORM_HEADLESS");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", display, 1);

    // Pushes out anything still buffered, so that earlier output does not end up in the captured
    // text.
    std::fflush(stderr);
    std::FILE* sink = std::tmpfile();
    // Descriptor 2 itself is redirected, so output that bypasses the stderr stream is caught too.
    // The duplicate keeps the real target for putting it back.
    const int err = dup(2);
    dup2(fileno(sink), 2);
    // From here until the descriptor is restored the results are only stored. A failing ASSERT in
    // between would leave stderr redirected and the environment changed.
    ResetUserLayer(WindowBackend::Automatic);
    const WindowBackend chosen = ActiveWindowBackend();
    HWND window = OpenWindow();
    dup2(err, 2);
    close(err);
    std::string text;
    // The duplicated descriptor shares its file position with the sink, which therefore stands at
    // the end of the captured text.
    std::rewind(sink);
    // c is an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(sink)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(sink);

    for (const Saved& v : saved)
        if (v.set)
            setenv(v.name, v.value.c_str(), 1);
        else
            unsetenv(v.name);

    // The active backend alone does not reveal the refusal, since it reads headless as in the
    // ordinary fallback. The null window is what tells the two apart.
    EXPECT_EQ(chosen, WindowBackend::Headless);
    EXPECT_EQ(window, nullptr);
    // A search that may only match at position 0, which makes it a test for the prefix.
    EXPECT_EQ(text.rfind("spryte: warning: ", 0), 0u) << text;
    // The capture spans both the reset and the attempt to open a window, so the two together may
    // print only one line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("DISPLAY=:987"), std::string::npos) << text;

    // Told to run headless, windows come back.
    ResetUserLayer(WindowBackend::Headless);
    EXPECT_NE(OpenWindow(), nullptr);
}

} // namespace
