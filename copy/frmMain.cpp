// The copy window: layout, handlers, the load sequence (which applies a copy job),
// one run as the window starts it, and the four remembered lists.
#include "copy/frmMain.h"

#include "copy/mdlCopyJob.h"
#include "foldertools/frmEmptyFolders.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/ui/dialogs.h"
#include "support/ProgramState.h"
#include "support/BrowseForFolder.h"
#include "support/Collection.h"
#include "support/PathText.h"
#include "support/mdlRegList.h"
#include "support/mdlWindowsTransparent.h"

UI_DEFINE_DEFAULT_INSTANCE(frmMain)

namespace {

constexpr int kCollapsedHeight = 3030;
constexpr int kExpandedExtra = 405;
constexpr int kBackspace = 8;
const ui::Color kSeparatorGrey = ui::RGB(128, 128, 128);

bool IsBlank(const Text& text) { return text.find_first_not_of(u' ') == Text::npos; }

Text TrimBlanks(const Text& text) {
  std::size_t first = text.find_first_not_of(u' ');
  if (first == Text::npos) return Text();
  return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

bool Ticked(const ui::CheckBox& box) { return box.Value() != ui::vbUnchecked; }

// The job of this run's "/SYF ", applied by every load of the window.
std::optional<CopyJob> JobToRun;

// The job's texts and ticks over the remembered ones, then the run and the job's
// command.
void RunJob(class frmMain& form, const CopyJob& job) {
  if (job.from) StartPath = *job.from;
  if (job.to) form.cbOut.SetText(*job.to);
  if (job.masks) form.cbMask.SetText(*job.masks);
  if (job.dest2) {
    form.opNewFilesToNewFolder.SetValue(ui::vbChecked);
    form.cbOut2.SetText(*job.dest2);
  }
  if (job.move) form.cxMoveFiles.SetValue(ui::vbChecked);
  if (job.toRecycleBin) form.cxRemoveToRecycler.SetValue(ui::vbChecked);
  if (job.onlyMissing) form.cxOnlyMissed.SetValue(ui::vbChecked);
  if (job.fileList) form.cbFileList.SetText(*job.fileList);
  StartCopying();
  if (job.command && !job.command->empty()) StartJobCommand(*job.command);
}

void Separator(ui::Line& line, int y) {
  line.SetPoints(75, y, 5550, y);
  line.SetBorderColor(kSeparatorGrey);
}

// A picture that sizes itself to its 34 x 31 pixel picture and shows the hand cursor.
void PictureButton(ui::PictureBox& picture, const Text& name, int left, int top) {
  picture.look().picture = name;
  picture.look().borderStyle = 0;
  picture.look().mousePointer = 99;
  picture.Move(left, top, 34 * 15, 31 * 15);
}

void PlaceCheckBox(ui::CheckBox& box, const Text& caption, int left, int top, int width) {
  box.SetCaption(caption);
  box.Move(left, top, width, 315);
}

// The combos of the remembered lists, their registry keys and their texts.
struct RecentList {
  ui::ComboBox& combo;
  const Text& key;
  bool firstEntryAfterLoad;  // else: the text of loadedText
  const char16_t* loadedText;
  bool firstEntryWhenBlank;  // else: "*.*"
};

std::vector<RecentList> RecentLists(class frmMain& form) {
  return {
      {form.cbOut, RecentPathKey, true, u"", true},
      {form.cbOut2, RecentPath2Key, true, u"", true},
      {form.cbMask, RecentMaskKey, false, u"*.*", false},
      {form.cbFileList, FileListKey, false, u"", false},
  };
}

// The empty-folder finder on the start path, modeless and without an owner; it ends
// the program when it is closed.
void ShowEmptyFolderCheck() { frmEmptyFolders().Show(); }

}  // namespace

frmMain::frmMain() : ui::Form("frmMain", u"Копирование ...") {
  SetBorderStyle(ui::vbFixedSingle);
  SetMinButton(false);
  SetMaxButton(false);
  SetStartUpPosition(ui::vbStartUpScreen);
  SetIcon(true);
  SetClientSize(5640, 7305);

  frRights.SetCaption(u"Rights");
  frRights.Move(3075, 0, 2565, 165);
  frRights.look().fontName = u"MS Serif";
  frRights.look().fontSize = 8.25;
  frRights.look().fontBold = true;
  frRights.look().fontCharset = 204;
  frRights.look().foreColor = ui::vbApplicationWorkspace;
  frRights.look().transparent = true;
  mtOut.SetCaption(u"В папку");
  mtOut.Move(150, 120, 4740, 240);
  cbOut.Move(75, 375, 4965, 315);
  PictureButton(pbDest, u"folder", 5055, 300);
  fr02.SetCaption(u"Файлы типа");
  fr02.Move(150, 750, 4740, 240);
  cbMask.Move(75, 1050, 5490, 315);
  btStart.SetCaption(u"Начать копирование");
  btStart.Move(75, 1425, 5490, 315);
  btStart.SetTabIndex(0);
  btStart.SetTabStop(true);
  Separator(lnOne, 1800);
  mtFile.SetCaption(u"Подготовка к копированию");
  mtFile.Move(75, 1875, 5490, 240);
  Separator(lnTwo, 2100);
  pbMain.Move(75, 2175, 5490, 315);
  pbMain.SetMin(0);
  pbMain.SetMax(100);
  PlaceCheckBox(cxOnlyMissed, u"Проверять только отсутствие файла", 75, 2175, 5415);
  PictureButton(pbOtherOptions, u"plus", 5025, 2100);
  Separator(lnTree, 2550);
  PlaceCheckBox(cxReport, u"Выдать только отчет о требующих обновления файлах", 75, 2625, 5415);
  Separator(lnFour, 3000);
  PlaceCheckBox(cxBreakFolderTree, u"Копировать файлы в одну папку (названия могут быть изменены)", 75, 3075, 5415);
  Separator(Строка1, 3450);
  PlaceCheckBox(cxMoveFiles, u"Перемещать", 75, 3525, 1290);
  PlaceCheckBox(cxRemoveToRecycler, u"в корзину,", 1425, 3525, 1290);
  PlaceCheckBox(cxAfterEmptyFolderCheck, u"Затем проверить пустые папки", 2775, 3525, 2715);
  Separator(Строка2, 3900);
  PlaceCheckBox(opNewFilesToNewFolder, u"Копирование только новых файлов также в папку :", 75, 3975, 4965);
  cbOut2.Move(75, 4275, 4965, 315);
  cbOut2.SetEnabled(false);
  PictureButton(pbDest2, u"folder", 5040, 4200);
  Separator(Строка3, 4650);
  PlaceCheckBox(opFileList, u"Копировать по Списку Контрольных Сумм", 75, 4725, 4965);
  cbFileList.Move(75, 5025, 4965, 315);
  cbFileList.SetEnabled(false);
  PictureButton(pbOpenFileList, u"folder", 5040, 4950);
  Separator(Строка4, 5400);
  Separator(lnHeight, 5475);
  frLog.Move(75, 5550, 5490, 5415);
  frLog.look().borderStyle = 0;
  frLog.SetVisible(false);
  lbLog.SetContainer(&frLog);
  lbLog.SetStyle(ui::vbListBoxCheckbox);
  lbLog.Move(0, 75, 5490, 5010);
  lbLog.look().backColor = ui::vbButtonFace;
  btCopySelectedFiles.SetContainer(&frLog);
  btCopySelectedFiles.SetCaption(u"Копировать файлы");
  btCopySelectedFiles.Move(0, 5100, 5490, 210);
  clExit.SetInterval(10000);
  clExit.SetEnabled(false);

  btStart.OnClick = [this] { btStart_Click(); };
  btCopySelectedFiles.OnClick = [this] { btCopySelectedFiles_Click(); };
  cbOut.OnKeyDown = [this](int& keyCode, int shift) { cbOut_KeyDown(keyCode, shift); };
  cbOut2.OnKeyDown = [this](int& keyCode, int shift) { cbOut2_KeyDown(keyCode, shift); };
  cbMask.OnKeyDown = [this](int& keyCode, int shift) { cbMask_KeyDown(keyCode, shift); };
  cbFileList.OnKeyDown = [this](int& keyCode, int shift) { cbFileList_KeyDown(keyCode, shift); };
  opNewFilesToNewFolder.OnClick = [this] { opNewFilesToNewFolder_Click(); };
  pbDest.OnClick = [this] { pbDest_Click(); };
  pbDest2.OnClick = [this] { pbDest2_Click(); };
  pbOtherOptions.OnClick = [this] { pbOtherOptions_Click(); };
  clExit.OnTimer = [this] { clExit_Timer(); };
}

void frmMain::Form_Load() {
  SetHeight(kCollapsedHeight);
  frLog.SetTop(15);
  SetCaption(u"Копирование ... " + ShortenPath(StartPath));
  frRights.SetCaption(AppTitle);
  LoadRecentLists();
  SetVisible(true);
  if (JobToRun) RunJob(*this, *JobToRun);
}

void frmMain::btStart_Click() { StartCopying(); }

void frmMain::btCopySelectedFiles_Click() { CopySelectedFiles(); }

void frmMain::RemoveSelectedEntry(ui::ComboBox& combo, int keyCode, int shift) {
  if (keyCode != kBackspace || shift != ui::vbShiftMask) return;
  combo.RemoveItem(combo.ListIndex());
  SaveRecentLists();
  LoadRecentLists();
}

void frmMain::cbOut_KeyDown(int& keyCode, int shift) { RemoveSelectedEntry(cbOut, keyCode, shift); }
void frmMain::cbOut2_KeyDown(int& keyCode, int shift) { RemoveSelectedEntry(cbOut2, keyCode, shift); }
void frmMain::cbMask_KeyDown(int& keyCode, int shift) { RemoveSelectedEntry(cbMask, keyCode, shift); }
void frmMain::cbFileList_KeyDown(int& keyCode, int shift) { RemoveSelectedEntry(cbFileList, keyCode, shift); }

void frmMain::opNewFilesToNewFolder_Click() { cbOut2.SetEnabled(Ticked(opNewFilesToNewFolder)); }

void frmMain::PickFolder(ui::ComboBox& combo) {
  Text folder = BrowseForFolder(hWnd());
  if (!folder.empty()) {
    combo.AddItem(folder);
    combo.SetText(folder);
  }
  SaveRecentLists();
}

void frmMain::pbDest_Click() { PickFolder(cbOut); }
void frmMain::pbDest2_Click() { PickFolder(cbOut2); }

void frmMain::pbOtherOptions_Click() {
  SetHeight(lnHeight.Y1() + kExpandedExtra);
  pbOtherOptions.SetVisible(false);
}

void frmMain::clExit_Timer() { QuitProgram(); }

bool frmMain::ReportOnly() { return Ticked(cxReport); }
bool frmMain::OnlyMissing() { return Ticked(cxOnlyMissed); }

void frmMain::ShowStatus(const Text& text, bool repaint) {
  mtFile.SetCaption(text);
  if (repaint) mtFile.Refresh();
}

void frmMain::SetProgressMax(std::int32_t max) { pbMain.SetMax(max); }

void frmMain::SetProgress(std::int32_t value) {
  pbMain.SetValue(value);
  pbMain.Refresh();
}

void frmMain::ProgressToMax() { pbMain.SetValue(pbMain.Max()); }

void frmMain::AddReportEntry(const Text& path) {
  lbLog.AddItem(path);
  lbLog.SetSelected(lbLog.ListCount() - 1, false);
}

void frmMain::ShowReportPanel(bool visible) { frLog.SetVisible(visible); }

void StartCopying() {
  class frmMain& form = frmMain();
  if (IsBlank(form.cbOut.GetText())) {
    ui::MsgBox(u"Выберите папку, в которую будем копировать", ui::vbInformation, u"Ошибка");
    return;
  }
  if (IsBlank(form.cbMask.GetText())) form.cbMask.SetText(u"*.*");
  SaveRecentLists();

  form.cxOnlyMissed.SetVisible(false);
  form.cxAfterEmptyFolderCheck.SetEnabled(false);
  form.cxBreakFolderTree.SetEnabled(false);
  form.cxMoveFiles.SetEnabled(false);
  form.cxRemoveToRecycler.SetEnabled(false);
  form.cxReport.SetEnabled(false);
  form.pbOtherOptions.SetVisible(false);
  form.btStart.SetEnabled(false);
  form.btStart.SetCaption(u"Копирование ...");
  form.cbMask.SetLocked(true);
  form.cbOut.SetLocked(true);
  form.pbDest.SetEnabled(false);

  Text dest2 = Ticked(form.opNewFilesToNewFolder) ? form.cbOut2.GetText() : Text();
  std::int32_t copied =
      CopyFolderTree(StartPath, form.cbOut.GetText(), form.cbMask.GetText(), Ticked(form.cxBreakFolderTree),
                     Ticked(form.cxMoveFiles), Ticked(form.cxRemoveToRecycler), dest2,
                     TrimBlanks(form.cbFileList.GetText()), form);
  if (Ticked(form.cxReport)) return;
  form.SetCaption(u"Завершено. Скопировано" + vb::Str(copied) + u" файлов, ошибок" + vb::Str(CopyErrorCount));
  if (Ticked(form.cxAfterEmptyFolderCheck)) {
    ShowEmptyFolderCheck();
    return;
  }
  SetWindowTopMost(form.hWnd(), true);
  form.clExit.SetEnabled(true);
}

void LoadRecentLists() {
  for (const RecentList& list : RecentLists(frmMain())) {
    list.combo.Clear();
    Collection values, names;
    LoadCollectionFromRegistry(win::HKEY_LOCAL_MACHINE, list.key, values, names);
    for (const Collection::Entry& entry : values) list.combo.AddItem(entry.item);
    list.combo.SetText(list.firstEntryAfterLoad ? list.combo.List(0) : Text(list.loadedText));
  }
}

void SaveRecentLists() {
  for (const RecentList& list : RecentLists(frmMain())) {
    if (IsBlank(list.combo.GetText()))
      list.combo.SetText(list.firstEntryWhenBlank ? list.combo.List(0) : Text(u"*.*"));
    list.combo.AddItem(list.combo.GetText());
    Collection entries;
    for (int i = 0; i < list.combo.ListCount(); ++i) entries.Add(list.combo.List(i));
    SaveCollectionToRegistry(win::HKEY_LOCAL_MACHINE, list.key, entries, entries);
  }
}

void CopySelectedFiles() {
  class frmMain& form = frmMain();
  Text dest = AddBackslash(form.cbOut.GetText());
  Text base = AddBackslash(StartPath);
  std::vector<Text> entries;
  std::vector<bool> ticked;
  for (int i = 0; i < form.lbLog.ListCount(); ++i) {
    entries.push_back(form.lbLog.List(i));
    ticked.push_back(form.lbLog.Selected(i));
  }
  CopyErrorCount = CopyReportEntries(entries, ticked, dest, base);
  for (int i = 0; i < form.lbLog.ListCount(); ++i)
    if (ticked[static_cast<std::size_t>(i)]) form.lbLog.SetSelected(i, false);
  form.clExit.SetEnabled(true);
}

void RunCopyJob(const Text& jobPath) {
  std::optional<CopyJob> job = ReadCopyJob(jobPath);
  if (!job) return;
  JobToRun = std::move(*job);
  frmMain().Show();
}
