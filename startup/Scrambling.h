// The scrambling commands: one file ("/XOR ") or every file below a folder ("/DXR ")
// exclusive-or'ed with a key the user types.
#pragma once

#include "platform/text.h"

// Reads the file whole, scrambles it with the key and writes it back. A file that
// could not be read whole (held by another program, unreadable, too large to hold)
// is left as it was: false.
bool ScrambleFileWithKey(const Text& path, const Text& key);

// "/XOR ": the start path's file, the key asked with the standard input box.
void ScrambleStartFile();

// "/DXR ": every file below the folder, in the finder's order, then "Work Complete!"
// and the common exit.
[[noreturn]] void XorFolderFiles(const Text& folder, const Text& key);
// "/DXR " as the command table runs it: the key question, then XorFolderFiles.
[[noreturn]] void ScrambleStartFolder();
