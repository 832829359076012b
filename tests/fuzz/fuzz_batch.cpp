// Fuzz target of the batch interpreter's reading: any bytes split into lines and
// parse without failing; what parses as a command carries only text from its line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "programs/batch/batch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const Text& line : batch::SplitLines(bytes)) {
    if (line.find_first_of(u"\r\n") != Text::npos) std::abort();
    batch::Command c = batch::ParseLine(line);
    using Kind = batch::Command::Kind;
    if (c.kind == Kind::Skip && (!c.program.empty() || !c.path.empty() || !c.image.empty())) std::abort();
    if (c.kind == Kind::TaskKill && c.image.empty()) std::abort();
    if (c.kind == Kind::ChangeDir && c.path.empty()) std::abort();
    if (c.program.size() + c.arguments.size() > line.size()) std::abort();
    if (c.kind == Kind::Drive && (c.drive < u'A' || c.drive > u'Z')) std::abort();
  }
  return 0;
}
