// The Win32 subset this platform layer provides: kernel services, windows and input.
#pragma once

#include "winapi/wintypes.h"
#include "winapi/kernel32.h"
#include "winapi/user32.h"
