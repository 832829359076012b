// Fuzz target of the shortcut reader: any bytes parse or are refused without
// reading outside them; what parses writes out and parses again to the same target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  shell::ShellLink link;
  if (!link.Parse(std::string(reinterpret_cast<const char*>(data), size))) {
    if (!link.TargetPath().empty()) std::abort();  // a refused file has no target
    return 0;
  }
  Text target = link.TargetPath();
  link.Arguments();
  link.IconLocation();
  link.ShowCommand();
  shell::ShellLink again;
  if (!again.Parse(link.Serialize())) std::abort();
  // Written back, the item list and link information name the same target.
  if (again.TargetPath() != target) std::abort();
  return 0;
}
