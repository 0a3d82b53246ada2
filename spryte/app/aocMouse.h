// aocMouse: the mouse buttons and the cursor position in the game window's client area, in the
// sprites' coordinates (pixels from the bottom-left corner, y upwards). No queue of its own:
// every call asks the platform.
#pragma once

#include "../SpryteExport.h"
#include "../sprites/aocVec2D.h"

#include <cstdint>

namespace Veko
{

class aocGame;
class igpGame;

class SPRYTE_API aocMouse
{
public:
    // Each value is the platform's virtual-key code of the button.
    enum VEKO_MOUSE_KEY : std::int32_t
    {
        MOUSE_LEFT = 0x01,
        MOUSE_RIGHT = 0x02,
        MOUSE_MIDDLE = 0x04,
        MOUSE_X1 = 0x05,
        MOUSE_X2 = 0x06,
    };

    // Every aocMouse reads the window and the stored size of the game given to the most recent
    // constructor, process-wide.
    explicit aocMouse(aocGame* game);

    // True while the button is physically down at the moment of the call.
    static bool KeyPressed(VEKO_MOUSE_KEY key);
    // True when the button went down (up) during this frame's message pump, that is a button
    // message of the game's window changed it; both for a click within one frame. Unlike
    // KeyPressed these follow the pump, as the keyboard's queries do.
    static bool KeyWentDown(VEKO_MOUSE_KEY key);
    static bool KeyWentUp(VEKO_MOUSE_KEY key);

    // The cursor relative to the client area, y flipped to grow upwards from the bottom edge.
    // False when the cursor lies outside 0..width x 0..height (both bounds inclusive, the size
    // the game set, not the measured client area) or the platform could not tell; then pos
    // holds the unflipped client point. pos is written in every case. Before any aocMouse
    // was constructed: false, and pos holds the cursor's screen point.
    static bool GetCursorPosition(aocVec2D& pos);

private:
    friend class igpGame;
    // A game that goes leaves the slot empty, so a later query cannot reach a deleted game.
    static void privForgetGame(const igpGame* game);
};

} // namespace Veko
