// aocKeyboard: the state of the keyboard's keys as the game's frame sees it. No queue of its
// own: every call asks the platform.
#pragma once

#include "../SpryteExport.h"

#include <cstdint>

namespace Veko
{

class SPRYTE_API aocKeyboard
{
public:
    // Each value is the platform's virtual-key code of the key and is passed on unchanged.
    enum VEKO_KEY : std::int32_t
    {
        KEY_BACKSPACE = 0x08,
        KEY_TAB = 0x09,
        KEY_ENTER = 0x0D,
        // Either side.
        KEY_SHIFT = 0x10,
        KEY_CONTROL = 0x11,
        KEY_ALT = 0x12,
        KEY_PAUSE = 0x13,
        KEY_CAPS_LOCK = 0x14,
        KEY_ESCAPE = 0x1B,
        KEY_SPACE = 0x20,
        KEY_PAGE_UP = 0x21,
        KEY_PAGE_DOWN = 0x22,
        KEY_END = 0x23,
        KEY_HOME = 0x24,
        KEY_ARROW_LEFT = 0x25,
        KEY_ARROW_UP = 0x26,
        KEY_ARROW_RIGHT = 0x27,
        KEY_ARROW_DOWN = 0x28,
        KEY_PRINT_SCREEN = 0x2C,
        KEY_INSERT = 0x2D,
        KEY_DELETE = 0x2E,

        // The digits of the main block are their characters.
        KEY_0 = '0',
        KEY_1 = '1',
        KEY_2 = '2',
        KEY_3 = '3',
        KEY_4 = '4',
        KEY_5 = '5',
        KEY_6 = '6',
        KEY_7 = '7',
        KEY_8 = '8',
        KEY_9 = '9',

        // The letters are their capital characters.
        KEY_A = 'A',
        KEY_B = 'B',
        KEY_C = 'C',
        KEY_D = 'D',
        KEY_E = 'E',
        KEY_F = 'F',
        KEY_G = 'G',
        KEY_H = 'H',
        KEY_I = 'I',
        KEY_J = 'J',
        KEY_K = 'K',
        KEY_L = 'L',
        KEY_M = 'M',
        KEY_N = 'N',
        KEY_O = 'O',
        KEY_P = 'P',
        KEY_Q = 'Q',
        KEY_R = 'R',
        KEY_S = 'S',
        KEY_T = 'T',
        KEY_U = 'U',
        KEY_V = 'V',
        KEY_W = 'W',
        KEY_X = 'X',
        KEY_Y = 'Y',
        KEY_Z = 'Z',

        KEY_LEFT_WINDOWS = 0x5B,
        KEY_RIGHT_WINDOWS = 0x5C,
        KEY_MENU = 0x5D,

        KEY_NUMPAD_0 = 0x60,
        KEY_NUMPAD_1 = 0x61,
        KEY_NUMPAD_2 = 0x62,
        KEY_NUMPAD_3 = 0x63,
        KEY_NUMPAD_4 = 0x64,
        KEY_NUMPAD_5 = 0x65,
        KEY_NUMPAD_6 = 0x66,
        KEY_NUMPAD_7 = 0x67,
        KEY_NUMPAD_8 = 0x68,
        KEY_NUMPAD_9 = 0x69,
        KEY_NUMPAD_MULTIPLY = 0x6A,
        KEY_NUMPAD_ADD = 0x6B,
        KEY_NUMPAD_SUBTRACT = 0x6D,
        KEY_NUMPAD_DECIMAL = 0x6E,
        KEY_NUMPAD_DIVIDE = 0x6F,

        KEY_F1 = 0x70,
        KEY_F2 = 0x71,
        KEY_F3 = 0x72,
        KEY_F4 = 0x73,
        KEY_F5 = 0x74,
        KEY_F6 = 0x75,
        KEY_F7 = 0x76,
        KEY_F8 = 0x77,
        KEY_F9 = 0x78,
        KEY_F10 = 0x79,
        KEY_F11 = 0x7A,
        KEY_F12 = 0x7B,

        KEY_NUM_LOCK = 0x90,
        KEY_SCROLL_LOCK = 0x91,

        KEY_LEFT_SHIFT = 0xA0,
        KEY_RIGHT_SHIFT = 0xA1,
        KEY_LEFT_CONTROL = 0xA2,
        KEY_RIGHT_CONTROL = 0xA3,
        KEY_LEFT_ALT = 0xA4,
        KEY_RIGHT_ALT = 0xA5,

        // The punctuation keys, named after what they type on a US keyboard.
        KEY_SEMICOLON = 0xBA,
        KEY_EQUALS = 0xBB,
        KEY_COMMA = 0xBC,
        KEY_MINUS = 0xBD,
        KEY_PERIOD = 0xBE,
        KEY_SLASH = 0xBF,
        KEY_GRAVE = 0xC0,
        KEY_LEFT_BRACKET = 0xDB,
        KEY_BACKSLASH = 0xDC,
        KEY_RIGHT_BRACKET = 0xDD,
        KEY_APOSTROPHE = 0xDE,
    };

    // True while the key is down as of the last message the thread took from its queue: the
    // state follows the frame's message pump, not the key itself. Only on the thread that runs
    // the game.
    static bool KeyPressed(VEKO_KEY key);

    // True when the key went down (up) during this frame's message pump: for the frame's
    // Update and Render, the edges between the last frame's key state and this one's. A key
    // pressed and released within one frame went both down and up. Only on the thread that
    // runs the game.
    static bool KeyWentDown(VEKO_KEY key);
    static bool KeyWentUp(VEKO_KEY key);
};

} // namespace Veko
