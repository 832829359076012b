// The file-list writer: the lines go into the cascading text buffer and the list is
// written in one piece at the end.
#include "checksums/frmCreateFileList.h"

#include <vector>

#include "checksums/ChecksumCells.h"
#include "checksums/ChecksumFileList.h"
#include "support/Checksums.h"
#include "support/FileFinder.h"
#include "support/FileIO.h"
#include "support/ProgramState.h"
#include "support/TextBuffer.h"

UI_DEFINE_DEFAULT_INSTANCE(frmCreateFileList)

frmCreateFileList::frmCreateFileList() : ui::Form("frmCreateFileList", u"Создание файл-листа") {
  SetBorderStyle(ui::vbFixedSingle);
  SetMaxButton(false);
  SetIcon(false);
  SetStartUpPosition(ui::vbStartUpScreen);
  SetClientSize(5430, 795);
  frMain.SetCaption(u"Ожидание ...");
  frMain.look().transparent = true;
  frMain.Move(150, 150, 5190, 240);
  pbMain.Move(150, 450, 5115, 315);
}

void frmCreateFileList::Form_Load() {
  SetVisible(true);
  cdMain.SetFilter(u"Zemfo FileList *.zfl|*.zfl");
  cdMain.ShowSave();
  Text listPath = cdMain.FileName();
  if (listPath.empty()) return;
  WriteFileList(listPath);
}

void frmCreateFileList::WriteFileList(const Text& listPath) {
  frMain.SetCaption(u"Обзор файлов каталога ...");
  std::vector<Text> files;
  FindFiles(StartPath, u"*.*", files, false);
  // Closed by the user during the walk: the list is abandoned, nothing is written.
  if (!Loaded()) return;
  std::int32_t last = ArrayUpperBound(files);
  frMain.SetCaption(FoundFilesText(static_cast<std::int64_t>(last) + 1));
  if (last >= 1) pbMain.SetMax(last);
  for (std::int32_t i = 0; i <= last; ++i) {
    const Text& path = files[static_cast<std::size_t>(i)];
    AppendToTextBuffer(ChecksumFileListLine(path, FastCRC(path, 0)), 0);
    Text().swap(files[static_cast<std::size_t>(i)]);  // the line holds the path now
    if (i % 10 == 1) {
      pbMain.SetValue(i);
      pbMain.Refresh();
    }
  }
  if (last >= pbMain.Min() && last <= pbMain.Max()) pbMain.SetValue(last);
  WriteStringToFile(TakeTextBuffer(true, 0), listPath, false);
  files.clear();
  frMain.SetCaption(u"Завершено.");
}
