// The host's side of the kernel: starting the machine on its prefix, platform.conf,
// the drive table and host paths. Part of platform/machine.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/text.h"

namespace host {

// The emulated machine. StartPlatform opens (and on first use creates) the prefix:
// $ZEMFO_PREFIX, default ~/.zemfo, or options.prefix when given. It must run before
// any other call of the layer; a second call re-reads everything (tests).
struct StartOptions {
  std::string prefix;                      // empty: from the environment
  std::vector<std::string> arguments;      // the program's arguments (argv[1..])
  std::optional<std::string> currentDir;  // empty: the host's current directory
};
bool StartPlatform(const StartOptions& options);
const std::string& PrefixDir();

// platform.conf: "[section]" lines and "key = value" lines, "#" comments.
std::optional<std::string> ConfigValue(const std::string& section, const std::string& key);

struct DriveMapping {
  char letter = 'C';           // upper case
  std::string hostRoot;        // "/home/me/.zemfo/drive_c", "/" for Z:
  win::DWORD type = win::DRIVE_FIXED;
  std::optional<Text> label;  // from platform.conf
};
const std::vector<DriveMapping>& DriveTable();
const DriveMapping* FindDrive(char letter);

// A program path to the host path it names (case-insensitive resolution: an exact
// match first, else a case-insensitive match in the folder). nullopt when the
// drive has no mapping or the path holds characters Windows refuses.
// A missing final component resolves to its host path as given (for creation).
std::optional<std::string> ToHostPath(const Text& path);
// A host path to the program's form (longest matching drive root; Z: for the rest).
Text FromHostPath(const std::string& hostPath);

// Closes a snapshot or process handle (win::FIRST_SYSTEM_HANDLE to
// LAST_SYSTEM_HANDLE); false when it is not one that is open.
bool CloseSystemHandle(win::HANDLE handle);

}  // namespace host
