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

// The status of an entry: LinkStatus looks at a link itself, Status follows it.
// 0, or the errno.
int LinkStatus(const std::string& path, struct stat& st);
int Status(const std::string& path, struct stat& st);
// The path with every link, "." and ".." resolved (the entry must exist).
std::optional<std::string> ResolvedPath(const std::string& path);
// The user this process runs as.
unsigned UserId();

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
// Removes a file, a link or a special file (never a folder). 0, or the errno.
int RemoveEntry(const std::string& path);

// Copies the entry from to to, which must not exist: a folder with everything in
// it, links as links, modes and modification times kept. Devices, pipes and
// sockets are not copied (EPERM). 0, or the errno of the first failure; what was
// copied until then stays.
int CopyTree(const std::string& from, const std::string& to);
// The disk space the entry takes with everything below it, in bytes of blocks as
// du -B1 counts them; links count as themselves and are not followed.
std::uint64_t DiskUsage(const std::string& path);

}  // namespace host
