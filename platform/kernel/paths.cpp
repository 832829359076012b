// Program paths to host paths: drive letters, relative forms, "/" as separator,
// Win32 name rules and case-insensitive matching; the last error.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/host/clock.h"
#include "platform/host/files.h"
#include "platform/host/process.h"
#include "platform/host/tree.h"
#include "platform/host/watch.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/internal.h"

namespace kernel {
void SetCurrentDirectoryText(const Text& dir);
}

namespace {

thread_local win::DWORD lastError = 0;

constexpr auto kBadNameChars = [] {
  std::array<bool, 128> bad{};
  for (int c = 0; c < 32; ++c) bad[c] = true;
  for (char c : {'<', '>', ':', '"', '|', '?', '*'}) bad[static_cast<unsigned char>(c)] = true;
  return bad;
}();

bool BadNameChar(char16_t c) { return c < 128 && kBadNameChars[c]; }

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
  if (int err = host::Status(hp.host, st); err != 0)
    return kernel::Fail(hp.parentExists && err == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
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

namespace {

// The parse stage of a program path, first step: the text through the ANSI page
// with "/" as "\", refused when empty, of MAX_PATH or more, or a network path;
// "\\?\C:\..." loses its length-lifting prefix.
bool PathText(const Text& path, Text& t, win::DWORD& error) {
  t = cp::ThroughAnsi(path);
  for (char16_t& c : t)
    if (c == u'/') c = u'\\';
  if (t.empty()) {
    error = win::ERROR_PATH_NOT_FOUND;
    return false;
  }
  // The ANSI calls take no path of MAX_PATH characters or more, as given or made full.
  if (t.size() >= win::MAX_PATH) {
    error = win::ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  if (t.size() >= 6 && t.compare(0, 4, u"\\\\?\\") == 0 && IsDriveLetter(t[4]) && t[5] == u':') t.erase(0, 4);
  if (t.size() >= 2 && t[0] == u'\\' && t[1] == u'\\') {
    error = win::ERROR_BAD_NETPATH;  // no network shares on this machine
    return false;
  }
  return true;
}

// Already full and plain (drive, "\", names without "." or ".." forms, trailing
// dots or blanks, or refused characters), as walks give their paths: such a path
// stands as it is.
bool PlainFullPath(const Text& t, bool allowWildcards) {
  if (t.size() <= 3 || !IsDriveLetter(t[0]) || t[1] != u':' || t[2] != u'\\') return false;
  std::size_t start = 3;
  const std::size_t lastSeparator = t.rfind(u'\\');
  for (std::size_t i = 3; i <= t.size(); ++i) {
    if (i < t.size() && t[i] != u'\\') {
      char16_t c = t[i];
      bool lastPart = i > lastSeparator;
      if (BadNameChar(c) && !(allowWildcards && lastPart && (c == u'*' || c == u'?'))) return false;
      continue;
    }
    std::size_t length = i - start;
    if (length == 0 || t[i - 1] == u'.' || t[i - 1] == u' ') return false;
    start = i + 1;
  }
  return true;
}

// The apply stage, first step: the drive and the rooted rest of the path, a
// relative form taken against the current folder (on the path's drive, for a
// drive-relative one).
void AnchorOnDrive(const Text& t, const Text& current, char16_t& drive, Text& rest) {
  if (t.size() >= 2 && t[1] == u':' && IsDriveLetter(t[0])) {
    drive = UpperAscii(t[0]);
    rest = t.substr(2);
    if (rest.empty() || rest[0] != u'\\') {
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
}

// The names of the rooted rest with "." and ".." folded and, as Win32 does, the
// trailing dots and blanks of each name dropped (not of a last name that may hold
// wildcards); a refused character gives ERROR_INVALID_NAME.
bool FoldNames(const Text& rest, bool allowWildcards, std::vector<Text>& parts, win::DWORD& error) {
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
  return true;
}

}  // namespace

bool FullProgramPath(const Text& path, Text& full, win::DWORD& error, bool allowWildcards) {
  Text t;
  if (!PathText(path, t, error)) return false;
  if (PlainFullPath(t, allowWildcards)) {
    full = std::move(t);
    full[0] = UpperAscii(full[0]);
    return true;  // shorter than MAX_PATH, as checked above
  }
  char16_t drive;
  Text rest;
  AnchorOnDrive(t, CurrentDirectory(), drive, rest);
  std::vector<Text> parts;
  if (!FoldNames(rest, allowWildcards, parts, error)) return false;
  full.clear();
  full += drive;
  full += u":";
  for (const Text& p : parts) full += u"\\" + p;
  if (parts.empty()) full += u"\\";
  if (full.size() >= win::MAX_PATH) {
    error = win::ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  return true;
}

namespace {

// Names of large folders, so that looking up a name that is not there (a new
// file, the existence test of a missing one) does not read the whole folder each
// time. A folder's entry is kept current by an inotify watch: the kernel queues
// the event of every create, delete and rename in the folder before the call
// that made it returns, whatever process made it, and every lookup applies the
// queued events first. Without inotify an entry is keyed by the folder's mtime and
// kept only when that mtime lies clearly before the reading began, so a change in
// the same timestamp tick cannot hide behind an unchanged key. Only local file
// systems qualify; anything else reads the folder every time.
constexpr std::size_t kCacheMinEntries = 64;     // smaller folders are cheap to read
constexpr std::size_t kCacheFolders = 32;        // folders kept at once
constexpr std::size_t kCacheNames = 1u << 21;    // names kept at once, over all folders
constexpr std::size_t kReadCounts = 4096;        // folders whose reads are counted
constexpr std::size_t kMadeFolders = 4096;       // folders made by this process, remembered
constexpr int kSmallReadsBeforeWatches = 256;    // reads of small folders before the first watch for one

struct FolderKey {
  dev_t dev;
  ino_t ino;
  bool operator<(const FolderKey& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

using NameIndex = std::unordered_map<Text, std::vector<std::string>>;

// Looks texts up by a view of them, without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(TextView text) const { return std::hash<TextView>{}(text); }
};

struct FolderNames {
  int wd = -1;                  // the folder's watch, -1 when kept by mtime alone
  std::timespec mtime = {};     // the key of an entry without a watch
  NameIndex byUpper;            // upper-cased name -> host names
  NameIndex byAnsi;             // the same through the ANSI page, for names it changes
  std::size_t count = 0;
  bool shortValid = false;
  std::unordered_map<Text, std::string> byShort;  // 8.3 name -> host name
  std::uint64_t used = 0;
};

struct FolderCache {
  int owner = 0;  // the process the watches are of
  int fd = -1;    // the set of watches
  bool inotifyFailed = false;
  bool watchesWanted = true;
  int readsBeforeWatch = kFolderReadsBeforeWatch;
  std::map<FolderKey, int> reads;  // how often each large folder was read
  // Folders this process made (host paths): a copy or a save fills them next, so
  // they are kept whatever their size, by the same rules as a large folder.
  std::unordered_set<std::string> made;
  // Reads of small folders so far. Reading one again costs a few calls; the first
  // watch of the process costs some milliseconds at its end, so small folders take
  // watches only once a run has read many of them (or holds a watch anyway).
  int smallReads = 0;
  std::map<FolderKey, FolderNames> folders;
  std::map<int, FolderKey> byWatch;
  std::size_t names = 0;
  std::uint64_t clock = 0;
  // Folders whose path was found in another letter case: the exact program form of
  // the folder -> its host path. Every folder looked in on the way there is under a
  // watch of resolvedWatches, and any event on one of them forgets them all.
  std::unordered_map<Text, std::string, TextHash, std::equal_to<>> resolved;
  std::unordered_map<int, bool> resolvedWatches;  // watch -> taken for this map alone
  std::unordered_map<std::string, int> watchedPaths;  // host folder -> its watch, while nothing changed
  // The names (upper-cased) looked up in each watched folder on the way to a kept one:
  // a change of another name there changes none of them. A short name depends on all.
  std::unordered_map<int, std::unordered_set<Text>> lookedUp;
  std::uint64_t resolvedGeneration = 0;
  // The kept folder last found as the very parent of a path, while nothing was
  // forgotten since: the next path in that folder takes it without a look in the map.
  Text parentKey;
  std::string parentHost;
  std::uint64_t parentGeneration = ~std::uint64_t{0};
};
constexpr std::size_t kResolvedFolders = 4096;
constexpr std::size_t kResolvedWatches = 1024;

std::mutex cacheMutex;
FolderCache& Cache() {
  static FolderCache cache;
  return cache;
}

void Insert(NameIndex& index, const Text& key, const std::string& host) {
  std::vector<std::string>& v = index[key];
  if (std::find(v.begin(), v.end(), host) == v.end()) v.push_back(host);
}

bool Erase(NameIndex& index, const Text& key, const std::string& host) {
  auto it = index.find(key);
  if (it == index.end()) return false;
  auto pos = std::find(it->second.begin(), it->second.end(), host);
  if (pos == it->second.end()) return false;
  it->second.erase(pos);
  if (it->second.empty()) index.erase(it);
  return true;
}

void AddName(FolderCache& c, FolderNames& f, const std::string& host) {
  Text t = cp::FromUtf8(host);
  Text up = vb::UCase(t);
  auto it = f.byUpper.find(up);
  if (it != f.byUpper.end() && std::find(it->second.begin(), it->second.end(), host) != it->second.end()) return;
  Insert(f.byUpper, up, host);
  Text ansi = cp::ThroughAnsi(t);
  if (ansi != t) Insert(f.byAnsi, vb::UCase(ansi), host);
  ++f.count;
  ++c.names;
  f.shortValid = false;
}

void RemoveName(FolderCache& c, FolderNames& f, const std::string& host) {
  Text t = cp::FromUtf8(host);
  if (!Erase(f.byUpper, vb::UCase(t), host)) return;
  Text ansi = cp::ThroughAnsi(t);
  if (ansi != t) Erase(f.byAnsi, vb::UCase(ansi), host);
  --f.count;
  --c.names;
  f.shortValid = false;
}

void DropFolder(FolderCache& c, std::map<FolderKey, FolderNames>::iterator it, bool removeWatch) {
  if (it->second.wd >= 0) {
    auto r = c.resolvedWatches.find(it->second.wd);
    if (r != c.resolvedWatches.end()) {
      r->second = true;  // the resolved folders still stand on it
      removeWatch = false;
    }
    if (removeWatch && c.fd >= 0) host::Unwatch(c.fd, it->second.wd);
    c.byWatch.erase(it->second.wd);
  }
  c.names -= it->second.count;
  c.folders.erase(it);
}

void ForgetResolved(FolderCache& c) {
  c.resolved.clear();
  c.watchedPaths.clear();
  c.lookedUp.clear();
  ++c.resolvedGeneration;
}

void DropAll(FolderCache& c) {
  host::CloseWatchSet(c.fd);  // the watches go with it
  c.fd = -1;
  c.folders.clear();
  c.byWatch.clear();
  c.names = 0;
  c.reads.clear();
  c.smallReads = 0;
  ForgetResolved(c);
  c.resolvedWatches.clear();
}

// Applies every event queued since the last call; a lost event drops everything.
void Drain(FolderCache& c) {
  if (c.fd < 0) return;
  host::ReadEvents(c.fd, [&c](const host::FolderEvent& e) {
    if (e.what & host::kEventsLost) {
      DropAll(c);
      return false;
    }
    constexpr std::uint32_t kFolderGone = host::kWatchEnded | host::kFolderRemoved | host::kUnmounted;
    auto r = c.resolvedWatches.find(e.watch);
    if (r != c.resolvedWatches.end()) {
      bool matters = true;
      auto names = c.lookedUp.find(e.watch);
      if (!e.name.empty() && !(e.what & kFolderGone) && names != c.lookedUp.end()) {
        Text changed = cp::FromUtf8(e.name);
        matters = names->second.count(u"~") || names->second.count(vb::UCase(changed)) ||
                  names->second.count(vb::UCase(cp::ThroughAnsi(changed)));
      }
      if (matters) ForgetResolved(c);
    }
    if (r != c.resolvedWatches.end() && (e.what & host::kWatchEnded)) c.resolvedWatches.erase(r);
    auto w = c.byWatch.find(e.watch);
    if (w == c.byWatch.end()) return true;
    auto f = c.folders.find(w->second);
    if (f == c.folders.end()) return true;
    if (e.what & kFolderGone) {
      DropFolder(c, f, !(e.what & host::kWatchEnded));
      return true;
    }
    if (e.name.empty()) return true;
    std::string name(e.name);
    if (e.what & (host::kEntryMade | host::kEntryMovedIn)) AddName(c, f->second, name);
    if (e.what & (host::kEntryRemoved | host::kEntryMovedOut)) RemoveName(c, f->second, name);
    return true;
  });
}

bool SameTime(const std::timespec& a, const std::timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether a folder's mtime lies far enough before now that any later change
// gets another one: timestamps come from a clock that runs up to a tick behind,
// and a file system that keeps whole seconds says so with zero nanoseconds.
bool SettledBefore(const std::timespec& mtime, const std::timespec& now) {
  std::int64_t margin = mtime.tv_nsec == 0 ? 2000000000LL : 50000000LL;
  std::int64_t m = static_cast<std::int64_t>(mtime.tv_sec) * 1000000000LL + mtime.tv_nsec;
  std::int64_t t = static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  return m + margin < t;
}

bool ReadNames(const host::FolderHandle& folder, std::vector<std::string>& out, bool fresh = false) {
  int err = 0;
  return host::ListNamesFromStart(folder, out, err, fresh);
}

// The host name in a list matching name: case-insensitively, then through the
// ANSI page, then by 8.3 name.
std::string MatchIn(const std::vector<std::string>& hostNames, const Text& name) {
  std::vector<Text> names;
  names.reserve(hostNames.size());
  for (const std::string& n : hostNames) {
    Text t = cp::FromUtf8(n);
    if (vb::EqualsText(t, name)) return n;
    names.push_back(std::move(t));
  }
  // A name the ANSI page turned into substitutes still finds its entry.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (vb::EqualsText(cp::ThroughAnsi(names[i]), name)) return hostNames[i];
  if (name.find(u'~') != Text::npos) {
    std::vector<Text> shortNames = kernel::ShortNames(names);
    for (std::size_t i = 0; i < names.size(); ++i)
      if (!shortNames[i].empty() && vb::EqualsText(shortNames[i], name)) return hostNames[i];
  }
  return std::string();
}

std::string MatchIn(FolderNames& f, const Text& name) {
  Text up = vb::UCase(name);
  auto first = [](const std::vector<std::string>& v) { return *std::min_element(v.begin(), v.end()); };
  auto it = f.byUpper.find(up);
  if (it != f.byUpper.end()) return first(it->second);
  it = f.byAnsi.find(up);
  if (it != f.byAnsi.end()) return first(it->second);
  if (name.find(u'~') == Text::npos) return std::string();
  if (!f.shortValid) {
    std::vector<std::string> hosts;
    std::vector<Text> names;
    for (const auto& [key, v] : f.byUpper)
      for (const std::string& h : v) {
        hosts.push_back(h);
        names.push_back(cp::FromUtf8(h));
      }
    std::vector<Text> shorts = kernel::ShortNames(names);
    f.byShort.clear();
    for (std::size_t i = 0; i < hosts.size(); ++i)
      if (!shorts[i].empty()) f.byShort.emplace(shorts[i], hosts[i]);
    f.shortValid = true;
  }
  auto s = f.byShort.find(up);
  return s == f.byShort.end() ? std::string() : s->second;
}

void MakeRoom(FolderCache& c, std::size_t incoming) {
  while (!c.folders.empty() && (c.folders.size() >= kCacheFolders || c.names + incoming > kCacheNames)) {
    auto oldest = c.folders.begin();
    for (auto it = c.folders.begin(); it != c.folders.end(); ++it)
      if (it->second.used < oldest->second.used) oldest = it;
    DropFolder(c, oldest, true);
  }
}

// Keeps the names of a large folder: under a watch taken before they are read
// again, or under its mtime when that is settled.
void Remember(FolderCache& c, const std::string& hostDir, const host::FolderHandle& folder, const FolderKey& key,
              const struct stat& before, const std::timespec& readStart, const std::vector<std::string>& read) {
  const bool small = read.size() < kCacheMinEntries;
  if ((small && !c.made.count(hostDir)) || read.size() > kCacheNames) return;
  FolderNames f;
  std::vector<std::string> names;
  // A watch costs the process a wait of some milliseconds in the kernel when it
  // ends, more than reading a folder a few times. A folder read again and again (one
  // that keeps changing while it is looked in, as a copy's destination does) is
  // watched; one looked in a few times (a one-off look-up; a save, which looks for
  // the target, makes its temporary file and looks for the target again) is kept by
  // its mtime.
  if (c.reads.size() >= kReadCounts) c.reads.clear();
  bool watched = ++c.reads[key] >= c.readsBeforeWatch && c.watchesWanted;
  if (small && c.fd < 0 && c.smallReads < kSmallReadsBeforeWatches) {
    ++c.smallReads;
    watched = false;
  }
  // Kept neither way: a folder that keeps changing, read too few times for a watch.
  if (!watched && !SettledBefore(before.st_mtim, readStart)) return;
  if (!host::OnLocalFileSystem(folder)) return;
  if (watched && c.fd < 0 && !c.inotifyFailed) {
    c.fd = host::OpenWatchSet();
    if (c.fd < 0) c.inotifyFailed = true;  // out of instances: mtime keys only
  }
  if (watched && c.fd >= 0) {
    int wd = host::WatchFolder(c.fd, hostDir);
    struct stat again;
    bool same = wd >= 0 && host::Status(hostDir, again) == 0 && again.st_dev == key.dev && again.st_ino == key.ino;
    if (wd >= 0 && (!same || c.byWatch.count(wd))) {
      // Another folder took the path meanwhile, or one kept already shares the watch.
      if (!same && !c.byWatch.count(wd) && !c.resolvedWatches.count(wd)) host::Unwatch(c.fd, wd);
      return;
    }
    if (wd >= 0) {
      auto r = c.resolvedWatches.find(wd);
      if (r != c.resolvedWatches.end()) r->second = false;  // now the names' watch too
    }
    if (wd >= 0) {
      // Read after the watch is in place: a change during the reading is both
      // seen here and queued, and applying it again changes nothing.
      if (!ReadNames(folder, names)) {
        host::Unwatch(c.fd, wd);
        return;
      }
      f.wd = wd;
    }
  }
  if (f.wd < 0) {
    if (!SettledBefore(before.st_mtim, readStart)) return;
    names = read;
    f.mtime = before.st_mtim;
  }
  MakeRoom(c, names.size());
  for (const std::string& n : names) AddName(c, f, n);
  f.used = ++c.clock;
  if (f.wd >= 0) c.byWatch[f.wd] = key;
  c.folders[key] = std::move(f);
}

}  // namespace

void UseFolderWatches(bool on, int readsBeforeWatch) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  DropAll(Cache());
  Cache().watchesWanted = on;
  Cache().readsBeforeWatch = readsBeforeWatch;
}

namespace {

// The cache, current: taken afresh in a forked child, queued events applied. Under cacheMutex.
// This process's id, asked again only in a forked child.
int processId = 0;
void ChildForked() { processId = 0; }

FolderCache& CurrentCache() {
  FolderCache& c = Cache();
  if (processId == 0) {
    static const bool registered = host::CallInForkedChild(ChildForked);
    (void)registered;
    processId = host::OwnProcessId();
  }
  int self = processId;
  if (c.owner != self) {
    // A forked child shares the parent's event queue: reading it would take
    // the parent's events. It starts afresh.
    DropAll(c);
    c.owner = self;
    c.inotifyFailed = false;
  }
  Drain(c);
  return c;
}

// The longest folder prefix of full (a path made full) among the kept ones;
// count is how many of full's components components it holds. Under cacheMutex.
template <typename Map>
auto LongestKept(Map& resolved, const Text& full, std::size_t components, std::size_t& count) {
  std::size_t end = full.size();
  for (std::size_t k = components; k >= 1; --k) {
    end = full.rfind(u'\\', end - 1);
    if (end == Text::npos || end < 3) break;
    auto it = resolved.find(TextView(full).substr(0, end));
    if (it != resolved.end()) {
      count = k - 1;
      return it;
    }
  }
  return resolved.end();
}

// The host folder of the longest folder prefix of full (a path made full) that was
// resolved before in another letter case; count is how many of its components
// that prefix holds, 0 when none is known. Events are applied only when a prefix
// was kept before them: other paths cost no look at the queue.
std::string ResolvedPrefix(const Text& full, std::size_t components, std::size_t& count) {
  count = 0;
  std::lock_guard<std::mutex> lock(cacheMutex);
  FolderCache& kept = Cache();
  if (kept.resolved.empty()) return std::string();  // nothing kept: no events to apply
  const std::size_t parentEnd = full.rfind(u'\\');
  const bool sameParent = kept.parentGeneration == kept.resolvedGeneration && parentEnd == kept.parentKey.size() &&
                          full.compare(0, parentEnd, kept.parentKey) == 0;
  std::size_t before = components - 1;
  auto seen = kept.resolved.end();
  if (!sameParent) {
    seen = LongestKept(kept.resolved, full, components, before);
    if (seen == kept.resolved.end()) return std::string();
  }
  const std::uint64_t generation = kept.resolvedGeneration;
  const int owner = kept.owner;
  FolderCache& c = CurrentCache();
  // Nothing forgotten meanwhile: the prefix seen before the events stands.
  if (c.resolvedGeneration == generation && c.owner == owner) {
    count = before;
    if (sameParent) return c.parentHost;
  } else {
    seen = LongestKept(c.resolved, full, components, count);
    if (seen == c.resolved.end()) {
      count = 0;
      return std::string();
    }
  }
  if (count + 1 == components) {
    c.parentKey.assign(full, 0, parentEnd);
    c.parentHost = seen->second;
    c.parentGeneration = c.resolvedGeneration;
  }
  return seen->second;
}

// Watches every folder from the drive's root down to the parent of host; the
// generation the watches start from, or nothing when a folder cannot be watched.
std::optional<std::uint64_t> WatchAncestors(const std::string& root, const std::string& host,
                                            const std::vector<Text>& names) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  FolderCache& c = CurrentCache();
  if (c.fd < 0 && !c.inotifyFailed && c.watchesWanted) {
    c.fd = host::OpenWatchSet();
    if (c.fd < 0) c.inotifyFailed = true;
  }
  if (c.fd < 0 || host.size() <= root.size() || host.compare(0, root.size(), root) != 0) return std::nullopt;
  std::vector<std::string> folders{root};
  for (std::size_t at = host.find('/', root.size() + 1); at != std::string::npos; at = host.find('/', at + 1))
    folders.push_back(host.substr(0, at));
  if (folders.size() > names.size()) return std::nullopt;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const std::string& folder = folders[i];
    Text looked = names[i].find(u'~') != Text::npos ? Text(u"~") : vb::UCase(names[i]);
    auto known = c.watchedPaths.find(folder);
    if (known != c.watchedPaths.end() && c.resolvedWatches.count(known->second)) {
      c.lookedUp[known->second].insert(std::move(looked));
      continue;
    }
    int openError = 0;
    host::FolderHandle opened = host::OpenFolder(folder, openError);
    if (!opened.IsOpen() || !host::OnLocalFileSystem(opened)) return std::nullopt;
    opened = host::FolderHandle();
    int wd = host::WatchFolder(c.fd, folder);
    if (wd < 0) return std::nullopt;
    if (!c.resolvedWatches.count(wd)) {
      if (c.resolvedWatches.size() >= kResolvedWatches) {
        if (!c.byWatch.count(wd)) host::Unwatch(c.fd, wd);
        return std::nullopt;
      }
      c.resolvedWatches.emplace(wd, !c.byWatch.count(wd));
    }
    c.watchedPaths[folder] = wd;
    c.lookedUp[wd].insert(std::move(looked));
  }
  return c.resolvedGeneration;
}

void RememberResolved(const Text& folder, const std::string& host, std::uint64_t generation) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  FolderCache& c = CurrentCache();
  // A change seen since the watches were taken may have come too late for the walk.
  if (c.resolvedGeneration != generation) return;
  if (c.resolved.size() >= kResolvedFolders || folder == c.parentKey) c.parentGeneration = ~std::uint64_t{0};
  if (c.resolved.size() >= kResolvedFolders) c.resolved.clear();
  c.resolved[folder] = host;
}

}  // namespace

void FolderMade(const std::string& hostPath) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  FolderCache& c = Cache();
  if (c.made.size() >= kMadeFolders) c.made.clear();
  c.made.insert(hostPath);
}

std::string FindInFolder(const std::string& hostDir, const Text& name, const struct stat* folderStat) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  FolderCache& c = CurrentCache();
  struct stat st;
  if (!c.folders.empty() && (folderStat ? (st = *folderStat, true) : host::Status(hostDir, st) == 0)) {
    auto it = c.folders.find(FolderKey{st.st_dev, st.st_ino});
    if (it != c.folders.end()) {
      if (it->second.wd >= 0 || SameTime(it->second.mtime, st.st_mtim)) {
        it->second.used = ++c.clock;
        return MatchIn(it->second, name);
      }
      DropFolder(c, it, true);
    }
  }
  int openError = 0;
  host::FolderHandle folder = host::OpenFolderFollowingLink(hostDir, openError);
  if (!folder.IsOpen() || host::FolderStatus(folder, st) != 0) return std::string();
  FolderKey key{st.st_dev, st.st_ino};
  const std::timespec readStart = host::WallClockNow();
  std::vector<std::string> hostNames;
  std::string found;
  if (ReadNames(folder, hostNames, true)) {
    found = MatchIn(hostNames, name);
    Remember(c, hostDir, folder, key, st, readStart, hostNames);
  }
  return found;
}

namespace {

// The parse stage of a resolution: the path made full, its drive and the number
// of names below the drive's root.
struct PathToResolve {
  Text full;
  const host::DriveMapping* drive = nullptr;
  std::size_t components = 0;
};

bool ParseForResolve(const Text& path, bool allowWildcards, PathToResolve& p, win::DWORD& error) {
  if (!FullProgramPath(path, p.full, error, allowWildcards)) return false;
  p.drive = host::FindDrive(static_cast<char>(p.full[0]));
  if (!p.drive) {
    error = win::ERROR_PATH_NOT_FOUND;
    return false;
  }
  p.components = static_cast<std::size_t>(std::count(p.full.begin() + 2, p.full.end(), u'\\'));
  return true;
}

// The path as given, in one conversion: mostly it is there in this very case.
// exact becomes its host form; true when lstat finds it (out then holds it), else
// lstatError is what it said.
bool LookUpExact(const PathToResolve& p, std::string& exact, HostPath& out, int& lstatError) {
  // A "\\" byte is never part of a longer UTF-8 sequence, so it turns into "/" after.
  exact.reserve(exact.size() + p.full.size());
  if (exact.empty() || exact.back() != '/') exact += '/';
  const std::size_t start = exact.size();
  cp::AppendUtf8(exact, TextView(p.full).substr(3));
  std::replace(exact.begin() + static_cast<std::ptrdiff_t>(start), exact.end(), '\\', '/');
  struct stat st;
  if ((lstatError = host::LinkStatus(exact, st)) != 0) return false;
  out.host = std::move(exact);
  out.statKnown = true;
  out.st = st;
  return true;
}

// A walk down the names: the host folder reached, the first name it looks at, and
// whether a folder on the way was found in another letter case.
struct NameWalk {
  std::string current;
  std::size_t from = 0;
  bool folderMatched = false;
  std::string parentHost;  // the last name's folder, kept for remembering
  // Where the walk starts at the exact form's own folder: that folder's stat, and
  // what the exact form's lstat said (the last name's first look, already taken).
  bool atExactParent = false;
  struct stat parentStat = {};
  int exactError = 0;
};

// The walk's names; below a kept parent only the last one is looked at (the
// others stay empty).
std::vector<Text> NamesToWalk(const PathToResolve& p, bool lastOnly) {
  std::vector<Text> parts;
  parts.reserve(p.components);
  const Text& full = p.full;
  for (std::size_t pos = 3; pos < full.size();) {
    std::size_t next = full.find(u'\\', pos);
    if (next == Text::npos) next = full.size();
    if (lastOnly && next != full.size()) parts.emplace_back();
    else parts.push_back(full.substr(pos, next - pos));
    pos = next + 1;
  }
  return parts;
}

// Where the walk starts: mostly only the last name is missing or in another case
// (a new file), and the folders above then need no walk of their own.
NameWalk StartOfWalk(const PathToResolve& p, const std::vector<Text>& parts, const std::string& exact,
                     std::size_t known, std::string& keptHost) {
  NameWalk walk;
  walk.current = p.drive->hostRoot;
  if (parts.size() <= 1) return walk;
  if (known > 0) {
    walk.current = std::move(keptHost);
    walk.from = known;
    walk.folderMatched = known + 1 < parts.size();  // the parent itself is kept too
    return walk;
  }
  std::string parent = exact.substr(0, exact.rfind('/'));
  struct stat st;
  if (host::Status(parent, st) == 0 && S_ISDIR(st.st_mode)) {
    walk.current = parent;
    walk.from = parts.size() - 1;
    walk.atExactParent = true;
    walk.parentStat = st;
  }
  return walk;
}

// The apply stage's walk: each name looked up in its folder, exactly first, then
// without regard to case; a missing folder ends it with the rest appended.
void WalkNames(const std::vector<Text>& parts, bool allowWildcards, bool remember, NameWalk& walk, HostPath& out) {
  std::string& current = walk.current;
  struct stat st;
  for (std::size_t i = walk.from; i < parts.size(); ++i) {
    std::string given = cp::ToUtf8(parts[i]);
    std::string candidate = JoinHost(current, given);
    bool last = i + 1 == parts.size();
    if (last && remember && walk.folderMatched) walk.parentHost = current;  // only the remembering needs it
    // Below the exact form's own folder the last name is the exact form itself,
    // whose lstat has just failed.
    const bool lookedAt = last && walk.atExactParent && i == walk.from;
    const int lstatError = lookedAt ? walk.exactError : host::LinkStatus(candidate, st);
    if (lstatError == 0) {
      current = std::move(candidate);
      if (last) {
        out.statKnown = true;
        out.st = st;
      }
      continue;
    }
    bool wild = last && allowWildcards;
    std::string match = (lstatError == ENOENT && !wild)
                            ? FindInFolder(current, parts[i], lookedAt ? &walk.parentStat : nullptr)
                            : std::string();
    if (!match.empty()) {
      current = JoinHost(current, match);
      if (!last) walk.folderMatched = true;
      continue;
    }
    current = std::move(candidate);
    if (last) {
      out.statKnown = true;
      out.statError = lstatError;
    } else {
      out.parentExists = false;
      for (std::size_t j = i + 1; j < parts.size(); ++j) current = JoinHost(current, cp::ToUtf8(parts[j]));
      break;
    }
  }
}

bool ResolvePath(const Text& path, HostPath& out, win::DWORD& error, bool allowWildcards, bool remember,
                 bool useKept = true);

// A folder found in another letter case is kept only when a second walk under the
// watches finds the same folder.
void RememberWalk(const PathToResolve& p, const std::string& parentHost, const std::vector<Text>& parts) {
  std::optional<std::uint64_t> generation = WatchAncestors(p.drive->hostRoot, parentHost, parts);
  Text folder = p.full.substr(0, p.full.rfind(u'\\'));
  HostPath again;
  win::DWORD ignored = 0;
  struct stat folderStat;
  if (generation && ResolvePath(folder, again, ignored, false, false) && again.host == parentHost &&
      host::Status(parentHost, folderStat) == 0 && S_ISDIR(folderStat.st_mode))
    RememberResolved(folder, parentHost, *generation);
}

// Resolve's work: the path parsed, then looked up on the host; remember lets it
// keep a folder found in another letter case.
bool ResolvePath(const Text& path, HostPath& out, win::DWORD& error, bool allowWildcards, bool remember, bool useKept) {
  PathToResolve p;
  if (!ParseForResolve(path, allowWildcards, p, error)) return false;
  const host::DriveMapping* drive = p.drive;
  out = HostPath();
  out.drive = drive->letter;
  std::string exact;
  exact.reserve(drive->hostRoot.size() + p.full.size() + 1);
  exact = drive->hostRoot;
  out.isRoot = p.full.size() <= 3;
  if (out.isRoot) {
    out.host = exact;
    return true;
  }
  out.lastName = p.full.substr(p.full.rfind(u'\\') + 1);
  // A folder given in another letter case, found before: its walk is known. While
  // it is kept, no folder of the exact form can have come into being on the way, so
  // neither the exact path nor the exact parent needs a look.
  std::size_t known = 0;
  std::string keptHost;
  if (useKept && p.components > 1) {
    keptHost = ResolvedPrefix(p.full, p.components, known);
    if (known > 0 && keptHost.compare(0, drive->hostRoot.size(), drive->hostRoot) != 0) known = 0;
  }
  int exactError = 0;
  if (known == 0 && LookUpExact(p, exact, out, exactError)) return true;
  const std::vector<Text> parts = NamesToWalk(p, known > 0 && known + 1 == p.components);
  NameWalk walk = StartOfWalk(p, parts, exact, known, keptHost);
  walk.exactError = exactError;
  WalkNames(parts, allowWildcards, remember, walk, out);
  out.host = std::move(walk.current);
  if (remember && walk.folderMatched && out.parentExists) RememberWalk(p, walk.parentHost, parts);
  return true;
}

}  // namespace

bool Resolve(const Text& path, HostPath& out, win::DWORD& error, bool allowWildcards) {
  return ResolvePath(path, out, error, allowWildcards, true);
}

bool LstatOf(const HostPath& path, struct stat& st, int& err) {
  if (path.statKnown) {
    err = path.statError;
    if (err != 0) return false;
    st = path.st;
    return true;
  }
  err = host::LinkStatus(path.host, st);
  return err == 0;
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
  err = host::Status(path.host, st);
  return err == 0;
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
