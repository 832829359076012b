// Notepad and Explorer views of "/SHT ", "/ASD " and "/GOP ".
#include "startup/Viewers.h"

#include "platform/shell.h"
#include "support/ProgramState.h"
#include "support/FileIO.h"
#include "support/PathText.h"
#include "support/ProgramLocations.h"
#include "support/ShellServices.h"
#include "support/WinDosConv2.h"

void OpenStartPathInNotepad() {
  const Text notepad = AddBackslash(GetEnvironmentInfo().WinDir) + u"NOTEPAD.EXE";
  vb::Shell(QuotePath(notepad) + u" " + QuotePath(StartPath), vb::vbNormalFocus);
}

void ShowTextInNotepad(Text text, int mode) {
  if (mode == 1)
    AnsiToOem(text);
  else
    OemToAnsi(text);
  const EnvironmentInfo environment = GetEnvironmentInfo();
  const Text shown = AddBackslash(environment.Temp) + u"Zemfo.txt";
  WriteStringToFile(text, shown, false);
  const Text notepad = AddBackslash(environment.WinDir) + u"notepad.exe";
  vb::Shell(QuotePath(notepad) + u" " + shown, vb::vbNormalFocus);
}

void ShowStartPathAsDosText() { ShowTextInNotepad(ReadFileToString(StartPath), 2); }

void ShowShortcutTargetInExplorer() {
  vb::Shell(QuotePath(GetAppPath(u"explorer")) + u" /select, " + GetShortcutTarget(StartPath), vb::vbNormalFocus);
}
