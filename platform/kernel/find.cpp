// The find calls: folder listings in NTFS order with Windows' wildcards, the 8.3
// names of a folder's entries and the short form of a path.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/host/files.h"
#include "platform/host/tree.h"
#include "platform/kernel/internal.h"

namespace {

bool MatchesAll(const Text& pattern) { return pattern == u"*" || pattern == u"*.*"; }

bool ShortChar(char16_t c) {
  if (c <= 32 || c == 0x7F) return false;
  static const Text bad = u"\"*+,/:;<=>?[\\]|.";
  return bad.find(c) == Text::npos;
}

struct FindSearch {
  std::vector<win::WIN32_FIND_DATA> entries;
  std::size_t next = 0;
};

std::mutex findMutex;
std::map<win::HANDLE, std::unique_ptr<FindSearch>>& Searches() {
  static std::map<win::HANDLE, std::unique_ptr<FindSearch>> searches;
  return searches;
}

struct Listed {
  std::string hostName;
  Text name;
  Text upper;
  struct stat st;
  bool statted = true;  // false: a plain file known from its directory entry alone
  bool mountRoot = false;
};

// Lists a host folder: every entry but "." and "..", pseudo mounts left out,
// entries that vanish meanwhile skipped, sorted in NTFS order. kindsOnly takes
// plain files from their directory entries without looking at them.
bool ListFolder(const std::string& hostDir, std::vector<Listed>& out, struct stat& dirStat, int& err,
                bool kindsOnly = false) {
  std::vector<host::ListedEntry> entries;
  if (!host::ListEntries(hostDir, entries, dirStat, err, kindsOnly)) return false;
  std::vector<Listed> items;
  items.reserve(entries.size());
  for (host::ListedEntry& entry : entries) {
    if (entry.mountRoot && entry.st.st_dev != dirStat.st_dev &&
        host::IsPseudoFileSystem(kernel::JoinHost(hostDir, entry.name)))
      continue;
    Listed item;
    item.hostName = std::move(entry.name);
    item.st = entry.st;
    item.statted = entry.statted;
    item.mountRoot = entry.mountRoot;
    item.name = cp::FromUtf8(item.hostName);
    item.upper = vb::UCase(item.name);
    items.push_back(std::move(item));
  }
  // Sorted by place (names alike without regard to case in the host's order), each
  // entry then moved once.
  std::vector<std::uint32_t> order(items.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    int c = items[a].upper.compare(items[b].upper);
    return c != 0 ? c < 0 : a < b;
  });
  out.reserve(out.size() + items.size());
  for (std::uint32_t i : order) out.push_back(std::move(items[i]));
  return true;
}

void Fill(win::WIN32_FIND_DATA& data, const std::string& hostPath, const Listed& item, const Text& shortName,
          bool kindsOnly = false) {
  data = win::WIN32_FIND_DATA();
  if (!item.statted) {
    data.dwFileAttributes = win::FILE_ATTRIBUTE_NORMAL;
    data.cFileName = cp::ThroughAnsi(item.name);
    if (data.cFileName.size() > 259) data.cFileName.resize(259);
    return;
  }
  if (kindsOnly && S_ISDIR(item.st.st_mode)) {
    // A folder's kind and whether it is a mount point: no look at its DOS attributes.
    data.dwFileAttributes = win::FILE_ATTRIBUTE_DIRECTORY;
    if (item.mountRoot) data.dwFileAttributes |= win::FILE_ATTRIBUTE_REPARSE_POINT;
  } else if (kindsOnly && S_ISREG(item.st.st_mode)) {
    data.dwFileAttributes = win::FILE_ATTRIBUTE_NORMAL;  // looked at for its length alone
  } else {
    data.dwFileAttributes = kernel::AttributesOf(hostPath, item.st, item.hostName, false, &item.mountRoot);
  }
  if (data.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT)
    data.dwReserved0 = S_ISLNK(item.st.st_mode) ? win::IO_REPARSE_TAG_SYMLINK : win::IO_REPARSE_TAG_MOUNT_POINT;
  data.ftLastWriteTime = kernel::FileTimeOf(item.st.st_mtim);
  data.ftLastAccessTime = kernel::FileTimeOf(item.st.st_atim);
  data.ftCreationTime = kernel::FileTimeOf(item.st.st_mtim);
  if (S_ISREG(item.st.st_mode)) {
    auto size = static_cast<std::uint64_t>(item.st.st_size);
    data.nFileSizeHigh = static_cast<win::DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<win::DWORD>(size & 0xFFFFFFFFu);
  }
  Text name = cp::ThroughAnsi(item.name);
  if (name.size() > 259) name.resize(259);
  data.cFileName = name;
  data.cAlternateFileName = shortName;
}

win::WIN32_FIND_DATA DotEntry(const Text& name, const struct stat& st) {
  win::WIN32_FIND_DATA data;
  data.dwFileAttributes = win::FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) data.dwFileAttributes |= win::FILE_ATTRIBUTE_READONLY;
  data.ftLastWriteTime = kernel::FileTimeOf(st.st_mtim);
  data.ftLastAccessTime = kernel::FileTimeOf(st.st_atim);
  data.ftCreationTime = kernel::FileTimeOf(st.st_mtim);
  data.cFileName = name;
  return data;
}

}  // namespace

namespace kernel {

void CloseAllSearches() {
  std::lock_guard<std::mutex> lock(findMutex);
  Searches().clear();
}

bool IsShortName(const Text& name) {
  if (name.empty() || name == u"." || name == u"..") return true;
  std::size_t dot = name.find(u'.');
  Text base = name.substr(0, dot);
  Text ext = dot == Text::npos ? Text() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != Text::npos && ext.empty()) return false;
  for (char16_t c : base + ext)
    if (!ShortChar(c) || cp::AnsiToChar(cp::CharToAnsi(c)) != c) return false;
  return true;
}

std::vector<Text> ShortNames(const std::vector<Text>& names) {
  std::vector<Text> result(names.size());
  std::vector<std::size_t> order(names.size());
  std::vector<Text> upper(names.size());
  std::unordered_set<Text> used;
  std::unordered_map<Text, unsigned> nextNumber;
  for (std::size_t i = 0; i < names.size(); ++i) {
    order[i] = i;
    upper[i] = vb::UCase(names[i]);
    if (IsShortName(names[i])) used.insert(upper[i]);
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return upper[a] < upper[b]; });
  for (std::size_t i : order) {
    if (IsShortName(names[i])) continue;
    Text u = upper[i];
    std::size_t lead = u.find_first_not_of(u'.');
    u = lead == Text::npos ? Text() : u.substr(lead);
    std::size_t dot = u.rfind(u'.');
    Text rawBase = dot == Text::npos ? u : u.substr(0, dot);
    Text rawExt = dot == Text::npos ? Text() : u.substr(dot + 1);
    auto clean = [](const Text& t, std::size_t limit) {
      Text out;
      for (char16_t c : t) {
        if (out.size() >= limit) break;
        if (c == u' ' || c == u'.') continue;
        char16_t a = cp::AnsiToChar(cp::CharToAnsi(c));
        out += (ShortChar(c) && a == c) ? c : u'_';
      }
      return out;
    };
    Text base = clean(rawBase, 6);
    Text ext = clean(rawExt, 3);
    if (base.empty()) base = u"_";
    // Names sharing a stem continue its numbering instead of trying ~1 again.
    unsigned& next = nextNumber[base + u"." + ext];
    if (next == 0) next = 1;
    for (unsigned n = next;; ++n) {
      Text tail = u"~" + cp::Ascii(std::to_string(n));
      Text candidate = base.substr(0, std::min<std::size_t>(base.size(), 8 - tail.size())) + tail;
      if (!ext.empty()) candidate += u"." + ext;
      if (used.insert(candidate).second) {
        result[i] = candidate;
        next = n + 1;
        break;
      }
    }
  }
  return result;
}

}  // namespace kernel

namespace win {

HANDLE FindFirstFileA(const Text& pattern, WIN32_FIND_DATA& data) {
  return FindFirstFileExA(pattern, FindExInfoStandard, data, 0);
}

HANDLE FindFirstFileExA(const Text& pattern, FINDEX_INFO_LEVELS level, WIN32_FIND_DATA& data, DWORD flags) {
  const bool kindsOnly = flags & FIND_FIRST_EX_KINDS_ONLY;
  const bool fileLengths = kindsOnly && (flags & FIND_FIRST_EX_FILE_LENGTHS);
  const bool wantShort = level == FindExInfoStandard && !kindsOnly;
  Text t = cp::ThroughAnsi(pattern);
  std::size_t cut = t.find_last_of(u"\\/");
  Text dirPart, mask;
  if (cut == Text::npos) {
    if (t.size() >= 2 && t[1] == u':') {
      dirPart = t.substr(0, 2);
      mask = t.substr(2);
    } else {
      dirPart = u".";
      mask = t;
    }
  } else {
    dirPart = t.substr(0, cut + 1);
    mask = t.substr(cut + 1);
  }
  for (char16_t c : mask) {
    if (c < 32 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|') {
      SetLastError(ERROR_INVALID_NAME);
      return INVALID_HANDLE_VALUE;
    }
  }
  kernel::HostPath dir;
  DWORD error = 0;
  if (!kernel::Resolve(dirPart, dir, error)) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  if (mask.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // A plain name (no wildcard) is the path itself: trailing dots and blanks dropped.
  bool wild = mask.find_first_of(u"*?") != Text::npos;
  if (!wild) {
    while (!mask.empty() && (mask.back() == u'.' || mask.back() == u' ')) mask.pop_back();
    if (mask.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
  }
  std::vector<Listed> items;
  struct stat dirStat;
  int err = 0;
  if (!wild && kernel::IsShortName(mask) && mask != u"." && mask != u"..") {
    // A plain 8.3 name found as it stands needs no listing of its folder.
    Listed item;
    item.hostName = cp::ToUtf8(mask);
    std::string hostPath = kernel::JoinHost(dir.host, item.hostName);
    if (host::LinkStatus(hostPath, item.st) == 0) {
      auto search = std::make_unique<FindSearch>();
      item.name = mask;
      item.mountRoot = S_ISDIR(item.st.st_mode) && host::IsMountRoot(hostPath);
      search->entries.emplace_back();
      Fill(search->entries.back(), hostPath, item, Text());
      data = std::move(search->entries[0]);  // each record is given out once
      search->next = 1;
      HANDLE handle = kernel::NewHandleValue();
      std::lock_guard<std::mutex> lock(findMutex);
      Searches()[handle] = std::move(search);
      return handle;
    }
  }
  if (!ListFolder(dir.host, items, dirStat, err, kindsOnly && !fileLengths)) {
    SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : kernel::ErrorFromErrno(err));
    return INVALID_HANDLE_VALUE;
  }
  bool all = MatchesAll(mask);
  // The 8.3 names, for the records and for masks that match them too.
  std::vector<Text> shortNames(items.size());
  if (wantShort || !all) {
    std::vector<Text> names;
    names.reserve(items.size());
    for (const Listed& item : items) names.push_back(item.name);
    shortNames = kernel::ShortNames(names);
  }

  auto search = std::make_unique<FindSearch>();
  Text prepared = kernel::PrepareMask(mask);
  Text upperMask = vb::UCase(mask);
  auto matches = [&](const Text& upperName, const Text& shortName) {
    if (all) return true;
    if (!wild) return upperName == upperMask || (!shortName.empty() && shortName == upperMask);
    return kernel::MaskMatches(prepared, upperName) || (!shortName.empty() && kernel::MaskMatches(prepared, shortName));
  };
  if (!dir.isRoot) {
    if (matches(u".", Text())) search->entries.push_back(DotEntry(u".", dirStat));
    if (matches(u"..", Text())) {
      struct stat parent;
      if (kindsOnly || ::stat(kernel::JoinHost(dir.host, "..").c_str(), &parent) != 0) parent = dirStat;
      search->entries.push_back(DotEntry(u"..", parent));
    }
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!matches(items[i].upper, shortNames[i])) continue;
    search->entries.emplace_back();
    // Only a full record looks at the entry again, by its path.
    const bool full = items[i].statted && !(kindsOnly && S_ISREG(items[i].st.st_mode));
    Fill(search->entries.back(), full ? kernel::JoinHost(dir.host, items[i].hostName) : std::string(), items[i],
         wantShort ? shortNames[i] : Text(), kindsOnly);
  }
  if (search->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  data = std::move(search->entries[0]);  // each record is given out once
  search->next = 1;
  HANDLE handle = kernel::NewHandleValue();
  std::lock_guard<std::mutex> lock(findMutex);
  Searches()[handle] = std::move(search);
  return handle;
}

bool FindNextFileA(HANDLE find, WIN32_FIND_DATA& data) {
  std::lock_guard<std::mutex> lock(findMutex);
  auto it = Searches().find(find);
  if (it == Searches().end()) return kernel::Fail(ERROR_INVALID_HANDLE);
  FindSearch& s = *it->second;
  if (s.next >= s.entries.size()) return kernel::Fail(ERROR_NO_MORE_FILES);
  data = std::move(s.entries[s.next++]);  // each record is given out once
  return true;
}

bool FindClose(HANDLE find) {
  std::lock_guard<std::mutex> lock(findMutex);
  if (Searches().erase(find) == 0) return kernel::Fail(ERROR_INVALID_HANDLE);
  return true;
}

Text GetShortPathNameA(const Text& path) {
  Text full;
  DWORD error = 0;
  if (!kernel::FullProgramPath(path, full, error)) {
    SetLastError(error);
    return Text();
  }
  kernel::HostPath hp;
  if (!kernel::Resolve(full, hp, error)) {
    SetLastError(error);
    return Text();
  }
  struct stat st;
  if (const int e = host::LinkStatus(hp.host, st); e != 0) {
    SetLastError(kernel::MissingError(hp, e));
    return Text();
  }
  // Walk down from the root, taking each component's name in its folder.
  Text result = full.substr(0, 3);
  Text prefix = result;
  std::size_t pos = 3;
  while (pos < full.size()) {
    std::size_t next = full.find(u'\\', pos);
    if (next == Text::npos) next = full.size();
    Text component = full.substr(pos, next - pos);
    pos = next + 1;
    kernel::HostPath folder;
    Text shortName;
    if (!kernel::IsShortName(component) && kernel::Resolve(prefix, folder, error)) {
      std::vector<Listed> items;
      struct stat ds;
      int err = 0;
      if (ListFolder(folder.host, items, ds, err)) {
        std::vector<Text> names;
        names.reserve(items.size());
        for (const Listed& item : items) names.push_back(item.name);
        std::vector<Text> shorts = kernel::ShortNames(names);
        for (std::size_t i = 0; i < names.size(); ++i)
          if (vb::EqualsText(names[i], component) || vb::EqualsText(shorts[i], component)) {
            shortName = shorts[i].empty() ? cp::ThroughAnsi(names[i]) : shorts[i];
            break;
          }
      }
    }
    if (shortName.empty()) shortName = component;
    if (result.back() != u'\\') result += u'\\';
    result += shortName;
    if (prefix.back() != u'\\') prefix += u'\\';
    prefix += component;
  }
  return result;
}

}  // namespace win
