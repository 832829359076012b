// The host's file system by path: what an entry is, the rights this process has
// on it, making a folder or a file that was not there. Below the kernel; the
// kernel, the registry, the shell and the window toolkit's loader build on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

enum class EntryKind { File, Folder, Other };

// An entry as stat finds it (links followed). The identity (device, inode) and the
// modification time tell a replaced or rewritten file from the one seen before.
struct EntryStatus {
  EntryKind kind = EntryKind::Other;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  long modifiedNanoseconds = 0;
  bool operator==(const EntryStatus&) const = default;
};
std::optional<EntryStatus> StatusOf(const std::string& path);

bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
// A regular file that this process may execute.
bool IsRunnableFile(const std::string& path);
// Whether this process may write into (a folder: create entries in) or execute path.
bool MayWrite(const std::string& path);
bool MayExecute(const std::string& path);

// The path with every link and "." or ".." resolved; nullopt when some part of it
// is missing or unreadable.
std::optional<std::string> RealPath(const std::string& path);
// What a link holds; nullopt when path is no link or cannot be read.
std::optional<std::string> LinkTarget(const std::string& path);

// Makes the folder path (its parent must exist): true when it is a folder now,
// made or already there.
bool MakeFolder(const std::string& path);
// Writes content into a new file path; nothing happens when it exists already
// (never overwritten) or cannot be made. False when the file was not made whole.
bool WriteNewFile(const std::string& path, const std::string& content);

}  // namespace host
