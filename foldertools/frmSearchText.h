// The text search window: every file below the start path, matching the masks, whose
// content holds the typed text without regard to case.
#pragma once

#include "platform/ui/forms.h"

class frmSearchText : public ui::Form {
 public:
  frmSearchText();

  ui::TextBox txMain{*this, "txMain"};
  ui::Frame rmPattern{*this, "rmPattern"};
  ui::ComboBox cbPattern{*this, "cbPattern"};
  ui::CommandButton btFind{*this, "btFind"};
  ui::ListBox lbMain{*this, "lbMain"};

  void Form_Load() override;
  void btFind_Click();
  void txMain_KeyPress(int& keyAscii);

  void FindText();
};

UI_DEFAULT_INSTANCE(frmSearchText)
