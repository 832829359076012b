// The duplicate finder: files of the start folder and of the extra source folders
// grouped by fast checksum in a tree with check boxes, and the commands on that tree.
#pragma once

#include <unordered_map>

#include "platform/text.h"
#include "platform/ui/commoncontrols.h"
#include "platform/ui/forms.h"
#include "support/FileIdentity.h"

class frmDoubles : public ui::Form {
 public:
  frmDoubles();

  ui::Frame rmPattern{*this, "rmPattern"};
  ui::ComboBox cbPattern{*this, "cbPattern"};
  ui::CommandButton btFind{*this, "btFind"};
  ui::TreeView tvMain{*this, "tvMain"};
  ui::CommandButton btKill{*this, "btKill"};
  ui::CommandButton btSources{*this, "btSources"};
  ui::Menu mnMain{*this, "mnMain"};
  ui::ControlArray<ui::Menu> mnSelByMask{*this, "mnSelByMask", {0, 1}};
  ui::Menu mnReSel{*this, "mnReSel"};
  ui::Menu mnUnselect{*this, "mnUnselect"};

  void btFind_Click();
  void btKill_Click();
  void btSources_Click();
  void cbPattern_KeyDown(int& keyCode, int shift);
  void Form_Load() override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;
  void mnReSel_Click();
  void mnSelByMask_Click(int index);
  void mnUnselect_Click();
  void tvMain_KeyDown(int& keyCode, int shift);
  void tvMain_MouseUp(int button, int shift, float x, float y);

 private:
  void FindDoubles();
  // Whether the node's path still reaches the file the search found there. A path
  // that names another file now (a twin in other letter case, once the file found
  // has gone) counts as gone, so that other file is never deleted in its place.
  bool StillFound(const ui::Node& node) const;
  // The file of every group and copy node of the last search, by node key.
  std::unordered_map<Text, FileIdentity> found_;
  // A search or a command that lets messages through is running: the tree must not
  // change under it.
  bool busy_ = false;
};

UI_DEFAULT_INSTANCE(frmDoubles)
