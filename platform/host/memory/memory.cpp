// The memory figures (see platform/host/memory.h).
#include "platform/host/memory.h"

#include <fstream>
#include <sstream>

namespace host {

std::map<std::string, std::uint64_t> MemoryFigures() {
  std::map<std::string, std::uint64_t> figures;
  std::ifstream file("/proc/meminfo");
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string key;
    std::uint64_t value = 0;
    std::string unit;
    if (!(fields >> key >> value)) continue;
    fields >> unit;
    if (!key.empty() && key.back() == ':') key.pop_back();
    figures[key] = unit == "kB" ? value * 1024 : value;
  }
  return figures;
}

std::uint64_t OwnResidentBytes() {
  std::ifstream self("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  if (!(self >> size >> resident)) return 0;
  return resident * 4096;
}

}  // namespace host
