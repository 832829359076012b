// The shortcut commands: a shortcut rewritten to run its program with Explorer
// closed ("/CHS "), and shortcuts whose target moved to another drive repaired
// ("/SHP ", "/FSP ").
#pragma once

#include "platform/text.h"

// The old shortcut goes to the Recycle Bin and a new one at its path runs the
// installed program with " /EAS " and the old target; a shortcut that already
// runs the installed program, or has no target, is left alone. Ends the program.
[[noreturn]] void ConvertShortcutToExplorerFree(const Text& link);
// A shortcut whose target is missing is pointed at the same path on the first fixed
// drive that has it, keeping its arguments, description and icon.
void RepairShortcut(const Text& link);
// Every "*.lnk" below the folder repaired, then "Shorcuts checked".
void RepairShortcutsInFolder(const Text& folder);
