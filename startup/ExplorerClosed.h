// "/EAS " and "/RAS ": a program run from a batch file that closes Explorer first and
// starts it again once the program has ended.
#pragma once

#include "platform/kernel.h"
#include "platform/text.h"

// The batch's seven lines, each ending in CR LF, in Windows characters: Explorer
// ended, the program's drive and folder, the program by its short name and waited
// for, the Windows folder's drive and folder, Explorer started again.
Text ExplorerClosedBatchText(const Text& exe, const Text& winDir, const Text& shortName);
// "zb", the date and time as yymmddhhnnss, ".bat".
Text ExplorerClosedBatchName(const win::SYSTEMTIME& now);
// Writes the batch into the temporary folder in the DOS code page and runs it
// minimized, not waiting for it. A path holding a line break (or another control
// character, which no file name holds) writes and runs nothing: in a batch it
// would end the line and start a command of its own.
void RunWithExplorerClosed(const Text& exe);
