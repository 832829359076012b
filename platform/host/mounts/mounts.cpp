// Mounted file systems (see platform/host/mounts.h).
#include "platform/host/mounts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace host {

namespace {

// "\x20" escapes of /dev/disk/by-label names.
std::string UnescapeLabel(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      unsigned value = 0;
      if (std::sscanf(name.substr(i + 2, 2).c_str(), "%2x", &value) == 1) {
        out.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    out.push_back(name[i]);
  }
  return out;
}

// The devices of the kernel's pseudo file systems, from the mount table (the same
// ones the directory listings leave out).
std::set<dev_t> PseudoDevices() {
  static const std::set<std::string> pseudo = {"proc",    "sysfs",       "devtmpfs", "devpts",     "cgroup",
                                               "cgroup2", "debugfs",     "tracefs",  "securityfs", "pstore",
                                               "bpf",     "configfs",    "fusectl",  "mqueue",     "hugetlbfs",
                                               "autofs",  "binfmt_misc", "efivarfs", "selinuxfs",  "rpc_pipefs",
                                               "nsfs"};
  std::set<dev_t> devices;
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  while (std::getline(table, line)) {
    // id parent major:minor root mountpoint options [optional...] - fstype source ...
    std::istringstream fields(line);
    std::string id, parent, numbers, root, mountPoint, field;
    fields >> id >> parent >> numbers >> root >> mountPoint;
    while (fields >> field && field != "-") {
    }
    std::string type;
    fields >> type;
    // A tmpfs at /dev or /run (containers mount them so) holds the kernel's
    // device nodes and run-time files, as the listings treat it.
    const bool runtimeTmpfs = type == "tmpfs" &&
                              (mountPoint == "/dev" || mountPoint == "/run" || mountPoint.rfind("/dev/", 0) == 0 ||
                               mountPoint.rfind("/run/", 0) == 0);
    if (!pseudo.count(type) && !runtimeTmpfs) continue;
    unsigned major = 0, minor = 0;
    if (std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) == 2) devices.insert(makedev(major, minor));
  }
  return devices;
}

}  // namespace

int FreeSpace(const std::string& path, SpaceFigures& figures) {
  struct statvfs fs {};
  if (::statvfs(path.c_str(), &fs) != 0) return errno;
  const std::uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
  figures.freeToCaller = static_cast<std::uint64_t>(fs.f_bavail) * unit;
  figures.total = static_cast<std::uint64_t>(fs.f_blocks) * unit;
  figures.totalFree = static_cast<std::uint64_t>(fs.f_bfree) * unit;
  return 0;
}

std::optional<std::string> DeviceLabelOf(const std::string& path) {
  struct stat root {};
  if (::stat(path.c_str(), &root) != 0) return std::nullopt;
  const char* folder = "/dev/disk/by-label";
  DIR* dir = ::opendir(folder);
  if (!dir) return std::nullopt;
  std::optional<std::string> label;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat device {};
    if (::stat((std::string(folder) + "/" + name).c_str(), &device) != 0) continue;
    if (S_ISBLK(device.st_mode) && device.st_rdev == root.st_dev) {
      label = UnescapeLabel(name);
      break;
    }
  }
  ::closedir(dir);
  return label;
}

std::int64_t FolderTreeBytes(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  const std::set<dev_t> pseudo = PseudoDevices();
  if (pseudo.count(st.st_dev)) return 0;

  std::int64_t totalSize = 0;
  std::vector<std::string> pending{path};
  while (!pending.empty()) {
    std::string dirPath = std::move(pending.back());
    pending.pop_back();
    DIR* dir = ::opendir(dirPath.c_str());
    if (!dir) continue;  // unreadable folders add nothing
    const int fd = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      struct stat child {};
      if (::fstatat(fd, name, &child, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISREG(child.st_mode)) {
        totalSize += static_cast<std::int64_t>(child.st_size);
      } else if (S_ISDIR(child.st_mode) && !pseudo.count(child.st_dev)) {
        pending.push_back(dirPath == "/" ? "/" + std::string(name) : dirPath + "/" + name);
      }
    }
    ::closedir(dir);
  }
  return totalSize;
}

}  // namespace host
