// The empty-folder finder: the search runs inside the load handler and on F5;
// Delete removes the selected folders permanently and marks each line.
#include "foldertools/frmEmptyFolders.h"

#include <cmath>
#include <limits>
#include <vector>

#include "foldertools/LinkTest.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/ui/dialogs.h"
#include "support/ProgramState.h"
#include "support/FileFinder.h"
#include "support/FileIO.h"
#include "support/FolderScan.h"
#include "support/Registry.h"

UI_DEFINE_DEFAULT_INSTANCE(frmEmptyFolders)

namespace {

const Text kSettingsKey = u"SOFTWARE\\Holvenar\\Zemfo";
const Text kSizeValue = u"EmptyFolderSize";
constexpr int kKeyF5 = 116;

}  // namespace

double StoredEmptyFolderSize() {
  return vb::Val(GetRegValue(win::HKEY_LOCAL_MACHINE, kSettingsKey, kSizeValue));
}

std::optional<std::int32_t> EmptyFolderLimitBytes(double kilobytes) {
  double bytes = kilobytes * 1024.0;
  if (!std::isfinite(bytes) || bytes >= 2147483647.5 || bytes < -2147483648.5) return std::nullopt;
  return static_cast<std::int32_t>(vb::RoundHalfEven(bytes));
}

frmEmptyFolders::frmEmptyFolders() : ui::Form("frmEmptyFolders", u"Пустые папки") {
  SetBorderStyle(ui::vbFixedToolWindow);
  SetMinButton(false);
  SetMaxButton(false);
  SetIcon(true);
  SetStartUpPosition(ui::vbStartUpScreen);
  SetClientSize(9180, 5970);

  lbMain.Move(0, 450, 9165, 5520);
  lbMain.SetMultiSelect(ui::vbMultiSelectExtended);
  lbMain.SetTabIndex(0);

  fr01.Move(75, 150, 3165, 165);
  fr01.SetCaption(u"Пустыми считать папки не более 00 кб ");
  fr01.look().transparent = true;

  udSize.Move(3225, 150, 255, 240);
  udSize.SetRange(0, 10);
  udSize.SetValue(0);
  udSize.SetIncrement(1);

  frFilesCount.Move(3600, 150, 5490, 240);
  frFilesCount.look().alignment = ui::vbRightJustify;
  frFilesCount.look().transparent = true;

  frRights.Move(6600, 0, 2565, 165);
  frRights.SetCaption(u"Rights");
  frRights.look().alignment = ui::vbRightJustify;
  frRights.look().transparent = true;
  frRights.look().fontName = u"MS Serif";
  frRights.look().fontSize = 8.25;
  frRights.look().fontBold = true;
  frRights.look().fontCharset = 204;
  frRights.look().foreColor = ui::vbApplicationWorkspace;

  clInfo.SetInterval(100);
  clInfo.SetEnabled(false);

  clInfo.OnTimer = [this] { clInfo_Timer(); };
  lbMain.OnDblClick = [this] { lbMain_DblClick(); };
  lbMain.OnKeyUp = [this](int& keyCode, int shift) { lbMain_KeyUp(keyCode, shift); };
  lbMain.OnMouseDown = [this](int button, int shift, float x, float y) { lbMain_MouseDown(button, shift, x, y); };
  udSize.OnDownClick = [this] { udSize_DownClick(); };
  udSize.OnUpClick = [this] { udSize_UpClick(); };
}

void frmEmptyFolders::Form_Load() {
  frRights.SetCaption(AppTitle);
  ShowSizeLimit();
  SetCaption(u"Пустые папки директории " + StartPath);
  SetVisible(true);
  ui::DoEvents();
  if (!Loaded()) return;
  ReloadEmptyFolders();
}

void frmEmptyFolders::Form_QueryUnload(int&, int) { QuitProgram(); }

void frmEmptyFolders::ReloadEmptyFolders() {
  lbMain.Clear();
  lbMain.AddItem(u"Обработка ...");
  ui::DoEvents();
  clInfo.SetEnabled(true);
  std::vector<Text> found;
  // A limit past the signed 32-bit range cannot be searched with: the list ends empty.
  // So does a start folder that is a link: what lies behind it is not the folder's
  // own, and a deletion must not reach it. A mount point is walked as a drive root is.
  std::optional<std::int32_t> limit = EmptyFolderLimitBytes(StoredEmptyFolderSize());
  if (limit && !IsLink(StartPath)) found = FindEmptyFolders(StartPath, *limit);
  clInfo.SetEnabled(false);
  lbMain.Clear();
  for (const Text& folder : found) lbMain.AddItem(folder);
  frFilesCount.SetCaption(Text());
}

void frmEmptyFolders::ShowSizeLimit() {
  double stored = StoredEmptyFolderSize();
  fr01.SetCaption(u"Пустыми считать папки не более " + vb::Format(vb::RoundHalfEven(stored), u"00") + u" кб");
}

void frmEmptyFolders::clInfo_Timer() {
  if (!ScanFolders || ScanFolders->empty()) return;
  lbMain.SetList(0, u"Обработка ... " + ScanFolders->back());
}

void frmEmptyFolders::lbMain_DblClick() {
  // The line as it stands, without quotes; Explorer is not waited for.
  vb::Shell(u"Explorer " + lbMain.GetText(), vb::vbNormalFocus);
}

void frmEmptyFolders::lbMain_KeyUp(int& keyCode, int shift) {
  if (keyCode == ui::vbKeyA && shift == ui::vbCtrlMask) {
    for (int i = 0; i < lbMain.ListCount(); ++i) lbMain.SetSelected(i, true);
  } else if (keyCode == kKeyF5) {
    ReloadEmptyFolders();
  } else if (keyCode == ui::vbKeyDelete) {
    DeleteSelectedFolders();
  }
}

void frmEmptyFolders::DeleteSelectedFolders() {
  if (ui::MsgBox(u"Действительно удалить выделенные каталоги", ui::vbYesNo | ui::vbQuestion, u"Казнь папок") !=
      ui::vbYes)
    return;
  // A folder of the list reached through a link that has since taken the place of
  // one of its parents lies outside the start folder: it is left alone, and the
  // deletion goes from the start folder down by folder handles, so such a link is
  // never passed through either.
  for (int i = 0; i < lbMain.ListCount(); ++i)
    if (lbMain.Selected(i) && !ReachedThroughLink(StartPath, lbMain.List(i)))
      DeleteFolderTree(lbMain.List(i), StartPath);
  for (int i = 0; i < lbMain.ListCount(); ++i) {
    if (!lbMain.Selected(i)) continue;
    Text path = lbMain.List(i);
    lbMain.SetList(i, (win::PathFileExistsA(path) ? u"Нет доступа к " : u"Удален ") + path);
  }
}

void frmEmptyFolders::lbMain_MouseDown(int, int, float, float) {
  Text folder = lbMain.GetText();
  std::vector<Text> files;
  FindFiles(folder, u"*.*", files, false);
  frFilesCount.SetCaption(u"Файлов в выделенном каталоге" + vb::Str(static_cast<std::int64_t>(files.size())));
}

void frmEmptyFolders::udSize_DownClick() { StepSizeLimit(-1); }

void frmEmptyFolders::udSize_UpClick() { StepSizeLimit(1); }

void frmEmptyFolders::StepSizeLimit(int step) {
  double stepped = std::fabs(StoredEmptyFolderSize() + step);
  SetRegValue(win::HKEY_LOCAL_MACHINE, kSettingsKey, kSizeValue, vb::Format(vb::RoundHalfEven(stepped), u"0"),
              static_cast<std::int32_t>(win::REG_SZ));
  ShowSizeLimit();
}
