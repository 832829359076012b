// Folder sizes, drive kinds and the drive list, disk space, the system folder and
// the drive part of a path.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text.h"

struct DiskSpace {
  std::int64_t TotalBytes = 0;
  std::int64_t FreeBytes = 0;  // the whole volume's free count, not the caller's quota
};

// Total length of every file below path (depth-first walk of its own), or the
// length of a file; 0 when the path is missing or cannot be read.
double GetFolderSize(const Text& path);
// The folder's total size as the file-system object reports it; 0 on any failure.
std::int64_t GetFolderSizeFSO(const Text& folder);
// {0, 0} when the volume cannot be queried.
DiskSpace GetDiskSpace(const Text& drive);
std::int32_t GetDriveKind(const Text& drive);
// "A:" to "Z:" of the kind (kind < 1: every drive with a volume).
std::vector<Text> ListDrives(std::int32_t kind);
// The Windows system folder, no trailing "\".
Text GetSystemDir();
Text NormalizeDrive(const Text& spec);
