// Export macro of the Stowly library.
#pragma once

#if defined(_WIN32)
#if defined(STOWLY_BUILD)
#define STOWLY_API __declspec(dllexport)
#else
#define STOWLY_API __declspec(dllimport)
#endif
#else
#define STOWLY_API __attribute__((visibility("default")))
#endif
