// What the kernel's files share among themselves: the machine's state, path
// resolution and host error mapping. Not for use outside platform/kernel.
#pragma once

#include <string>
#include <vector>
#include "platform/host/files.h"  // struct stat
#include "platform/kernel.h"

namespace kernel {

// A program path resolved to the host.
struct HostPath {
  std::string host;          // the host path (as given where nothing matches)
  char drive = 0;            // drive letter of the path
  bool isRoot = false;       // the root folder of a drive
  bool parentExists = true;  // every folder above the last component exists
  Text lastName;             // the last component as the program gave it
  // Resolve's own lstat of host, when it took one: callers use it instead of
  // asking the host again within the same call.
  bool statKnown = false;
  int statError = 0;  // errno of that lstat, 0 when it found the entry
  struct stat st = {};
};

// The lstat record of a resolved path: Resolve's when it has one, else the host's.
// False with err set when the entry cannot be looked at.
bool LstatOf(const HostPath& path, struct stat& st, int& err);
// The same following a link: stat of the path.
bool StatOf(const HostPath& path, struct stat& st, int& err);

// Resolves a program path: relative forms against the current folder, "/" as a
// separator, "." and ".." folded, trailing dots and blanks of components dropped,
// then case-insensitive matching folder by folder. On failure returns false with
// the Windows error code (ERROR_INVALID_NAME, ERROR_PATH_NOT_FOUND).
// allowWildcards lets "*" and "?" stand in the last component (find patterns).
bool Resolve(const Text& path, HostPath& out, win::DWORD& error, bool allowWildcards = false);
// The error for a path whose lstat failed with err.
win::DWORD MissingError(const HostPath& path, int err);

// The full program form of a path (drive, folders, name), no host access.
bool FullProgramPath(const Text& path, Text& full, win::DWORD& error, bool allowWildcards = false);

// Windows error code for a host errno.
win::DWORD ErrorFromErrno(int err);
// Sets the last error and returns false / the given value.
bool Fail(win::DWORD code);

// Attributes of a host entry from its lstat record (name: the bare host name).
// mountRoot, when known (a listing asks its folder), spares a look at the entry.
win::DWORD AttributesOf(const std::string& hostPath, const struct stat& st, const std::string& name, bool isDriveRoot,
                        const bool* mountRoot = nullptr);
// Host times to Windows file times (100 ns since 1601).
win::FILETIME FileTimeOf(const struct timespec& ts);
// A device number folded into the 32 bits of a volume serial number.
inline win::DWORD VolumeSerialOf(std::uint64_t device) { return static_cast<win::DWORD>(device ^ (device >> 32)); }
// True when the folder is the root of a mount: another file system or a bind mount
// (host::IsMountRoot, the one place that tells).
bool IsMountPoint(const std::string& hostPath, const struct stat& st);

// Sharing: whether anyone else holds the file open without sharing deletion.
bool DeleteDenied(const std::string& hostPath);
// Whether anyone else holds the file at all (open in any way).
bool HeldByAnyone(const std::string& hostPath);
// Whether anyone holds the file open without sharing reading.
bool DeniesRead(const std::string& hostPath);
// Whether anyone holds the file open on fd without sharing deletion.
bool DeleteDeniedFd(int fd);
// Whether anyone else holds the file open on fd without sharing reading.
bool DeniesReadFd(int fd);

// The last path an open on this thread found absent in an existing folder, as it
// resolved: a copy onto that path right after needs no second lookup. A call that
// may make or rename entries forgets it; recalling it forgets it too.
void RememberAbsent(const Text& path, const HostPath& resolved);
void ForgetAbsent();
bool RecallAbsent(const Text& path, HostPath& resolved);

// The descriptors a copy on this thread has just read and written, kept for the
// verification right after: a CreateFileA on this thread that reads path sharing
// everything, or only looks at it, takes fd over where path still names that file
// (device and inode), and its close gives it back. An open of another file, and
// any call that makes, renames or removes entries, closes them. fd is this
// store's from the call on.
void KeepForReading(const Text& path, int fd, dev_t device, ino_t inode);
void ForgetKept();
// A descriptor kept so of that file (which stays kept), or -1.
int KeptDescriptor(dev_t device, ino_t inode);

// A fresh value for a handle of any kind.
win::HANDLE NewHandleValue();
// Ends every find search still open.
void CloseAllSearches();

// Find masks. PrepareMask gives a mask the form MaskMatches takes: upper case, and
// the characters below where Windows gives "*", "?" and "." their DOS meaning.
// MaskMatches tells whether a name in upper case matches such a mask as a whole.
inline constexpr char16_t kMaskDosStar = 0xE001;  // "*" before a dot: stops at the name's last dot
inline constexpr char16_t kMaskDosQm = 0xE002;    // "?": one character, or none at a dot or the end
inline constexpr char16_t kMaskDosDot = 0xE003;   // ".": a dot, or nothing at the end of the name
Text PrepareMask(const Text& mask);
bool MaskMatches(const Text& prepared, const Text& upperName);

// 8.3 names of a folder's entries: short[i] for names[i], empty when the name
// is already 8.3.
std::vector<Text> ShortNames(const std::vector<Text>& names);
bool IsShortName(const Text& name);

// Lower-level case-insensitive lookup of one name in a host folder, also by
// 8.3 name; returns the host name found or empty. folderStat: the folder's stat
// (following a link), when the caller has just taken it.
std::string FindInFolder(const std::string& hostDir, const Text& name, const struct stat* folderStat = nullptr);
// A folder this process has just made (its host path): the names in it are kept
// from the first lookup on, whatever their number, since what made it will fill it.
void FolderMade(const std::string& hostPath);
// Whether large folders' names are kept under inotify watches (on by default),
// once a folder has been read readsBeforeWatch times; off, they are kept by their
// mtime alone. For tests of both ways.
constexpr int kFolderReadsBeforeWatch = 4;
void UseFolderWatches(bool on, int readsBeforeWatch = kFolderReadsBeforeWatch);

// The current folder (program form, e.g. "C:\work").
const Text& CurrentDirectory();

// Puts the helper programs into the prefix's Windows folder where they are missing
// or an older build of ours.
void InstallHelperPrograms(const std::string& prefix);

std::string JoinHost(const std::string& dir, const std::string& name);

}  // namespace kernel
