// A throw-away machine for the drive, folder-size and scan tests, over the shared
// test prefix: platform.conf text where "@" stands for the scratch data folder.
#pragma once

#include <filesystem>
#include <string>

#include "platform/machine.h"
#include "platform/kernel.h"
#include "tests/testing/TempPrefix.h"

class DrivesPrefix {
 public:
  explicit DrivesPrefix(const std::string& conf = std::string()) : machine_(Options()) {
    std::string text = conf;
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, machine_.Data());
    machine_.WriteConfig(text);
    started_ = !host::PrefixDir().empty();
  }

  bool Started() const { return started_; }
  // The scratch folder on the host, and host paths below it.
  const std::string& Root() const { return machine_.Data(); }
  std::string Host(const std::string& relative) const { return machine_.Host(relative); }

  void MakeDirs(const std::string& relative) const { machine_.MakeFolder(relative); }
  // Large lengths are sparse, so they cost no disk.
  void MakeFile(const std::string& relative, std::int64_t length = 0) const {
    if (length > 0)
      machine_.MakeSparseFile(relative, length);
    else
      machine_.MakeFile(relative);
  }
  void MakeLink(const std::string& relative, const std::string& target) const { machine_.MakeLink(relative, target); }

 private:
  static testing_support::TempPrefixOptions Options() {
    testing_support::TempPrefixOptions options;
    options.start = false;
    return options;
  }
  testing_support::TempPrefix machine_;
  bool started_ = false;
};
