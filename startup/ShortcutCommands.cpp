// Rewriting and repairing shortcut files.
#include "startup/ShortcutCommands.h"

#include <vector>

#include "platform/kernel.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "support/ProgramState.h"
#include "support/DiskSpace.h"
#include "support/FileFinder.h"
#include "support/PathText.h"
#include "support/ShellServices.h"

void ConvertShortcutToExplorerFree(const Text& link) {
  const Text target = GetShortcutTarget(link);
  if (target.find(u"Zemfo") == Text::npos && !target.empty()) {
    DeleteToRecycleBin(link);
    // Still there: the Recycle Bin did not take it, and writing over it would lose
    // the old shortcut for good.
    if (!win::PathFileExistsA(link))
      CreateShortcutFile(link, u" /EAS " + target, Text(), 0, InstalledExePath, FolderOf(target), target);
  }
  QuitProgram();
}

void RepairShortcut(const Text& link) {
  const Text target = GetShortcutTarget(link);
  if (target.empty() || win::PathFileExistsA(target)) return;
  // Only a target on a drive letter can have moved to another drive; the rest of
  // any other form would be taken relative to a drive's current folder.
  if (target.size() < 3 || target[1] != u':' || target[2] != u'\\') return;
  const Text rest = target.substr(2);
  for (const Text& drive : ListDrives(win::DRIVE_FIXED)) {
    const Text moved = drive + rest;
    if (win::PathFileExistsA(moved)) {
      CreateShortcutFile(link, Text(), Text(), 0, moved, FolderOf(moved), Text());
      return;
    }
  }
}

void RepairShortcutsInFolder(const Text& folder) {
  std::vector<Text> links;
  Text walked = folder;
  FindFiles(walked, u"*.lnk", links, false);
  for (const Text& link : links) RepairShortcut(link);
  ui::MsgBox(u"Shorcuts checked", ui::vbOKOnly | ui::vbInformation, AppTitle);
}
