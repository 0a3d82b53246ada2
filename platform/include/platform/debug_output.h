// Listening to the debugger output of this platform layer (tests and tools).
#pragma once

#include "../winapi/wintypes.h"

namespace platform
{

// A listener receives every text given to OutputDebugStringA, whole and unchanged, on the
// thread that sent it. Listeners are called one at a time, never concurrently: a text sent
// while another thread's text is being delivered waits until that delivery is done.
//
// Inside a listener, any of these may be called:
// - AddDebugListener: the new listener receives the texts sent after the current one.
// - RemoveDebugListener (of itself or another): the removed listener receives nothing more.
// - OutputDebugStringA (directly or through any call that traces): the text is queued and,
//   once the text being delivered has reached every listener, goes to every listener except
//   the one that sent it, before the outermost OutputDebugStringA returns. Texts nested
//   more than eight deep (listeners answering one another) are dropped.
// A listener must not wait for another thread that sends a text: that thread waits for the
// delivery in progress.
using DebugListener = void (*)(const char* text, void* user);

// Registers a listener; the returned id removes it again. Thread-safe.
WINAPI_EXPORT int AddDebugListener(DebugListener listener, void* user);
// Called from another thread than the one delivering, returns only once the listener is no
// longer running, so that its user data may then be freed.
WINAPI_EXPORT void RemoveDebugListener(int id);

} // namespace platform
