// Export macro of the Tensel library.
#pragma once

#if defined(_WIN32)
#if defined(TENSEL_BUILD)
#define TENSEL_API __declspec(dllexport)
#else
#define TENSEL_API __declspec(dllimport)
#endif
#else
#define TENSEL_API __attribute__((visibility("default")))
#endif
