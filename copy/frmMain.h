// The copy window: destination, masks and options of one run of the copy engine,
// its progress, the report panel and the four remembered lists.
#pragma once

#include "copy/CopyEngine.h"
#include "platform/ui/forms.h"
#include "platform/ui/commoncontrols.h"

class frmMain : public ui::Form, public CopyView {
 public:
  frmMain();

  ui::Label frRights{*this, "frRights"};
  ui::Label mtOut{*this, "mtOut"};
  ui::ComboBox cbOut{*this, "cbOut"};
  ui::PictureBox pbDest{*this, "pbDest"};
  ui::Label fr02{*this, "fr02"};
  ui::ComboBox cbMask{*this, "cbMask"};
  ui::CommandButton btStart{*this, "btStart"};
  ui::Line lnOne{*this, "lnOne"};
  ui::Label mtFile{*this, "mtFile"};
  ui::Line lnTwo{*this, "lnTwo"};
  ui::ProgressBar pbMain{*this, "pbMain"};
  ui::CheckBox cxOnlyMissed{*this, "cxOnlyMissed"};
  ui::PictureBox pbOtherOptions{*this, "pbOtherOptions"};
  ui::Line lnTree{*this, "lnTree"};
  ui::CheckBox cxReport{*this, "cxReport"};
  ui::Line lnFour{*this, "lnFour"};
  ui::CheckBox cxBreakFolderTree{*this, "cxBreakFolderTree"};
  ui::Line Строка1{*this, "Строка1"};
  ui::CheckBox cxMoveFiles{*this, "cxMoveFiles"};
  ui::CheckBox cxRemoveToRecycler{*this, "cxRemoveToRecycler"};
  ui::CheckBox cxAfterEmptyFolderCheck{*this, "cxAfterEmptyFolderCheck"};
  ui::Line Строка2{*this, "Строка2"};
  ui::CheckBox opNewFilesToNewFolder{*this, "opNewFilesToNewFolder"};
  ui::ComboBox cbOut2{*this, "cbOut2"};
  ui::PictureBox pbDest2{*this, "pbDest2"};
  ui::Line Строка3{*this, "Строка3"};
  ui::CheckBox opFileList{*this, "opFileList"};
  ui::ComboBox cbFileList{*this, "cbFileList"};
  ui::PictureBox pbOpenFileList{*this, "pbOpenFileList"};
  ui::Line Строка4{*this, "Строка4"};
  ui::Line lnHeight{*this, "lnHeight"};
  ui::Frame frLog{*this, "frLog"};
  ui::ListBox lbLog{*this, "lbLog"};
  ui::CommandButton btCopySelectedFiles{*this, "btCopySelectedFiles"};
  ui::Timer clExit{*this, "clExit"};

  void Form_Load() override;
  void btStart_Click();
  void btCopySelectedFiles_Click();
  void cbOut_KeyDown(int& keyCode, int shift);
  void cbOut2_KeyDown(int& keyCode, int shift);
  void cbMask_KeyDown(int& keyCode, int shift);
  void cbFileList_KeyDown(int& keyCode, int shift);
  void opNewFilesToNewFolder_Click();
  void pbDest_Click();
  void pbDest2_Click();
  void pbOtherOptions_Click();
  void clExit_Timer();

  // What the engine reads and shows during a run.
  bool ReportOnly() override;
  bool OnlyMissing() override;
  void ShowStatus(const Text& text, bool repaint) override;
  void SetProgressMax(std::int32_t max) override;
  void SetProgress(std::int32_t value) override;
  void ProgressToMax() override;
  void AddReportEntry(const Text& path) override;
  void ShowReportPanel(bool visible) override;

 private:
  // The folder dialog's choice appended to the combo's list and shown; the lists saved.
  void PickFolder(ui::ComboBox& combo);
  void RemoveSelectedEntry(ui::ComboBox& combo, int keyCode, int shift);
};

UI_DEFAULT_INSTANCE(frmMain)

// "/SYF ": the job file read and checked, then the window shown, whose load applies
// the job over the remembered texts, starts the run and then the job's command.
void RunCopyJob(const Text& jobPath);
// One run as the window starts it: the destination checked, the lists saved, the
// window locked, the engine run, then the result caption and the exit timer (or
// the empty-folder finder).
void StartCopying();
// The four combos filled from their registry lists, and saved back.
void LoadRecentLists();
void SaveRecentLists();
// Copies the ticked entries of the report onto their places below the destination
// and arms the exit timer.
void CopySelectedFiles();
