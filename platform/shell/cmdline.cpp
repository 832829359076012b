// Windows command lines split as the C runtime splits them for a program's argv.
#include "platform/shell.h"

namespace {

bool Blank(char16_t c) { return c == u' ' || c == u'\t'; }

// argv[0]: quotes only group (no escapes); ends at a blank outside quotes.
std::size_t ProgramPart(const Text& line, Text& program) {
  std::size_t i = 0;
  bool quoted = false;
  for (; i < line.size(); ++i) {
    char16_t c = line[i];
    if (c == u'"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && Blank(c)) break;
    program += c;
  }
  return i;
}

}  // namespace

namespace shell {

std::vector<Text> CommandLineToArgv(const Text& commandLine) {
  std::vector<Text> argv;
  Text program;
  std::size_t i = ProgramPart(commandLine, program);
  argv.push_back(program);
  const std::size_t n = commandLine.size();
  for (;;) {
    while (i < n && Blank(commandLine[i])) ++i;
    if (i >= n) break;
    Text arg;
    bool quoted = false;
    while (i < n) {
      char16_t c = commandLine[i];
      if (c == u'\\') {
        std::size_t slashes = 0;
        while (i < n && commandLine[i] == u'\\') {
          ++slashes;
          ++i;
        }
        if (i < n && commandLine[i] == u'"') {
          arg.append(slashes / 2, u'\\');
          if (slashes % 2) {
            arg += u'"';  // an escaped quote
            ++i;
          }
          // An even count leaves the quote to the code below.
        } else {
          arg.append(slashes, u'\\');
        }
        continue;
      }
      if (c == u'"') {
        if (quoted && i + 1 < n && commandLine[i + 1] == u'"') {
          // A doubled quote inside quotes is one literal quote, and ends the quotes.
          arg += u'"';
          i += 2;
          quoted = false;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      if (!quoted && Blank(c)) break;
      arg += c;
      ++i;
    }
    argv.push_back(std::move(arg));
  }
  return argv;
}

CommandLine SplitCommandLine(const Text& commandLine) {
  CommandLine result;
  std::size_t end = ProgramPart(commandLine, result.program);
  std::size_t start = end;
  while (start < commandLine.size() && Blank(commandLine[start])) ++start;
  result.argumentText = commandLine.substr(start);
  std::vector<Text> argv = CommandLineToArgv(commandLine);
  result.arguments.assign(argv.begin() + 1, argv.end());
  return result;
}

}  // namespace shell
