// The Recycle Bin as the freedesktop.org trash: the home trash and the trash
// folders at the top of other volumes, so the desktop's own trash shows and puts
// back what the program deleted.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/host/files.h"
#include "platform/host/tree.h"
#include "platform/shell.h"
#include "platform/shell/internal.h"

namespace {

win::DWORD ErrorOf(int err) {
  switch (err) {
    case ENOENT: return win::ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return win::ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return win::ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return win::ERROR_DISK_FULL;
    case EBUSY: return win::ERROR_SHARING_VIOLATION;
    default: return win::ERROR_GEN_FAILURE;
  }
}

bool MakeDir(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) == 0) return true;
  struct stat st;
  return errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirs(const std::string& path, mode_t mode) {
  for (std::size_t p = 1; p <= path.size(); ++p) {
    if (p == path.size() || path[p] == '/') {
      if (!MakeDir(path.substr(0, p), p == path.size() ? mode : 0777)) return false;
    }
  }
  return true;
}

std::string Parent(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The absolute form of an entry without following a link in its last component.
std::optional<std::string> Absolute(const std::string& hostPath) {
  std::string path = hostPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  char buf[PATH_MAX];
  if (!::realpath(Parent(path).c_str(), buf)) return std::nullopt;
  std::string parent = buf;
  std::string name = BaseName(path);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return parent == "/" ? "/" + name : parent + "/" + name;
}

// Percent-encoding of the original path: bytes outside the unreserved set and "/"
// are written as %XX.
std::string Encode(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The disk space a tree takes, in bytes of blocks (as du -B1 counts it); links
// are counted as themselves.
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

std::string DeletionDate() {
  std::time_t now = std::time(nullptr);
  struct tm local;
  ::localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
  return buf;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The whole tree by folder handles (links as links, no other mount entered);
// true when nothing of it is left.
bool RemoveTree(const std::string& path) {
  const int err = host::RemoveTree(path);
  if (err == 0 || err == ENOENT) return true;
  errno = err;
  return false;
}

// Copies a tree (links as links) keeping modes and modification times.
bool CopyTree(const std::string& from, const std::string& to, int& err) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return err = errno, false;
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> buf(static_cast<std::size_t>(st.st_size) + 1 > 4096 ? static_cast<std::size_t>(st.st_size) + 1 : 4096);
    ssize_t n = ::readlink(from.c_str(), buf.data(), buf.size());
    if (n < 0) return err = errno, false;
    if (::symlink(std::string(buf.data(), static_cast<std::size_t>(n)).c_str(), to.c_str()) != 0) return err = errno, false;
    return true;
  }
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (S_ISDIR(st.st_mode)) {
    if (::mkdir(to.c_str(), 0700) != 0) return err = errno, false;
    DIR* dir = ::opendir(from.c_str());
    if (!dir) return err = errno, false;
    bool ok = true;
    while (ok) {
      struct dirent* e = ::readdir(dir);
      if (!e) break;
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      ok = CopyTree(from + "/" + name, to + "/" + name, err);
    }
    ::closedir(dir);
    if (!ok) return false;
    ::chmod(to.c_str(), st.st_mode & 07777);
    ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return true;
  }
  if (!S_ISREG(st.st_mode)) return err = EPERM, false;  // devices, sockets: not copied
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return err = errno, false;
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    err = errno;
    ::close(in);
    return false;
  }
  err = host::CopyContents(in, out, st.st_size);
  bool ok = err == 0;
  ::close(in);
  if (::close(out) != 0 && ok) {
    err = errno;
    ok = false;
  }
  if (ok) ::utimensat(AT_FDCWD, to.c_str(), times, 0);
  return ok;
}

// Unescapes the octal forms (\040 for a blank) of a mountinfo field.
std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

bool Under(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

// The trash's cache of its folders' sizes: "SIZE MTIME NAME" lines, the size of
// the folder in files/, the modification time of its info file and its
// percent-encoded name. Rewritten whole (a temporary file renamed over it), keeping
// the lines of folders still in the trash.
void NoteFolderSize(const std::string& trash, const std::string& name) {
  struct stat info;
  if (::stat((trash + "/info/" + name + ".trashinfo").c_str(), &info) != 0) return;
  std::string text;
  if (std::FILE* f = std::fopen((trash + "/directorysizes").c_str(), "re")) {
    char line[8192];
    while (std::fgets(line, sizeof line, f)) {
      std::string entry = line;
      if (!entry.empty() && entry.back() == '\n') entry.pop_back();
      std::size_t first = entry.find(' '), second = first == std::string::npos ? first : entry.find(' ', first + 1);
      if (second == std::string::npos) continue;
      std::string folder = Decode(entry.substr(second + 1));
      struct stat st;
      if (folder == name || folder.find('/') != std::string::npos ||
          ::lstat((trash + "/files/" + folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        continue;
      text += entry + "\n";
    }
    std::fclose(f);
  }
  text += std::to_string(DiskUsage(trash + "/files/" + name)) + " " + std::to_string(info.st_mtime) + " " +
          Encode(name) + "\n";
  std::string temporary = trash + "/directorysizes.XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return;
  bool ok = WriteAll(fd, text);
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temporary.c_str(), (trash + "/directorysizes").c_str()) != 0) ::unlink(temporary.c_str());
}

}  // namespace

namespace shell {

std::string MountPointOf(const std::string& absolutePath) {
  std::string best = "/";
  std::FILE* f = std::fopen("/proc/self/mountinfo", "re");
  if (!f) return best;
  char line[8192];
  while (std::fgets(line, sizeof line, f)) {
    // id parent major:minor root mount-point ...
    std::string text = line;
    std::size_t pos = 0;
    for (int field = 0; field < 4 && pos != std::string::npos; ++field) {
      pos = text.find(' ', pos);
      if (pos != std::string::npos) ++pos;
    }
    if (pos == std::string::npos) continue;
    std::size_t end = text.find(' ', pos);
    std::string point = Unescape(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (Under(absolutePath, point) && point.size() > best.size()) best = point;
  }
  std::fclose(f);
  return best;
}

TrashCan::TrashCan(std::string directory, std::string topDirectory)
    : directory_(std::move(directory)), topDirectory_(std::move(topDirectory)) {}

TrashCan TrashCan::Home() {
  std::string data;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') {
    data = xdg;
  } else {
    const char* home = std::getenv("HOME");
    data = std::string(home && *home ? home : "/") + "/.local/share";
  }
  while (data.size() > 1 && data.back() == '/') data.pop_back();
  return TrashCan(data + "/Trash");
}

std::optional<TrashCan> TrashCan::For(const std::string& hostPath) {
  std::optional<std::string> path = Absolute(hostPath);
  if (!path) return std::nullopt;
  TrashCan home = Home();
  // The home trash's volume: that of the trash, or of its nearest existing folder.
  std::string homeDir = home.directory_;
  char buf[PATH_MAX];
  while (!::realpath(homeDir.c_str(), buf) && homeDir != "/") homeDir = Parent(homeDir);
  std::string homeReal = ::realpath(homeDir.c_str(), buf) ? std::string(buf) : homeDir;
  std::string top = MountPointOf(*path);
  if (MountPointOf(homeReal) == top) return home;
  std::string uid = std::to_string(::getuid());
  std::string base = top == "/" ? std::string() : top;
  // $topdir/.Trash made by an administrator: a real folder with the sticky bit.
  struct stat st;
  std::string shared = base + "/.Trash";
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    std::string mine = shared + "/" + uid;
    if (MakeDir(mine, 0700) && ::lstat(mine.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
      return TrashCan(mine, top);
  }
  return TrashCan(base + "/.Trash-" + uid, top);
}

std::optional<std::string> TrashCan::Put(const std::string& hostPath, win::DWORD& error) const {
  error = win::ERROR_SUCCESS;
  std::optional<std::string> path = Absolute(hostPath);
  struct stat st;
  if (!path || ::lstat(path->c_str(), &st) != 0) {
    error = path ? ErrorOf(errno) : win::ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  // The trash itself and what holds it never go into it.
  if (Under(directory_, *path)) {
    error = win::ERROR_ACCESS_DENIED;
    return std::nullopt;
  }
  std::string files = directory_ + "/files", info = directory_ + "/info";
  if (!MakeDirs(directory_, 0700) || !MakeDir(files, 0700) || !MakeDir(info, 0700)) {
    error = ErrorOf(errno);
    return std::nullopt;
  }
  std::string original = *path;
  if (!topDirectory_.empty() && topDirectory_ != "/" && Under(original, topDirectory_))
    original = original.substr(topDirectory_.size() + 1);
  std::string record = "[Trash Info]\nPath=" + Encode(original) + "\nDeletionDate=" + DeletionDate() + "\n";

  // The name is ours once its info file is created exclusively and files/ has no
  // entry of that name.
  std::string base = BaseName(*path), stem = base, extension;
  if (std::size_t dot = base.find_last_of('.'); dot != std::string::npos && dot > 0 && !S_ISDIR(st.st_mode)) {
    stem = base.substr(0, dot);
    extension = base.substr(dot);
  }
  std::string name, infoFile;
  for (int n = 1;; ++n) {
    name = n == 1 ? base : stem + "." + std::to_string(n) + extension;
    infoFile = info + "/" + name + ".trashinfo";
    struct stat existing;
    if (::lstat((files + "/" + name).c_str(), &existing) == 0) continue;
    int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST && n < 100000) continue;
      error = ErrorOf(errno);
      return std::nullopt;
    }
    bool written = WriteAll(fd, record);
    if (::close(fd) != 0) written = false;
    if (!written) {
      ::unlink(infoFile.c_str());
      error = win::ERROR_DISK_FULL;
      return std::nullopt;
    }
    break;
  }
  std::string target = files + "/" + name;
  const bool folder = S_ISDIR(st.st_mode);
  if (::rename(path->c_str(), target.c_str()) == 0) {
    if (folder) NoteFolderSize(directory_, name);
    return name;
  }
  int err = errno;
  if (err == EXDEV) {
    // Another volume: copy, and remove the original only once the copy is whole.
    if (CopyTree(*path, target, err)) {
      if (RemoveTree(*path)) {
        if (folder) NoteFolderSize(directory_, name);
        return name;
      }
      // What could not be removed stays where it was. The copy stays in the trash:
      // what was removed meanwhile lives only there now.
      error = ErrorOf(errno ? errno : EACCES);
      return std::nullopt;
    }
    RemoveTree(target);
  }
  ::unlink(infoFile.c_str());
  error = ErrorOf(err);
  return std::nullopt;
}

win::DWORD MoveToTrash(const std::string& hostPath) {
  std::optional<TrashCan> can = TrashCan::For(hostPath);
  if (!can) {
    struct stat st;
    return ::lstat(hostPath.c_str(), &st) == 0 ? win::ERROR_ACCESS_DENIED : ErrorOf(errno);
  }
  // A volume trash that cannot be made: the home trash instead (the entry is
  // copied there), as the freedesktop.org trash rules allow.
  const std::string& dir = can->Directory();
  if (dir != TrashCan::Home().Directory() &&
      !(MakeDirs(dir, 0700) && MakeDir(dir + "/files", 0700) && MakeDir(dir + "/info", 0700)))
    can = TrashCan::Home();
  win::DWORD error = win::ERROR_SUCCESS;
  can->Put(hostPath, error);
  return error;
}

}  // namespace shell
