// Facts about virtual keys: generic and sided modifiers, scan codes, extended keys, and the
// characters keys type on a US keyboard.

#include "internal.h"

namespace platform::user
{

// Folds the left and right codes of Shift, Ctrl and Alt into the one code that stands for both
// sides. Other values come back unchanged, so comparing result and argument tells whether the key
// was sided, as TrackKeyState does.
int GenericKey(int sidedKey)
{
    switch (sidedKey)
    {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return sidedKey;
    }
}

// Gives 0 for a key without an entry, such as VK_SNAPSHOT. KeyInput puts the result in bits 16 to
// 23 of lParam. VK_HOME and VK_NUMPAD7 both give 0x47, so the code alone does not identify a key;
// IsExtendedKey supplies the difference.
unsigned ScanCode(int key)
{
    // Set-1 make codes of a 101/102-key keyboard (extended keys share the code of their twin).
    static const char row1[] = "1234567890";
    static const char qwerty[] = "QWERTYUIOP";
    static const char asdf[] = "ASDFGHJKL";
    static const char zxcv[] = "ZXCVBNM";
    // Digit and letter keys have their uppercase ASCII values as virtual-key codes, so they
    // compare directly with the strings. The position gives the code: '1' is 0x02 and '0', last in
    // the row, is 0x02 + 9 = 0x0B. The bound leaves out the string's terminating zero, which key 0
    // would otherwise match.
    for (unsigned i = 0; i < 10; ++i)
        if (key == row1[i])
            return 0x02 + i;
    for (unsigned i = 0; i < 10; ++i)
        if (key == qwerty[i])
            return 0x10 + i;
    for (unsigned i = 0; i < 9; ++i)
        if (key == asdf[i])
            return 0x1E + i;
    for (unsigned i = 0; i < 7; ++i)
        if (key == zxcv[i])
            return 0x2C + i;
    // F1 to F10 run without a gap, so VK_F5 gives 0x3B + 4 = 0x3F. F11 and F12 do not continue the
    // run and have cases of their own below.
    if (key >= VK_F1 && key <= VK_F10)
        return 0x3B + static_cast<unsigned>(key - VK_F1);
    switch (key)
    {
    case VK_ESCAPE:
        return 0x01;
    case VK_OEM_MINUS:
        return 0x0C;
    case VK_OEM_PLUS:
        return 0x0D;
    case VK_BACK:
        return 0x0E;
    case VK_TAB:
        return 0x0F;
    case VK_OEM_4:
        return 0x1A;
    case VK_OEM_6:
        return 0x1B;
    case VK_RETURN:
        return 0x1C;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        return 0x1D;
    case VK_OEM_1:
        return 0x27;
    case VK_OEM_7:
        return 0x28;
    case VK_OEM_3:
        return 0x29;
    case VK_SHIFT:
    case VK_LSHIFT:
        return 0x2A;
    case VK_OEM_5:
        return 0x2B;
    case VK_OEM_COMMA:
        return 0x33;
    case VK_OEM_PERIOD:
        return 0x34;
    case VK_OEM_2:
    case VK_DIVIDE:
        return 0x35;
    // Right Shift has a code of its own, so unlike right Ctrl and right Alt it is absent from
    // IsExtendedKey.
    case VK_RSHIFT:
        return 0x36;
    case VK_MULTIPLY:
        return 0x37;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        return 0x38;
    case VK_SPACE:
        return 0x39;
    case VK_CAPITAL:
        return 0x3A;
    case VK_NUMLOCK:
        return 0x45;
    case VK_SCROLL:
        return 0x46;
    case VK_NUMPAD7:
    case VK_HOME:
        return 0x47;
    case VK_NUMPAD8:
    case VK_UP:
        return 0x48;
    case VK_NUMPAD9:
    case VK_PRIOR:
        return 0x49;
    case VK_SUBTRACT:
        return 0x4A;
    case VK_NUMPAD4:
    case VK_LEFT:
        return 0x4B;
    case VK_NUMPAD5:
        return 0x4C;
    case VK_NUMPAD6:
    case VK_RIGHT:
        return 0x4D;
    case VK_ADD:
        return 0x4E;
    case VK_NUMPAD1:
    case VK_END:
        return 0x4F;
    case VK_NUMPAD2:
    case VK_DOWN:
        return 0x50;
    case VK_NUMPAD3:
    case VK_NEXT:
        return 0x51;
    case VK_NUMPAD0:
    case VK_INSERT:
        return 0x52;
    case VK_DECIMAL:
    case VK_DELETE:
        return 0x53;
    case VK_OEM_102:
        return 0x56;
    case VK_F11:
        return 0x57;
    case VK_F12:
        return 0x58;
    case VK_LWIN:
        return 0x5B;
    case VK_RWIN:
        return 0x5C;
    case VK_APPS:
        return 0x5D;
    default:
        return 0;
    }
}

// Decides bit 24 of a key message's lParam, which separates keys that share a scan code: VK_LEFT
// is extended and VK_NUMPAD4 is not, though both have 0x4B.
bool IsExtendedKey(int key)
{
    switch (key)
    {
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_DIVIDE:
    case VK_NUMLOCK:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_SNAPSHOT:
        return true;
    default:
        return false;
    }
}

// Returns the character a key press types, or 0 for none, on which TranslateMessage queues
// nothing. With printable false, the control characters still come through but letters, digits and
// punctuation do not.
unsigned CharacterForKey(int key, KeyModifiers mods, bool printable)
{
    // Ctrl (without AltGr) types the control characters.
    if (mods.control && !mods.alt)
    {
        // Ctrl+A to Ctrl+Z become 1 to 26: 'C' gives 'C' - 'A' + 1 = 3. Shift and Caps Lock play
        // no part here.
        if (key >= 'A' && key <= 'Z')
            return static_cast<unsigned>(key - 'A' + 1);
        switch (key)
        {
        case VK_OEM_4:
            return 0x1B;
        case VK_OEM_5:
            return 0x1C;
        case VK_OEM_6:
            return 0x1D;
        case VK_RETURN:
            return 0x0A;
        case VK_BACK:
            return 0x7F;
        case VK_ESCAPE:
            return 0x1B;
        case VK_SPACE:
            return ' ';
        default:
            return 0;
        }
    }
    switch (key)
    {
    case VK_ESCAPE:
        return 0x1B;
    case VK_BACK:
        return 0x08;
    case VK_TAB:
        return 0x09;
    case VK_RETURN:
        return 0x0D;
    default:
        break;
    }
    if (!printable)
        return 0;
    // Shift and Caps Lock cancel each other: with both on, 'A' types 'a'.
    if (key >= 'A' && key <= 'Z')
        return static_cast<unsigned>((mods.shift != mods.capsLock) ? key : key - 'A' + 'a');
    // The string is indexed by digit, so it begins with the shifted '0': Shift+2 picks index 2,
    // '@'. Caps Lock does not affect this row.
    if (key >= '0' && key <= '9')
        return static_cast<unsigned>(mods.shift ? ")!@#$%^&*("[key - '0'] : key);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return mods.numLock ? static_cast<unsigned>('0' + key - VK_NUMPAD0) : 0;
    struct Punct
    {
        int key;
        char plain, shifted;
    };
    static const Punct punct[] = {
        {VK_SPACE, ' ', ' '},     {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},
        {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'},
        {VK_OEM_2, '/', '?'},     {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
        {VK_OEM_5, '\\', '|'},    {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},
        {VK_OEM_102, '\\', '|'},  {VK_MULTIPLY, '*', '*'},  {VK_ADD, '+', '+'},
        {VK_SUBTRACT, '-', '-'},  {VK_DIVIDE, '/', '/'},
    };
    // The keypad's operator keys are in the table too, with the same character twice, so they type
    // it whatever Shift and Num Lock say.
    for (const Punct& p : punct)
        if (p.key == key)
            return static_cast<unsigned char>(mods.shift ? p.shifted : p.plain);
    if (key == VK_DECIMAL && mods.numLock)
        return '.';
    return 0;
}

} // namespace platform::user
