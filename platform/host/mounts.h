// The host's mounted file systems: the space on one, the label of the device that
// holds a folder, and the size of a folder tree that stays out of the kernel's
// pseudo file systems. Below the kernel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct SpaceFigures {
  std::uint64_t freeToCaller = 0;  // what an unprivileged caller may still use
  std::uint64_t total = 0;
  std::uint64_t totalFree = 0;
};
// 0 and the figures of the file system holding path, or the errno of the failure.
int FreeSpace(const std::string& path, SpaceFigures& figures);

// The name under /dev/disk/by-label of the block device that holds path, its "\x20"
// escapes undone (UTF-8 as the host keeps it); nullopt when the host lists none.
std::optional<std::string> DeviceLabelOf(const std::string& path);

// The bytes of the regular files in the folder path and every folder below it.
// Links are not followed; folders of the kernel's pseudo file systems (/proc,
// /sys, devtmpfs, a tmpfs at /dev or /run, ...) count nothing; unreadable folders
// add nothing. 0 when path is no folder.
std::int64_t FolderTreeBytes(const std::string& path);

}  // namespace host
