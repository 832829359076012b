// The host's memory figures. Below the kernel.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace host {

// /proc/meminfo by its names (MemTotal, MemAvailable, SwapFree, ...), in bytes;
// empty when the host does not tell.
std::map<std::string, std::uint64_t> MemoryFigures();
// The bytes of this process resident in memory; 0 when unknown.
std::uint64_t OwnResidentBytes();

}  // namespace host
