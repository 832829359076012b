// The helper programs of the prefix's Windows folder (notepad.exe, explorer.exe,
// the command interpreter): host programs built with Zemfo, put in place when the
// prefix is started. A file of that name that is not one of ours is left alone.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/files.h"
#include "platform/kernel/internal.h"

#ifndef ZEMFO_HELPERS_DIR
#define ZEMFO_HELPERS_DIR ""
#endif

namespace {

// Every helper program holds this text.
constexpr char kMarker[] = "ZEMFO-HELPER-PROGRAM";

std::string ReadAll(const std::string& path) {
  std::string out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// A copy of its own, put in place by a rename, with the source's time, so that the
// next start sees it is up to date.
bool CopyFile(const std::string& from, const std::string& to, const struct stat& source) {
  std::string temporary = to + ".zemfo-new-" + std::to_string(::getpid());
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (out < 0) {
    ::close(in);
    return false;
  }
  struct stat opened;
  bool ok = ::fstat(in, &opened) == 0 && host::CopyContents(in, out, opened.st_size) == 0;
  ::close(in);
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  ok = ok && ::futimens(out, times) == 0;
  ok = ::close(out) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), to.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

std::vector<std::string> SourceFolders() {
  std::vector<std::string> folders;
  if (const char* env = std::getenv("ZEMFO_HELPERS"); env && *env) folders.push_back(env);
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string dir(self, static_cast<std::size_t>(n));
    dir = dir.substr(0, dir.find_last_of('/'));
    folders.push_back(dir + "/programs");
    folders.push_back(dir);
  }
  if (*ZEMFO_HELPERS_DIR) folders.push_back(ZEMFO_HELPERS_DIR);
  return folders;
}

void Install(const std::string& source, const std::string& target) {
  struct stat s, t;
  if (::stat(source.c_str(), &s) != 0) return;
  if (::lstat(target.c_str(), &t) == 0) {
    if (!S_ISREG(t.st_mode)) return;
    // A link to the build's own file (left by older starts) is replaced by a copy:
    // a program writing over the helper in place would write into the build.
    const bool linked = t.st_ino == s.st_ino && t.st_dev == s.st_dev;
    if (!linked) {
      if (t.st_size == s.st_size && t.st_mtim.tv_sec == s.st_mtim.tv_sec && t.st_mtim.tv_nsec == s.st_mtim.tv_nsec)
        return;  // this build's copy
      // Ours, but another build: replaced. Anything else is the user's.
      if (ReadAll(target).find(kMarker) == std::string::npos) return;
    }
  }
  CopyFile(source, target, s);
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
      if (::access(candidate.c_str(), X_OK) == 0) {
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
