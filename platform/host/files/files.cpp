// Entries by path (see platform/host/files.h).
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/host/files.h"

namespace host {

namespace {

// statx's mount id that is never given twice (newer kernels; older ones leave it out).
constexpr unsigned kStatxMountIdUnique = 0x4000;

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

std::string Folder(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The umask as the host reports it, -1 where it does not. The program never sets
// its own, so one look serves the run.
int ProcessUmask() {
  static const int mask = [] {
    std::optional<std::string> status = ReadWholeFile("/proc/self/status");
    if (!status) return -1;
    std::size_t at = status->find("\nUmask:");
    if (at == std::string::npos) return -1;
    char* end = nullptr;
    long value = std::strtol(status->c_str() + at + 7, &end, 8);
    return end == status->c_str() + at + 7 || value < 0 || value > 0777 ? -1 : static_cast<int>(value);
  }();
  return mask;
}

// Whether new files in the folder take their mode from a default ACL rather than
// from the mode given and the umask; one look per folder in a row.
bool FolderHasDefaultAcl(const std::string& dir) {
  static thread_local std::string last;
  static thread_local bool lastHas = false;
  if (!last.empty() && dir == last) return lastHas;
  errno = 0;
  ssize_t n = ::getxattr(dir.c_str(), "system.posix_acl_default", nullptr, 0);
  lastHas = n >= 0 || (errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP);  // unsure: as if it had one
  last = dir;
  return lastHas;
}

// The mode the copy can be made with at once so that it needs no fchmod after:
// the source's where the umask and the folder keep it whole. A file the owner may
// not write takes its mode after its extended attribute (which that mode would
// refuse), and set-id and sticky bits are given by fchmod alone. 0: none such.
mode_t CreationMode(const struct stat& source, const std::string& dir) {
  const mode_t mode = source.st_mode & 07777;
  const int mask = ProcessUmask();
  if (mask < 0 || (mode & static_cast<mode_t>(mask)) != 0 || (mode & 07000) != 0 || !(mode & S_IWUSR)) return 0;
  return FolderHasDefaultAcl(dir) ? 0 : mode;
}

// Which file fd is and on which mount: 0 for the mount where the host gives no id
// that stays unique (mount ids of older kernels come again after an unmount).
bool IdentityOf(int fd, KeptCopy& copy, std::uint64_t& mount) {
  struct statx stx;
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | kStatxMountIdUnique, &stx) != 0) return false;
  copy.device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
  copy.inode = static_cast<ino_t>(stx.stx_ino);
  mount = (stx.stx_mask & kStatxMountIdUnique) ? stx.stx_mnt_id : 0;
  return true;
}

// Whether closing fd can report nothing that writing did not: these local file
// systems have no flush at close. Asked once per mount in a row.
bool CloseReportsNothing(int fd, std::uint64_t mount) {
  static thread_local std::uint64_t lastMount = 0;
  static thread_local bool lastAnswer = false;
  if (mount != 0 && mount == lastMount) return lastAnswer;
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  bool local = false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC: local = true; break;
    default: break;
  }
  if (mount != 0) {
    lastMount = mount;
    lastAnswer = local;
  }
  return local;
}

// A fresh hidden file beside target: opened for writing (and reading where
// forReading), made with mode where that is not 0, else private to the owner.
int CreateTempBeside(const std::string& target, mode_t mode, bool forReading, std::string& tempPath, int& err) {
  const std::string dir = Folder(target);
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  const int access = forReading ? O_RDWR : O_WRONLY;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".zemfo-copy-%016llx", static_cast<unsigned long long>(rng()));
    tempPath = dir == "/" ? dir + name : dir + "/" + name;
    int fd = ::open(tempPath.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, mode != 0 ? mode : 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      err = errno;
      return -1;
    }
  }
  err = EEXIST;
  return -1;
}

}  // namespace

int OpenCopySource(const std::string& source, struct stat& st, int& err) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (in < 0) {
    err = errno;
    return -1;
  }
  if (::fstat(in, &st) != 0) {
    err = errno;
    ::close(in);
    return -1;
  }
  return in;
}

CopyResult CopyFileWhole(const std::string& source, const std::string& target, bool failIfExists,
                         const char* keptAttribute) {
  struct stat st;
  int err = 0;
  int in = OpenCopySource(source, st, err);
  if (in < 0) return {CopyStep::Source, err};
  CopyResult result = S_ISREG(st.st_mode) ? CopyOpenFileWhole(in, st, target, failIfExists, keptAttribute)
                                          : CopyResult{CopyStep::NotAFile, EPERM};
  ::close(in);
  return result;
}

CopyResult CopyOpenFileWhole(int in, const struct stat& st, const std::string& target, bool failIfExists,
                             const char* keptAttribute, KeptCopy* keep) {
  // A regular file reads the same without O_NONBLOCK: the flag stays.
  std::string temp;
  int err = 0;
  const mode_t mode = CreationMode(st, Folder(target));
  int out = CreateTempBeside(target, mode, keep != nullptr, temp, err);
  if (out < 0) return {CopyStep::Temporary, err};
  CopyStep step = CopyStep::Data;
  CopyMovedPositions();
  err = CopyContentsIntoEmpty(in, out, st);
  if (err == 0) {
    // The attribute before the mode: a read-only mode would refuse it.
    if (keptAttribute) {
      char buf[64];
      ssize_t n = ::fgetxattr(in, keptAttribute, buf, sizeof buf);
      if (n > 0) ::fsetxattr(out, keptAttribute, buf, static_cast<std::size_t>(n), 0);
    }
    if (mode == 0) ::fchmod(out, st.st_mode & 07777);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  if (err == 0 && CopyMovedPositions() && (::lseek(in, 0, SEEK_SET) < 0 || ::lseek(out, 0, SEEK_SET) < 0)) err = errno;
  bool kept = false;
  std::uint64_t mount = 0;
  if (err == 0 && keep && IdentityOf(out, *keep, mount)) kept = CloseReportsNothing(out, mount);
  if (!kept && ::close(out) != 0 && err == 0) err = errno;
  if (err == 0) {
    step = CopyStep::PutInPlace;
    err = failIfExists ? RenameNoReplace(temp, target, true) : Rename(temp, target);
  }
  if (err != 0) {
    if (kept) ::close(out);
    ::unlink(temp.c_str());
    return {step, err};
  }
  if (kept) keep->fd = out;
  return {};
}

int LinkStatus(const std::string& path, struct stat& st) { return Result(::lstat(path.c_str(), &st)); }

int Status(const std::string& path, struct stat& st) { return Result(::stat(path.c_str(), &st)); }

std::optional<std::string> ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

int ReadLinkAttribute(const std::string& path, const char* name, std::string& value) {
  char buf[255];
  ssize_t n = ::lgetxattr(path.c_str(), name, buf, sizeof buf);
  if (n < 0) return errno;
  value.assign(buf, static_cast<std::size_t>(n));
  return 0;
}

int WriteLinkAttribute(const std::string& path, const char* name, const std::string& value) {
  return Result(::lsetxattr(path.c_str(), name, value.data(), value.size(), 0));
}

int SetMode(const std::string& path, mode_t mode) { return Result(::chmod(path.c_str(), mode)); }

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

int RenameNoReplace(const std::string& from, const std::string& to, bool linkFallback) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  if (!linkFallback || (err != EINVAL && err != ENOSYS)) return err;
  // No atomic no-replace rename here: a hard link does the same.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

int RemoveEntry(const std::string& path) { return Result(::unlink(path.c_str())); }

int RemoveFolder(const std::string& path) { return Result(::rmdir(path.c_str())); }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

FileHandle OpenFileAt(int dirfd, const std::string& name) {
  constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dirfd, name.c_str(), O_RDONLY | kFlags);
  if (fd < 0) fd = ::openat(dirfd, name.c_str(), O_WRONLY | kFlags);
  return FileHandle(fd);
}

int FileStatus(const FileHandle& file, struct stat& st) { return Result(::fstat(file.Fd(), &st)); }

int SetFileMode(const FileHandle& file, mode_t mode) { return Result(::fchmod(file.Fd(), mode)); }

int WriteFileAttribute(const FileHandle& file, const char* name, const std::string& value) {
  return Result(::fsetxattr(file.Fd(), name, value.data(), value.size(), 0));
}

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
  int err = CopyContentsIntoEmpty(in, out, st);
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
