/*
 * Answers the game's questions about keys from two sources. Whether a key is held comes from
 * GetKeyState at the moment of the call, while the two edge queries read the flags that
 * EngineState collects as the pump takes its messages. Both therefore move with the messages
 * taken, and nothing is stored here. The enumeration's values go to the platform unconverted, so
 * the assertions tie them to its names at compile time.
 */
#include <spryte/app/aocKeyboard.h>

#include "EngineState.h"
#include <spryte/Platform.h>

namespace Veko
{

// The codes written out in the enumeration are those of the platform's own names.
static_assert(aocKeyboard::KEY_BACKSPACE == VK_BACK && aocKeyboard::KEY_TAB == VK_TAB &&
              aocKeyboard::KEY_ENTER == VK_RETURN && aocKeyboard::KEY_ESCAPE == VK_ESCAPE &&
              aocKeyboard::KEY_SPACE == VK_SPACE);
static_assert(aocKeyboard::KEY_SHIFT == VK_SHIFT && aocKeyboard::KEY_CONTROL == VK_CONTROL &&
              aocKeyboard::KEY_ALT == VK_MENU && aocKeyboard::KEY_LEFT_SHIFT == VK_LSHIFT &&
              aocKeyboard::KEY_RIGHT_SHIFT == VK_RSHIFT &&
              aocKeyboard::KEY_LEFT_CONTROL == VK_LCONTROL &&
              aocKeyboard::KEY_RIGHT_CONTROL == VK_RCONTROL &&
              aocKeyboard::KEY_LEFT_ALT == VK_LMENU && aocKeyboard::KEY_RIGHT_ALT == VK_RMENU);
static_assert(aocKeyboard::KEY_PAUSE == VK_PAUSE && aocKeyboard::KEY_CAPS_LOCK == VK_CAPITAL &&
              aocKeyboard::KEY_NUM_LOCK == VK_NUMLOCK &&
              aocKeyboard::KEY_SCROLL_LOCK == VK_SCROLL &&
              aocKeyboard::KEY_PRINT_SCREEN == VK_SNAPSHOT);
static_assert(aocKeyboard::KEY_PAGE_UP == VK_PRIOR && aocKeyboard::KEY_PAGE_DOWN == VK_NEXT &&
              aocKeyboard::KEY_END == VK_END && aocKeyboard::KEY_HOME == VK_HOME &&
              aocKeyboard::KEY_INSERT == VK_INSERT && aocKeyboard::KEY_DELETE == VK_DELETE);
static_assert(aocKeyboard::KEY_ARROW_LEFT == VK_LEFT && aocKeyboard::KEY_ARROW_UP == VK_UP &&
              aocKeyboard::KEY_ARROW_RIGHT == VK_RIGHT && aocKeyboard::KEY_ARROW_DOWN == VK_DOWN);
static_assert(aocKeyboard::KEY_LEFT_WINDOWS == VK_LWIN &&
              aocKeyboard::KEY_RIGHT_WINDOWS == VK_RWIN && aocKeyboard::KEY_MENU == VK_APPS);
// Checking the two ends is enough for the digits: both sides number them without a gap, here 0x60
// to 0x69.
static_assert(aocKeyboard::KEY_NUMPAD_0 == VK_NUMPAD0 && aocKeyboard::KEY_NUMPAD_9 == VK_NUMPAD9 &&
              aocKeyboard::KEY_NUMPAD_MULTIPLY == VK_MULTIPLY &&
              aocKeyboard::KEY_NUMPAD_ADD == VK_ADD &&
              aocKeyboard::KEY_NUMPAD_SUBTRACT == VK_SUBTRACT &&
              aocKeyboard::KEY_NUMPAD_DECIMAL == VK_DECIMAL &&
              aocKeyboard::KEY_NUMPAD_DIVIDE == VK_DIVIDE);
static_assert(aocKeyboard::KEY_F1 == VK_F1 && aocKeyboard::KEY_F10 == VK_F10 &&
              aocKeyboard::KEY_F12 == VK_F12);
// The platform names the equals key after its plus sign; the enumeration takes the unshifted
// character.
static_assert(aocKeyboard::KEY_SEMICOLON == VK_OEM_1 && aocKeyboard::KEY_EQUALS == VK_OEM_PLUS &&
              aocKeyboard::KEY_COMMA == VK_OEM_COMMA && aocKeyboard::KEY_MINUS == VK_OEM_MINUS &&
              aocKeyboard::KEY_PERIOD == VK_OEM_PERIOD && aocKeyboard::KEY_SLASH == VK_OEM_2 &&
              aocKeyboard::KEY_GRAVE == VK_OEM_3 && aocKeyboard::KEY_LEFT_BRACKET == VK_OEM_4 &&
              aocKeyboard::KEY_BACKSLASH == VK_OEM_5 &&
              aocKeyboard::KEY_RIGHT_BRACKET == VK_OEM_6 &&
              aocKeyboard::KEY_APOSTROPHE == VK_OEM_7);
static_assert(sizeof(aocKeyboard::VEKO_KEY) == 4);

bool aocKeyboard::KeyPressed(VEKO_KEY key)
{
    // Bit 15 is the key's down state; bit 0, the toggle, is no part of the answer.
    const auto state = static_cast<unsigned short>(GetKeyState(static_cast<int>(key)));
    // A held key whose toggle is on can give 0x8001, which passes; a released Caps Lock that is
    // still on gives 0x0001, which does not.
    return (state & 0x8000u) != 0;
}

// Reading the flag does not consume it, so repeated calls agree until BeginFrameInput clears it. A
// code outside 0 to 255 gives false.
bool aocKeyboard::KeyWentDown(VEKO_KEY key)
{
    return EngineState::WentDown(static_cast<int>(key));
}

// Not the opposite of KeyWentDown: a key that stays up or stays down gives false in both.
bool aocKeyboard::KeyWentUp(VEKO_KEY key)
{
    return EngineState::WentUp(static_cast<int>(key));
}

} // namespace Veko
