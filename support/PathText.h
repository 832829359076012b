// Path and text helpers shared by every window and command, and the record of
// the environment variables the program reads.
#pragma once

#include <vector>

#include "platform/text.h"

// The caption form of a path: first component, "...\", last component.
Text ShortenPath(const Text& path);
// The last component; a trailing "\" does not count as a separator.
Text FileNameOf(const Text& path);
// The same part of a path, as a view into it.
TextView FileNamePart(TextView path);
// Everything up to and including the last "\"; empty without one.
Text FolderOf(const Text& path);
Text AddBackslash(const Text& path);
void AddBackslashInPlace(Text& path);
Text QuotePath(const Text& text);
// At most one double quote is removed at each end.
Text StripQuotes(const Text& text);
// Cuts the variable right after the last occurrence of find (without regard to
// case); left unchanged when find does not occur or is empty.
void CutAfterLast(Text& text, const Text& find);
// The text after the last occurrence of find (without regard to case); empty when
// find does not occur or is empty.
Text TextAfterLast(const Text& text, const Text& find);
// Every occurrence of find (with regard to case) replaced; text brought in by a
// replacement is not searched again.
Text ReplaceAll(const Text& text, const Text& find, const Text& replacement);

struct EnvironmentInfo {
  Text CommonProgramFiles;
  Text UserName;
  Text ComputerName;
  Text SystemDrive;
  Text OS;
  Text ProgramFiles;
  Text WinDir;
  Text Temp;
};

// Reads the process environment anew.
EnvironmentInfo GetEnvironmentInfo();
// The same over given "name=value" entries, in the environment's order.
EnvironmentInfo GetEnvironmentInfo(const std::vector<Text>& entries);
