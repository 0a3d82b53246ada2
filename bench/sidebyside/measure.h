// The measuring loop a child process runs for one request: warm-up, timed frames, and the
// check of one more frame drawn from the scene's first state.
#pragma once

#include "protocol.h"
#include "renderer.h"

namespace sidebyside
{

MeasureResult Measure(Renderer& renderer, const MeasureRequest& request);

// Answers the parent's requests on `in` with results on `out` until it says "quit" or goes
// away; first says "ready" with the renderer's description. Returns the exit status.
int ServeRequests(Renderer& renderer, int in, int out);

} // namespace sidebyside
