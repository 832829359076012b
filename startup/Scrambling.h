// The scrambling commands: one file ("/XOR ") or every file below a folder ("/DXR ")
// exclusive-or'ed with a key the user types.
#pragma once

#include "platform/text.h"

// Reads the file whole, scrambles it with the key and writes it back over itself.
// A file that could not be read whole (held by another program, unreadable, too
// large to hold) is left as it was: false; so is one that may not be written
// (read-only, held without write sharing, immutable).
bool ScrambleFileWithKey(const Text& path, const Text& key);

// "/XOR ": the start path's file, the key asked with the standard input box;
// "Complete", or a critical message when the file could not be written back.
void ScrambleStartFile();

// "/DXR ": every file below the folder, in the finder's order (file links left
// alone, each file once whatever its names), then "Work Complete!" when every one
// was written back, else the count of those that were not, and the common exit.
[[noreturn]] void XorFolderFiles(const Text& folder, const Text& key);
// "/DXR " as the command table runs it: the key question, then XorFolderFiles.
[[noreturn]] void ScrambleStartFolder();
