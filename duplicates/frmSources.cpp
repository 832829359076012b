// The source-folder window: adding, removing and ticking the remembered folders.
#include "duplicates/frmSources.h"

#include "duplicates/SourceFolders.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "support/ProgramState.h"
#include "support/BrowseForFolder.h"
#include "support/Collection.h"
#include "support/Registry.h"
#include "support/mdlRegList.h"

UI_DEFINE_DEFAULT_INSTANCE(frmSources)

frmSources::frmSources() : ui::Form("frmSources", u"Искать в каталогах") {
  SetBorderStyle(ui::vbFixedToolWindow);
  SetMinButton(false);
  SetMaxButton(false);
  SetShowInTaskbar(false);
  SetStartUpPosition(ui::vbStartUpOwner);
  SetIcon(true);
  SetClientSize(6240, 3510);
  lbSources.SetStyle(ui::vbListBoxCheckbox);
  lbSources.Move(75, 75, 6090, 2985);
  lbSources.SetTabIndex(2);
  btAddSource.SetCaption(u"Добавить ...");
  btAddSource.Move(75, 3150, 3015, 315);
  btAddSource.SetTabIndex(0);
  btRemoveSource.SetCaption(u"Удалить");
  btRemoveSource.Move(3150, 3150, 3015, 315);
  btRemoveSource.SetTabIndex(1);
  btAddSource.OnClick = [this] { btAddSource_Click(); };
  btRemoveSource.OnClick = [this] { btRemoveSource_Click(); };
}

void frmSources::btAddSource_Click() {
  Text path = BrowseForFolder(hWnd());
  if (win::PathFileExistsA(path) && GetRegValue(0, DoublesSourcesKey, path).empty()) lbSources.AddItem(path);
  SaveSources();
}

void frmSources::btRemoveSource_Click() {
  if (lbSources.ListIndex() >= 0) lbSources.RemoveItem(lbSources.ListIndex());
  SaveSources();
}

void frmSources::Form_Load() {
  LoadSourceFolders();
  ShowSources();
}

void frmSources::ShowSources() {
  lbSources.Clear();
  for (const Text& folder : SourceFolders) lbSources.AddItem(folder);
}

void frmSources::SaveSources() {
  std::vector<Text> all;
  for (int i = 0; i < lbSources.ListCount(); ++i) all.push_back(lbSources.List(i));
  SourceFolders = all;
  Collection folders;
  for (const Text& folder : SourceFolders) folders.Add(folder);
  SaveCollectionToRegistry(win::HKEY_LOCAL_MACHINE, DoublesSourcesKey, folders, folders);
}

void frmSources::Form_QueryUnload(int&, int) {
  std::vector<Text> ticked;
  for (int i = 0; i < lbSources.ListCount(); ++i)
    if (lbSources.Selected(i)) ticked.push_back(lbSources.List(i));
  SourceFolders = ticked;
}
