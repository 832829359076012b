// The copy engine: brings a destination folder up to date with the files of a
// source tree, verifying every copy, and optionally moves the sources.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text.h"

// The error count of the last run of CopyFolderTree or pass of CopySelectedFiles
// (0 before the first).
extern std::int32_t CopyErrorCount;

// What the engine reads from the window that runs it and what it shows there.
class CopyView {
 public:
  virtual ~CopyView() = default;
  // Read once at the start of a run.
  virtual bool ReportOnly() = 0;
  virtual bool OnlyMissing() = 0;
  // The status line: the step and the current file; repaint draws it at once.
  virtual void ShowStatus(const Text& text, bool repaint) = 0;
  virtual void SetProgressMax(std::int32_t max) = 0;
  // Position, repainted at once.
  virtual void SetProgress(std::int32_t value) = 0;
  virtual void ProgressToMax() = 0;
  // One file that needs copying, its box not ticked (report-only runs).
  virtual void AddReportEntry(const Text& path) = 0;
  virtual void ShowReportPanel(bool visible) = 0;
};

// One run over every file below source matching the ";"-separated masks: a file
// whose target is missing or differs (by length and fast checksum) is copied and
// verified; flatten puts every target directly into dest (a clashing name gets the
// file's checksum before it); dest2 (when not empty) also receives every file that
// needed copying, by name; moveFiles deletes each source whose target holds the
// same bytes (to the Recycle Bin with toRecycleBin); a checksum file list at
// checksumListPath names targets by fast checksum. No copy replaces a file that
// received a source's bytes in this run, or a listed source not yet brought over:
// such a source stays and counts as an error, and so does, in a move, a source
// written to since it was read. The result is the number of copies made and
// verified; CopyErrorCount gets the run's errors.
std::int32_t CopyFolderTree(Text source, Text dest, Text masks, bool flatten, bool moveFiles, bool toRecycleBin,
                            Text dest2, Text checksumListPath, CopyView& view);

// Copies the ticked entries of a report (full source paths), in list order, each
// onto dest & the entry without its first base.size() characters, overwriting; no
// folder is created and no copy verified. A copy onto an entry not yet copied
// (ticked or not), or onto a target this call wrote from another source, is not
// made. The result is the number of ticked entries not copied.
std::int32_t CopyReportEntries(const std::vector<Text>& entries, const std::vector<bool>& ticked, const Text& dest,
                               const Text& base);

// True when both paths name one file (any spelling, link or hard link), by the
// volume and index the platform reports for it.
bool IsSameFile(const Text& path1, const Text& path2);
