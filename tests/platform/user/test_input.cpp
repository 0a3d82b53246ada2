// The key and button queries as a game's keyboard and mouse classes make them: bit 15 of
// GetKeyState after the frame's pump, bit 15 of GetAsyncKeyState at once.

#include "user_fixture.h"

using namespace platform::testing;

namespace
{

// An empty fixture that gives these tests their own suite name.
class Input : public usertest::UserLayer
{
};

// Tests bit 15 alone, because bit 0 is the toggle state and may stay set on a key that is up. It
// reflects the messages taken so far, so it changes only with a pump.
bool KeyPressed(int key)
{
    return (GetKeyState(key) & 0x8000) != 0;
}

// Reads the device state, which follows an injected press without a pump.
bool ButtonPressed(int button)
{
    return (GetAsyncKeyState(button) & 0x8000) != 0;
}

struct KeyCase
{
    int injected; // the key pressed (a sided key for Shift, Ctrl and Alt)
    int queried;  // the virtual key a game asks for
};

TEST_F(Input, EveryKeyAGameMayNameFollowsThePump)
{
    ASSERT_NE(OpenWindow(), nullptr);
    std::vector<KeyCase> cases;
    // Letters and digits have their ASCII codes as virtual keys, so plain character ranges serve
    // here.
    for (int key = 'A'; key <= 'Z'; ++key)
        cases.push_back({key, key});
    for (int key = '0'; key <= '9'; ++key)
        cases.push_back({key, key});
    for (int key = VK_F1; key <= VK_F24; ++key)
        cases.push_back({key, key});
    // The range runs past the ten digits to the keypad's operator keys, which follow them
    // directly.
    for (int key = VK_NUMPAD0; key <= VK_DIVIDE; ++key)
        cases.push_back({key, key});
    for (int key : {VK_BACK,     VK_TAB,       VK_RETURN,    VK_PAUSE,      VK_CAPITAL, VK_ESCAPE,
                    VK_SPACE,    VK_PRIOR,     VK_NEXT,      VK_END,        VK_HOME,    VK_LEFT,
                    VK_UP,       VK_RIGHT,     VK_DOWN,      VK_SNAPSHOT,   VK_INSERT,  VK_DELETE,
                    VK_LWIN,     VK_RWIN,      VK_APPS,      VK_NUMLOCK,    VK_SCROLL,  VK_OEM_1,
                    VK_OEM_PLUS, VK_OEM_COMMA, VK_OEM_MINUS, VK_OEM_PERIOD, VK_OEM_2,   VK_OEM_3,
                    VK_OEM_4,    VK_OEM_5,     VK_OEM_6,     VK_OEM_7,      VK_OEM_102})
        cases.push_back({key, key});
    for (KeyCase sided : {KeyCase{VK_LSHIFT, VK_SHIFT}, KeyCase{VK_RSHIFT, VK_SHIFT},
                          KeyCase{VK_LCONTROL, VK_CONTROL}, KeyCase{VK_RCONTROL, VK_CONTROL},
                          KeyCase{VK_LMENU, VK_MENU}, KeyCase{VK_RMENU, VK_MENU}})
    {
        // Each sided key is asked for twice, once through the generic key it must also set and
        // once as itself.
        cases.push_back(sided);
        cases.push_back({sided.injected, sided.injected});
    }
    // A press of the generic key itself counts as its left key.
    for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU})
        cases.push_back({key, key});

    // Each round ends with the key up and the queue pumped. The next one relies on that, as cases
    // share keys: a Shift left down would break the check that nothing is seen before the pump.
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "key 0x" << std::hex << c.injected << " asked as 0x" << c.queried);
        InjectKeyDown(c.injected);
        EXPECT_TRUE((GetAsyncKeyState(c.queried) & 0x8000) != 0) << "the device state at once";
        EXPECT_FALSE(KeyPressed(c.queried)) << "not before the pump";
        Pump();
        EXPECT_TRUE(KeyPressed(c.queried));
        // The state is a signed 16-bit value, so bit 15 is its sign; a game may test it this way
        // instead of with a mask.
        EXPECT_LT(GetKeyState(c.queried), 0);
        // Both aliases share the low byte of a key that is down at this moment: 0x41 gives 0x141
        // and -0xBF. A lookup that merely cut the code to eight bits would report them as pressed.
        for (int alias : {c.queried + 0x100, c.queried - 0x100})
        {
            EXPECT_EQ(GetKeyState(alias), 0) << "no key outside 0..255";
            EXPECT_EQ(GetAsyncKeyState(alias), 0);
        }
        InjectKeyUp(c.injected);
        EXPECT_EQ(GetAsyncKeyState(c.queried) & 0x8000, 0);
        EXPECT_TRUE(KeyPressed(c.queried)) << "still down as of the last message taken";
        Pump();
        EXPECT_FALSE(KeyPressed(c.queried));
    }
}

TEST_F(Input, TheToggleBitLeavesBitFifteenAlone)
{
    ASSERT_NE(OpenWindow(), nullptr);
    InjectKeyPress(VK_CAPITAL); // toggled on, up
    InjectKeyPress('Q');        // toggled, up
    Pump();
    // The cast gives both entries the type int, which the braced list needs to deduce its element
    // type.
    for (int key : {VK_CAPITAL, int('Q')})
    {
        // One press turns the toggle from 0 to 1 and the release leaves it, so the whole value is
        // exactly 1 with bit 15 clear.
        EXPECT_EQ(GetKeyState(key), 1) << key;
        EXPECT_FALSE(KeyPressed(key)) << key;
    }
}

TEST_F(Input, EveryMouseButtonIsSeenAtOnceAndAfterThePump)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    // Puts the cursor inside the client area first, since a button's message goes to the window
    // under the cursor.
    InjectMouseMove(hwnd, 50, 60);
    for (int button : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2})
    {
        SCOPED_TRACE(button);
        InjectMouseButton(button, true);
        // Looks at all five buttons, so a press recorded under the wrong button is caught as well
        // as one that is missing.
        for (int other : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2})
            EXPECT_EQ(ButtonPressed(other), other == button) << other;
        Pump();
        // Mouse buttons have virtual key codes too, so the message-based query covers them once
        // the pump has taken the press.
        EXPECT_TRUE(KeyPressed(button));
        // Each button is released within its own round; otherwise the next round would find two
        // buttons down.
        InjectMouseButton(button, false);
        EXPECT_FALSE(ButtonPressed(button)) << "up at once, before any pump";
        Pump();
        EXPECT_FALSE(KeyPressed(button));
    }
}

} // namespace
