// Export macro of the Roster library.
#pragma once

#if defined(_WIN32)
#if defined(ROSTER_BUILD)
#define ROSTER_API __declspec(dllexport)
#else
#define ROSTER_API __declspec(dllimport)
#endif
#else
#define ROSTER_API __attribute__((visibility("default")))
#endif
