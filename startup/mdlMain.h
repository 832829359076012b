// Start-up and the command table: the only place that knows every window.
#pragma once

#include <array>
#include <cstdint>

#include "platform/text.h"
#include "support/ProgramState.h"

void Main();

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
