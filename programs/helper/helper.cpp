// The helper programs' common start.
#include "programs/helper/helper.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/machine.h"
#include "platform/shell.h"

namespace {

// Every helper program carries this text: the prefix set-up replaces an older copy
// of one, never a program the user put there.
__attribute__((used)) const char kMarker[] = "ZEMFO-HELPER-PROGRAM";

int argumentCount = 0;
char** argumentValues = nullptr;

}  // namespace

namespace helper {

bool Start(int argc, char** argv) {
  argumentCount = argc;
  argumentValues = argv;
  host::StartOptions options;
  if (const char* prefix = std::getenv("ZEMFO_PREFIX"); prefix && *prefix) {
    options.prefix = prefix;
  } else {
    // .../drive_c/WINDOWS/[system32/]NAME
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
    std::size_t at = path.rfind("/drive_c/");
    if (at != std::string::npos) options.prefix = path.substr(0, at);
  }
  for (int i = 1; i < argc; ++i) options.arguments.push_back(argv[i]);
  return host::StartPlatform(options);
}

Text Arguments() {
  if (const char* line = std::getenv("ZEMFO_COMMAND_LINE"))
    return shell::SplitCommandLine(cp::FromUtf8(line)).argumentText;
  Text joined;
  for (int i = 1; i < argumentCount; ++i) {
    if (i > 1) joined += u' ';
    joined += cp::FromUtf8(argumentValues[i]);
  }
  return joined;
}

int OpenWith(const char* key, const std::string& hostPath) {
  std::vector<std::string> words;
  std::string configured = host::ConfigValue("programs", key).value_or("");
  std::size_t start = 0;
  while (start < configured.size()) {
    std::size_t end = configured.find_first_of(" \t", start);
    if (end == std::string::npos) end = configured.size();
    if (end > start) words.push_back(configured.substr(start, end - start));
    start = end + 1;
  }
  if (words.empty()) words.push_back("xdg-open");
  words.push_back(hostPath);
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  return 127;
}

}  // namespace helper
