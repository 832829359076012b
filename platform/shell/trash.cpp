// The Recycle Bin as the freedesktop.org trash: the home trash and the trash
// folders at the top of other volumes, so the desktop's own trash shows and puts
// back what the program deleted.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/host/files.h"
#include "platform/host/fs.h"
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
  std::optional<std::string> resolved = host::RealPath(Parent(path));
  if (!resolved) return std::nullopt;
  const std::string& parent = *resolved;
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

std::string DeletionDate() {
  std::time_t now = std::time(nullptr);
  struct tm local;
  ::localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
  return buf;
}

// The whole tree by folder handles (links as links, no other mount entered); 0
// when nothing of it is left, else the errno.
int RemoveTree(const std::string& path) {
  const int err = host::RemoveTree(path);
  return err == ENOENT ? 0 : err;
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
  if (host::Status(trash + "/info/" + name + ".trashinfo", info) != 0) return;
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
          host::LinkStatus(trash + "/files/" + folder, st) != 0 || !S_ISDIR(st.st_mode))
        continue;
      text += entry + "\n";
    }
    std::fclose(f);
  }
  text += std::to_string(host::DiskUsage(trash + "/files/" + name)) + " " + std::to_string(info.st_mtime) + " " +
          Encode(name) + "\n";
  host::ReplaceFileWith(trash + "/directorysizes", text);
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
  while (!host::RealPath(homeDir) && homeDir != "/") homeDir = Parent(homeDir);
  std::string homeReal = host::RealPath(homeDir).value_or(homeDir);
  std::string top = MountPointOf(*path);
  if (MountPointOf(homeReal) == top) return home;
  std::string uid = std::to_string(host::UserId());
  std::string base = top == "/" ? std::string() : top;
  // $topdir/.Trash made by an administrator: a real folder with the sticky bit.
  struct stat st;
  std::string shared = base + "/.Trash";
  if (host::LinkStatus(shared, st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    std::string mine = shared + "/" + uid;
    if (host::EnsureFolder(mine, 0700) && host::LinkStatus(mine, st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == host::UserId())
      return TrashCan(mine, top);
  }
  return TrashCan(base + "/.Trash-" + uid, top);
}

std::optional<std::string> TrashCan::Put(const std::string& hostPath, win::DWORD& error) const {
  error = win::ERROR_SUCCESS;
  std::optional<std::string> path = Absolute(hostPath);
  struct stat st;
  const int looked = path ? host::LinkStatus(*path, st) : 0;
  if (!path || looked != 0) {
    error = path ? ErrorOf(looked) : win::ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  // The trash itself and what holds it never go into it.
  if (Under(directory_, *path)) {
    error = win::ERROR_ACCESS_DENIED;
    return std::nullopt;
  }
  std::string files = directory_ + "/files", info = directory_ + "/info";
  if (!host::EnsureFolders(directory_, 0700) || !host::EnsureFolder(files, 0700) || !host::EnsureFolder(info, 0700)) {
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
    if (host::LinkStatus(files + "/" + name, existing) == 0) continue;
    bool notWhole = false;
    const int made = host::CreateFileWith(infoFile, record, 0600, &notWhole);
    if (made == 0) break;
    if (notWhole) {
      error = win::ERROR_DISK_FULL;
      return std::nullopt;
    }
    if (made == EEXIST && n < 100000) continue;
    error = ErrorOf(made);
    return std::nullopt;
  }
  std::string target = files + "/" + name;
  const bool folder = S_ISDIR(st.st_mode);
  int err = host::Rename(*path, target);
  if (err == 0) {
    if (folder) NoteFolderSize(directory_, name);
    return name;
  }
  if (err == EXDEV) {
    // Another volume: copy, and remove the original only once the copy is whole.
    err = host::CopyTree(*path, target);
    if (err == 0) {
      const int left = RemoveTree(*path);
      if (left == 0) {
        if (folder) NoteFolderSize(directory_, name);
        return name;
      }
      // What could not be removed stays where it was. The copy stays in the trash:
      // what was removed meanwhile lives only there now.
      error = ErrorOf(left);
      return std::nullopt;
    }
    RemoveTree(target);
  }
  host::RemoveEntry(infoFile);
  error = ErrorOf(err);
  return std::nullopt;
}

win::DWORD MoveToTrash(const std::string& hostPath) {
  std::optional<TrashCan> can = TrashCan::For(hostPath);
  if (!can) {
    struct stat st;
    const int looked = host::LinkStatus(hostPath, st);
    return looked == 0 ? win::ERROR_ACCESS_DENIED : ErrorOf(looked);
  }
  // A volume trash that cannot be made: the home trash instead (the entry is
  // copied there), as the freedesktop.org trash rules allow.
  const std::string& dir = can->Directory();
  if (dir != TrashCan::Home().Directory() &&
      !(host::EnsureFolders(dir, 0700) && host::EnsureFolder(dir + "/files", 0700) &&
        host::EnsureFolder(dir + "/info", 0700)))
    can = TrashCan::Home();
  win::DWORD error = win::ERROR_SUCCESS;
  can->Put(hostPath, error);
  return error;
}

}  // namespace shell
