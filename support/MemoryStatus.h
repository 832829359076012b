// The memory load and the memory totals in kilobytes.
#pragma once

#include <cstdint>

struct MemoryStatusInfo {
  std::int32_t MemoryLoad = 0;      // percent of physical memory in use
  std::int32_t TotalPhysKB = 0;     // total physical memory
  std::int32_t TotalVirtualKB = 0;  // user-mode address space of the process
};

MemoryStatusInfo GetMemoryStatus();
// Bytes to kilobytes, rounded to the nearest, a half to the even neighbour; never
// negative, at most the largest signed 32-bit number.
std::int32_t BytesToRoundedKB(std::uint64_t bytes);
