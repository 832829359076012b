// Folders by descriptor, mount roots and the deletion routine (see platform/host/tree.h).
#include "platform/host/tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace host {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool StatxOf(int dirfd, const char* name, int flags, struct statx& stx) {
  return ::statx(dirfd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MNT_ID, &stx) == 0;
}

// Mount root of name in dirfd (or of dirfd itself for the empty name).
bool MountRoot(int dirfd, const char* name) {
  const bool self = name[0] == 0;
  struct statx stx;
  if (!StatxOf(dirfd, name, self ? AT_EMPTY_PATH : 0, stx)) return false;
  if (!self && S_ISLNK(stx.stx_mode)) return false;
  if (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  // Older kernels: compare with the folder above.
  struct statx parent;
  if (self) {
    if (!StatxOf(dirfd, "..", 0, parent)) return false;
  } else if (!StatxOf(dirfd, "", AT_EMPTY_PATH, parent)) {
    return false;
  }
  if ((stx.stx_mask & STATX_MNT_ID) && (parent.stx_mask & STATX_MNT_ID)) return stx.stx_mnt_id != parent.stx_mnt_id;
  return stx.stx_dev_major != parent.stx_dev_major || stx.stx_dev_minor != parent.stx_dev_minor;
}

std::vector<std::string> Components(const std::string& relative, int& err) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= relative.size() && !relative.empty()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    std::string part = relative.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") {
      err = EINVAL;
      return {};
    }
    parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

class Remover {
 public:
  explicit Remover(const RemoveRules& rules) : rules_(rules) {}

  // Removes name in dirfd as what says. enterMount: name may be a mount root and is
  // walked all the same (the start of the deletion).
  int Entry(int dirfd, const std::string& name, RemoveWhat what, bool enterMount, bool named = false) {
    struct stat st;
    if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (named && rules_.entryIsTheOne && !rules_.entryIsTheOne(dirfd, name, st)) return ESTALE;
    return Looked(dirfd, name, st, what, enterMount);
  }

  // The same for an entry just looked at (st, its lstat record).
  int Looked(int dirfd, const std::string& name, const struct stat& st, RemoveWhat what, bool enterMount) {
    if (S_ISLNK(st.st_mode)) return Unlink(dirfd, name, 0);
    if (!S_ISDIR(st.st_mode)) {
      if (what == RemoveWhat::Folder) return ENOTDIR;
      if (rules_.fileMayGo && !rules_.fileMayGo(dirfd, name, st)) return EBUSY;
      return Unlink(dirfd, name, 0);
    }
    if (what == RemoveWhat::Entry) return EISDIR;
    FolderHandle folder(::openat(dirfd, name.c_str(), kFolderFlags));
    if (!folder.IsOpen()) return errno;
    struct stat opened;
    if (::fstat(folder.Fd(), &opened) != 0) return errno;
    // Replaced between the look and the open: not the folder that was looked at.
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) return EAGAIN;
    if (!enterMount && IsMountRootFd(folder.Fd())) return EXDEV;
    int err = Contents(folder);
    if (err != 0 && rules_.stopAtFirstFailure) return err;
    if (what == RemoveWhat::Contents) return err;
    if (rules_.folderMayGo && !rules_.folderMayGo(opened)) return err != 0 ? err : EACCES;
    int removed = Unlink(dirfd, name, AT_REMOVEDIR);
    return err != 0 ? err : removed;
  }

  // Removes everything in folder; 0 or the first failure.
  int Contents(const FolderHandle& folder) {
    std::vector<std::string> names;
    int err = 0;
    if (!ListNames(folder, names, err)) return err;
    if (rules_.order) rules_.order(names);
    int first = 0;
    for (const std::string& name : names) {
      int e = 0;
      if (rules_.reachable && !rules_.reachable(name)) {
        e = ENOENT;
      } else {
        struct stat st;
        if (::fstatat(folder.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
          // Gone since the listing: nothing left to delete.
          if (errno == ENOENT) continue;
          e = errno;
        } else if (S_ISDIR(st.st_mode)) {
          e = Looked(folder.Fd(), name, st, RemoveWhat::Tree, false);
          // A mount point is not the tree's own: left alone, like what a link points at.
          if (e == EXDEV) e = rules_.stopAtFirstFailure ? 0 : EBUSY;
        } else {
          e = Looked(folder.Fd(), name, st, RemoveWhat::Tree, false);
          if (e == ENOENT || (!rules_.fileFailuresCount)) e = 0;
        }
      }
      if (e != 0 && first == 0) first = e;
      if (first != 0 && rules_.stopAtFirstFailure) return first;
    }
    return first;
  }

 private:
  static int Unlink(int dirfd, const std::string& name, int flags) {
    return ::unlinkat(dirfd, name.c_str(), flags) == 0 ? 0 : errno;
  }

  const RemoveRules& rules_;
};

std::string ParentOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FolderHandle::~FolderHandle() {
  if (fd_ >= 0) ::close(fd_);
}

FolderHandle OpenFolder(const std::string& path, int& err) {
  FolderHandle folder(::open(path.c_str(), kFolderFlags));
  if (!folder.IsOpen()) err = errno;
  return folder;
}

FolderHandle OpenFolderFollowingLink(const std::string& path, int& err) {
  FolderHandle folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.IsOpen()) err = errno;
  return folder;
}

int FolderStatus(const FolderHandle& folder, struct stat& st) { return ::fstat(folder.Fd(), &st) == 0 ? 0 : errno; }

int StatusAt(int dirfd, const std::string& name, struct stat& st) {
  return ::fstatat(dirfd, name.c_str(), &st, 0) == 0 ? 0 : errno;
}

bool OnLocalFileSystem(const FolderHandle& folder) {
  struct statfs fs;
  if (::fstatfs(folder.Fd(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case TMPFS_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC: return true;
    default: return false;
  }
}

FolderHandle OpenSubfolder(const FolderHandle& parent, const std::string& name, int& err) {
  FolderHandle folder(::openat(parent.Fd(), name.c_str(), kFolderFlags));
  if (!folder.IsOpen()) {
    err = errno;
    return folder;
  }
  if (IsMountRootFd(folder.Fd())) {
    err = EXDEV;
    return FolderHandle();
  }
  return folder;
}

bool IsMountRootAt(int dirfd, const char* name) { return name[0] != 0 && MountRoot(dirfd, name); }

bool IsMountRoot(const std::string& path) { return !path.empty() && MountRoot(AT_FDCWD, path.c_str()); }

bool IsMountRootFd(int fd) { return MountRoot(fd, ""); }

namespace {

// The names of the folder open as fd, "." and ".." left out, read with getdents64
// straight from the descriptor (a DIR stream would cost a duplicate, an fstat and
// two fcntl calls for each listing); from its start where rewind says so, and fd
// closed where close says so.
bool ReadNames(int fd, bool rewind, bool close, std::vector<std::string>& names, int& err) {
  if (fd < 0) return err = errno, false;
  struct Closer {
    int fd;
    bool close;
    ~Closer() {
      if (close) ::close(fd);
    }
  } closer{fd, close};
  if (rewind && ::lseek(fd, 0, SEEK_SET) < 0) return err = errno, false;
  // As large as readdir's own buffer; one for each listing, as a listing may also
  // run while the program ends, after any thread's own storage has gone.
  constexpr std::size_t kBuffer = 32768;
  const std::unique_ptr<char[]> buffer(new char[kBuffer]);
  for (;;) {
    const ssize_t n = ::getdents64(fd, buffer.get(), kBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err = errno, false;
    if (n == 0) return true;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buffer.get() + at);
      at += e->d_reclen;
      const char* name = e->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      names.emplace_back(name);
    }
  }
}

}  // namespace

bool ListNames(const FolderHandle& folder, std::vector<std::string>& names, int& err) {
  // A descriptor of its own: the listing's position is not shared with the caller's.
  return ReadNames(::openat(folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), false, true, names, err);
}

bool ListNamesFromStart(const FolderHandle& folder, std::vector<std::string>& names, int& err, bool fresh) {
  return ReadNames(folder.Fd(), !fresh, false, names, err);
}

bool ListEntries(const std::string& path, std::vector<ListedEntry>& out, struct stat& folderStat, int& err,
                 bool kindsOnly) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return err = errno, false;
  if (::fstat(fd, &folderStat) != 0) {
    err = errno;
    ::close(fd);
    return false;
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    err = errno;
    ::close(fd);
    return false;
  }
  out.reserve(out.size() + 64);
  while (struct dirent* e = ::readdir(dir)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    ListedEntry entry;
    if (kindsOnly && e->d_type == DT_REG) {
      entry.st.st_mode = S_IFREG;
      entry.statted = false;
    } else if (::fstatat(fd, n, &entry.st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;  // gone since readdir
    }
    entry.name = n;
    if (S_ISDIR(entry.st.st_mode)) entry.mountRoot = IsMountRootAt(fd, n);
    out.push_back(std::move(entry));
  }
  ::closedir(dir);
  return true;
}

bool IsPseudoFileSystem(const std::string& hostPath) {
  struct statfs fs;
  if (::statfs(hostPath.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case 0x62656570UL:  // configfs
    case 0x65735543UL:  // fusectl
    case HUGETLBFS_MAGIC:
    case 0x19800202UL:  // mqueue
    case BINFMTFS_MAGIC:
    case AUTOFS_SUPER_MAGIC:
    case NSFS_MAGIC: return true;
    case TMPFS_MAGIC:
      return hostPath == "/dev" || hostPath == "/run" || hostPath.rfind("/dev/", 0) == 0 ||
             hostPath.rfind("/run/", 0) == 0;
    default: return false;
  }
}

int RemoveWithin(const std::string& root, const std::string& relative, RemoveWhat what, const RemoveRules& rules,
                 FolderHandle* keep) {
  int err = 0;
  std::vector<std::string> parts = Components(relative, err);
  if (err != 0) return err;
  Remover remover(rules);
  if (parts.empty()) {
    if (what == RemoveWhat::Contents) {
      // A drive's root: the folder the drive stands for, as the host finds it.
      FolderHandle folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (!folder.IsOpen()) return errno;
      return remover.Contents(folder);
    }
    std::string path = root;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return EINVAL;
    FolderHandle parent(::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.IsOpen()) return errno;
    return remover.Entry(parent.Fd(), name, what, true, true);
  }
  FolderHandle folder = OpenFolder(root, err);
  if (!folder.IsOpen()) return err;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    folder = OpenSubfolder(folder, parts[i], err);
    if (!folder.IsOpen()) return err;
  }
  if (what == RemoveWhat::Contents) {
    FolderHandle last = OpenSubfolder(folder, parts.back(), err);
    if (!last.IsOpen()) return err;
    return remover.Contents(last);
  }
  const int result = remover.Entry(folder.Fd(), parts.back(), what, false, true);
  if (keep && what == RemoveWhat::Entry) *keep = std::move(folder);
  return result;
}

int RemoveEntryOf(const FolderHandle& folder, const std::string& name, const RemoveRules& rules) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return EINVAL;
  return Remover(rules).Entry(folder.Fd(), name, RemoveWhat::Entry, false, true);
}

int RemoveTree(const std::string& path, const RemoveRules& rules) {
  return RemoveWithin(path, std::string(), RemoveWhat::Tree, rules);
}

}  // namespace host
