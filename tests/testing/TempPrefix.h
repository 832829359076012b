// A throw-away machine for tests: a temporary folder holding a fresh prefix, a
// scratch data folder and a home of its own, with the platform started on it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/kernel.h"

namespace testing_support {

struct TempPrefixOptions {
  std::vector<std::string> arguments;     // the program's arguments
  std::optional<std::string> currentDir;  // host folder; default: the data folder
  std::string config;                     // platform.conf text; empty: the default file
  bool start = true;                      // call host::StartPlatform at once
};

// Layout under Root(): prefix/ (the machine), data/ (scratch files, the current
// folder by default), home/ (HOME and XDG_DATA_HOME point here while it lives, so
// nothing reaches the real home or trash). Everything goes at destruction.
class TempPrefix {
 public:
  TempPrefix();
  explicit TempPrefix(const TempPrefixOptions& options);
  ~TempPrefix();
  TempPrefix(const TempPrefix&) = delete;
  TempPrefix& operator=(const TempPrefix&) = delete;

  const std::string& Root() const { return root_; }
  const std::string& Prefix() const { return prefix_; }
  const std::string& Data() const { return data_; }
  const std::string& Home() const { return home_; }

  // Host path of a path relative to the data folder ("a/b.txt"); "" is the folder.
  std::string Host(std::string_view relative = {}) const;
  // Program path of a path relative to the data folder (e.g. Z:\tmp\...\data\a\b.txt).
  Text Path(std::string_view relative = {}) const;
  // Program path of any host path, and back.
  static Text ProgramPath(const std::string& hostPath);
  static std::optional<std::string> HostPath(const Text& programPath);

  // Host-side fixtures, relative to the data folder; parents are created.
  void MakeFolder(std::string_view relative) const;
  void MakeFile(std::string_view relative, std::string_view content = {}) const;
  // A sparse file of the given length (no blocks written).
  void MakeSparseFile(std::string_view relative, std::int64_t length) const;
  void MakeLink(std::string_view relative, const std::string& target) const;
  std::string ReadFile(std::string_view relative) const;
  bool Exists(std::string_view relative) const;  // also a dangling link
  // Names in a data folder, sorted bytewise.
  std::vector<std::string> List(std::string_view relative = {}) const;

  // Writes platform.conf and starts the platform again.
  void WriteConfig(const std::string& text);
  // (Re)starts the platform with these options (prefix and defaults as above).
  bool Start(const TempPrefixOptions& options);
  bool Start() { return Start(options_); }

  // The environment a child program needs to use this machine (ZEMFO_PREFIX, HOME...).
  std::vector<std::string> ChildEnvironment() const;

  // Runs check in a forked child without privileges, so that what the host grants
  // root anyway (reading an unreadable folder, opening a file without rights) is
  // refused as for a user. As root the child first hands itself the data folder and
  // becomes uid and gid 65534. check returns what went wrong, empty when nothing
  // did; the result is that text, or nullopt when no such child could be made.
  std::optional<std::string> RunUnprivileged(const std::function<std::string()>& check) const;

 private:
  void SaveAndSetEnv(const char* name, const std::string& value);

  TempPrefixOptions options_;
  std::string root_, prefix_, data_, home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

// A test fixture owning a started TempPrefix as `machine`.
class TempPrefixTest : public ::testing::Test {
 protected:
  TempPrefix machine;
};

}  // namespace testing_support
