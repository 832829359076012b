// What the helper programs share: the machine they belong to, their Windows
// command line, and handing a host path to the desktop's program (or the one
// platform.conf names for them).
#pragma once

#include <string>

#include "platform/text.h"

namespace helper {

// Starts the platform on the helper's prefix: ZEMFO_PREFIX, else the prefix whose
// Windows folder holds the program.
bool Start(int argc, char** argv);
// The text after the program on the Windows command line that started it.
Text Arguments();
// Replaces the process with the program platform.conf names under [programs] for
// key (its words, then the path), else xdg-open; never through a shell. Returns
// only when that fails (the exit code to use).
int OpenWith(const char* key, const std::string& hostPath);

}  // namespace helper
