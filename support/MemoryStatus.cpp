// Memory status from the host's memory figures.
#include "support/MemoryStatus.h"

#include <limits>

#include "platform/kernel.h"

std::int32_t BytesToRoundedKB(std::uint64_t bytes) {
  std::uint64_t kb = bytes / 1024;
  std::uint64_t rest = bytes % 1024;
  if (rest > 512 || (rest == 512 && (kb & 1) != 0)) ++kb;
  constexpr std::uint64_t most = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(kb > most ? most : kb);
}

MemoryStatusInfo GetMemoryStatus() {
  win::MEMORYSTATUS status{};
  win::GlobalMemoryStatus(status);
  MemoryStatusInfo info;
  info.MemoryLoad = static_cast<std::int32_t>(status.dwMemoryLoad);
  info.TotalPhysKB = BytesToRoundedKB(status.dwTotalPhys);
  info.TotalVirtualKB = BytesToRoundedKB(status.dwTotalVirtual);
  return info;
}
