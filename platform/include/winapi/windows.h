// The Win32 subset this platform layer provides: kernel services, windows and input.
#pragma once

#include "wintypes.h"
#include "kernel32.h"
#include "user32.h"
