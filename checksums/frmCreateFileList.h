// The file-list writer: asks for a file name and writes the checksum file list of
// every file below the start path.
#pragma once

#include "platform/ui/commoncontrols.h"
#include "platform/ui/forms.h"

class frmCreateFileList : public ui::Form {
 public:
  frmCreateFileList();

  ui::Label frMain{*this, "frMain"};
  ui::ProgressBar pbMain{*this, "pbMain"};
  ui::CommonDialog cdMain{*this, "cdMain"};

  void Form_Load() override;
  // Steps after the save dialog: walk, checksums, one write. Called by the load
  // handler (and the benchmark).
  void WriteFileList(const Text& listPath);
};

UI_DEFAULT_INSTANCE(frmCreateFileList)
