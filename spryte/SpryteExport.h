// Export macro of the Spryte library.
#pragma once

#if defined(_WIN32)
#if defined(SPRYTE_BUILD)
#define SPRYTE_API __declspec(dllexport)
#else
#define SPRYTE_API __declspec(dllimport)
#endif
#else
#define SPRYTE_API __attribute__((visibility("default")))
#endif
