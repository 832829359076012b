// Folder sizes, drives and disk space.
#include "support/DiskSpace.h"

#include "platform/kernel.h"
#include "platform/ui/forms.h"

double GetFolderSize(const Text& path) {
  const win::DWORD attributes = win::GetFileAttributesA(path);
  if (attributes == win::INVALID_FILE_ATTRIBUTES) return 0;
  if (!(attributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
    auto length = win::GetFileLength(path);
    return length ? static_cast<double>(*length) : 0.0;
  }

  // Depth-first with a stack of its own instead of recursion; a linked folder is
  // not entered, so trees with link loops stay finite.
  double total = 0;
  std::vector<Text> pending{path};
  while (!pending.empty()) {
    Text folder = std::move(pending.back());
    pending.pop_back();
    if (folder.empty() || folder.back() != u'\\') folder += u'\\';
    win::WIN32_FIND_DATA data;
    win::HANDLE find = win::FindFirstFileA(folder + u"*.*", data);
    if (find == win::INVALID_HANDLE_VALUE) continue;
    do {
      if (data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) {
        Text name = data.cFileName.substr(0, data.cFileName.find(u'\0'));
        if (name != u"." && name != u".." && !(data.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT))
          pending.push_back(folder + name);
      } else {
        total += static_cast<double>(data.nFileSizeHigh) * 4294967296.0 + static_cast<double>(data.nFileSizeLow);
      }
      ui::DoEvents();
    } while (win::FindNextFileA(find, data));
    win::FindClose(find);
  }
  return total;
}

std::int64_t GetFolderSizeFSO(const Text& folder) { return win::GetFolderTreeSize(folder); }

DiskSpace GetDiskSpace(const Text& drive) {
  std::uint64_t freeToCaller = 0, total = 0, totalFree = 0;
  DiskSpace space;
  if (!win::GetDiskFreeSpaceExA(drive, &freeToCaller, &total, &totalFree)) return space;
  space.TotalBytes = static_cast<std::int64_t>(total);
  space.FreeBytes = static_cast<std::int64_t>(totalFree);
  return space;
}

std::int32_t GetDriveKind(const Text& drive) { return static_cast<std::int32_t>(win::GetDriveTypeA(drive)); }

std::vector<Text> ListDrives(std::int32_t kind) {
  std::vector<Text> drives;
  for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
    Text drive{letter, u':'};
    const std::int32_t type = GetDriveKind(drive);
    if (kind < 1 ? (type >= 2 && type <= 6) : type == kind) drives.push_back(drive);
  }
  return drives;
}

Text GetSystemDir() {
  Text buffer(1024, u' ');
  const win::DWORD length = win::GetSystemDirectoryA(buffer);
  if (length == 0) return Text();
  Text dir = buffer.substr(0, length);
  const auto first = dir.find_first_not_of(u' ');
  if (first == Text::npos) return Text();
  return dir.substr(first, dir.find_last_not_of(u' ') - first + 1);
}

Text NormalizeDrive(const Text& spec) {
  switch (spec.size()) {
    case 0:
      return GetSystemDir().substr(0, 2);
    case 1:
      return spec + u":";
    case 2:
      return spec;
    default:
      return spec.substr(0, 2);
  }
}
