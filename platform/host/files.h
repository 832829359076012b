// The host's files: the one copy loop of the platform, and the calls on entries by
// path or open descriptor (status, extended attributes, renames, links, new files)
// that the kernel's and the shell's Windows calls are built from. Below the kernel;
// every call returns 0 or true for success and hands back the errno otherwise.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace host {

// How the copy loop moves bytes. Fastest: copy_file_range, then sendfile where the
// kernel refuses it for a pair of files, then reads and writes. The others start
// further down that list (for tests of each way).
enum class CopyWay { Fastest, Sendfile, ReadWrite };

// Copies the bytes [from, to) of in to the same offsets of out. An interrupted call
// is repeated, a short write continued; a source that ends early ends the copy
// there (not an error). 0, or the errno of the failing step.
int CopyRange(int in, int out, std::int64_t from, std::int64_t to, CopyWay way = CopyWay::Fastest);
// Copies the first length bytes of in into out, holes kept as holes where the host
// tells them, and gives out exactly that length. 0, or the errno.
int CopyContents(int in, int out, std::int64_t length, CopyWay way = CopyWay::Fastest);
// The same for out just made (empty), source being in's status: holes are looked
// for only where the source has fewer blocks than bytes, and out's length is set
// only where the bytes fell short of it.
int CopyContentsIntoEmpty(int in, int out, const struct stat& source, CopyWay way = CopyWay::Fastest);
// Whether a copy on this thread moved the file position of in or out (sendfile, the
// search for holes) since the last ask; asking clears it.
bool CopyMovedPositions();

// Where a whole-file copy stopped.
enum class CopyStep {
  None,        // it did not: the target is the copy
  Source,      // the source could not be opened or looked at
  NotAFile,    // the source is a folder, a pipe, a device ...
  Temporary,   // no temporary file could be made beside the target
  Data,        // copying the bytes, or closing the copy, failed
  PutInPlace,  // the rename over the target failed (EEXIST: a target is there)
};
struct CopyResult {
  CopyStep step = CopyStep::None;
  int err = 0;
};
// The copy's own descriptor, kept open after the rename where asked for and where
// closing it could report nothing (a local file system): open for reading and
// writing at position 0, with the file it is. fd -1 where it was closed.
struct KeptCopy {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
};
// Copies the regular file source to target whole: into a fresh hidden file beside
// target, with the source's mode and times (and the extended attribute
// keptAttribute when given), renamed over target once complete, so that no
// target is ever half-written. failIfExists: renamed only where no target is
// (EEXIST). The temporary file never stays. A pipe put in the source's place is
// not waited on.
CopyResult CopyFileWhole(const std::string& source, const std::string& target, bool failIfExists,
                         const char* keptAttribute = nullptr);
// The source of such a copy opened for reading, never waiting on a pipe or a
// device: the descriptor and its status, or -1 and the errno.
int OpenCopySource(const std::string& source, struct stat& st, int& err);
// CopyFileWhole from the regular file in (opened so, st its status), which stays open
// at position 0 as opened. keep, when given, may take the copy's descriptor.
CopyResult CopyOpenFileWhole(int in, const struct stat& st, const std::string& target, bool failIfExists,
                             const char* keptAttribute = nullptr, KeptCopy* keep = nullptr);

// The status of an entry: LinkStatus looks at a link itself, Status follows it.
// 0, or the errno.
int LinkStatus(const std::string& path, struct stat& st);
int Status(const std::string& path, struct stat& st);
// The user this process runs as.
unsigned UserId();

// The whole content of a file; nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// An extended attribute of the entry path itself (a link's own, never its
// target's). 0 and the value, or the errno (ENODATA: none of that name).
int ReadLinkAttribute(const std::string& path, const char* name, std::string& value);
// Sets it; 0, or the errno (ENOTSUP: the file system keeps none).
int WriteLinkAttribute(const std::string& path, const char* name, const std::string& value);
// Sets the permission bits of path (a link is followed). 0, or the errno.
int SetMode(const std::string& path, mode_t mode);

// Makes the folder path with mode; 0, or the errno (EEXIST when anything is there).
int CreateFolder(const std::string& path, mode_t mode);
// Whether path is a folder (not a link to one) now, made here with mode or found.
bool EnsureFolder(const std::string& path, mode_t mode);
// The same for every folder of the absolute path: the last made with mode, the
// ones above it with 0777.
bool EnsureFolders(const std::string& path, mode_t mode);

// Creates path, which must not exist, holding content; a file that could not be
// written whole is removed again (notWhole tells that case from a failing create).
// 0, EEXIST, or the errno.
int CreateFileWith(const std::string& path, const std::string& content, mode_t mode, bool* notWhole = nullptr);
// Puts a file holding content in place of path (a temporary file beside it renamed
// over it), so a reader sees the old file or the new one. 0, or the errno.
int ReplaceFileWith(const std::string& path, const std::string& content);

// Renames from to to, replacing what is there. 0, or the errno.
int Rename(const std::string& from, const std::string& to);
// Renames from to to only where nothing is called to (EEXIST otherwise). Where
// the host cannot rename so, linkFallback makes a hard link and removes from
// (files only). 0, or the errno.
int RenameNoReplace(const std::string& from, const std::string& to, bool linkFallback);
// Removes a file, a link or a special file (never a folder). 0, or the errno.
int RemoveEntry(const std::string& path);
// Removes an empty folder. 0, or the errno.
int RemoveFolder(const std::string& path);

// A file opened inside an open folder, closed with the object.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  int Fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // The descriptor, no longer closed with the object.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};
// Opens the file name of the open folder dirfd for reading, else for writing,
// never through a link and never waiting on a pipe or a device.
FileHandle OpenFileAt(int dirfd, const std::string& name);
// The status, mode and an extended attribute of an open file; 0, or the errno.
int FileStatus(const FileHandle& file, struct stat& st);
int SetFileMode(const FileHandle& file, mode_t mode);
int WriteFileAttribute(const FileHandle& file, const char* name, const std::string& value);

// Copies the entry from to to, which must not exist: a folder with everything in
// it, links as links, modes and modification times kept. Devices, pipes and
// sockets are not copied (EPERM). 0, or the errno of the first failure; what was
// copied until then stays.
int CopyTree(const std::string& from, const std::string& to);
// The disk space the entry takes with everything below it, in bytes of blocks as
// du -B1 counts them; links count as themselves and are not followed.
std::uint64_t DiskUsage(const std::string& path);

}  // namespace host
