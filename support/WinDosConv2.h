// Texts between the Windows code page and the DOS code page: the system's own
// ANSI/OEM conversion, and a fixed Windows-1251 to 866 table for batch files.
#pragma once

#include <array>
#include <cstdint>

#include "platform/text.h"

// Indexed by a Windows-1251 byte: the 866 byte that replaces it.
extern std::array<std::uint8_t, 256> WinToDosTable;
extern bool WinDosTablesReady;

// Each replaces the text; the length in characters stays the same.
void AnsiToOem(Text& text);
void OemToAnsi(Text& text);
void WinToDos(Text& text);
// Fills WinToDosTable the first time it is called in a run.
void InitWinDosTables();
