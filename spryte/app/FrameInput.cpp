// The key and button edges of the frame under way.

#include "EngineState.h"

#include <cstring>

namespace Veko::EngineState
{

namespace
{

constexpr int KEYS = 256;
// The key table as of the last message looked at.
BYTE seen[KEYS]{};
bool wentDown[KEYS]{};
bool wentUp[KEYS]{};

bool IsDown(BYTE entry)
{
    return (entry & 0x80) != 0;
}

} // namespace

void BeginFrameInput()
{
    std::memset(wentDown, 0, sizeof wentDown);
    std::memset(wentUp, 0, sizeof wentUp);
    GetKeyboardState(seen);
}

void NoteMessageTaken()
{
    BYTE now[KEYS];
    if (!GetKeyboardState(now) || std::memcmp(now, seen, sizeof now) == 0)
        return;
    for (int key = 0; key < KEYS; ++key)
    {
        if (IsDown(now[key]) && !IsDown(seen[key]))
            wentDown[key] = true;
        else if (!IsDown(now[key]) && IsDown(seen[key]))
            wentUp[key] = true;
    }
    std::memcpy(seen, now, sizeof seen);
}

bool WentDown(int virtualKey)
{
    return virtualKey >= 0 && virtualKey < KEYS && wentDown[virtualKey];
}

bool WentUp(int virtualKey)
{
    return virtualKey >= 0 && virtualKey < KEYS && wentUp[virtualKey];
}

} // namespace Veko::EngineState
