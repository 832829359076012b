// The copy job file format: lines split at CR LF, the first line "foldercopy" in any
// case, then keyword lines read from their lower-cased text.
#pragma once

#include <optional>
#include <vector>

#include "platform/text.h"

// What the keyword lines of a job set, each value from the lower-cased line.
struct CopyJob {
  std::optional<Text> from;      // "from:" the source folder
  std::optional<Text> to;        // "to:" the destination
  std::optional<Text> masks;     // "pat:"
  std::optional<Text> command;   // "shell:" started after the run
  std::optional<Text> dest2;     // "ntf:" the second destination for new files
  std::optional<Text> fileList;  // "filelist:" a checksum file list naming targets
  bool move = false;             // "mov"
  bool toRecycleBin = false;     // "torecycle"
  bool onlyMissing = false;      // "onlymiss"
};

// The text split at every CR LF; a lone CR or LF stays inside its line, and a CR LF
// at the end gives one more, empty line.
std::vector<Text> SplitJobLines(TextView text);
// Line 1, lower-cased, is "foldercopy".
bool IsCopyJob(const std::vector<Text>& lines);
// Lines 2 to the last in order; a later line of a form overrides an earlier one,
// a tick is never undone, any other line is ignored.
CopyJob ParseCopyJob(const std::vector<Text>& lines);
