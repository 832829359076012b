// Breadth-first folder-tree scan, the scan lists and the empty-folder search.
#include "support/FolderScan.h"

#include <unordered_map>

#include "platform/kernel.h"
#include "platform/ui/forms.h"
#include "support/DiskSpace.h"
#include "support/ProgramState.h"
#include "support/Wildcard.h"

ScanList ScanFolders;
ScanList ScanFiles;
ScanList ScanNames;
ScanList AllDriveFolders;
ScanList AllDriveFiles;
ScanList AllDriveNames;

namespace {

Text WithoutTrailingBackslash(const Text& folder) {
  if (!folder.empty() && folder.back() == u'\\') return folder.substr(0, folder.size() - 1);
  return folder;
}

void Append(std::vector<Text>& to, const std::vector<Text>& from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

bool ScanFolderTree(const Text& root, const Text& mask, bool caseSensitive) {
  Text pattern = mask.empty() ? Text(u"*") : mask;
  if (!caseSensitive) pattern = vb::LCase(pattern);

  std::vector<Text> queue{root};
  // A linked folder is listed but never entered, so link loops end.
  std::vector<bool> enter{true};
  std::vector<Text> files;
  std::vector<Text> names;
  bool result = true;

  for (std::size_t q = 0; q < queue.size(); ++q) {
    if (!enter[q]) continue;
    const Text folder = WithoutTrailingBackslash(queue[q]);
    win::WIN32_FIND_DATA data;
    win::HANDLE find = win::FindFirstFileA(folder + u"\\*", data);
    if (find == win::INVALID_HANDLE_VALUE) {
      if (q == 0) {
        result = false;
        break;
      }
      ui::DoEvents();
      continue;
    }
    do {
      const Text name = data.cFileName.substr(0, data.cFileName.find(u'\0'));
      if (name == u"." || name == u".." || vb::EqualsText(name, u"PAGEFILE.SYS")) continue;
      Text path = folder + u"\\" + name;
      // The find record carries the entry's attributes; asking again per entry
      // would resolve every path a second time.
      const win::DWORD attributes = data.dwFileAttributes;
      if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
        enter.push_back(attributes == win::INVALID_FILE_ATTRIBUTES ||
                        !(attributes & win::FILE_ATTRIBUTE_REPARSE_POINT));
        queue.push_back(std::move(path));
      } else if (MatchesWildcard(caseSensitive ? name : vb::LCase(name), pattern)) {
        files.push_back(std::move(path));
        names.push_back(name);
      }
    } while (win::FindNextFileA(find, data));
    win::FindClose(find);
    ui::DoEvents();
  }

  ScanFolders = std::move(queue);
  ScanFiles = std::move(files);
  ScanNames = std::move(names);
  return result;
}

void ScanAllDrives(const Text& mask) {
  ClearScanResults();
  std::vector<Text> folders, files, names;
  for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
    ScanFolderTree(Text{letter, u':'}, mask, false);
    if (ScanFiles && !ScanFiles->empty()) {
      Append(folders, *ScanFolders);
      Append(names, *ScanNames);
      Append(files, *ScanFiles);
    }
  }
  AllDriveFolders = std::move(folders);
  AllDriveFiles = std::move(files);
  AllDriveNames = std::move(names);
}

// Every folder is measured as GetFolderSize measures it, but in one pass: the
// folders are listed deepest first and a subfolder of the scan adds the total
// already found for it, so no tree is walked again for each of its ancestors.
std::vector<Text> FindEmptyFolders(const Text& folder, std::int32_t maxBytes) {
  std::vector<Text> result;
  const ScanList* tested = nullptr;
  if (folder.empty()) {
    ScanAllDrives(Text());
    tested = &AllDriveFolders;
  } else {
    ScanFolderTree(folder, Text(), false);
    tested = &ScanFolders;
  }
  if (!*tested || (*tested)->empty()) return result;
  const std::vector<Text> folders = **tested;

  std::unordered_map<Text, std::size_t> position;
  position.reserve(folders.size());
  for (std::size_t i = 0; i < folders.size(); ++i) position.emplace(WithoutTrailingBackslash(folders[i]), i);

  std::vector<double> sizes(folders.size(), 0.0);
  for (std::size_t i = folders.size(); i-- > 0;) {
    const Text& path = folders[i];
    const win::DWORD attributes = win::GetFileAttributesA(path);
    if (attributes == win::INVALID_FILE_ATTRIBUTES) continue;
    if (!(attributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
      sizes[i] = GetFolderSize(path);
      continue;
    }
    const Text parent = WithoutTrailingBackslash(path);
    Text listed = path;
    if (listed.empty() || listed.back() != u'\\') listed += u'\\';
    win::WIN32_FIND_DATA data;
    win::HANDLE find = win::FindFirstFileA(listed + u"*.*", data);
    if (find == win::INVALID_HANDLE_VALUE) continue;
    double total = 0;
    do {
      if (data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) {
        const Text name = data.cFileName.substr(0, data.cFileName.find(u'\0'));
        if (name != u"." && name != u".." && !(data.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT)) {
          auto found = position.find(parent + u"\\" + name);
          if (found != position.end() && found->second > i)
            total += sizes[found->second];
          else
            total += GetFolderSize(listed + name);  // a folder the scan left out
        }
      } else {
        total += static_cast<double>(data.nFileSizeHigh) * 4294967296.0 + static_cast<double>(data.nFileSizeLow);
      }
      ui::DoEvents();
    } while (win::FindNextFileA(find, data));
    win::FindClose(find);
    sizes[i] = total;
  }

  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (sizes[i] <= static_cast<double>(maxBytes)) result.push_back(folders[i]);
    if ((i + 1) % 100 == 0) ui::DoEvents();
  }
  return result;
}

namespace {
// The lists live until the program ends; the common exit releases them.
const bool releasedAtQuit = (AddQuitHook(ClearScanResults), true);
}  // namespace

void ClearScanResults() {
  ScanFolders.reset();
  ScanFiles.reset();
  ScanNames.reset();
  AllDriveFolders.reset();
  AllDriveFiles.reset();
  AllDriveNames.reset();
}

void ResetCollection(ScanList& list) { list = std::vector<Text>{}; }
void ResetCollection(std::vector<Text>& list) { list = std::vector<Text>{}; }
void ResetCollection(Collection& list) { list = Collection(); }
