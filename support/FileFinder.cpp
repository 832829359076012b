// The recursive file finder and its listing helpers over the Windows find calls.
#include "support/FileFinder.h"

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

// Containment without regard to case; an empty text is contained in every non-empty
// file text and in no empty one.
bool ContainsText(const Text& haystack, const Text& needle) {
  if (haystack.empty()) return false;
  if (needle.empty()) return true;
  return vb::UCase(haystack).find(vb::UCase(needle)) != Text::npos;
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
  win::WIN32_FIND_DATA record;
  win::HANDLE find = win::FindFirstFileA(pattern, record);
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
    ListFindEntries(folder + mask, entries);
    AppendFileNames(entries, names);
  }
}

}  // namespace

void ListSubfolders(Text& folder, std::vector<Text>& names) {
  names.clear();
  AddBackslashInPlace(folder);
  EntryList entries;
  ListFindEntries(folder + u"*", entries);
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
      ListFindEntries(folder + u"*", listing);
      AppendSubfolderNames(listing, subfolders);
      AppendFilesByMask(folder, masks, &listing, names);
    }
    for (const Text& name : names) {
      ServiceMessages();
      files.push_back(folder + name);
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
  for (const Text& path : files) {
    std::optional<std::int64_t> length = win::GetFileLength(path);
    if (length && *length >= kSearchLimit) continue;
    if (ContainsText(ReadFileToString(path), text)) found.Add(path, u"k" + path);
  }
  return found;
}
