// The checksum window: mode choice, layout, row click, Ctrl+A, and the three modes.
#include "checksums/frmCRC.h"

#include <algorithm>

#include "checksums/ChecksumCells.h"
#include "checksums/ChecksumFileList.h"
#include "platform/kernel.h"
#include "platform/ui/commoncontrols.h"
#include "platform/ui/dialogs.h"
#include "support/BrowseForFolder.h"
#include "support/Checksums.h"
#include "support/FileFinder.h"
#include "support/PathText.h"
#include "support/ProgramState.h"

UI_DEFINE_DEFAULT_INSTANCE(frmCRC)

frmCRC::frmCRC() : ui::Form("frmCRC", u"Контрольные суммы") {
  SetBorderStyle(ui::vbSizable);
  SetIcon(true);
  SetStartUpPosition(ui::vbStartUpWindowsDefault);
  SetClientSize(9165, 5715);
  lvMain.Move(0, 0, 9165, 5490);
  lvMain.SetMultiSelect(true);
  lvMain.SetForeColor(ui::vbWindowText);
  lvMain.look().backColor = ui::vbWindowBackground;
  lvMain.ColumnHeaders().Add(u"Файл", 7000);
  lvMain.ColumnHeaders().Add(u"CRC (Fast method)", 2100);
  sbMain.Move(0, 5715 - 240, 9165, 240);
  lvMain.OnItemClick = [this](ui::ListItem& item) { lvMain_ItemClick(item); };
  lvMain.OnKeyUp = [this](int& keyCode, int shift) { lvMain_KeyUp(keyCode, shift); };
}

void frmCRC::Form_Load() {
  if (CompareFoldersMode) {
    Text secondFolder = BrowseForFolder(hWnd());
    SetCaption(AppTitle + u" -  Сравнение с каталогом " + ShortenPath(secondFolder));
    SetVisible(true);
    ReloadComparedFolders(secondFolder);
  } else if (CompareFileListsMode) {
    // Becomes visible when the opener shows it, with the comparison complete.
    SetCaption(AppTitle + u" -  Сравнение файлов из Файл-Листов");
    ReloadFileListComparation();
  } else {
    SetCaption(AppTitle + u" -  Контрольные суммы файлов каталога " + ShortenPath(StartPath));
    SetVisible(true);
    ListFolderChecksums();
  }
}

void frmCRC::Form_Resize() {
  CrcLayout layout = CrcLayoutFor(Width(), Height(), sbMain.Height());
  if (layout.list) lvMain.Move(layout.list->left, layout.list->top, layout.list->width, layout.list->height);
  if (layout.column1Width)
    if (ui::ColumnHeader* column = lvMain.ColumnHeaders().Item(1)) column->SetWidth(*layout.column1Width);
  // The status bar keeps to the bottom edge.
  if (ScaleHeight() >= sbMain.Height()) sbMain.Move(0, ScaleHeight() - sbMain.Height(), ScaleWidth(), sbMain.Height());
}

void frmCRC::Form_QueryUnload(int&, int) { QuitProgram(); }

void frmCRC::lvMain_ItemClick(ui::ListItem& item) {
  Text path = item.GetText();
  if (std::optional<std::int64_t> length = win::GetFileLength(path)) sbMain.SetSimpleText(SizeStatusText(path, *length));
}

void frmCRC::lvMain_KeyUp(int& keyCode, int shift) {
  if (keyCode != ui::vbKeyA || shift != ui::vbCtrlMask) return;
  // Rows a comparison coloured are the ones that need no attention.
  for (const auto& item : lvMain.ListItems())
    if (item->ForeColor() == lvMain.ForeColor()) item->SetSelected(true);
}

void frmCRC::ListFolderChecksums() {
  lvMain.ListItems().Clear();
  lvMain.ListItems().Add(u"Обработка ...");
  std::vector<Text> files;
  FindFiles(StartPath, u"*.*", files, false);
  lvMain.ListItems().Clear();
  // The paths are taken from the back of the list turned round, which gives its
  // room back as it empties: the rows and the whole list are never held at once.
  std::reverse(files.begin(), files.end());
  for (std::int32_t i = 0; !files.empty(); ++i) {
    const Text path = std::move(files.back());
    files.pop_back();
    if (files.size() < files.capacity() / 2) files.shrink_to_fit();
    FastCRCResult checked = FastCRCAndLength(path, 0);
    if (checked.length)
      lvMain.ListItems().Add(0, TextView(), path, {FolderChecksumCell(checked.crc, *checked.length)});
    else
      lvMain.ListItems().Add(path);
    if (i % 10 == 0) ui::DoEvents();
  }
}

void frmCRC::ReloadComparedFolders(Text secondFolder) {
  if (!win::PathFileExistsA(StartPath) || !win::PathFileExistsA(secondFolder)) QuitProgram();
  lvMain.ListItems().Clear();
  if (lvMain.ColumnHeaders().Count() < 3) {
    lvMain.ColumnHeaders().Add(u"CRC (Fast method)", 2000);
    lvMain.ColumnHeaders().Item(1)->SetWidth(5000);
  }
  lvMain.ListItems().Add(u"Обработка ...");
  std::vector<Text> startFiles;
  std::vector<Text> secondFiles;
  FindFiles(StartPath, u"*.*", startFiles, false);
  FindFiles(secondFolder, u"*.*", secondFiles, false);
  lvMain.ListItems().Clear();
  FolderComparison comparison = CompareFolderFiles(startFiles, secondFiles, ComparisonCellOfFile);
  AddRows(std::move(comparison.rows));
  if (lvMain.ListItems().Count() > 24) {
    lvMain.ColumnHeaders().Item(1)->SetWidth(5000);
    lvMain.ColumnHeaders().Item(2)->SetWidth(1900);
    lvMain.ColumnHeaders().Item(3)->SetWidth(1900);
  }
  sbMain.SetSimpleText(ProcessedFilesText(comparison.fileCount));
}

void frmCRC::ReloadFileListComparation() {
  cdMain.SetFilter(u"Файл-Лист Zemfo *.zfl|*.zfl");
  cdMain.ShowOpen();
  Text chosen = cdMain.FileName();
  if (!win::PathFileExistsA(chosen)) {
    ui::MsgBox(u"Папка не определена", ui::vbInformation, AppTitle);
    QuitProgram();
  }
  if (lvMain.ColumnHeaders().Count() < 3) {
    lvMain.ColumnHeaders().Add(chosen, 2000);
    lvMain.ColumnHeaders().Item(1)->SetWidth(4750);
  }
  lvMain.ColumnHeaders().Item(1)->SetText(u"Файл из Файл-Листа");
  lvMain.ColumnHeaders().Item(2)->SetText(ShortenPath(StartPath));
  std::vector<Text> lists{StartPath};
  if (chosen != StartPath) lists.push_back(chosen);
  FileListComparison comparison(lvMain.ListItems());
  auto compare = [&comparison](const ChecksumFileListView* entries, std::size_t count) {
    comparison.AddEntries(entries, count);
  };
  for (const Text& list : lists) {
    if (!ReadChecksumFileList(list, compare)) {
      lvMain.ListItems().Clear();  // the window shows no rows of a comparison it gives up
      ui::MsgBox(u"Файл-Лист " + list + u" пуст", ui::vbInformation, AppTitle);
      QuitProgram();
    }
  }
}

void frmCRC::AddRows(std::vector<ChecksumRow> rows) {
  for (ChecksumRow& row : rows) {
    ui::ListItem* item = lvMain.ListItems().Add(0, row.key, row.text);
    if (!item) item = lvMain.ListItems().Add(row.text);
    if (!item) continue;
    if (!row.column3.empty()) {
      item->SetSubItem(1, row.column2);
      item->SetSubItem(2, row.column3);
    } else if (!row.column2.empty()) {
      item->SetSubItem(1, row.column2);
    }
    if (row.colour) item->SetForeColor(*row.colour);
    row = ChecksumRow();  // each row's texts go once the list holds them
  }
}
