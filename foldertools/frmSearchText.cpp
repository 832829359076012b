// The text search window: waits for Enter or the button; each search replaces the list.
#include "foldertools/frmSearchText.h"

#include "platform/registry.h"
#include "support/ProgramState.h"
#include "support/FileFinder.h"
#include "support/PathText.h"
#include "support/mdlRegList.h"

UI_DEFINE_DEFAULT_INSTANCE(frmSearchText)

namespace {

bool OnlyBlanks(const Text& text) { return text.find_first_not_of(u' ') == Text::npos; }

}  // namespace

frmSearchText::frmSearchText() : ui::Form("frmSearchText", u"Поиск текста") {
  SetBorderStyle(ui::vbFixedSingle);
  SetMinButton(true);
  SetMaxButton(false);
  SetIcon(true);
  SetStartUpPosition(ui::vbStartUpScreen);
  SetClientSize(10740, 4950);

  txMain.Move(75, 75, 10590, 315);
  txMain.SetTabIndex(0);
  rmPattern.Move(75, 450, 10590, 615);
  rmPattern.SetCaption(u"Тип файлов");
  rmPattern.SetTabIndex(3);
  cbPattern.SetContainer(&rmPattern);
  cbPattern.Move(75, 225, 9690, 315);
  cbPattern.SetStyle(ui::vbComboDropdown);
  cbPattern.SetText(u"*.*");
  cbPattern.SetTabIndex(1);
  btFind.SetContainer(&rmPattern);
  btFind.Move(9825, 225, 690, 315);
  btFind.SetCaption(u"Найти");
  btFind.SetTabIndex(2);
  lbMain.Move(75, 1125, 10590, 3765);
  lbMain.SetTabIndex(4);

  btFind.OnClick = [this] { btFind_Click(); };
  txMain.OnKeyPress = [this](int& keyAscii) { txMain_KeyPress(keyAscii); };
}

void frmSearchText::Form_Load() {
  SetCaption(AppTitle + u" -  Поиск текста " + ShortenPath(StartPath));
  LoadListFromRegistry(cbPattern, win::HKEY_LOCAL_MACHINE, DoublesPatternListKey);
  SetVisible(true);
}

void frmSearchText::btFind_Click() { FindText(); }

void frmSearchText::txMain_KeyPress(int& keyAscii) {
  if (keyAscii != ui::vbKeyReturn) return;
  keyAscii = 0;
  btFind_Click();
}

void frmSearchText::FindText() {
  if (OnlyBlanks(cbPattern.GetText())) cbPattern.SetText(u"*.*");
  lbMain.Clear();
  lbMain.AddItem(u"Обработка");
  const Text text = txMain.GetText();
  const Text masks = cbPattern.GetText();
  Collection found = FindFilesContainingText(text, StartPath, masks);
  lbMain.Clear();
  for (const Collection::Entry& entry : found) lbMain.AddItem(entry.item);
}
