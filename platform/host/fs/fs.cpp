// Entries by path (see platform/host/fs.h).
#include "platform/host/fs.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host {

std::optional<EntryStatus> StatusOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  EntryStatus status;
  status.kind = S_ISREG(st.st_mode) ? EntryKind::File : S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::Other;
  status.device = static_cast<std::uint64_t>(st.st_dev);
  status.inode = static_cast<std::uint64_t>(st.st_ino);
  status.size = static_cast<std::int64_t>(st.st_size);
  status.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  status.modifiedNanoseconds = st.st_mtim.tv_nsec;
  return status;
}

bool Exists(const std::string& path) { return StatusOf(path).has_value(); }

bool IsFolder(const std::string& path) {
  auto status = StatusOf(path);
  return status && status->kind == EntryKind::Folder;
}

bool IsRunnableFile(const std::string& path) {
  auto status = StatusOf(path);
  return status && status->kind == EntryKind::File && MayExecute(path);
}

bool MayWrite(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

bool MayExecute(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

std::optional<std::string> RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (!::realpath(path.c_str(), buffer)) return std::nullopt;
  return std::string(buffer);
}

std::optional<std::string> LinkTarget(const std::string& path) {
  std::string target(PATH_MAX, '\0');
  ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(length));
  return target;
}

bool MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  return errno == EEXIST && IsFolder(path);
}

bool WriteNewFile(const std::string& path, const std::string& content) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done == content.size();
}

}  // namespace host
