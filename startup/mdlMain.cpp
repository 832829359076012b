// Start-up and the common exit.
#include "startup/mdlMain.h"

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

void Main() {}

void QuitProgram() { win::ExitProcess(0); }
