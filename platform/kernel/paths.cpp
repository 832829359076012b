// Program paths to host paths: drive letters, relative forms, "/" as separator,
// Win32 name rules and case-insensitive matching; the last error.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/internal.h"

namespace kernel {
void SetCurrentDirectoryText(const Text& dir);
}

namespace {

thread_local win::DWORD lastError = 0;

bool BadNameChar(char16_t c) {
  return c < 32 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool IsDriveLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

namespace win {

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

Text GetCurrentDirectoryA() { return kernel::CurrentDirectory(); }

bool SetCurrentDirectoryA(const Text& path) {
  kernel::HostPath hp;
  DWORD error = 0;
  if (!kernel::Resolve(path, hp, error)) return kernel::Fail(error);
  struct stat st;
  if (::stat(hp.host.c_str(), &st) != 0)
    return kernel::Fail(hp.parentExists && errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
  if (!S_ISDIR(st.st_mode)) return kernel::Fail(ERROR_DIRECTORY);
  Text full;
  kernel::FullProgramPath(path, full, error);
  kernel::SetCurrentDirectoryText(full);
  return true;
}

}  // namespace win

namespace kernel {

bool Fail(win::DWORD code) {
  win::SetLastError(code);
  return false;
}

win::DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0: return win::ERROR_SUCCESS;
    case ENOENT: return win::ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return win::ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case EISDIR: return win::ERROR_ACCESS_DENIED;
    case EEXIST: return win::ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return win::ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return win::ERROR_DISK_FULL;
    case EXDEV: return win::ERROR_NOT_SAME_DEVICE;
    case ENAMETOOLONG: return win::ERROR_FILENAME_EXCED_RANGE;
    case ELOOP: return win::ERROR_CANT_RESOLVE_FILENAME;
    case ENOMEM: return win::ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return win::ERROR_INVALID_HANDLE;
    case EINVAL: return win::ERROR_INVALID_PARAMETER;
    case EMFILE:
    case ENFILE: return win::ERROR_TOO_MANY_OPEN_FILES;
    case EAGAIN: return win::ERROR_SHARING_VIOLATION;
    default: return win::ERROR_GEN_FAILURE;
  }
}

bool FullProgramPath(const Text& path, Text& full, win::DWORD& error, bool allowWildcards) {
  Text t = cp::ThroughAnsi(path);
  for (char16_t& c : t)
    if (c == u'/') c = u'\\';
  if (t.empty()) {
    error = win::ERROR_PATH_NOT_FOUND;
    return false;
  }
  // \\?\C:\... is the same path without its length-lifting prefix.
  if (t.size() >= 6 && t.compare(0, 4, u"\\\\?\\") == 0 && IsDriveLetter(t[4]) && t[5] == u':') t.erase(0, 4);
  if (t.size() >= 2 && t[0] == u'\\' && t[1] == u'\\') {
    error = win::ERROR_BAD_NETPATH;  // no network shares on this machine
    return false;
  }
  const Text& current = CurrentDirectory();
  char16_t drive;
  Text rest;
  if (t.size() >= 2 && t[1] == u':' && IsDriveLetter(t[0])) {
    drive = UpperAscii(t[0]);
    rest = t.substr(2);
    if (rest.empty() || rest[0] != u'\\') {
      // Drive-relative: against the current folder when it is on that drive.
      Text base = (!current.empty() && UpperAscii(current[0]) == drive) ? current.substr(2) : Text(u"\\");
      rest = base + u"\\" + rest;
    }
  } else if (t[0] == u'\\') {
    drive = current.empty() ? u'C' : UpperAscii(current[0]);
    rest = t;
  } else {
    drive = current.empty() ? u'C' : UpperAscii(current[0]);
    rest = (current.size() > 2 ? current.substr(2) : Text(u"\\")) + u"\\" + t;
  }
  std::vector<Text> parts;
  std::size_t pos = 0;
  while (pos <= rest.size()) {
    std::size_t next = rest.find(u'\\', pos);
    if (next == Text::npos) next = rest.size();
    Text part = rest.substr(pos, next - pos);
    bool last = next == rest.size();
    pos = next + 1;
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    bool wild = allowWildcards && last;
    if (!wild) {
      // Win32 drops trailing dots and blanks of a name.
      while (!part.empty() && (part.back() == u'.' || part.back() == u' ')) part.pop_back();
      if (part.empty()) continue;
    }
    for (char16_t c : part) {
      if (BadNameChar(c) && !(wild && (c == u'*' || c == u'?'))) {
        error = win::ERROR_INVALID_NAME;
        return false;
      }
    }
    parts.push_back(part);
  }
  full.clear();
  full += drive;
  full += u":";
  for (const Text& p : parts) full += u"\\" + p;
  if (parts.empty()) full += u"\\";
  return true;
}

std::string FindInFolder(const std::string& hostDir, const Text& name) {
  DIR* dir = ::opendir(hostDir.c_str());
  if (!dir) return std::string();
  std::vector<std::string> hostNames;
  std::vector<Text> names;
  std::string found;
  while (struct dirent* e = ::readdir(dir)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    Text t = cp::FromUtf8(n);
    if (vb::EqualsText(t, name)) {
      found = n;
      break;
    }
    hostNames.push_back(std::move(n));
    names.push_back(std::move(t));
  }
  ::closedir(dir);
  if (!found.empty()) return found;
  // A name the ANSI page turned into substitutes still finds its entry.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (vb::EqualsText(cp::ThroughAnsi(names[i]), name)) return hostNames[i];
  if (name.find(u'~') != Text::npos) {
    std::vector<Text> shortNames = ShortNames(names);
    for (std::size_t i = 0; i < names.size(); ++i)
      if (!shortNames[i].empty() && vb::EqualsText(shortNames[i], name)) return hostNames[i];
  }
  return std::string();
}

bool Resolve(const Text& path, HostPath& out, win::DWORD& error, bool allowWildcards) {
  Text full;
  if (!FullProgramPath(path, full, error, allowWildcards)) return false;
  const host::DriveMapping* drive = host::FindDrive(static_cast<char>(full[0]));
  if (!drive) {
    error = win::ERROR_PATH_NOT_FOUND;
    return false;
  }
  out = HostPath();
  out.drive = drive->letter;
  std::vector<Text> parts;
  for (std::size_t pos = 3; pos < full.size();) {
    std::size_t next = full.find(u'\\', pos);
    if (next == Text::npos) next = full.size();
    parts.push_back(full.substr(pos, next - pos));
    pos = next + 1;
  }
  out.isRoot = parts.empty();
  if (!parts.empty()) out.lastName = parts.back();

  std::string exact = drive->hostRoot;
  for (const Text& p : parts) exact = JoinHost(exact, cp::ToUtf8(p));
  struct stat st;
  if (parts.empty()) {
    out.host = exact;
    return true;
  }
  if (::lstat(exact.c_str(), &st) == 0) {
    out.host = exact;
    out.statKnown = true;
    out.st = st;
    return true;
  }
  std::string current = drive->hostRoot;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string given = cp::ToUtf8(parts[i]);
    std::string candidate = JoinHost(current, given);
    bool last = i + 1 == parts.size();
    if (::lstat(candidate.c_str(), &st) == 0) {
      current = candidate;
      if (last) {
        out.statKnown = true;
        out.st = st;
      }
      continue;
    }
    int lstatError = errno;
    bool wild = last && allowWildcards;
    std::string match = (lstatError == ENOENT && !wild) ? FindInFolder(current, parts[i]) : std::string();
    if (!match.empty()) {
      current = JoinHost(current, match);
      continue;
    }
    current = candidate;
    if (last) {
      out.statKnown = true;
      out.statError = lstatError;
    } else {
      out.parentExists = false;
      for (std::size_t j = i + 1; j < parts.size(); ++j) current = JoinHost(current, cp::ToUtf8(parts[j]));
      break;
    }
  }
  out.host = current;
  return true;
}

bool LstatOf(const HostPath& path, struct stat& st, int& err) {
  if (path.statKnown) {
    err = path.statError;
    if (err != 0) return false;
    st = path.st;
    return true;
  }
  if (::lstat(path.host.c_str(), &st) == 0) return true;
  err = errno;
  return false;
}

bool StatOf(const HostPath& path, struct stat& st, int& err) {
  if (path.statKnown && path.statError == 0 && !S_ISLNK(path.st.st_mode)) {
    st = path.st;
    return true;
  }
  if (path.statKnown && path.statError != 0) {
    err = path.statError;  // no entry at all, so nothing to follow
    return false;
  }
  if (::stat(path.host.c_str(), &st) == 0) return true;
  err = errno;
  return false;
}

}  // namespace kernel

namespace host {

std::optional<std::string> ToHostPath(const Text& path) {
  kernel::HostPath hp;
  win::DWORD error = 0;
  if (!kernel::Resolve(path, hp, error)) return std::nullopt;
  return hp.host;
}

}  // namespace host
