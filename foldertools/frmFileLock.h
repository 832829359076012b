// The file lock window: keeps the start path open while the window exists, so that
// other programs find the file in use.
#pragma once

#include "platform/ui/forms.h"

class frmFileLock : public ui::Form {
 public:
  frmFileLock();

  ui::Label frMain{*this, "frMain"};

  void Form_Load() override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;
};

UI_DEFAULT_INSTANCE(frmFileLock)
