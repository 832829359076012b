// The host's folders by open descriptors: folders opened without following a link,
// mount roots told apart by statx, and the one routine that deletes an entry or a
// tree relative to open folders, so that a name swapped for a link meanwhile is
// removed as a link or left alone, never entered. Below the kernel; the kernel's
// Windows calls and the shell's trash build on it.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace host {

// An open folder: a descriptor opened with O_DIRECTORY | O_NOFOLLOW, closed with
// the object.
class FolderHandle {
 public:
  FolderHandle() = default;
  explicit FolderHandle(int fd) : fd_(fd) {}
  FolderHandle(FolderHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  ~FolderHandle();

  int Fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens a folder by its path. The folders above it are taken as the host finds
// them; the last component is never followed (a link gives ELOOP or ENOTDIR).
FolderHandle OpenFolder(const std::string& path, int& err);
// The same with a link as the last component followed to its folder.
FolderHandle OpenFolderFollowingLink(const std::string& path, int& err);
// Opens the folder name inside parent, never through a link and never onto the root
// of another mount (EXDEV).
FolderHandle OpenSubfolder(const FolderHandle& parent, const std::string& name, int& err);

// Whether the entry name of the open folder dirfd is the root of a mount: another
// file system, or a bind mount of a folder of the same one. Told by statx's
// mount-root attribute, else by a mount id other than the folder's own, else by
// another device. A link is never a mount root.
bool IsMountRootAt(int dirfd, const char* name);
// The same by path (the last component is not followed).
bool IsMountRoot(const std::string& path);
// Whether the open folder fd is itself the root of a mount.
bool IsMountRootFd(int fd);

// The status of an open folder; 0, or the errno.
int FolderStatus(const FolderHandle& folder, struct stat& st);
// The status of the entry name of the open folder dirfd, a link followed; 0, or the
// errno.
int StatusAt(int dirfd, const std::string& name, struct stat& st);
// Whether the open folder lies on a local disk file system (ext2 to ext4, tmpfs,
// btrfs, xfs, f2fs, overlayfs), one whose every change passes through this host.
bool OnLocalFileSystem(const FolderHandle& folder);

// The names of an open folder, "." and ".." left out, in the host's order.
bool ListNames(const FolderHandle& folder, std::vector<std::string>& names, int& err);
// The same from the start of the folder's own descriptor, whose position it moves:
// for a handle nothing else reads, cheaper than the fresh open of ListNames. fresh:
// the handle was never read, so it stands at its start already.
bool ListNamesFromStart(const FolderHandle& folder, std::vector<std::string>& names, int& err, bool fresh = false);

// An entry of a folder listing with its lstat record.
struct ListedEntry {
  std::string name;
  struct stat st = {};
  bool statted = true;     // false: a plain file known from its directory entry alone (st says S_IFREG only)
  bool mountRoot = false;  // a folder that is the root of a mount
};
// Lists the folder path (a link to a folder is followed) through one descriptor:
// every entry but "." and "..", in the host's order, each looked at relative to the
// open folder; entries gone since the read are left out. kindsOnly: plain files are
// taken from their directory entries without a look. folderStat: the folder's own.
bool ListEntries(const std::string& path, std::vector<ListedEntry>& out, struct stat& folderStat, int& err,
                 bool kindsOnly = false);
// Whether path lies on one of the kernel's own file systems (proc, sysfs, cgroups
// and the like, a tmpfs at /dev or /run), which a Windows listing never shows.
bool IsPseudoFileSystem(const std::string& path);

// How a deletion treats what it meets. The defaults delete everything they can and
// tell whether anything stayed.
struct RemoveRules {
  // The first failing step ends the whole call: a folder that cannot be opened,
  // listed or removed, an entry that cannot be looked at or reached. Otherwise
  // every entry is tried and the result is the first failure.
  bool stopAtFirstFailure = false;
  // Whether a file inside a tree that does not go (refused by fileMayGo, or by the
  // host) is a failure of the call; the folder holding it fails to go either way.
  bool fileFailuresCount = true;
  // Puts a folder's names into the order they are deleted in (the host's when empty).
  std::function<void(std::vector<std::string>& names)> order;
  // Whether an entry of a folder can be reached by its name at all; false is a
  // failure of the call (empty: every name).
  std::function<bool(const std::string& name)> reachable;
  // Asked before anything that is neither a folder nor a link goes, with the open
  // folder it lies in, its name and its lstat record; false leaves it where it is.
  std::function<bool(int dirfd, const std::string& name, const struct stat& st)> fileMayGo;
  // Asked before an emptied folder is removed; false leaves it (EACCES).
  std::function<bool(const struct stat& st)> folderMayGo;
  // Asked, for the entry RemoveWithin or RemoveEntryOf was called for (not for the
  // entries inside a tree), with its folder, its name and its lstat record before
  // anything else is done to it, links included; false leaves it (ESTALE).
  std::function<bool(int dirfd, const std::string& name, const struct stat& st)> entryIsTheOne;
};

// What RemoveWithin removes.
enum class RemoveWhat {
  Entry,     // a file, a special file or a link; a folder is refused (EISDIR)
  Tree,      // the entry, a folder with everything below it
  Folder,    // as Tree, but only a folder or a link: anything else is refused (ENOTDIR)
  Contents,  // everything below a folder, which itself stays
};

// Removes the entry at relative ("a/b/c", "" for root itself) below the folder
// root. Every folder from root down to the entry's own is opened by descriptor
// without following a link or entering another mount, so a folder of the path that
// is a link or a mount point by now stops the call (ELOOP, ENOTDIR, EXDEV) and
// nothing outside root is reached. Inside a tree, links are removed as links and
// mount points are neither entered nor removed. root itself: a link goes as a link;
// a folder that is a mount root is walked as a drive root is (emptied; its removal
// then fails). 0, or the errno of the failure.
// keep: for an Entry, receives the open folder that holds it once the walk reached
// it (whatever then became of the entry), for later calls of RemoveEntryOf.
int RemoveWithin(const std::string& root, const std::string& relative, RemoveWhat what, const RemoveRules& rules,
                 FolderHandle* keep = nullptr);
// Removes the entry name of an open folder as RemoveWithin removes an Entry.
int RemoveEntryOf(const FolderHandle& folder, const std::string& name, const RemoveRules& rules);
// Removes the entry at path and, for a folder, everything below it: RemoveWithin on
// path itself.
int RemoveTree(const std::string& path, const RemoveRules& rules = {});

}  // namespace host
