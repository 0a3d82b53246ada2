// Export macro of the Horlo library.
#pragma once

#if defined(_WIN32)
#if defined(HORLO_BUILD)
#define HORLO_API __declspec(dllexport)
#else
#define HORLO_API __declspec(dllimport)
#endif
#else
#define HORLO_API __attribute__((visibility("default")))
#endif
