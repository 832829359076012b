// Start-up and the command table.
#include "startup/mdlMain.h"

#include "checksums/frmCRC.h"
#include "checksums/frmCreateFileList.h"
#include "checksums/frmFileCRC.h"
#include "copy/frmMain.h"
#include "copy/mdlCopyJob.h"
#include "duplicates/frmDoubles.h"
#include "foldertools/frmEmptyFolders.h"
#include "foldertools/frmEraser.h"
#include "foldertools/frmFileBase.h"
#include "foldertools/frmFileLock.h"
#include "foldertools/frmSearchText.h"
#include "foldertools/frmWatchFolderSize.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "startup/ExplorerClosed.h"
#include "startup/Installation.h"
#include "startup/PuntoExclusions.h"
#include "startup/Scrambling.h"
#include "startup/ShortcutCommands.h"
#include "startup/Viewers.h"
#include "support/Checksums.h"
#include "support/PathText.h"
#include "support/ShellServices.h"

namespace {

constexpr std::size_t kSwitchLength = 5;

void ShowEmptyFolders() { frmEmptyFolders().Show(); }
void ShowFolderChecksums() { frmCRC().Show(); }
void ShowFolderComparison() { frmCRC().Show(); }
void ShowDoubles() { frmDoubles().Show(); }
void ShowFileListComparison() { frmCRC().Show(); }
void ShowFileChecksum() { frmFileCRC().Show(); }
void ShowCreateFileList() { frmCreateFileList().Show(); }
void ShowFileBase() { frmFileBase().Show(); }
void ShowFileLock() { frmFileLock().Show(); }
void ShowSearchText() { frmSearchText().Show(); }
void OpenInNotepad() { OpenStartPathInNotepad(); }
void ShowWatchFolderSize() { frmWatchFolderSize().Show(); }
void ShowEraseFile() { frmEraser().Show(); }
void ShowEraseFolder() { frmEraser().Show(); }
void AddProgramToPuntoExclusions() { AddToPuntoExclusions(StartPath); }
void RunShortcutWithExplorerClosed() { RunWithExplorerClosed(GetShortcutTarget(StartPath)); }
void RunProgramWithExplorerClosed() { RunWithExplorerClosed(StartPath); }
void ScrambleFile() { ScrambleStartFile(); }
void ScrambleFolderFiles() { ScrambleStartFolder(); }
void ShowFileAsDosText() { ShowStartPathAsDosText(); }
void ShowShortcutTarget() { ShowShortcutTargetInExplorer(); }
void ConvertShortcut() { ConvertShortcutToExplorerFree(StartPath); }
void RunCopyJobFile() { RunCopyJob(StartPath); }
void ShowCopyWindow() { frmMain().Show(); }
void RepairOneShortcut() { RepairShortcut(StartPath); }
void RepairFolderShortcuts() { RepairShortcutsInFolder(StartPath); }

void RunEntry(const CommandEntry& entry) { entry.action(); }

}  // namespace

// Test order: the first equal switch wins. The three windows that serve several
// switches read their mode flag, which is set just before they are shown.
const std::array<CommandEntry, 26> CommandTable = {{
    {u"/EFD ", nullptr, ShowEmptyFolders},
    {u"/CRC ", nullptr, ShowFolderChecksums},
    {u"/CPR ", &CompareFoldersMode, ShowFolderComparison},
    {u"/DBL ", nullptr, ShowDoubles},
    {u"/CML ", &CompareFileListsMode, ShowFileListComparison},
    {u"/FCR ", nullptr, ShowFileChecksum},
    {u"/CRL ", nullptr, ShowCreateFileList},
    {u"/TOB ", nullptr, ShowFileBase},
    {u"/LCK ", nullptr, ShowFileLock},
    {u"/SRT ", nullptr, ShowSearchText},
    {u"/SHT ", nullptr, OpenInNotepad},
    {u"/WTH ", nullptr, ShowWatchFolderSize},
    {u"/FLE ", &EraseFileMode, ShowEraseFile},
    {u"/DRE ", nullptr, ShowEraseFolder},
    {u"/NPS ", nullptr, AddProgramToPuntoExclusions},
    {u"/RAS ", nullptr, RunShortcutWithExplorerClosed},
    {u"/EAS ", nullptr, RunProgramWithExplorerClosed},
    {u"/XOR ", nullptr, ScrambleFile},
    {u"/DXR ", nullptr, ScrambleFolderFiles},
    {u"/ASD ", nullptr, ShowFileAsDosText},
    {u"/GOP ", nullptr, ShowShortcutTarget},
    {u"/CHS ", nullptr, ConvertShortcut},
    {u"/SYF ", nullptr, RunCopyJobFile},
    {u"/SCH ", nullptr, ShowCopyWindow},
    {u"/SHP ", nullptr, RepairOneShortcut},
    {u"/FSP ", nullptr, RepairFolderShortcuts},
}};

void (*RunCommand)(const CommandEntry& entry) = RunEntry;

Text TakeSwitch(Text& startPath) {
  Text switchText = vb::UCase(TextView(startPath).substr(0, kSwitchLength));
  // Shorter than a switch: the path keeps the whole text.
  if (startPath.size() >= kSwitchLength) startPath.erase(0, kSwitchLength);
  return switchText;
}

const CommandEntry* FindCommand(const Text& switchText) {
  for (const CommandEntry& entry : CommandTable)
    if (entry.switchText == switchText) return &entry;
  return nullptr;
}

void RunCommandLine(const Text& argumentText) {
  // The blanks between the program's path and its arguments are not part of them;
  // shortcuts pass arguments that begin with one.
  std::size_t first = argumentText.find_first_not_of(u" \t");
  StartPath = first == Text::npos ? Text() : argumentText.substr(first);
  InitCRCTable();
  InstalledExePath = AddBackslash(GetEnvironmentInfo().WinDir) + u"Zemfo.exe";
  if (StartPath.empty()) RunInstallation();

  RegDefaultRoot = win::HKEY_LOCAL_MACHINE;
  RegDefaultPath = u"SOFTWARE\\Holvenar\\Zemfo";
  RecentPathKey = RegDefaultPath + u"\\Recent Path";
  RecentMaskKey = RegDefaultPath + u"\\Recent Mask";
  RecentPath2Key = RegDefaultPath + u"\\Recent Path2";
  FileListKey = RegDefaultPath + u"\\FileList";
  DoublesSourcesKey = RegDefaultPath + u"\\Doubles Sources";
  DoublesPatternListKey = RegDefaultPath + u"\\Doubles Pattern List";

  Text switchText = TakeSwitch(StartPath);
  const CommandEntry* entry = FindCommand(switchText);
  if (entry == nullptr) QuitProgram();
  if (entry->modeFlag != nullptr) *entry->modeFlag = -1;
  RunCommand(*entry);
}

void Main() { RunCommandLine(win::GetCommandLineArgs()); }
