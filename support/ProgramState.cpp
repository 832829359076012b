#include "support/ProgramState.h"

#include <vector>

#include "platform/kernel.h"

Text StartPath;
const Text AppTitle = u"Grelk's Zemfo  v 0.9.8.3 JQ";
Text InstalledExePath;
std::int16_t CompareFoldersMode = 0;
std::int16_t CompareFileListsMode = 0;
std::int16_t EraseFileMode = 0;
std::uint32_t RegDefaultRoot = 0;
Text RegDefaultPath;
Text RecentPathKey;
Text RecentMaskKey;
Text RecentPath2Key;
Text FileListKey;
Text DoublesSourcesKey;
Text DoublesPatternListKey;

namespace {

// Filled by static initializers of other units, so made on first use.
std::vector<void (*)()>& QuitHooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}

}  // namespace

void AddQuitHook(void (*hook)()) { QuitHooks().push_back(hook); }

void QuitProgram() {
  for (void (*hook)() : QuitHooks()) hook();
  win::CloseAllHandles();
  win::ExitProcess(0);
}
