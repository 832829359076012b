// Open files by descriptor (see platform/host/file.h).
#include "platform/host/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host {

namespace {

struct flock RangeOf(short type, std::int64_t start, std::int64_t length) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(length);
  return fl;
}

}  // namespace

int OpenFile(const std::string& path, bool read, bool write, Creation creation, int& err) {
  int fd;
  if (!read && !write) {
    fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  } else {
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (creation == Creation::New) flags |= O_CREAT | O_EXCL;
    else if (creation == Creation::Either) flags |= O_CREAT;
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    fd = ::open(path.c_str(), flags, 0666);
  }
  if (fd < 0) err = errno;
  return fd;
}

int OpenToLook(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return fd;
}

void CloseFile(int fd) {
  if (fd >= 0) ::close(fd);
}

bool RangeHeldByOthers(int fd, std::int64_t start, std::int64_t length) {
  struct flock fl = RangeOf(F_WRLCK, start, length);
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool HoldRangeShared(int fd, std::int64_t start, std::int64_t length) {
  struct flock fl = RangeOf(F_RDLCK, start, length);
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

long ReadSome(int fd, void* buffer, std::size_t count, int& err) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, count);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return err = errno, -1;
  }
}

long ReadSomeAt(int fd, std::int64_t offset, void* buffer, std::size_t count, int& err) {
  for (;;) {
    ssize_t n = ::pread(fd, buffer, count, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return err = errno, -1;
  }
}

long WriteSome(int fd, const void* buffer, std::size_t count, int& err) {
  for (;;) {
    ssize_t n = ::write(fd, buffer, count);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return err = errno, -1;
  }
}

long WriteSomeAt(int fd, std::int64_t offset, const void* buffer, std::size_t count, int& err) {
  for (;;) {
    ssize_t n = ::pwrite(fd, buffer, count, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return err = errno, -1;
  }
}

int PositionOf(int fd, std::int64_t& position) {
  off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return errno;
  position = static_cast<std::int64_t>(at);
  return 0;
}

int MoveTo(int fd, std::int64_t position) {
  return ::lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0 ? errno : 0;
}

int SetLength(int fd, std::int64_t length) { return ::ftruncate(fd, static_cast<off_t>(length)) != 0 ? errno : 0; }

int SyncData(int fd) { return ::fdatasync(fd) != 0 ? errno : 0; }

int StatusOfOpen(int fd, OpenFileStatus& status) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  status.folder = S_ISDIR(st.st_mode);
  status.ownerMayWrite = (st.st_mode & S_IWUSR) != 0;
  status.size = static_cast<std::int64_t>(st.st_size);
  status.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  status.modifiedNanoseconds = st.st_mtim.tv_nsec;
  status.accessedSeconds = static_cast<std::int64_t>(st.st_atim.tv_sec);
  status.accessedNanoseconds = st.st_atim.tv_nsec;
  status.device = static_cast<std::uint64_t>(st.st_dev);
  status.inode = static_cast<std::uint64_t>(st.st_ino);
  status.links = static_cast<std::uint64_t>(st.st_nlink);
  return 0;
}

}  // namespace host
