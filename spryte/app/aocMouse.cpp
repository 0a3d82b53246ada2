/*
 * Answers button and cursor queries through static methods that share one process-wide game
 * pointer, set by the constructor and emptied by privForgetGame. Held buttons are asked of the
 * platform directly, while edges come from EngineState's flags, so the two can differ within a
 * frame.
 */
#include <spryte/app/aocMouse.h>

#include "EngineState.h"
#include <spryte/Platform.h>
#include <spryte/app/aocGame.h>
#include <spryte/app/igpGame.h>

namespace Veko
{

static_assert(aocMouse::MOUSE_LEFT == VK_LBUTTON && aocMouse::MOUSE_RIGHT == VK_RBUTTON &&
              aocMouse::MOUSE_MIDDLE == VK_MBUTTON && aocMouse::MOUSE_X1 == VK_XBUTTON1 &&
              aocMouse::MOUSE_X2 == VK_XBUTTON2);
static_assert(sizeof(aocMouse::VEKO_MOUSE_KEY) == 4);

namespace
{
// The engine of the game given to the most recent constructor.
igpGame* pMouseGame = nullptr;
} // namespace

// A null game, or one whose run has ended, empties the slot.
aocMouse::aocMouse(aocGame* game)
{
    pMouseGame = game ? game->pIgpGame : nullptr;
}

// The comparison keeps a game that goes from clearing a slot that meanwhile belongs to another.
void aocMouse::privForgetGame(const igpGame* game)
{
    if (pMouseGame == game)
        pMouseGame = nullptr;
}

bool aocMouse::KeyPressed(VEKO_MOUSE_KEY key)
{
    const auto state = static_cast<unsigned short>(GetAsyncKeyState(static_cast<int>(key)));
    return (state & 0x8000u) != 0;
}

bool aocMouse::KeyWentDown(VEKO_MOUSE_KEY key)
{
    return EngineState::WentDown(static_cast<int>(key));
}

bool aocMouse::KeyWentUp(VEKO_MOUSE_KEY key)
{
    return EngineState::WentUp(static_cast<int>(key));
}

bool aocMouse::GetCursorPosition(aocVec2D& pos)
{
    POINT point{0, 0};
    const bool gotCursor = GetCursorPos(&point) != FALSE;

    igpGame* const game = pMouseGame;
    if (!game)
    {
        pos.set(static_cast<float>(point.x), static_cast<float>(point.y));
        return false;
    }

    const bool gotClient = ScreenToClient(game->hWnd, &point) != FALSE;
    bool inside = gotCursor && gotClient;
    // With a height of 300, client y 0 becomes 300 and 300 becomes 0; 301 is outside and stays
    // 301.
    if (point.x < 0 || point.y < 0)
        inside = false;
    else if (point.x > game->width)
        inside = false;
    else if (point.y > game->height)
        inside = false;
    else
        point.y = game->height - point.y;

    pos.set(static_cast<float>(point.x), static_cast<float>(point.y));
    return inside;
}

} // namespace Veko
