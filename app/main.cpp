// The process entry: the platform's start-up, the window toolkit, the program's
// own Main, then the message loop until the last window is gone.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/kernel.h"
#include "platform/ui/forms.h"
#include "platform/ui/toolkit.h"
#include "startup/mdlMain.h"

namespace {

constexpr std::size_t kSwitchLength = 5;

// The command line as the program reads it, its arguments joined by blanks. The
// program speaks Windows paths: a start path typed in the host's form (one that
// begins with "/") is given in its Z: form, so rows, captions and written lists name
// one file one way. Anything else after the switch stays as typed.
std::string CommandLine(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return text;
  std::size_t path = first + kSwitchLength;
  if (path >= text.size() || text[path] != '/') return text;
  std::string windows = "Z:";
  for (std::size_t i = path; i < text.size(); ++i) windows += text[i] == '/' ? '\\' : text[i];
  return text.substr(0, path) + windows;
}

}  // namespace

int main(int argc, char** argv) {
  host::StartOptions options;
  if (argc > 1) options.arguments.push_back(CommandLine(argc, argv));
  if (!host::StartPlatform(options)) return 1;
  // A script or trace that cannot be opened would let a test pass unseen.
  if (!ui::Start()) win::ExitProcess(2);
  Main();
  ui::RunMessageLoop();
  win::ExitProcess(0);
}
