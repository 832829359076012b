// Copy job files: reading and checking, the keyword lines, and the job applied to
// the copy window.
#include "copy/mdlCopyJob.h"

#include "copy/frmMain.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/ui/forms.h"
#include "platform/ui/dialogs.h"
#include "support/ProgramState.h"
#include "support/FileIO.h"

std::vector<Text> CopyJobLines;

namespace {

// Started as the runtime's Shell starts a program: a normal window with the focus,
// not waited for, never through a command interpreter. A command that cannot be
// started is passed over.
void StartJobCommand(const Text& command) { vb::Shell(command, vb::vbNormalFocus); }

}  // namespace

void RunCopyJob(Text jobPath) {
  if (!win::PathFileExistsA(jobPath)) {
    ui::MsgBox(u"File not found", ui::vbCritical, AppTitle);
    return;
  }
  CopyJobLines = SplitJobLines(ReadFileToString(jobPath));
  if (!IsCopyJob(CopyJobLines)) return;
  if (CopyJobLines.size() < 3) {
    ui::MsgBox(u"Wrong parameters", ui::vbCritical, AppTitle);
    return;
  }
  frmMain().Show();
}

void RunCopyJobInWindow() {
  if (!IsCopyJob(CopyJobLines)) return;
  CopyJob job = ParseCopyJob(CopyJobLines);
  class frmMain& form = frmMain();
  if (job.from) StartPath = *job.from;
  if (job.to) form.cbOut.SetText(*job.to);
  if (job.masks) form.cbMask.SetText(*job.masks);
  if (job.dest2) {
    form.opNewFilesToNewFolder.SetValue(ui::vbChecked);
    form.cbOut2.SetText(*job.dest2);
  }
  if (job.move) form.cxMoveFiles.SetValue(ui::vbChecked);
  if (job.toRecycleBin) form.cxRemoveToRecycler.SetValue(ui::vbChecked);
  if (job.onlyMissing) form.cxOnlyMissed.SetValue(ui::vbChecked);
  if (job.fileList) form.cbFileList.SetText(*job.fileList);
  StartCopying();
  if (job.command && !job.command->empty()) StartJobCommand(*job.command);
}
