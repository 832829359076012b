// The extended deletion window: everything runs inside the load handler; the lines
// are the objects, each marked once it is gone, and the passes retry every second.
#include "foldertools/frmEraser.h"

#include <vector>

#include "foldertools/LinkTest.h"
#include "platform/kernel.h"
#include "platform/ui/dialogs.h"
#include "support/ProgramState.h"
#include "support/FileIO.h"
#include "support/FolderScan.h"
#include "support/MessagePause.h"

UI_DEFINE_DEFAULT_INSTANCE(frmEraser)

namespace {

constexpr int kServiceEvery = 32;

}  // namespace

frmEraser::frmEraser() : ui::Form("frmEraser", u"Удалятор") {
  SetBorderStyle(ui::vbFixedToolWindow);
  SetMinButton(false);
  SetMaxButton(false);
  SetIcon(true);
  SetStartUpPosition(ui::vbStartUpScreen);
  SetClientSize(8115, 3765);
  lbMain.Move(0, 0, 8115, 3765);
  lbMain.look().backColor = ui::vbButtonFace;
  lbMain.look().foreColor = ui::vbBlack;
  lbMain.SetTabIndex(0);
}

void frmEraser::Form_Load() {
  if (ui::MsgBox(u"Действительно использовать Расширенное удаление", ui::vbYesNo | ui::vbCritical, AppTitle) !=
      ui::vbYes) {
    Unload();
    return;
  }
  SetCaption(AppTitle + u" - Расширенное удаление ");
  SetVisible(true);
  DeleteObjects();
}

void frmEraser::Form_QueryUnload(int&, int) { QuitProgram(); }

void frmEraser::DeleteObjects() {
  if (win::PathFileExistsA(StartPath)) {
    lbMain.Clear();
    if (EraseFileMode) {
      lbMain.AddItem(StartPath);
      while (win::PathFileExistsA(StartPath)) {
        ForceDeleteFile(StartPath);
        WaitWithEvents(1000);
      }
    } else {
      const int files = ListFolderTree();
      // Each line is deleted from the start folder down by folder handles: a folder
      // replaced by a link after the listing is never passed through.
      {
        const win::DeletionBatch batch;
        DeleteLines(
            0, files - 1, [](const Text& path) { ForceDeleteFile(path, StartPath); }, u"Удален ");
      }
      DeleteLines(
          files, lbMain.ListCount() - 1, [](const Text& path) { DeleteFolderTree(path, StartPath); }, u"Удалена ");
    }
    lbMain.Clear();
    lbMain.AddItem(u"Объекты удалены");
  }
  WaitWithEvents(5000);
  QuitProgram();
}

int frmEraser::ListFolderTree() {
  lbMain.AddItem(u"Обзор папки");
  lbMain.Refresh();
  if (IsLink(StartPath)) {
    // A link named as the folder goes as a link: what it points at lies outside the
    // folder and is never listed. A mount point is walked as a drive root is.
    ClearScanResults();
    ScanFolders = std::vector<Text>{StartPath};
    ScanFiles = std::vector<Text>();
    ScanNames = std::vector<Text>();
  } else {
    ScanFolderTree(StartPath, Text(), false);
  }
  // Copies: a handler run while the lines are added may replace the scan lists.
  const std::vector<Text> files = ScanFiles.value_or(std::vector<Text>());
  const std::vector<Text> folders = ScanFolders.value_or(std::vector<Text>());
  lbMain.Clear();
  for (const std::vector<Text>* entries : {&files, &folders}) {
    for (std::size_t i = 0; i < entries->size(); ++i) {
      lbMain.AddItem((*entries)[i]);
      if ((i + 1) % kServiceEvery == 0) ui::DoEvents();
    }
  }
  return static_cast<int>(files.size());
}

void frmEraser::DeleteLines(int first, int last, void (*remove)(const Text& path), const Text& mark) {
  if (last < first) return;
  // A line reached through a link or a mount point that has taken the place of one
  // of its folders names something outside the tree: it counts as gone.
  auto present = [](const Text& path) { return win::PathFileExistsA(path) && !ReachedThroughLink(StartPath, path); };
  for (;;) {
    for (int i = first; i <= last; ++i) {
      const Text path = lbMain.List(i);
      if (!present(path)) continue;
      remove(path);
      if (!win::PathFileExistsA(path)) {
        lbMain.SetList(i, mark + path);
        ui::DoEvents();
      }
    }
    bool left = false;
    for (int i = first; i <= last && !left; ++i) left = present(lbMain.List(i));
    if (!left) return;
    WaitWithEvents(1000);
  }
}
