// Drive types, free space, volume labels, the Windows folders and the size of a
// folder tree, all from the prefix's drive table and the host file systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/machine.h"
#include "platform/kernel.h"

namespace {

bool IsSeparator(char16_t ch) { return ch == u'\\' || ch == u'/'; }

// "C:" or "C:\" (either separator, any case): the drive letter, else 0.
char DriveRootLetter(const Text& root) {
  if (root.size() < 2 || root.size() > 3 || root[1] != u':') return 0;
  if (root.size() == 3 && !IsSeparator(root[2])) return 0;
  char16_t ch = root[0];
  if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
  if (ch < u'A' || ch > u'Z') return 0;
  return static_cast<char>(ch);
}

// The drive the host's current directory lies on (Z: when no other root holds it).
char CurrentDriveLetter() {
  std::string cwd(4096, '\0');
  if (!getcwd(cwd.data(), cwd.size())) return 'Z';
  cwd.resize(cwd.find('\0'));
  Text program = host::FromHostPath(cwd);
  char letter = DriveRootLetter(program.substr(0, 2));
  return letter ? letter : 'Z';
}

bool HostRootReady(const host::DriveMapping& drive) {
  struct stat st {};
  return stat(drive.hostRoot.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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

// The label of the block device that holds hostRoot, where the host lists one.
std::optional<Text> HostLabel(const std::string& hostRoot) {
  struct stat root {};
  if (stat(hostRoot.c_str(), &root) != 0) return std::nullopt;
  const char* folder = "/dev/disk/by-label";
  DIR* dir = opendir(folder);
  if (!dir) return std::nullopt;
  std::optional<Text> label;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat device {};
    if (stat((std::string(folder) + "/" + name).c_str(), &device) != 0) continue;
    if (S_ISBLK(device.st_mode) && device.st_rdev == root.st_dev) {
      label = cp::ThroughAnsi(cp::FromUtf8(UnescapeLabel(name)));
      break;
    }
  }
  closedir(dir);
  return label;
}

// The devices of the kernel's pseudo file systems, from the mount table (the same
// ones the directory listings leave out).
std::set<dev_t> PseudoDevices() {
  static const std::set<std::string> pseudo = {
      "proc",      "sysfs",    "devtmpfs", "devpts",     "cgroup",   "cgroup2",     "debugfs",
      "tracefs",   "securityfs", "pstore", "bpf",        "configfs", "fusectl",     "mqueue",
      "hugetlbfs", "autofs",   "binfmt_misc", "efivarfs", "selinuxfs", "rpc_pipefs", "nsfs"};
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
    const bool runtimeTmpfs = type == "tmpfs" && (mountPoint == "/dev" || mountPoint == "/run" ||
                                                 mountPoint.rfind("/dev/", 0) == 0 ||
                                                 mountPoint.rfind("/run/", 0) == 0);
    if (!pseudo.count(type) && !runtimeTmpfs) continue;
    unsigned major = 0, minor = 0;
    if (std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) == 2) devices.insert(makedev(major, minor));
  }
  return devices;
}

}  // namespace

namespace win {

DWORD GetDriveTypeA(const Text& root) {
  char letter = root.empty() ? CurrentDriveLetter() : DriveRootLetter(root);
  if (!letter) return DRIVE_NO_ROOT_DIR;
  const host::DriveMapping* drive = host::FindDrive(letter);
  if (!drive) return DRIVE_NO_ROOT_DIR;
  return drive->type;
}

bool GetDiskFreeSpaceExA(const Text& directory, std::uint64_t* freeToCaller, std::uint64_t* total,
                         std::uint64_t* totalFree) {
  char letter = directory.empty() ? CurrentDriveLetter() : DriveRootLetter(directory);
  std::string hostDir;
  if (letter) {
    const host::DriveMapping* drive = host::FindDrive(letter);
    if (!drive) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    if (!HostRootReady(*drive)) {
      SetLastError(ERROR_NOT_READY);
      return false;
    }
    hostDir = drive->hostRoot;
  } else {
    auto resolved = host::ToHostPath(directory);
    struct stat st {};
    if (!resolved || stat(resolved->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    hostDir = *resolved;
  }
  struct statvfs fs {};
  if (statvfs(hostDir.c_str(), &fs) != 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_NOT_READY);
    return false;
  }
  const std::uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
  if (freeToCaller) *freeToCaller = static_cast<std::uint64_t>(fs.f_bavail) * unit;
  if (total) *total = static_cast<std::uint64_t>(fs.f_blocks) * unit;
  if (totalFree) *totalFree = static_cast<std::uint64_t>(fs.f_bfree) * unit;
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool GetVolumeInformationA(const Text& root, Text* volumeName) {
  char letter = root.empty() ? CurrentDriveLetter() : DriveRootLetter(root);
  const host::DriveMapping* drive = letter ? host::FindDrive(letter) : nullptr;
  if (!drive) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (!HostRootReady(*drive)) {
    SetLastError(ERROR_NOT_READY);
    return false;
  }
  if (volumeName) {
    if (drive->label)
      *volumeName = cp::ThroughAnsi(*drive->label);  // the label crosses the ANSI page like any text
    else
      *volumeName = HostLabel(drive->hostRoot).value_or(Text());
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

DWORD GetWindowsDirectoryA(Text& buffer) {
  buffer = u"C:\\WINDOWS";
  return static_cast<DWORD>(buffer.size());
}

DWORD GetSystemDirectoryA(Text& buffer) {
  buffer = u"C:\\WINDOWS\\system32";
  return static_cast<DWORD>(buffer.size());
}

std::int64_t GetFolderTreeSize(const Text& folder) {
  auto start = host::ToHostPath(folder);
  if (!start) return 0;
  struct stat st {};
  if (stat(start->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  const std::set<dev_t> pseudo = PseudoDevices();
  if (pseudo.count(st.st_dev)) return 0;

  std::int64_t totalSize = 0;
  std::vector<std::string> pending{*start};
  while (!pending.empty()) {
    std::string dirPath = std::move(pending.back());
    pending.pop_back();
    DIR* dir = opendir(dirPath.c_str());
    if (!dir) continue;  // unreadable folders add nothing
    const int fd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      struct stat child {};
      if (fstatat(fd, name, &child, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISREG(child.st_mode)) {
        totalSize += static_cast<std::int64_t>(child.st_size);
      } else if (S_ISDIR(child.st_mode) && !pseudo.count(child.st_dev)) {
        pending.push_back(dirPath == "/" ? "/" + std::string(name) : dirPath + "/" + name);
      }
    }
    closedir(dir);
  }
  return totalSize;
}

}  // namespace win
