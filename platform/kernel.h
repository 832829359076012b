// The kernel of the emulated Windows machine: the prefix, drives, environment,
// command line, files and find calls, the tick count, processes and memory.
// Calls are named and behave as their Windows counterparts: they return a result,
// record an error code for GetLastError and never throw.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace win {

using DWORD = std::uint32_t;
using HANDLE = std::intptr_t;
inline constexpr HANDLE INVALID_HANDLE_VALUE = -1;
// Longest path the ANSI calls take, with its terminating NUL.
inline constexpr std::size_t MAX_PATH = 260;

// Error codes (GetLastError).
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_INVALID_FUNCTION = 1;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_DRIVE = 15;
inline constexpr DWORD ERROR_CURRENT_DIRECTORY = 16;
inline constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD ERROR_NOT_READY = 21;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_LOCK_VIOLATION = 33;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_BAD_NETPATH = 53;
inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
inline constexpr DWORD ERROR_DIRECTORY = 267;  // the name is not a folder
inline constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;  // link loop

DWORD GetLastError();
void SetLastError(DWORD code);

// ---------------------------------------------------------------- attributes
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
// The reparse tag a find record carries in dwReserved0 with FILE_ATTRIBUTE_REPARSE_POINT:
// a symbolic link, or a mount point (another file system, or a bind mount).
inline constexpr DWORD IO_REPARSE_TAG_MOUNT_POINT = 0xA0000003;
inline constexpr DWORD IO_REPARSE_TAG_SYMLINK = 0xA000000C;

// Read-only is the owner's write bit; hidden, system and archive live in the
// extended attribute user.DOSATTRIB; a name beginning with "." also reads hidden;
// a symbolic link reports FILE_ATTRIBUTE_REPARSE_POINT (and DIRECTORY when it
// points at a folder) and is never followed by walkers or deletions.
DWORD GetFileAttributesA(const Text& path);
bool SetFileAttributesA(const Text& path, DWORD attributes);
// PathFileExistsA: a file or a folder of that name exists.
bool PathFileExistsA(const Text& path);
// The length of a file by its path (64-bit); nullopt when it cannot be read.
std::optional<std::int64_t> GetFileLength(const Text& path);

// ---------------------------------------------------------------- folders and files
bool CreateDirectoryA(const Text& path);
bool RemoveDirectoryA(const Text& path);
bool DeleteFileA(const Text& path);
bool CopyFileA(const Text& source, const Text& target, bool failIfExists);
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
bool MoveFileExA(const Text& source, const Text& target, DWORD flags);
// This platform's deletion for the tools that delete what they listed. path lies at
// or below the folder within (or is within itself); every folder from within down to
// the path's own is opened by handle without following a link or entering another
// mounted file system, so a folder of the path replaced by a link or a mount point
// since it was listed is never passed through (ERROR_PATH_NOT_FOUND, or
// ERROR_ACCESS_DENIED for a mount point) and nothing outside within is touched. The
// last component is never followed: a link goes as a link.
//   DELETE_WITHIN_FILE: what SetFileAttributesA(path, 0) and DeleteFileA do, except
//     that a device, pipe or socket goes as well (its name; nothing is opened); a
//     folder is refused (ERROR_DIRECTORY).
//   DELETE_WITHIN_TREE: the entry, a folder with everything below it, entries in the
//     order a listing gives them: files' attributes cleared, a file held without
//     sharing deletion left in place, links removed as links, mount points neither
//     entered nor removed. The first folder that cannot be listed or removed, or an
//     entry whose name cannot be reached, ends the call. A start folder that is a
//     mount point is walked as a drive root is; a drive root is refused.
//   DELETE_WITHIN_CONTENTS: the same for everything below path, which stays (a
//     drive root).
inline constexpr DWORD DELETE_WITHIN_FILE = 0;
inline constexpr DWORD DELETE_WITHIN_TREE = 1;
inline constexpr DWORD DELETE_WITHIN_CONTENTS = 2;
bool DeleteWithin(const Text& within, const Text& path, DWORD what);
// The current folder (for instance C:\work); setting it needs an existing folder.
Text GetCurrentDirectoryA();
bool SetCurrentDirectoryA(const Text& path);
// The full path with the 8.3 form of every component that has one; empty
// with an error code when the path does not exist.
Text GetShortPathNameA(const Text& path);

// ---------------------------------------------------------------- handles
inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD DELETE_ACCESS = 0x00010000;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

// Sharing is honoured between all processes of the layer (open-file-description
// locks): an open that conflicts with another open's access or sharing fails with
// ERROR_SHARING_VIOLATION, as do deletions and renames of a file held without
// FILE_SHARE_DELETE. A read-only open that shares everything is refused by a file
// held without sharing reading, but it leaves no mark of its own: a later open that
// denies reading is not held back by it (walks open every file this way).
HANDLE CreateFileA(const Text& path, DWORD access, DWORD share, DWORD creation);
bool ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read);
bool WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written);
// Positioned reads and writes (0-based byte offset); the file position is not used.
bool ReadFileAt(HANDLE file, std::int64_t offset, void* buffer, DWORD count, DWORD* read);
bool WriteFileAt(HANDLE file, std::int64_t offset, const void* buffer, DWORD count, DWORD* written);
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
bool SetFilePointerEx(HANDLE file, std::int64_t distance, std::int64_t* newPosition, DWORD method);
bool GetFileSizeEx(HANDLE file, std::int64_t* size);
// The length the file had as it was opened, without asking the file again where the
// open learned it (read-only opens of plain files), else as GetFileSizeEx.
bool GetFileSizeAsOpened(HANDLE file, std::int64_t* size);
bool SetEndOfFile(HANDLE file);
// Waits until what was written through the handle is on the disk.
bool FlushFileBuffers(HANDLE file);
bool CloseHandle(HANDLE handle);
// Every handle still open (the program exit closes them all).
void CloseAllHandles();

// ---------------------------------------------------------------- find calls
struct FILETIME {
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
};
struct WIN32_FIND_DATA {
  DWORD dwFileAttributes = 0;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh = 0;
  DWORD nFileSizeLow = 0;
  DWORD dwReserved0 = 0;
  DWORD dwReserved1 = 0;
  Text cFileName;           // through the ANSI page, up to 259 characters
  Text cAlternateFileName;  // the 8.3 name, empty when the name is already 8.3
};
// Entries come in NTFS order (names ordinal after upper-casing, "." and ".."
// first where Windows returns them); "*" and "?" match as Windows' find calls do,
// without regard to case, also against the 8.3 name; "*.*" matches every name.
// Mount points of the kernel's pseudo file systems (/proc, /sys, /dev, ...) are
// left out of listings.
HANDLE FindFirstFileA(const Text& pattern, WIN32_FIND_DATA& data);
bool FindNextFileA(HANDLE find, WIN32_FIND_DATA& data);
// FindFirstFileExA's info levels: Basic leaves the 8.3 names out, as on Windows.
enum FINDEX_INFO_LEVELS : DWORD { FindExInfoStandard = 0, FindExInfoBasic = 1 };
// This platform's own flag for walks that need only names and kinds: a file's record
// then carries its name and FILE_ATTRIBUTE_NORMAL alone (no times, length, DOS
// attributes or 8.3 name), so the listing looks at no file; a folder's carries the
// folder bit (and the reparse bit of a mount point) with its times and no DOS
// attributes, and ".." the times of the folder listed; links keep their full records.
inline constexpr DWORD FIND_FIRST_EX_KINDS_ONLY = 0x80000000u;
// With FIND_FIRST_EX_KINDS_ONLY, for walks that compare lengths: a plain file's record
// carries its length and times as well (one look at the file, relative to its open
// folder), still with FILE_ATTRIBUTE_NORMAL alone and no 8.3 name.
inline constexpr DWORD FIND_FIRST_EX_FILE_LENGTHS = 0x40000000u;
HANDLE FindFirstFileExA(const Text& pattern, FINDEX_INFO_LEVELS level, WIN32_FIND_DATA& data, DWORD flags = 0);
bool FindClose(HANDLE find);

// What identifies an open file: its volume's serial number and its index on that
// volume are the same for every name of one file (other letter case, a link, a
// hard link). Attributes hold the read-only and directory bits.
struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes = 0;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber = 0;
  DWORD nFileSizeHigh = 0;
  DWORD nFileSizeLow = 0;
  DWORD nNumberOfLinks = 0;
  DWORD nFileIndexHigh = 0;
  DWORD nFileIndexLow = 0;
};
// A handle opened with no access at all (0) may only be asked about the file; it
// opens also where reading is refused.
bool GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION& info);
// DeleteWithin(within, path, DELETE_WITHIN_FILE), only while path still names the
// file expected describes: its volume serial number, file index, length and last
// write as GetFileInformationByHandle gave them (for a link, of the file it leads
// to; the link goes as a link). Another file there, or none, fails with
// ERROR_FILE_NOT_FOUND and nothing goes.
bool DeleteFileWithin(const Text& within, const Text& path, const BY_HANDLE_FILE_INFORMATION& expected);
// While one lives on a thread, a file DeleteWithin or DeleteFileWithin deleted (or
// failed to delete) leaves its folder open, and the next file of that folder goes
// through it without the walk down from within, where the path still reaches the
// very entry the folder holds under that name; any other path walks afresh. The
// folder is closed when the last batch of the thread ends, or by a deletion of a
// tree or of a folder's contents.
class DeletionBatch {
 public:
  DeletionBatch();
  ~DeletionBatch();
  DeletionBatch(const DeletionBatch&) = delete;
  DeletionBatch& operator=(const DeletionBatch&) = delete;
};

// ---------------------------------------------------------------- drives
inline constexpr DWORD DRIVE_UNKNOWN = 0;
inline constexpr DWORD DRIVE_NO_ROOT_DIR = 1;
inline constexpr DWORD DRIVE_REMOVABLE = 2;
inline constexpr DWORD DRIVE_FIXED = 3;
inline constexpr DWORD DRIVE_REMOTE = 4;
inline constexpr DWORD DRIVE_CDROM = 5;
inline constexpr DWORD DRIVE_RAMDISK = 6;
DWORD GetDriveTypeA(const Text& root);
bool GetDiskFreeSpaceExA(const Text& directory, std::uint64_t* freeToCaller, std::uint64_t* total,
                         std::uint64_t* totalFree);
bool GetVolumeInformationA(const Text& root, Text* volumeName);
// Returns the length written, 0 on failure.
DWORD GetSystemDirectoryA(Text& buffer);
DWORD GetWindowsDirectoryA(Text& buffer);
// The total length of every file below a folder (the file-system object's "Size"):
// 64-bit, 0 on any failure or for a file; links are not followed and the mount
// points of the kernel's pseudo file systems are not entered.
std::int64_t GetFolderTreeSize(const Text& folder);

// ---------------------------------------------------------------- system
struct OSVERSIONINFO {
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;  // 1 = 9x family, 2 = NT family
  Text szCSDVersion;
};
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
bool GetVersionExA(OSVERSIONINFO& info);

struct MEMORYSTATUS {
  DWORD dwMemoryLoad = 0;  // percent
  std::uint64_t dwTotalPhys = 0;
  std::uint64_t dwAvailPhys = 0;
  std::uint64_t dwTotalPageFile = 0;
  std::uint64_t dwAvailPageFile = 0;
  std::uint64_t dwTotalVirtual = 0;
  std::uint64_t dwAvailVirtual = 0;
};
void GlobalMemoryStatus(MEMORYSTATUS& status);

// The local date and time of the host's clock and time zone.
struct SYSTEMTIME {
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;  // 1 to 12
  std::uint16_t wDayOfWeek = 0;  // 0 = Sunday
  std::uint16_t wDay = 0;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;
};
void GetLocalTime(SYSTEMTIME& time);

// The millisecond tick count: real time normally, a virtual clock under a UI
// script (the window toolkit installs it).
DWORD GetTickCount();
void SetTickSource(std::function<DWORD()> source);

// ---------------------------------------------------------------- processes
struct PROCESSENTRY32 {
  DWORD th32ProcessID = 0;
  DWORD th32ParentProcessID = 0;
  Text szExeFile;  // image name: the host's name and path of the executable
};
// A snapshot of this machine's process list (from /proc): this process, the
// programs in the prefix and those started for the prefix (ZEMFO_PREFIX names it).
// Host programs outside it and the processes of another prefix are not listed.
HANDLE CreateToolhelp32Snapshot();
bool Process32First(HANDLE snapshot, PROCESSENTRY32& entry);
bool Process32Next(HANDLE snapshot, PROCESSENTRY32& entry);
inline constexpr DWORD PROCESS_TERMINATE = 0x0001;
HANDLE OpenProcess(DWORD access, bool inherit, DWORD processId);
// Only this machine's processes of the same user are opened for termination and
// terminated.
bool TerminateProcess(HANDLE process, DWORD exitCode);
// Snapshot and process handles lie in this range; CloseHandle hands them to
// host::CloseSystemHandle.
inline constexpr HANDLE FIRST_SYSTEM_HANDLE = 0x5A000000;
inline constexpr HANDLE LAST_SYSTEM_HANDLE = 0x5AFFFFFF;

// ---------------------------------------------------------------- process start-up
// The argument text of the command line: the program's arguments joined by single
// blanks (a single quoted argument arrives verbatim).
Text GetCommandLineArgs();
// The running program's own file in the program's form (Z:\...\Zemfo.exe); empty
// when the host cannot tell it.
Text GetModuleFileNameA();
// The environment block: "name=value" entries sorted by name without regard to
// case, as Windows keeps it.
std::vector<Text> GetEnvironmentStrings();
// One variable of the block, nullopt when absent (exact name).
std::optional<Text> GetEnvironmentVariableA(const Text& name);

// Ends the process at once with the exit code; the hooks registered run first
// (in reverse order of registration), nothing else of the program does.
[[noreturn]] void ExitProcess(DWORD code);
void AddExitHook(std::function<void(DWORD)> hook);

}  // namespace win
