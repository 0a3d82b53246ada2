// Export macro of the Arbor library.
#pragma once

#if defined(_WIN32)
#if defined(ARBOR_BUILD)
#define ARBOR_API __declspec(dllexport)
#else
#define ARBOR_API __declspec(dllimport)
#endif
#else
#define ARBOR_API __attribute__((visibility("default")))
#endif
