// The shell's folder dialog: the chosen folder's path, or the empty text.
#pragma once

#include "platform/text.h"
#include "platform/ui/forms.h"

// Shows the folder dialog over the owner window (0: no owner). The empty text when
// the user cancels or chooses an item without a file-system path.
Text BrowseForFolder(ui::WindowHandle owner);
