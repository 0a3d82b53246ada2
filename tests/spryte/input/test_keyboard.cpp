// aocKeyboard: every key code is one the window layer knows, and KeyPressed reports the key
// state of the frame's message pump, bit 15 only.

#include "AppTestSupport.h"

#include <spryte/app/aocKeyboard.h>
#include <spryte/Platform.h>

#include <set>
#include <string>
#include <vector>

namespace
{

using namespace spryte_test;
namespace ut = platform::testing;
using Key = Veko::aocKeyboard::VEKO_KEY;
using Veko::aocKeyboard;

struct NamedKey
{
    Key key;
    const char* name;
};

#define KEY_ROW(k)                                                                                 \
    {                                                                                              \
        aocKeyboard::k, #k                                                                         \
    }
const std::vector<NamedKey> kAllKeys = {
    KEY_ROW(KEY_BACKSPACE),
    KEY_ROW(KEY_TAB),
    KEY_ROW(KEY_ENTER),
    KEY_ROW(KEY_SHIFT),
    KEY_ROW(KEY_CONTROL),
    KEY_ROW(KEY_ALT),
    KEY_ROW(KEY_PAUSE),
    KEY_ROW(KEY_CAPS_LOCK),
    KEY_ROW(KEY_ESCAPE),
    KEY_ROW(KEY_SPACE),
    KEY_ROW(KEY_PAGE_UP),
    KEY_ROW(KEY_PAGE_DOWN),
    KEY_ROW(KEY_END),
    KEY_ROW(KEY_HOME),
    KEY_ROW(KEY_ARROW_LEFT),
    KEY_ROW(KEY_ARROW_UP),
    KEY_ROW(KEY_ARROW_RIGHT),
    KEY_ROW(KEY_ARROW_DOWN),
    KEY_ROW(KEY_PRINT_SCREEN),
    KEY_ROW(KEY_INSERT),
    KEY_ROW(KEY_DELETE),
    KEY_ROW(KEY_0),
    KEY_ROW(KEY_1),
    KEY_ROW(KEY_2),
    KEY_ROW(KEY_3),
    KEY_ROW(KEY_4),
    KEY_ROW(KEY_5),
    KEY_ROW(KEY_6),
    KEY_ROW(KEY_7),
    KEY_ROW(KEY_8),
    KEY_ROW(KEY_9),
    KEY_ROW(KEY_A),
    KEY_ROW(KEY_B),
    KEY_ROW(KEY_C),
    KEY_ROW(KEY_D),
    KEY_ROW(KEY_E),
    KEY_ROW(KEY_F),
    KEY_ROW(KEY_G),
    KEY_ROW(KEY_H),
    KEY_ROW(KEY_I),
    KEY_ROW(KEY_J),
    KEY_ROW(KEY_K),
    KEY_ROW(KEY_L),
    KEY_ROW(KEY_M),
    KEY_ROW(KEY_N),
    KEY_ROW(KEY_O),
    KEY_ROW(KEY_P),
    KEY_ROW(KEY_Q),
    KEY_ROW(KEY_R),
    KEY_ROW(KEY_S),
    KEY_ROW(KEY_T),
    KEY_ROW(KEY_U),
    KEY_ROW(KEY_V),
    KEY_ROW(KEY_W),
    KEY_ROW(KEY_X),
    KEY_ROW(KEY_Y),
    KEY_ROW(KEY_Z),
    KEY_ROW(KEY_LEFT_WINDOWS),
    KEY_ROW(KEY_RIGHT_WINDOWS),
    KEY_ROW(KEY_MENU),
    KEY_ROW(KEY_NUMPAD_0),
    KEY_ROW(KEY_NUMPAD_1),
    KEY_ROW(KEY_NUMPAD_2),
    KEY_ROW(KEY_NUMPAD_3),
    KEY_ROW(KEY_NUMPAD_4),
    KEY_ROW(KEY_NUMPAD_5),
    KEY_ROW(KEY_NUMPAD_6),
    KEY_ROW(KEY_NUMPAD_7),
    KEY_ROW(KEY_NUMPAD_8),
    KEY_ROW(KEY_NUMPAD_9),
    KEY_ROW(KEY_NUMPAD_MULTIPLY),
    KEY_ROW(KEY_NUMPAD_ADD),
    KEY_ROW(KEY_NUMPAD_SUBTRACT),
    KEY_ROW(KEY_NUMPAD_DECIMAL),
    KEY_ROW(KEY_NUMPAD_DIVIDE),
    KEY_ROW(KEY_F1),
    KEY_ROW(KEY_F2),
    KEY_ROW(KEY_F3),
    KEY_ROW(KEY_F4),
    KEY_ROW(KEY_F5),
    KEY_ROW(KEY_F6),
    KEY_ROW(KEY_F7),
    KEY_ROW(KEY_F8),
    KEY_ROW(KEY_F9),
    KEY_ROW(KEY_F10),
    KEY_ROW(KEY_F11),
    KEY_ROW(KEY_F12),
    KEY_ROW(KEY_NUM_LOCK),
    KEY_ROW(KEY_SCROLL_LOCK),
    KEY_ROW(KEY_LEFT_SHIFT),
    KEY_ROW(KEY_RIGHT_SHIFT),
    KEY_ROW(KEY_LEFT_CONTROL),
    KEY_ROW(KEY_RIGHT_CONTROL),
    KEY_ROW(KEY_LEFT_ALT),
    KEY_ROW(KEY_RIGHT_ALT),
    KEY_ROW(KEY_SEMICOLON),
    KEY_ROW(KEY_EQUALS),
    KEY_ROW(KEY_COMMA),
    KEY_ROW(KEY_MINUS),
    KEY_ROW(KEY_PERIOD),
    KEY_ROW(KEY_SLASH),
    KEY_ROW(KEY_GRAVE),
    KEY_ROW(KEY_LEFT_BRACKET),
    KEY_ROW(KEY_BACKSLASH),
    KEY_ROW(KEY_RIGHT_BRACKET),
    KEY_ROW(KEY_APOSTROPHE),
};
#undef KEY_ROW

// Every virtual key the window layer's key table produces for a physical key or a typed
// character (SDL scan codes 0..511; key codes of the letters, digits and punctuation).
std::set<int> KeysOfTheKeyTable()
{
    std::set<int> keys;
    for (int scancode = 0; scancode < 512; ++scancode)
        keys.insert(ut::VirtualKeyFromSdl(0, scancode));
    for (char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789-=[]\\;'`,./ \r\t\b\x1b"))
        keys.insert(ut::VirtualKeyFromSdl(static_cast<unsigned char>(c), 0));
    keys.erase(0);
    // The either-side entries stand for a pair of physical keys.
    const std::pair<int, int> sides[] = {
        {VK_LSHIFT, VK_RSHIFT}, {VK_LCONTROL, VK_RCONTROL}, {VK_LMENU, VK_RMENU}};
    const int generic[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    for (int i = 0; i < 3; ++i)
        if (keys.count(sides[i].first) && keys.count(sides[i].second))
            keys.insert(generic[i]);
    return keys;
}

TEST(KeyboardKeys, EveryKeyIsADistinctKeyOfTheWindowLayer)
{
    const std::set<int> table = KeysOfTheKeyTable();
    std::set<int> seen;
    for (const NamedKey& k : kAllKeys)
    {
        EXPECT_TRUE(table.count(k.key)) << k.name << " = " << static_cast<int>(k.key);
        EXPECT_TRUE(seen.insert(k.key).second) << k.name << " repeats a value";
    }
}

// Keys go down in frame 1 and up in frame 2, each time straight away (the physical state
// changes at once, the messages wait for the next pump).
void CheckKeysFollowThePump()
{
    // Held together: no combination of these types a character that ends the run.
    const std::vector<NamedKey> held = {
        {aocKeyboard::KEY_A, "KEY_A"},
        {aocKeyboard::KEY_SPACE, "KEY_SPACE"},
        {aocKeyboard::KEY_ARROW_LEFT, "KEY_ARROW_LEFT"},
        {aocKeyboard::KEY_F12, "KEY_F12"},
        {aocKeyboard::KEY_NUMPAD_7, "KEY_NUMPAD_7"},
        {aocKeyboard::KEY_RIGHT_SHIFT, "KEY_RIGHT_SHIFT"},
        {aocKeyboard::KEY_SHIFT, "KEY_SHIFT (by the right one)"},
    };
    const std::vector<NamedKey> untouched = {
        {aocKeyboard::KEY_B, "KEY_B"},
        {aocKeyboard::KEY_LEFT_SHIFT, "KEY_LEFT_SHIFT"},
        {aocKeyboard::KEY_ENTER, "KEY_ENTER"},
    };
    const auto expectAll = [](const std::vector<NamedKey>& keys, bool pressed, const char* when)
    {
        for (const NamedKey& k : keys)
            EXPECT_EQ(aocKeyboard::KeyPressed(k.key), pressed) << k.name << ", " << when;
    };
    // The generic Shift entry is not a key of its own to inject.
    const auto inject = [&](bool down)
    {
        for (const NamedKey& k : held)
            if (k.key != aocKeyboard::KEY_SHIFT)
                down ? ut::InjectKeyDown(k.key) : ut::InjectKeyUp(k.key);
    };

    ScriptedGame game;
    game.onUpdate = [&](ScriptedGame& g)
    {
        switch (g.frame)
        {
        case 1:
            inject(true);
            ASSERT_TRUE(GetAsyncKeyState(aocKeyboard::KEY_A) & 0x8000); // down already
            expectAll(held, false, "down but not yet pumped");
            break;
        case 2:
            expectAll(held, true, "down and pumped");
            inject(false);
            ASSERT_FALSE(GetAsyncKeyState(aocKeyboard::KEY_A) & 0x8000); // up already
            expectAll(held, true, "up but not yet pumped");
            break;
        case 3:
            // Each was pressed once: the toggle bit is set, the key is up.
            for (const NamedKey& k : held)
                ASSERT_EQ(GetKeyState(k.key) & 0x0001, 1) << k.name;
            expectAll(held, false, "up and pumped, toggled");
            PostQuitMessage(0);
            break;
        default:
            break;
        }
        expectAll(untouched, false, "never pressed");
    };
    game.Run();
    EXPECT_EQ(game.frame, 4);
}

TEST(KeyboardInGame, KeyStateFollowsThePumpAndIgnoresTheToggle)
{
    RUN_ISOLATED(CheckKeysFollowThePump());
}

} // namespace
