// The counter file shared by the libraries of a run: one 32-bit little-endian count. Every
// change of it, and the clean-up when it reaches zero, happens under an exclusive flock on the
// folder, which is never opened through a link.
#pragma once

#include <cstdint>

namespace Veko::CounterFile
{

inline constexpr const char* Folder = "./Veko";
inline constexpr const char* Name = "DLL_COUNT.bin";

// The value a read leaves when the file holds fewer than four bytes.
inline constexpr std::int32_t Unread = 43981; // 0xABCD

} // namespace Veko::CounterFile
