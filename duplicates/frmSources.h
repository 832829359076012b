// The editor of the duplicate search's extra folders: a remembered list with a tick
// before every folder; the folders ticked when it closes are the ones searched.
#pragma once

#include "platform/ui/forms.h"

class frmSources : public ui::Form {
 public:
  frmSources();

  ui::ListBox lbSources{*this, "lbSources"};
  ui::CommandButton btAddSource{*this, "btAddSource"};
  ui::CommandButton btRemoveSource{*this, "btRemoveSource"};

  void btAddSource_Click();
  void btRemoveSource_Click();
  void Form_Load() override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;

 private:
  void ShowSources();
  void SaveSources();
};

UI_DEFAULT_INSTANCE(frmSources)
