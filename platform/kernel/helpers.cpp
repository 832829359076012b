// The helper programs of the prefix's Windows folder (notepad.exe, explorer.exe,
// the command interpreter): host programs built with Zemfo, put in place when the
// prefix is started. A file of that name that is not one of ours is left alone.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/files.h"
#include "platform/host/fs.h"
#include "platform/host/process.h"
#include "platform/kernel/internal.h"

#ifndef ZEMFO_HELPERS_DIR
#define ZEMFO_HELPERS_DIR ""
#endif

namespace {

// Every helper program holds this text.
constexpr char kMarker[] = "ZEMFO-HELPER-PROGRAM";

// A copy of its own, put in place by a rename, with the source's mode and times, so
// that the next start sees it is up to date.
bool CopyFile(const std::string& from, const std::string& to) {
  return host::CopyFileWhole(from, to, false).step == host::CopyStep::None;
}

std::vector<std::string> SourceFolders() {
  std::vector<std::string> folders;
  if (const char* env = std::getenv("ZEMFO_HELPERS"); env && *env) folders.push_back(env);
  if (const std::string self = host::OwnExecutable(); !self.empty()) {
    std::string dir = self.substr(0, self.find_last_of('/'));
    folders.push_back(dir + "/programs");
    folders.push_back(dir);
  }
  if (*ZEMFO_HELPERS_DIR) folders.push_back(ZEMFO_HELPERS_DIR);
  return folders;
}

void Install(const std::string& source, const std::string& target) {
  struct stat s, t;
  if (host::Status(source, s) != 0) return;
  if (host::LinkStatus(target, t) == 0) {
    if (!S_ISREG(t.st_mode)) return;
    // A link to the build's own file (left by older starts) is replaced by a copy:
    // a program writing over the helper in place would write into the build.
    const bool linked = t.st_ino == s.st_ino && t.st_dev == s.st_dev;
    if (!linked) {
      if (t.st_size == s.st_size && t.st_mtim.tv_sec == s.st_mtim.tv_sec && t.st_mtim.tv_nsec == s.st_mtim.tv_nsec)
        return;  // this build's copy
      // Ours, but another build: replaced. Anything else is the user's.
      if (host::ReadWholeFile(target).value_or(std::string()).find(kMarker) == std::string::npos) return;
    }
  }
  CopyFile(source, target);
}

}  // namespace

namespace kernel {

void InstallHelperPrograms(const std::string& prefix) {
  struct Helper {
    const char* name;
    const char* folders[2];
  };
  const Helper helpers[] = {
      {"notepad.exe", {"/drive_c/WINDOWS", "/drive_c/WINDOWS/system32"}},
      {"explorer.exe", {"/drive_c/WINDOWS", nullptr}},
      {"cmd.exe", {"/drive_c/WINDOWS/system32", nullptr}},
  };
  std::vector<std::string> sources = SourceFolders();
  for (const Helper& h : helpers) {
    std::string source;
    for (const std::string& dir : sources) {
      std::string candidate = dir + "/" + h.name;
      if (host::MayExecute(candidate)) {
        source = candidate;
        break;
      }
    }
    if (source.empty()) continue;
    for (const char* folder : h.folders)
      if (folder) Install(source, prefix + folder + "/" + h.name);
  }
}

}  // namespace kernel
