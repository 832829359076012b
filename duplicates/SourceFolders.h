// The extra folders the duplicate search scans after the start path, as the
// source-folder window last left them.
#pragma once

#include <vector>

#include "platform/text.h"

// Folder paths as the folder dialog returned them, in list order. Replaced as a
// whole, never edited in place.
extern std::vector<Text> SourceFolders;

// SourceFolders := the folders remembered in "Doubles Sources", in stored order.
void LoadSourceFolders();
// Empties the list (the program's exit).
void ReleaseSourceFolders();
