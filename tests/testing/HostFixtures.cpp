// Devices, pipes, sockets and small mounted file systems for tests.
#include "tests/testing/HostFixtures.h"

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace testing_support {

const char* SpecialName(SpecialKind kind) {
  switch (kind) {
    case SpecialKind::CharDevice: return "device";
    case SpecialKind::Fifo: return "fifo";
    case SpecialKind::Socket: return "socket";
  }
  return "?";
}

std::string MakeSpecial(SpecialKind kind, const std::string& hostPath) {
  switch (kind) {
    case SpecialKind::CharDevice:
      if (::mknod(hostPath.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        return std::string("mknod refused: ") + std::strerror(errno);
      return {};
    case SpecialKind::Fifo:
      if (::mkfifo(hostPath.c_str(), 0666) != 0) return std::string("mkfifo refused: ") + std::strerror(errno);
      return {};
    case SpecialKind::Socket: {
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      if (hostPath.size() >= sizeof addr.sun_path) return "socket path too long";
      std::memcpy(addr.sun_path, hostPath.c_str(), hostPath.size() + 1);
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0) return std::string("socket refused: ") + std::strerror(errno);
      int r = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      int e = errno;
      ::close(fd);  // the name stays behind as a socket entry
      if (r != 0) return std::string("bind refused: ") + std::strerror(e);
      return {};
    }
  }
  return "unknown kind";
}

SmallDisk::SmallDisk(const std::string& folder, std::int64_t bytes) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    return;
  }
  path_ = folder;
}

bool SmallDisk::SetReadOnly(bool readOnly) {
  unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
  return !path_.empty() && ::mount("tmpfs", path_.c_str(), "tmpfs", flags, nullptr) == 0;
}

SmallDisk::~SmallDisk() {
  if (!path_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
}

}  // namespace testing_support
