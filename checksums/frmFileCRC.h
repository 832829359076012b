// The single-file checksum window: full and fast checksum and length of one file;
// a click on a value puts its text on the clipboard.
#pragma once

#include "platform/ui/forms.h"

class frmFileCRC : public ui::Form {
 public:
  frmFileCRC();

  ui::Label frFile{*this, "frFile"};
  ui::ControlArray<ui::Line> lnOne{*this, "lnOne", {0, 1}};
  ui::Label fr01{*this, "fr01"};
  ui::Label fr02{*this, "fr02"};
  ui::Label Метка1{*this, "Метка1"};
  ui::ControlArray<ui::Label> frCRC{*this, "frCRC", {0, 1, 2}};

  void Form_Load() override;
  void Form_KeyPress(int& keyAscii) override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;
  void frCRC_Click(int index);
};

UI_DEFAULT_INSTANCE(frmFileCRC)
