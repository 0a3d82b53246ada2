// The one place the engine takes its platform declarations from. A Windows build includes the
// platform's own headers here; elsewhere this project's platform layer stands in.
#pragma once

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <d3d11.h>
#include <dxgi.h>
#else
#include "winapi/windows.h"
#if __has_include("winapi/d3d11.h")
#include "winapi/d3d11.h"
#include "winapi/dxgi.h"
#endif
#endif
