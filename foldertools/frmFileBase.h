// The file-base builder's window: source folders, base location, masks, name
// prefixes and the number of files per folder; one run, then the program ends.
#pragma once

#include "platform/ui/commoncontrols.h"
#include "platform/ui/forms.h"

class frmFileBase : public ui::Form {
 public:
  frmFileBase();

  ui::ControlArray<ui::Label> fr01{*this, "fr01", {0, 1, 2, 3, 4, 5}};
  ui::ControlArray<ui::Line> ln01{*this, "ln01", {0, 1, 2, 3, 4, 5}};
  ui::Label frRights{*this, "frRights"};
  ui::ListBox lbSources{*this, "lbSources"};
  ui::PictureBox pbAddSource{*this, "pbAddSource"};
  ui::TextBox txBaseLocation{*this, "txBaseLocation"};
  ui::PictureBox pbDest{*this, "pbDest"};
  ui::ComboBox cbPattern{*this, "cbPattern"};
  ui::TextBox txDirFormat{*this, "txDirFormat"};
  ui::TextBox txFileFormat{*this, "txFileFormat"};
  ui::TextBox txFileCount{*this, "txFileCount"};
  ui::UpDown udMain{*this, "udMain"};
  ui::CheckBox opMoveFiles{*this, "opMoveFiles"};
  ui::CheckBox opSaveFileNames{*this, "opSaveFileNames"};
  ui::CommandButton btCreate{*this, "btCreate"};
  ui::ProgressBar pbMain{*this, "pbMain"};

  void Form_Load() override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;
  void btCreate_Click();
  void lbSources_KeyUp(int& keyCode, int shift);
  void opSaveFileNames_Click();
  void pbAddSource_Click();
  void pbDest_Click();
  void cbPattern_KeyDown(int& keyCode, int shift);
  void udMain_DownClick();
  void udMain_UpClick();

 private:
  void StepFileCount(int step);
};

UI_DEFAULT_INSTANCE(frmFileBase)
