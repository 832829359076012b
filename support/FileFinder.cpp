// The recursive file finder and its listing helpers over the Windows find calls.
#include "support/FileFinder.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/forms.h"
#include "support/FileIO.h"
#include "support/FolderScan.h"
#include "support/PathText.h"

namespace {

bool servicing = true;

// After every entry: windows stay responsive during long walks.
inline void ServiceMessages() {
  if (servicing) ui::DoEvents();
}

bool IsDotEntry(const Text& name) { return name == u"." || name == u".."; }

constexpr std::int64_t kSearchLimit = 1048576;

// Case-insensitive containment over file bytes without turning them into text: two
// bytes of the ANSI page are equal without regard to case when their characters
// upper-case alike, so each byte stands for the first byte of its class. Sixteen
// places at a time are tested for the needle's two rarest classes at their distance
// in the needle; only where both stand is the whole needle compared class by class.
class FoldedSearch {
 public:
  explicit FoldedSearch(const Text& needle) {
    const std::array<unsigned char, 256>& classes = ByteClasses();
    for (char16_t ch : needle) {
      const char16_t upper = vb::UCaseChar(ch);
      std::optional<unsigned char> byte;
      for (int b = 0; b < 256 && !byte; ++b)
        if (vb::UCaseChar(cp::AnsiToChar(static_cast<unsigned char>(b))) == upper) byte = classes[b];
      // A character no byte of the page reads as is in no file.
      if (!byte) {
        impossible_ = true;
        return;
      }
      needle_.push_back(static_cast<char>(*byte));
    }
    if (needle_.empty()) return;
    std::vector<int> cost(needle_.size(), 0);
    for (std::size_t k = 0; k < needle_.size(); ++k)
      for (int b = 0; b < 256; ++b)
        if (classes[b] == static_cast<unsigned char>(needle_[k])) cost[k] += Commonness(static_cast<unsigned char>(b));
    for (std::size_t k = 0; k < needle_.size(); ++k)
      if (cost[k] < cost[rare_[0]]) rare_[0] = k;
    rare_[1] = rare_[0];
    for (std::size_t k = 0; k < needle_.size(); ++k)
      if (k != rare_[0] && (rare_[1] == rare_[0] || cost[k] < cost[rare_[1]])) rare_[1] = k;
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 256; ++b)
        if (classes[b] == static_cast<unsigned char>(needle_[rare_[a]]))
          members_[a].push_back(static_cast<unsigned char>(b));
  }
  // An empty text is contained in every non-empty file text and in no empty one.
  bool FoundIn(const char* bytes, std::size_t count) const {
    if (count == 0 || impossible_) return false;
    if (needle_.empty()) return true;
    const std::size_t length = needle_.size();
    if (count < length) return false;
    const auto* u = reinterpret_cast<const unsigned char*>(bytes);
    const std::size_t lastStart = count - length;
    std::size_t i = 0;
    // Sixteen starts at a time, while the loads stay inside the bytes: a start i
    // reads up to i + length - 1.
    for (; i + 16 <= lastStart + 1; i += 16) {
      const Lanes hits = Members(Load(u + i + rare_[0]), members_[0]) & Members(Load(u + i + rare_[1]), members_[1]);
      if (!Any(hits)) continue;
      for (std::size_t j = 0; j < 16; ++j)
        if (hits[j] && MatchesAt(u + i + j)) return true;
    }
    for (; i <= lastStart; ++i)
      if (MatchesAt(u + i)) return true;
    return false;
  }

 private:
  using Lanes = unsigned char __attribute__((vector_size(16)));

  static Lanes Load(const unsigned char* at) {
    Lanes v;
    std::memcpy(&v, at, sizeof v);
    return v;
  }
  // Lanes holding one of the bytes: all ones; the others zero.
  static Lanes Members(Lanes v, const std::vector<unsigned char>& bytes) {
    Lanes found = {};
    for (unsigned char b : bytes) found |= reinterpret_cast<Lanes>(v == b);
    return found;
  }
  static bool Any(Lanes v) {
    std::uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    return (halves[0] | halves[1]) != 0;
  }
  bool MatchesAt(const unsigned char* start) const {
    const std::array<unsigned char, 256>& classes = ByteClasses();
    for (std::size_t j = 0; j < needle_.size(); ++j)
      if (classes[start[j]] != static_cast<unsigned char>(needle_[j])) return false;
    return true;
  }
  // How often a byte stands in everyday text, roughly: letters by their frequency in
  // English and Russian, blanks and line ends most of all, zeros for binary files.
  static int Commonness(unsigned char b) {
    static const int latin[26] = {82, 15, 28, 43, 127, 22, 20, 61, 70, 2,  8, 40, 24,
                                  67, 75, 19, 1,  60,  63, 91, 28, 10, 24, 2, 20, 1};
    if (b == ' ') return 180;
    if (b == '\r' || b == '\n' || b == 0) return 40;
    if (b >= 'a' && b <= 'z') return latin[b - 'a'];
    if (b >= 'A' && b <= 'Z') return latin[b - 'A'] / 8 + 1;
    if (b >= '0' && b <= '9') return 12;
    if (b >= 0xE0) return 30;  // Cyrillic small letters
    if (b >= 0xC0) return 4;   // Cyrillic capitals
    if (b == '.' || b == ',') return 15;
    return 3;
  }
  static const std::array<unsigned char, 256>& ByteClasses() {
    static const std::array<unsigned char, 256> classes = [] {
      std::array<char16_t, 256> upper{};
      for (int b = 0; b < 256; ++b) upper[b] = vb::UCaseChar(cp::AnsiToChar(static_cast<unsigned char>(b)));
      std::array<unsigned char, 256> first{};
      for (int b = 0; b < 256; ++b) {
        int c = 0;
        while (upper[c] != upper[b]) ++c;
        first[b] = static_cast<unsigned char>(c);
      }
      return first;
    }();
    return classes;
  }
  std::string needle_;
  std::size_t rare_[2] = {0, 0};           // the needle's places of its two rarest classes
  std::vector<unsigned char> members_[2];  // the bytes of those classes
  bool impossible_ = false;
};

// The whole file's bytes into buffer, which holds kSearchLimit bytes; the count
// read, or nullopt when the file cannot be opened or read, or is 1 MiB or longer.
std::optional<std::size_t> ReadSmallFile(const Text& path, char* buffer) {
  win::HANDLE file =
      win::CreateFileA(path, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, win::OPEN_EXISTING);
  if (file == win::INVALID_HANDLE_VALUE) return std::nullopt;
  std::int64_t length = 0;
  win::DWORD got = 0;
  bool ok = win::GetFileSizeEx(file, &length) && length < kSearchLimit &&
            (length == 0 || win::ReadFileAt(file, 0, buffer, static_cast<win::DWORD>(length), &got));
  win::CloseHandle(file);
  if (!ok) return std::nullopt;
  return got;
}

}  // namespace

void SetFinderMessageServicing(bool on) { servicing = on; }

int IsDirectoryEntry(const win::WIN32_FIND_DATA& entry) {
  return (entry.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0;
}

std::int32_t ArrayUpperBound(const std::vector<Text>& items) {
  return static_cast<std::int32_t>(items.size()) - 1;
}

std::int32_t EntryArrayUpperBound(const std::vector<win::WIN32_FIND_DATA>& entries) {
  return static_cast<std::int32_t>(entries.size()) - 1;
}

void ListFindEntries(const Text& pattern, std::vector<win::WIN32_FIND_DATA>& entries) {
  ListFindEntries(pattern, entries, false);
}

namespace {

// What a walk's listing of its folders needs to know of each file.
enum class Look { Full, Kinds, KindsAndLengths };

void ListFindEntriesBy(const Text& pattern, std::vector<win::WIN32_FIND_DATA>& entries, Look look) {
  win::WIN32_FIND_DATA record;
  win::HANDLE find = win::INVALID_HANDLE_VALUE;
  if (look == Look::Full) {
    find = win::FindFirstFileA(pattern, record);
  } else {
    win::DWORD flags = win::FIND_FIRST_EX_KINDS_ONLY;
    if (look == Look::KindsAndLengths) flags |= win::FIND_FIRST_EX_FILE_LENGTHS;
    find = win::FindFirstFileExA(pattern, win::FindExInfoBasic, record, flags);
  }
  if (find == win::INVALID_HANDLE_VALUE) return;
  entries.clear();
  entries.push_back(std::move(record));
  for (;;) {
    win::WIN32_FIND_DATA next;
    if (!win::FindNextFileA(find, next)) break;
    ServiceMessages();
    entries.push_back(std::move(next));
  }
  win::FindClose(find);
}

}  // namespace

void ListFindEntries(const Text& pattern, std::vector<win::WIN32_FIND_DATA>& entries, bool kindsOnly) {
  ListFindEntriesBy(pattern, entries, kindsOnly ? Look::Kinds : Look::Full);
}

namespace {

using EntryList = std::vector<win::WIN32_FIND_DATA>;

// The mask items exactly as they stand between the ";" (empty masks: "*").
std::vector<Text> SplitMasks(const Text& masks) {
  std::vector<Text> items;
  if (masks.empty()) {
    items.push_back(u"*");
    return items;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t semicolon = masks.find(u';', start);
    if (semicolon == Text::npos) {
      items.push_back(masks.substr(start));
      return items;
    }
    items.push_back(masks.substr(start, semicolon - start));
    start = semicolon + 1;
  }
}

void AppendSubfolderNames(EntryList& entries, std::vector<Text>& names) {
  for (auto& entry : entries) {
    ServiceMessages();
    if (IsDotEntry(entry.cFileName)) continue;
    // A link or mount point is never descended into: walks stay finite with loops.
    if (IsDirectoryEntry(entry) == 1 && (entry.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT) == 0)
      names.push_back(entry.cFileName);
  }
}

// lengths, when given, gets each name's length beside it.
void AppendFileNames(const EntryList& entries, std::vector<Text>& names, std::vector<std::int64_t>* lengths) {
  for (const auto& entry : entries) {
    ServiceMessages();
    if (IsDotEntry(entry.cFileName)) continue;
    if (IsDirectoryEntry(entry) != 0) continue;
    names.push_back(entry.cFileName);
    if (!lengths) continue;
    const bool link = entry.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT;  // its record is the link's
    const auto length = static_cast<std::int64_t>((static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) |
                                                  entry.nFileSizeLow);
    lengths->push_back(link ? -1 : length);
  }
}

bool MatchesEveryName(const Text& mask) { return mask == u"*" || mask == u"*.*"; }

// The file names of folder (ending in "\") for each mask in turn. A mask that
// matches every name takes the folder's full listing when the caller has one, so a
// walk lists each folder once for the usual masks.
void AppendFilesByMask(const Text& folder, const Text& masks, const EntryList* fullListing, std::vector<Text>& names,
                       std::vector<std::int64_t>* lengths = nullptr) {
  EntryList entries;
  for (const Text& mask : SplitMasks(masks)) {
    ServiceMessages();
    // An empty item leaves the bare folder as the pattern, which names no file.
    if (mask.empty()) continue;
    if (fullListing != nullptr && MatchesEveryName(mask)) {
      AppendFileNames(*fullListing, names, lengths);
      continue;
    }
    entries.clear();
    ListFindEntriesBy(folder + mask, entries, lengths ? Look::KindsAndLengths : Look::Kinds);
    AppendFileNames(entries, names, lengths);
  }
}

// FindFiles' walk below folder (which ends in "\\"), lengths beside the files when given.
void Walk(const Text& folder, const Text& masks, std::vector<Text>& files, std::vector<std::int64_t>* lengths) {
  std::vector<Text> subfolders;
  std::vector<Text> names;
  {
    EntryList listing;
    ListFindEntriesBy(folder + u"*", listing, lengths ? Look::KindsAndLengths : Look::Kinds);
    AppendSubfolderNames(listing, subfolders);
    AppendFilesByMask(folder, masks, &listing, names, lengths);
  }
  for (const Text& name : names) {
    ServiceMessages();
    // In room of its exact size (folder + name gives it twice what it needs): a
    // walk's list holds every path at once.
    Text path;
    path.reserve(folder.size() + name.size());
    path.append(folder).append(name);
    files.push_back(std::move(path));
  }
  names.clear();
  names.shrink_to_fit();
  for (const Text& name : subfolders) {
    ServiceMessages();
    Text subfolder = folder + name;
    AddBackslashInPlace(subfolder);
    Walk(subfolder, masks, files, lengths);
  }
}

}  // namespace

void ListSubfolders(Text& folder, std::vector<Text>& names) {
  names.clear();
  AddBackslashInPlace(folder);
  EntryList entries;
  ListFindEntries(folder + u"*", entries, true);
  AppendSubfolderNames(entries, names);
}

void ListFilesByMask(Text& folder, const Text& masks, std::vector<Text>& names) {
  names.clear();
  AddBackslashInPlace(folder);
  AppendFilesByMask(folder, masks, nullptr, names);
}

void FindFiles(Text& folder, const Text& masks, std::vector<Text>& files, bool topLevel) {
  if (topLevel) files.assign(1, Text());
  if (!folder.empty()) {
    AddBackslashInPlace(folder);
    Walk(folder, masks, files, nullptr);
  }
  if (topLevel) {
    ClearScanResults();
    // A handler run during the walk may have emptied the caller's list.
    std::vector<Text> paths;
    if (files.size() > 1) paths.assign(files.begin() + 1, files.end());
    std::vector<Text> bareNames;
    bareNames.reserve(paths.size());
    for (const Text& path : paths) bareNames.push_back(FileNameOf(path));
    ScanFiles = std::move(paths);
    ScanNames = std::move(bareNames);
  }
}

void FindFilesWithLengths(Text& folder, const Text& masks, std::vector<Text>& files,
                          std::vector<std::int64_t>& lengths) {
  if (folder.empty()) return;
  AddBackslashInPlace(folder);
  Walk(folder, masks, files, &lengths);
}

Collection FindFilesContainingText(const Text& text, const Text& folder, const Text& masks) {
  Collection found;
  Text workingFolder = folder;
  std::vector<Text> files;
  FindFiles(workingFolder, masks, files, false);
  const FoldedSearch search(text);
  std::vector<char> buffer(static_cast<std::size_t>(kSearchLimit));
  for (const Text& path : files) {
    // A file that cannot be read counts as empty; one of 1 MiB or more is not read.
    std::optional<std::size_t> count = ReadSmallFile(path, buffer.data());
    if (count && search.FoundIn(buffer.data(), *count)) found.Add(path, u"k" + path);
  }
  return found;
}
