// The empty-folder finder from inside: its progress line shows the last folder the
// scan lists while the search runs; a deletion never goes through a link that has
// taken the place of a listed folder's parent.
#include <gtest/gtest.h>

#include <filesystem>

#include "foldertools/frmEmptyFolders.h"
#include "support/FolderScan.h"
#include "support/ProgramState.h"
#include "tests/testing/TempPrefix.h"
#include "tests/testing/UiTesting.h"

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

TEST(EmptyFoldersDelete, AListedFolderReachedThroughALinkThatReplacedItsParentIsLeftAlone) {
  testing_support::TempPrefix machine;
  ui_testing::Harness harness({"answer msgbox yes"});
  ASSERT_TRUE(harness.ok);
  machine.MakeFolder("d/a/b");
  machine.MakeFolder("d/c");
  machine.MakeFile("outside/b/keep.txt", "k");
  StartPath = machine.Path("d");
  const Text b = StartPath + u"\\a\\b", c = StartPath + u"\\c";
  class frmEmptyFolders window;
  window.lbMain.AddItem(b);
  window.lbMain.AddItem(c);
  window.lbMain.SetSelected(0, true);
  window.lbMain.SetSelected(1, true);
  // After the search, another program swaps d\a for a link to a folder outside.
  std::filesystem::rename(machine.Host("d/a"), machine.Host("moved"));
  std::filesystem::create_directory_symlink(machine.Host("outside"), machine.Host("d/a"));
  int key = 46;
  window.lbMain_KeyUp(key, 0);
  EXPECT_EQ(machine.ReadFile("outside/b/keep.txt"), "k");
  EXPECT_EQ(window.lbMain.List(0), u"Нет доступа к " + b);
  EXPECT_EQ(window.lbMain.List(1), u"Удален " + c);
  EXPECT_FALSE(machine.Exists("d/c"));
  StartPath.clear();
}

}  // namespace
