// The shell services the windows and commands use: the folder dialog, deletion to
// the Recycle Bin, writing and reading shortcut files, and the 8.3 form of a name.
#pragma once

#include <cstdint>

#include "platform/text.h"
#include "support/BrowseForFolder.h"

// Sends the file or folder to the Recycle Bin; nothing is reported.
void DeleteToRecycleBin(const Text& path);
// Writes the shortcut at linkPath, loading the stored one first where it exists.
// Arguments, description and icon location passed empty keep the stored values;
// window style, target and working folder are always replaced. Nothing is
// reported when the shortcut cannot be written.
void CreateShortcutFile(const Text& linkPath, const Text& arguments, const Text& description,
                        std::int32_t windowStyle, const Text& targetPath, const Text& workingFolder,
                        const Text& iconLocation);
// The shortcut's target path; empty when the path is no readable shortcut or its
// target is no file-system path.
Text GetShortcutTarget(const Text& linkPath);
// The 8.3 form of the file's own name, without its folder; empty when no file of
// that path exists.
Text GetShortFileName(const Text& path);
