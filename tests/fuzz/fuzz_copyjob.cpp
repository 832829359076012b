// Fuzz target for the copy job reader: any bytes of a job file, read as the
// program reads them, split into lines and their keywords taken, without a crash,
// and with the reader's own rules holding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "copy/CopyJobFile.h"
#include "tests/fuzz/FuzzMachine.h"

namespace {

using fuzzing::Require;

void RequireLowerCase(const std::optional<Text>& value) {
  if (value) Require(vb::LCase(*value) == *value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Text text = cp::FromAnsi(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<Text> lines = SplitJobLines(text);
  Require(!lines.empty());
  // The lines joined by CR LF give the text back.
  Text joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += u"\r\n";
    joined += lines[i];
  }
  Require(joined == text);
  if (!IsCopyJob(lines)) return 0;
  CopyJob job = ParseCopyJob(lines);
  for (const auto* value : {&job.from, &job.to, &job.masks, &job.command, &job.dest2, &job.fileList})
    RequireLowerCase(*value);
  return 0;
}
