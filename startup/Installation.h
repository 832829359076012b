// The self-installation of an empty command line: the program copied into the
// Windows folder as "Zemfo.exe", the Explorer verbs that call that copy, the App
// Paths entry of Explorer, then the end of the process.
#pragma once

#include <vector>

#include "platform/text.h"

struct ExplorerVerb {
  Text commandKey;  // below HKEY_CLASSES_ROOT; its unnamed value is the command line
  Text switchText;  // the switch after the program's path
};
// The verbs in the order they are written: four everywhere, a fifth on the NT family.
std::vector<ExplorerVerb> ExplorerVerbs(bool winNT);
// The running program's own file: its folder, its name without extension, ".exe".
Text OwnExePath();

[[noreturn]] void RunInstallation();
