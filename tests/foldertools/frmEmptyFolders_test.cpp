// The empty-folder finder's progress line: the last folder the scan lists shows on the
// list's first line while the search runs.
#include <gtest/gtest.h>

#include "foldertools/frmEmptyFolders.h"
#include "support/FolderScan.h"

namespace {

TEST(EmptyFoldersProgress, TheFirstLineShowsTheLastScannedFolder) {
  class frmEmptyFolders window;
  window.lbMain.AddItem(u"Обработка ...");
  window.lbMain.AddItem(u"T:\\other");
  ClearScanResults();
  window.clInfo_Timer();  // no scan list: the line stays
  EXPECT_EQ(window.lbMain.List(0), u"Обработка ...");
  ScanFolders = std::vector<Text>();
  window.clInfo_Timer();  // an empty one: likewise
  EXPECT_EQ(window.lbMain.List(0), u"Обработка ...");
  ScanFolders = std::vector<Text>{u"T:\\d", u"T:\\d\\a", u"T:\\d\\b"};
  window.clInfo_Timer();
  EXPECT_EQ(window.lbMain.List(0), u"Обработка ... T:\\d\\b");
  EXPECT_EQ(window.lbMain.List(1), u"T:\\other");
  ClearScanResults();
}

}  // namespace
