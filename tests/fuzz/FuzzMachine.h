// A throw-away machine for fuzz targets that need the platform: a temporary
// prefix, data folder and home, the platform started on them, all of it removed
// when the process ends. One per process (Machine::Get()).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/machine.h"

namespace fuzzing {

class Machine {
 public:
  static Machine& Get() {
    static Machine machine;
    return machine;
  }
  const std::string& Root() const { return root_; }
  std::string Prefix() const { return root_ + "/prefix"; }
  std::string Data() const { return root_ + "/data"; }
  // Starts the platform again on this machine (after platform.conf changed).
  bool Start() const {
    host::StartOptions options;
    options.prefix = Prefix();
    options.currentDir = Data();
    return host::StartPlatform(options);
  }

 private:
  Machine() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zemfo-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    root_ = std::filesystem::canonical(pattern).string();
    std::filesystem::create_directories(Data());
    std::filesystem::create_directories(root_ + "/home");
    ::setenv("HOME", (root_ + "/home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ + "/home/.local/share").c_str(), 1);
    ::setenv("ZEMFO_PREFIX", Prefix().c_str(), 1);
    ::unsetenv("ZEMFO_UI_SCRIPT");
    ::unsetenv("ZEMFO_UI_TRACE");
    if (!Start()) std::abort();
  }
  ~Machine() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::string root_;
};

// Ends the run as a finding: libFuzzer keeps the input.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace fuzzing
