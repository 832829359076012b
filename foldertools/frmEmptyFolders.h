// The empty-folder finder: lists the folders below the start path whose files add up
// to no more than the stored size limit, counts their files, deletes them for good.
#pragma once

#include <optional>

#include "platform/ui/commoncontrols.h"
#include "platform/ui/forms.h"

class frmEmptyFolders : public ui::Form {
 public:
  frmEmptyFolders();

  ui::ListBox lbMain{*this, "lbMain"};
  ui::Label fr01{*this, "fr01"};
  ui::UpDown udSize{*this, "udSize"};
  ui::Label frFilesCount{*this, "frFilesCount"};
  ui::Label frRights{*this, "frRights"};
  ui::Timer clInfo{*this, "clInfo"};

  void Form_Load() override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;
  void clInfo_Timer();
  void lbMain_DblClick();
  void lbMain_KeyUp(int& keyCode, int shift);
  void lbMain_MouseDown(int button, int shift, float x, float y);
  void udSize_DownClick();
  void udSize_UpClick();

  void ReloadEmptyFolders();
  void ShowSizeLimit();

 private:
  void DeleteSelectedFolders();
  void StepSizeLimit(int step);
};

UI_DEFAULT_INSTANCE(frmEmptyFolders)

// The stored limit in kilobytes: the number at the start of the registry text.
double StoredEmptyFolderSize();
// The limit in bytes, nullopt when it does not fit a signed 32-bit number.
std::optional<std::int32_t> EmptyFolderLimitBytes(double kilobytes);
