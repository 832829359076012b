// The checksum window in its three modes: checksums of every file of a folder, the
// folder against a second folder, and a checksum file list against a second list.
#pragma once

#include <vector>

#include "checksums/ChecksumRows.h"
#include "platform/ui/commoncontrols.h"
#include "platform/ui/forms.h"

class frmCRC : public ui::Form {
 public:
  frmCRC();

  ui::ListView lvMain{*this, "lvMain"};
  ui::StatusBar sbMain{*this, "sbMain"};
  ui::CommonDialog cdMain{*this, "cdMain"};

  void Form_Load() override;
  void Form_Resize() override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;
  void lvMain_ItemClick(ui::ListItem& item);
  void lvMain_KeyUp(int& keyCode, int shift);

  void ReloadComparedFolders(Text secondFolder);
  void ReloadFileListComparation();
  // The folder-checksum mode; called by the load handler (and the benchmark).
  void ListFolderChecksums();

 private:
  void AddRows(std::vector<ChecksumRow> rows);
};

UI_DEFAULT_INSTANCE(frmCRC)
