// The host's side of the emulated machine: the calls that set it up and inspect it
// from outside (the prefix and platform.conf, the drive table, host paths, the
// registry's database, export and import). For the process entry, the tools, the
// helper programs, tests and benchmarks, and the platform itself; the program's
// own code sees only the Windows calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel.h"
#include "platform/registry.h"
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

namespace host {

// The database file: registry.sqlite in the prefix.
std::string RegistryFile();

// Write access per root, for this process: a list such as "HKCU,HKLM" (also the
// long names, "none" or an empty text for no root). Without an override the
// environment variable ZEMFO_REGISTRY_WRITE is used, then platform.conf's
// "[registry] write = ...", then the default: HKEY_CURRENT_USER only.
void SetRegistryWriteAccess(std::optional<std::string> roots);
bool RegistryRootWritable(win::HKEY root);

// The registry's transaction groups (win::RegTransaction), under the name the
// platform's own callers know.
using RegistryTransaction = win::RegTransaction;


// One value read directly, for the platform's own use (file classes, App Paths):
// a string value's text without its terminating NUL; nullopt when absent.
std::optional<Text> ReadRegistryString(win::HKEY root, const Text& keyPath, const Text& valueName);

// Names of roots as regedit writes them, and back (also HKLM, HKCU, HKCR).
Text RegistryRootName(win::HKEY root);
std::optional<win::HKEY> RegistryRootFromName(const Text& name);

}  // namespace host

namespace host {

// REGEDIT4 text of a key and every key below it ("[ROOT\path]" sections, then
// "name"="text", "name"=dword:..., "name"=hex(type):...). Strings that the text
// form cannot carry whole (no final NUL, a NUL or a line break inside) go as hex,
// so every value comes back with its type and bytes. ANSI (Windows-1251) or UTF-8.
// False when the key does not exist.
bool ExportRegistry(const Text& key, std::string& text, bool utf8 = false);
// Applies REGEDIT4 (or "Windows Registry Editor Version 5.00") text: keys are
// created, values written, "[-KEY]" deletes a tree and "name"=- a value; the text
// may be ANSI or UTF-8 (told apart by its bytes). One transaction: all or nothing.
// On failure, error tells the line and what is wrong.
bool ImportRegistry(std::string_view text, std::string& error);

}  // namespace host
