// Drive types, free space, volume labels, the Windows folders and the size of a
// folder tree, all from the prefix's drive table and the host file systems.
#include <cerrno>
#include <string>

#include "platform/host/fs.h"
#include "platform/host/mounts.h"
#include "platform/host/process.h"
#include "platform/kernel/machine.h"
#include "platform/kernel.h"

namespace {

bool IsSeparator(char16_t ch) { return ch == u'\\' || ch == u'/'; }

// "C:" or "C:\" (either separator, any case): the drive letter, else 0.
char DriveRootLetter(const Text& root) {
  if (root.size() < 2 || root.size() > 3 || root[1] != u':') return 0;
  if (root.size() == 3 && !IsSeparator(root[2])) return 0;
  char16_t ch = root[0];
  if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
  if (ch < u'A' || ch > u'Z') return 0;
  return static_cast<char>(ch);
}

// The drive the host's current directory lies on (Z: when no other root holds it).
char CurrentDriveLetter() {
  std::optional<std::string> cwd = host::CurrentFolder();
  if (!cwd) return 'Z';
  Text program = host::FromHostPath(*cwd);
  char letter = DriveRootLetter(program.substr(0, 2));
  return letter ? letter : 'Z';
}

bool HostRootReady(const host::DriveMapping& drive) { return host::IsFolder(drive.hostRoot); }

}  // namespace

namespace win {

DWORD GetDriveTypeA(const Text& root) {
  char letter = root.empty() ? CurrentDriveLetter() : DriveRootLetter(root);
  if (!letter) return DRIVE_NO_ROOT_DIR;
  const host::DriveMapping* drive = host::FindDrive(letter);
  if (!drive) return DRIVE_NO_ROOT_DIR;
  return drive->type;
}

bool GetDiskFreeSpaceExA(const Text& directory, std::uint64_t* freeToCaller, std::uint64_t* total,
                         std::uint64_t* totalFree) {
  char letter = directory.empty() ? CurrentDriveLetter() : DriveRootLetter(directory);
  std::string hostDir;
  if (letter) {
    const host::DriveMapping* drive = host::FindDrive(letter);
    if (!drive) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    if (!HostRootReady(*drive)) {
      SetLastError(ERROR_NOT_READY);
      return false;
    }
    hostDir = drive->hostRoot;
  } else {
    auto resolved = host::ToHostPath(directory);
    if (!resolved || !host::IsFolder(*resolved)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    hostDir = *resolved;
  }
  host::SpaceFigures space;
  if (int err = host::FreeSpace(hostDir, space); err != 0) {
    SetLastError(err == EACCES ? ERROR_ACCESS_DENIED : ERROR_NOT_READY);
    return false;
  }
  if (freeToCaller) *freeToCaller = space.freeToCaller;
  if (total) *total = space.total;
  if (totalFree) *totalFree = space.totalFree;
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool GetVolumeInformationA(const Text& root, Text* volumeName) {
  char letter = root.empty() ? CurrentDriveLetter() : DriveRootLetter(root);
  const host::DriveMapping* drive = letter ? host::FindDrive(letter) : nullptr;
  if (!drive) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (!HostRootReady(*drive)) {
    SetLastError(ERROR_NOT_READY);
    return false;
  }
  if (volumeName) {
    if (drive->label)
      *volumeName = cp::ThroughAnsi(*drive->label);  // the label crosses the ANSI page like any text
    else *volumeName = cp::ThroughAnsi(cp::FromUtf8(host::DeviceLabelOf(drive->hostRoot).value_or(std::string())));
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

DWORD GetWindowsDirectoryA(Text& buffer) {
  buffer = u"C:\\WINDOWS";
  return static_cast<DWORD>(buffer.size());
}

DWORD GetSystemDirectoryA(Text& buffer) {
  buffer = u"C:\\WINDOWS\\system32";
  return static_cast<DWORD>(buffer.size());
}

std::int64_t GetFolderTreeSize(const Text& folder) {
  auto start = host::ToHostPath(folder);
  if (!start) return 0;
  return host::FolderTreeBytes(*start);
}

}  // namespace win
