// Entries by path (see platform/host/files.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/host/files.h"

namespace host {

namespace {

int Result(int r) { return r == 0 ? 0 : errno; }

// Writes all of text to fd; 0 or the errno.
int WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

int LinkStatus(const std::string& path, struct stat& st) { return Result(::lstat(path.c_str(), &st)); }

int Status(const std::string& path, struct stat& st) { return Result(::stat(path.c_str(), &st)); }

std::optional<std::string> ResolvedPath(const std::string& path) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

unsigned UserId() { return static_cast<unsigned>(::getuid()); }

int CreateFolder(const std::string& path, mode_t mode) { return Result(::mkdir(path.c_str(), mode)); }

bool EnsureFolder(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) == 0) return true;
  struct stat st;
  return errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EnsureFolders(const std::string& path, mode_t mode) {
  for (std::size_t p = 1; p <= path.size(); ++p) {
    if (p == path.size() || path[p] == '/') {
      if (!EnsureFolder(path.substr(0, p), p == path.size() ? mode : 0777)) return false;
    }
  }
  return true;
}

int CreateFileWith(const std::string& path, const std::string& content, mode_t mode, bool* notWhole) {
  if (notWhole) *notWhole = false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  int err = WriteAll(fd, content);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(path.c_str());
    if (notWhole) *notWhole = true;
  }
  return err;
}

int ReplaceFileWith(const std::string& path, const std::string& content) {
  std::string temporary = path + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errno;
  int err = WriteAll(fd, content);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temporary.c_str());
  return err;
}

int Rename(const std::string& from, const std::string& to) { return Result(::rename(from.c_str(), to.c_str())); }

int RemoveEntry(const std::string& path) { return Result(::unlink(path.c_str())); }

int CopyTree(const std::string& from, const std::string& to) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return errno;
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> buf(std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 4096));
    ssize_t n = ::readlink(from.c_str(), buf.data(), buf.size());
    if (n < 0) return errno;
    return Result(::symlink(std::string(buf.data(), static_cast<std::size_t>(n)).c_str(), to.c_str()));
  }
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (S_ISDIR(st.st_mode)) {
    if (::mkdir(to.c_str(), 0700) != 0) return errno;
    DIR* dir = ::opendir(from.c_str());
    if (!dir) return errno;
    int err = 0;
    while (err == 0) {
      struct dirent* e = ::readdir(dir);
      if (!e) break;
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      err = CopyTree(from + "/" + name, to + "/" + name);
    }
    ::closedir(dir);
    if (err != 0) return err;
    ::chmod(to.c_str(), st.st_mode & 07777);
    ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return 0;
  }
  if (!S_ISREG(st.st_mode)) return EPERM;
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    int err = errno;
    ::close(in);
    return err;
  }
  int err = CopyContents(in, out, st.st_size);
  ::close(in);
  if (::close(out) != 0 && err == 0) err = errno;
  if (err == 0) ::utimensat(AT_FDCWD, to.c_str(), times, 0);
  return err;
}

std::uint64_t DiskUsage(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return 0;
  std::uint64_t total = static_cast<std::uint64_t>(st.st_blocks) * 512u;
  if (!S_ISDIR(st.st_mode)) return total;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return total;
  while (struct dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") total += DiskUsage(path + "/" + name);
  }
  ::closedir(dir);
  return total;
}

}  // namespace host
