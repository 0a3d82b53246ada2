// Basic Win32 types and calling-convention macros, declared for this platform layer.
// The sizes follow the 64-bit Windows data model (LLP64): LONG and DWORD are 32 bits,
// pointers and the *_PTR types are 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

#if defined(__GNUC__)
// Keeps the marked symbol in the shared library's dynamic symbol table even when the build hides
// symbols by default.
#define WINAPI_EXPORT __attribute__((visibility("default")))
#else
#define WINAPI_EXPORT
#endif

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using FLOAT = float;
using CHAR = char;
using WCHAR = wchar_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using HRESULT = std::int32_t;
using ATOM = WORD;

using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using PWSTR = wchar_t*;
using LPVOID = void*;
using LPCVOID = const void*;

using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Handles are distinct opaque pointer types, as with STRICT on the original platform.
#define VEKO_DECLARE_HANDLE(name)                                                                  \
    struct name##__                                                                                \
    {                                                                                              \
        int unused;                                                                                \
    };                                                                                             \
    using name = name##__*

// Each expansion creates its own struct tag, so passing an HWND where an HBRUSH is expected fails
// to compile. HMODULE and HCURSOR below are plain aliases and do mix with HINSTANCE and HICON.
VEKO_DECLARE_HANDLE(HINSTANCE);
VEKO_DECLARE_HANDLE(HWND);
VEKO_DECLARE_HANDLE(HICON);
VEKO_DECLARE_HANDLE(HBRUSH);
VEKO_DECLARE_HANDLE(HMENU);
VEKO_DECLARE_HANDLE(HDC);
VEKO_DECLARE_HANDLE(HMONITOR);
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HANDLE = void*;

// A 64-bit value in two 32-bit halves, so the struct needs only 4-byte alignment. The sign lives
// in HighPart; LowPart must be widened as unsigned when the halves are joined.
struct LUID
{
    DWORD LowPart;
    LONG HighPart;
};

// The fields pack into 16 bytes without padding, at offsets 0, 4, 6 and 8.
struct GUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using REFIID = const IID&;
using REFGUID = const GUID&;

// Also serves IID, which is the same type. Being inline, it can be defined in a header that
// several sources include.
inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

// HRESULT codes used by this layer, with their real values.
constexpr HRESULT S_OK = 0;
// Not negative, so SUCCEEDED accepts it; compare with S_OK to tell the two apart.
constexpr HRESULT S_FALSE = 1;
// The literal exceeds the signed 32-bit range, hence the unsigned suffix and the cast: 0x80004001
// becomes -2147467263.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
// 0x8007 marks a wrapped Win32 error code: here 0x0E is 14, and E_INVALIDARG below carries 0x57,
// or 87.
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// Failure is the sign bit alone. Don't pass a BOOL: FALSE is 0 and would count as success.
constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}
