// Process-wide state of the frame loop, inside the library only: the message record that the
// pump fills and Engine::Quit reads, the frame timer restarted at every frame, the key and
// button edges of the frame, and the stop request of Ctrl-C and SIGTERM.
#pragma once

#include <spryte/horlo/AnimTimer.h>
#include <spryte/Platform.h>

namespace Veko::EngineState
{

// Zero until the first message arrives.
extern MSG message;
// Constructed when the library is loaded, restarted at the start of every frame.
extern AnimTimer frameTimer;
// The last whole frame, from its start to the start of the frame under way; zero until one
// frame has run to its end.
extern AnimTime lastFrameDuration;
// Frames begun since the content was made.
extern long framesStarted;

// Key and button edges, found as the frame's pump takes its messages: a key went down (up) this
// frame when its entry in the key table was up (down) before some message and down (up) after
// it. Both can be true for a key pressed and released within one pump.
void BeginFrameInput();
void NoteMessageTaken();
bool WentDown(int virtualKey);
bool WentUp(int virtualKey);

// Ctrl-C (SIGINT) and SIGTERM while a game runs: the handler only records the request; the
// frame loop takes it and closes the window as its close button does. A second signal before
// the loop took the first one gets the signal's usual action, so that a game stuck inside a
// hook still ends. Installed for the outermost Run only, where the signal kept its default
// action; the previous actions come back when that Run ends.
void InstallStopSignals();
void RestoreStopSignals();
// True once for each request.
bool TakeStopRequest();

// The engines whose Run is under way (a game's hook may start another game's Run).
bool IsRunning(const void* engine);
void MarkRunning(const void* engine, bool running);

} // namespace Veko::EngineState
