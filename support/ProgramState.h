// The program-wide variables every window and command reads, and the common exit.
#pragma once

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

// Ends the program with code 0: the quit hooks run in the order they were added
// (each unit that holds program-wide lists adds the release of its own), then every
// open handle is closed.
[[noreturn]] void QuitProgram();
void AddQuitHook(void (*hook)());
