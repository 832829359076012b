// The commands that show a file in Notepad, as it is or as DOS text, and a
// shortcut's target in Explorer.
#pragma once

#include "platform/text.h"

// "/SHT ": the start path opened in Notepad.
void OpenStartPathInNotepad();
// The text converted (mode 1: to the DOS code page, any other: from it), written to
// "Zemfo.txt" in the temporary folder and shown in Notepad.
void ShowTextInNotepad(Text text, int mode);
// "/ASD ": the start path's file shown as DOS text.
void ShowStartPathAsDosText();
// "/GOP ": Explorer on the folder of the start path's shortcut target, the target
// selected.
void ShowShortcutTargetInExplorer();
