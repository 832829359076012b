// The host's side of the registry: its database file, write access per root,
// transaction groups, REGEDIT4 export and import. Part of platform/machine.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel/machine.h"
#include "platform/registry.h"
#include "platform/text.h"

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
// created, values written, "[-KEY]" deletes a tree and "name"=- a value. The text
// is in the Windows code page (Windows-1251) unless it begins with a UTF-8 or
// UTF-16 byte-order mark or utf8 says it is UTF-8. One transaction: all or nothing.
// On failure, error tells the line and what is wrong.
bool ImportRegistry(std::string_view text, std::string& error, bool utf8 = false);

}  // namespace host
