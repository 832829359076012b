// The recursive file finder and its listing helpers over the Windows find calls.
#include "support/FileFinder.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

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
// upper-case alike, so each byte is replaced by the first byte of its class and the
// bytes are searched as they are.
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
  }
  // An empty text is contained in every non-empty file text and in no empty one.
  // The bytes are folded in place.
  bool FoundIn(char* bytes, std::size_t count) const {
    if (count == 0 || impossible_) return false;
    if (needle_.empty()) return true;
    const std::array<unsigned char, 256>& classes = ByteClasses();
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(classes[static_cast<unsigned char>(bytes[i])]);
    return std::string_view(bytes, count).find(needle_) != std::string_view::npos;
  }

 private:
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

void ListFindEntries(const Text& pattern, std::vector<win::WIN32_FIND_DATA>& entries, bool kindsOnly) {
  win::WIN32_FIND_DATA record;
  win::HANDLE find = kindsOnly
                         ? win::FindFirstFileExA(pattern, win::FindExInfoBasic, record, win::FIND_FIRST_EX_KINDS_ONLY)
                         : win::FindFirstFileA(pattern, record);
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

void AppendFileNames(const EntryList& entries, std::vector<Text>& names) {
  for (const auto& entry : entries) {
    ServiceMessages();
    if (IsDotEntry(entry.cFileName)) continue;
    if (IsDirectoryEntry(entry) == 0) names.push_back(entry.cFileName);
  }
}

bool MatchesEveryName(const Text& mask) { return mask == u"*" || mask == u"*.*"; }

// The file names of folder (ending in "\") for each mask in turn. A mask that
// matches every name takes the folder's full listing when the caller has one, so a
// walk lists each folder once for the usual masks.
void AppendFilesByMask(const Text& folder, const Text& masks, const EntryList* fullListing,
                       std::vector<Text>& names) {
  EntryList entries;
  for (const Text& mask : SplitMasks(masks)) {
    ServiceMessages();
    // An empty item leaves the bare folder as the pattern, which names no file.
    if (mask.empty()) continue;
    if (fullListing != nullptr && MatchesEveryName(mask)) {
      AppendFileNames(*fullListing, names);
      continue;
    }
    entries.clear();
    ListFindEntries(folder + mask, entries, true);
    AppendFileNames(entries, names);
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
    std::vector<Text> subfolders;
    std::vector<Text> names;
    {
      EntryList listing;
      ListFindEntries(folder + u"*", listing, true);
      AppendSubfolderNames(listing, subfolders);
      AppendFilesByMask(folder, masks, &listing, names);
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
      FindFiles(subfolder, masks, files, false);
    }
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
