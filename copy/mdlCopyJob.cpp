// Copy job files: reading and checking, and the job's command.
#include "copy/mdlCopyJob.h"

#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/ui/dialogs.h"
#include "support/FileIO.h"
#include "support/ProgramState.h"

std::optional<CopyJob> ReadCopyJob(const Text& jobPath) {
  if (!win::PathFileExistsA(jobPath)) {
    ui::MsgBox(u"File not found", ui::vbCritical, AppTitle);
    return std::nullopt;
  }
  std::vector<Text> lines = SplitJobLines(ReadFileToString(jobPath));
  if (!IsCopyJob(lines)) return std::nullopt;
  if (lines.size() < 3) {
    ui::MsgBox(u"Wrong parameters", ui::vbCritical, AppTitle);
    return std::nullopt;
  }
  return ParseCopyJob(lines);
}

void StartJobCommand(const Text& command) { vb::Shell(command, vb::vbNormalFocus); }
