// The file-base builder's window: it waits for the user; the button runs the builder
// once and ends the program.
#include "foldertools/frmFileBase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foldertools/BuildFileBase.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "support/ProgramState.h"
#include "support/BrowseForFolder.h"
#include "support/MessagePause.h"
#include "support/Registry.h"
#include "support/mdlRegList.h"

UI_DEFINE_DEFAULT_INSTANCE(frmFileBase)

namespace {

constexpr int kCustomPointer = 99;
const Text kFolderPicture = u"FolderYellow";

void PlaceLabel(ui::Label& label, const char16_t* caption, int left, int top, int width, int height, int tab) {
  label.SetCaption(caption);
  label.Move(left, top, width, height);
  label.look().transparent = true;
  label.SetTabIndex(tab);
}

void PlaceFolderButton(ui::PictureBox& picture, int left, int top, int tab) {
  picture.Move(left, top, 510, 465);
  picture.look().picture = kFolderPicture;
  picture.look().borderStyle = 0;
  picture.look().mousePointer = kCustomPointer;
  picture.SetTabIndex(tab);
}

}  // namespace

frmFileBase::frmFileBase() : ui::Form("frmFileBase", u"Формирование файловой базы") {
  SetBorderStyle(ui::vbFixedToolWindow);
  SetMinButton(false);
  SetMaxButton(false);
  SetIcon(true);
  SetStartUpPosition(ui::vbStartUpScreen);
  SetClientSize(6165, 4965);

  PlaceLabel(fr01[5], u"Директории, содержащие исходные файлы", 150, 150, 3540, 240, 17);
  PlaceLabel(frRights, u"Rights", 3525, 0, 2565, 165, 15);
  frRights.look().alignment = ui::vbRightJustify;
  frRights.look().fontName = u"MS Serif";
  frRights.look().fontSize = 8.25;
  frRights.look().fontBold = true;
  frRights.look().fontCharset = 204;
  frRights.look().foreColor = ui::vbApplicationWorkspace;
  lbSources.Move(75, 450, 5415, 645);
  lbSources.SetMultiSelect(ui::vbMultiSelectNone);
  lbSources.SetTabIndex(1);
  PlaceFolderButton(pbAddSource, 5550, 600, 16);
  ln01[5].SetPoints(75, 1200, 6075, 1200);
  PlaceLabel(fr01[0], u"Расположение новой базы", 150, 1350, 2265, 240, 9);
  txBaseLocation.Move(75, 1650, 5415, 285);
  txBaseLocation.SetTabIndex(2);
  PlaceFolderButton(pbDest, 5550, 1500, 10);
  ln01[0].SetPoints(75, 2025, 6075, 2025);
  PlaceLabel(fr01[4], u"Тип файлов", 150, 2250, 1065, 240, 14);
  cbPattern.Move(1200, 2175, 4815, 315);
  cbPattern.SetStyle(ui::vbComboDropdown);
  cbPattern.SetText(u"*.*");
  cbPattern.SetTabIndex(3);
  ln01[3].SetPoints(75, 2625, 6075, 2625);
  PlaceLabel(fr01[1], u"Формат наименований папок", 150, 2775, 2790, 240, 11);
  PlaceLabel(fr01[2], u"Формат наименований файлов", 3150, 2775, 2790, 240, 12);
  txDirFormat.Move(75, 3075, 2940, 285);
  txDirFormat.SetText(u"BFx00000");
  txDirFormat.SetTabIndex(4);
  txFileFormat.Move(3075, 3075, 2940, 285);
  txFileFormat.SetText(u"FLx00000");
  txFileFormat.SetTabIndex(5);
  ln01[1].SetPoints(75, 3450, 6075, 3450);
  PlaceLabel(fr01[3], u"Количество файлов в директориях", 150, 3600, 2790, 240, 13);
  txFileCount.Move(2925, 3600, 840, 180);
  txFileCount.SetText(u"256");
  txFileCount.look().borderStyle = 0;
  txFileCount.look().alignment = ui::vbCenter;
  txFileCount.look().backColor = ui::vbButtonFace;
  txFileCount.SetTabIndex(6);
  udMain.Move(3825, 3600, 255, 240);
  udMain.SetTabIndex(7);
  ln01[2].SetPoints(75, 3900, 6075, 3900);
  opMoveFiles.Move(75, 4050, 2790, 240);
  opMoveFiles.SetCaption(u"Удалить исходные файлы");
  opMoveFiles.SetTabIndex(8);
  opSaveFileNames.Move(3075, 4050, 2790, 240);
  opSaveFileNames.SetCaption(u"Не изменять имена файлов");
  opSaveFileNames.SetTabIndex(19);
  ln01[4].SetPoints(75, 4425, 6075, 4425);
  btCreate.Move(150, 4500, 5865, 315);
  btCreate.SetCaption(u"Да будет Так");
  btCreate.SetTabIndex(0);
  pbMain.Move(150, 4815, 5865, 150);
  pbMain.SetMin(0);
  pbMain.SetMax(100);
  pbMain.SetTabIndex(18);

  btCreate.OnClick = [this] { btCreate_Click(); };
  lbSources.OnKeyUp = [this](int& keyCode, int shift) { lbSources_KeyUp(keyCode, shift); };
  opSaveFileNames.OnClick = [this] { opSaveFileNames_Click(); };
  pbAddSource.OnClick = [this] { pbAddSource_Click(); };
  pbDest.OnClick = [this] { pbDest_Click(); };
  cbPattern.OnKeyDown = [this](int& keyCode, int shift) { cbPattern_KeyDown(keyCode, shift); };
  udMain.OnDownClick = [this] { udMain_DownClick(); };
  udMain.OnUpClick = [this] { udMain_UpClick(); };
}

void frmFileBase::Form_Load() {
  frRights.SetCaption(AppTitle);
  lbSources.AddItem(StartPath);
  txBaseLocation.SetText(StartPath);
  LoadListFromRegistry(cbPattern, win::HKEY_LOCAL_MACHINE, DoublesPatternListKey);
  SetVisible(true);
}

void frmFileBase::Form_QueryUnload(int&, int) { QuitProgram(); }

void frmFileBase::btCreate_Click() {
  SaveListToRegistry(cbPattern, win::HKEY_LOCAL_MACHINE, DoublesPatternListKey);
  std::vector<Text> sources;
  sources.reserve(static_cast<std::size_t>(std::max(lbSources.ListCount(), 0)));
  for (int i = 0; i < lbSources.ListCount(); ++i) sources.push_back(lbSources.List(i));
  const double count = vb::Val(txFileCount.GetText());
  // A count past the signed 32-bit range skips the run; the pause and the end follow.
  if (std::fabs(count) < 2147483648.0) {
    const std::int64_t filesPerFolder = vb::RoundHalfEven(count);
    if (filesPerFolder >= INT32_MIN && filesPerFolder <= INT32_MAX)
      BuildFileBase(sources, txBaseLocation.GetText(), static_cast<std::int32_t>(filesPerFolder), txDirFormat.GetText(),
                    txFileFormat.GetText(), cbPattern.GetText(), opMoveFiles.Checked(), opSaveFileNames.Checked());
  }
  WaitWithEvents(1500);
  QuitProgram();
}

void frmFileBase::lbSources_KeyUp(int&, int) {
  if (lbSources.ListCount() < 2 || lbSources.ListIndex() < 0) return;
  lbSources.RemoveItem(lbSources.ListIndex());
}

void frmFileBase::opSaveFileNames_Click() { txFileFormat.SetEnabled(!opSaveFileNames.Checked()); }

void frmFileBase::pbAddSource_Click() {
  Text folder = BrowseForFolder(hWnd());
  if (win::PathFileExistsA(folder)) lbSources.AddItem(folder);
}

void frmFileBase::pbDest_Click() {
  Text folder = BrowseForFolder(hWnd());
  if (win::PathFileExistsA(folder)) txBaseLocation.SetText(folder);
}

void frmFileBase::cbPattern_KeyDown(int& keyCode, int shift) {
  if (keyCode == ui::vbKeyReturn) {
    keyCode = 0;
  } else if (keyCode == ui::vbKeyDelete && shift == ui::vbCtrlMask) {
    const Text text = cbPattern.GetText();
    for (int i = 0; i < cbPattern.ListCount(); ++i) {
      if (cbPattern.List(i) != text) continue;
      DeleteRegValue(0, DoublesPatternListKey, text);
      cbPattern.RemoveItem(i);
      break;
    }
    keyCode = 0;
  }
}

void frmFileBase::udMain_DownClick() { StepFileCount(-1); }

void frmFileBase::udMain_UpClick() { StepFileCount(1); }

void frmFileBase::StepFileCount(int step) {
  txFileCount.SetText(vb::Format(vb::RoundHalfEven(vb::Val(txFileCount.GetText()) + step), u"0"));
}
