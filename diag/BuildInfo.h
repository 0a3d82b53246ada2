// What the banner says about the tool chain and configuration that built the library.
#pragma once

// Builds the banner's tool chain and mode text entirely in the preprocessor; the names must stay
// string literals, because the banner joins some by literal concatenation.
#define VEKO_STR2(x) #x
// The extra level expands the argument before # quotes it; VEKO_STR2(__GNUC__) alone would give
// "__GNUC__", not the number.
#define VEKO_STR(x) VEKO_STR2(x)

#if defined(__clang__)
// Tested before __GNUC__, which Clang defines too.
#define VEKO_COMPILER_NAME "Clang"
// Packs the version into one integer for %d: 17.0.6 gives 170006.
#define VEKO_COMPILER_FULL_VERSION                                                                 \
    (__clang_major__ * 10000 + __clang_minor__ * 100 + __clang_patchlevel__)
#define VEKO_TOOLS_VERSION                                                                         \
    VEKO_STR(__clang_major__) "." VEKO_STR(__clang_minor__) "." VEKO_STR(__clang_patchlevel__)
#elif defined(__GNUC__)
#define VEKO_COMPILER_NAME "GCC"
#define VEKO_COMPILER_FULL_VERSION (__GNUC__ * 10000 + __GNUC_MINOR__ * 100 + __GNUC_PATCHLEVEL__)
#define VEKO_TOOLS_VERSION                                                                         \
    VEKO_STR(__GNUC__) "." VEKO_STR(__GNUC_MINOR__) "." VEKO_STR(__GNUC_PATCHLEVEL__)
#elif defined(_MSC_VER)
#define VEKO_COMPILER_NAME "MSC"
#define VEKO_COMPILER_FULL_VERSION _MSC_FULL_VER
#define VEKO_TOOLS_VERSION "msvc"
#endif

// The platform's C library plays the part of the SDK.
#if defined(__GLIBC__)
#define VEKO_PLATFORM_SDK "glibc " VEKO_STR(__GLIBC__) "." VEKO_STR(__GLIBC_MINOR__)
#else
// Also reached on glibc if no C library header came before this one, since __GLIBC__ is not
// compiler-predefined.
#define VEKO_PLATFORM_SDK "unknown"
#endif

#if defined(__x86_64__) || defined(_M_X64)
#define VEKO_ARCH "x64"
#elif defined(__aarch64__)
#define VEKO_ARCH "arm64"
#elif defined(__i386__)
#define VEKO_ARCH "x86"
#else
#define VEKO_ARCH "unknown"
#endif

#if defined(NDEBUG)
// Adjacent literals merge, giving "x64 Release".
#define VEKO_MODE VEKO_ARCH " Release"
#else
#define VEKO_MODE VEKO_ARCH " Debug"
#endif
