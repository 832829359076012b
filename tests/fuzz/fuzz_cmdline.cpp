// Fuzz target of the Windows command-line splitter: any text splits without
// failing, argv[0] is the program part, and no argument holds a blank it did not
// get from quotes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Text line;
  for (size_t i = 0; i + 1 < size; i += 2) line += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  std::vector<Text> argv = shell::CommandLineToArgv(line);
  shell::CommandLine split = shell::SplitCommandLine(line);
  if (argv.empty() || argv[0] != split.program) std::abort();
  if (split.arguments.size() + 1 != argv.size()) std::abort();
  if (line.find(u'"') == Text::npos) {
    for (std::size_t i = 1; i < argv.size(); ++i)
      if (argv[i].empty() || argv[i].find_first_of(u" \t") != Text::npos) std::abort();
  }
  if (split.argumentText.size() > line.size()) std::abort();
  return 0;
}
