// Start-up, the command table, the program-wide variables and the common exit.
#pragma once

#include <array>
#include <cstdint>

#include "platform/text.h"

// The path every tool window and command works on: the command line after its
// five-character switch, verbatim.
extern Text StartPath;
// Title of message and input boxes, caption of the windows' rights labels.
extern const Text AppTitle;
// The Windows folder's copy of the program.
extern Text InstalledExePath;

// Mode flags of the windows that serve several switches (true = -1).
extern std::int16_t CompareFoldersMode;
extern std::int16_t CompareFileListsMode;
extern std::int16_t EraseFileMode;

// Defaults of the registry wrappers for a root of 0 and an empty key path.
extern std::uint32_t RegDefaultRoot;
extern Text RegDefaultPath;
// The remembered lists' keys below HKEY_LOCAL_MACHINE.
extern Text RecentPathKey;
extern Text RecentMaskKey;
extern Text RecentPath2Key;
extern Text FileListKey;
extern Text DoublesSourcesKey;
extern Text DoublesPatternListKey;

void Main();
[[noreturn]] void QuitProgram();

// One entry of the command table: a five-character switch (slash, three capitals,
// one blank), the mode flag set true before its action (or none) and the action.
struct CommandEntry {
  TextView switchText;
  std::int16_t* modeFlag;
  void (*action)();
};
// The 26 switches in test order.
extern const std::array<CommandEntry, 26> CommandTable;
// Runs the action of the entry that matched; tests replace it to record the entry.
extern void (*RunCommand)(const CommandEntry& entry);

// Start-up on a given argument text: what Main does with the process's own.
void RunCommandLine(const Text& argumentText);
// The first five characters of startPath, upper-cased (all of it when shorter); they
// are taken off startPath, which keeps the whole text when shorter than five.
Text TakeSwitch(Text& startPath);
// The table entry whose switch equals switchText exactly, nullptr for none.
const CommandEntry* FindCommand(const Text& switchText);
