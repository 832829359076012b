// "/EFD ": the empty-folder finder lists the folders within the stored size limit,
// counts their files, steps the limit, and deletes the selected folders for good.
#include <gtest/gtest.h>

#include <thread>

#include "tests/e2e/foldertools_e2e.h"
#include "tests/testing/HeldFile.h"

namespace {

using foldertools_e2e::kAppTitle;
using Strings = std::vector<std::string>;

class EmptyFolders : public foldertools_e2e::FolderToolRun {
 protected:
  std::vector<std::string> Listed(int n = 0) const { return Items("frmEmptyFolders", "lbMain", n); }
};

TEST_F(EmptyFolders, WithoutAStoredLimitOnlyTreesOfZeroBytesAreListed) {
  Folder("d/a/b");
  File("d/a/zero.txt");
  File("d/c/one.txt", "x");
  File("d/e/f/zero");
  auto result = Run("/EFD " + T("d"), {"dump"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(EndCode(), 0);
  const auto* form = Form("frmEmptyFolders", 0);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ((*form)["caption"].text, "Пустые папки директории " + T("d"));
  EXPECT_EQ(ControlText("frmEmptyFolders", "fr01", 0), "Пустыми считать папки не более 00 кб");
  EXPECT_EQ(ControlText("frmEmptyFolders", "frRights", 0), kAppTitle);
  EXPECT_EQ(ControlText("frmEmptyFolders", "frFilesCount", 0), "");
  // Breadth-first: the start folder holds a byte, its empty subtrees are listed.
  EXPECT_EQ(Listed(), (Strings{T("d\\a"), T("d\\e"), T("d\\a\\b"), T("d\\e\\f")}));
}

TEST_F(EmptyFolders, TheStartFolderAndEveryAncestorWithinTheLimitAreListed) {
  Folder("d/a/b");
  File("d/a/zero.txt");
  auto result = Run("/EFD " + T("d"), {"dump"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(Listed(), (Strings{T("d"), T("d\\a"), T("d\\a\\b")}));
}

TEST_F(EmptyFolders, TheLimitCountsKilobytesAndMustFitThirtyTwoBits) {
  File("d/k1024/f", std::string(1024, 'a'));
  File("d/k1025/f", std::string(1025, 'a'));
  machine_.MakeSparseFile("d/big/huge.bin", 3LL << 30);
  struct Case {
    const char16_t* stored;
    const char* label;
    Strings listed;
  };
  const Case cases[] = {
      {u"1", "01", {T("d\\k1024")}},
      {u"1 kb", "01", {T("d\\k1024")}},
      {u"2", "02", {T("d\\k1024"), T("d\\k1025")}},
      // The largest limit that fits: 2 GiB less 1 KiB; a 3 GiB file stays out.
      {u"2097151", "2097151", {T("d\\k1024"), T("d\\k1025")}},
      // 2 GiB does not fit: no search, an empty list.
      {u"2097152", "2097152", {}},
      {u"many", "00", {}},
  };
  for (const Case& c : cases) {
    SetSetting(u"EmptyFolderSize", c.stored);
    Run("/EFD " + T("d"), {"dump"});
    EXPECT_EQ(ControlText("frmEmptyFolders", "fr01", 0), std::string("Пустыми считать папки не более ") + c.label + " кб")
        << cp::ToUtf8(c.stored);
    EXPECT_EQ(Listed(), c.listed) << cp::ToUtf8(c.stored);
  }
}

TEST_F(EmptyFolders, PressingTheMouseOnALineCountsTheFilesOfItsTree) {
  Folder("s/n0");
  File("s/n1/a");
  for (int i = 0; i < 3; ++i) File("s/n5/f" + std::to_string(i));
  File("s/n5/sub/g1");
  File("s/n5/sub/deeper/g2");
  auto result = Run("/EFD " + T("s"), {"dump", "select frmEmptyFolders.lbMain 1", "mouse frmEmptyFolders.lbMain down left",
                                       "dump", "select frmEmptyFolders.lbMain 2",
                                       "mouse frmEmptyFolders.lbMain down right", "dump",
                                       "select frmEmptyFolders.lbMain 3", "mouse frmEmptyFolders.lbMain down left",
                                       "dump", "select frmEmptyFolders.lbMain 0",
                                       "mouse frmEmptyFolders.lbMain down left", "dump"});
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(Listed(0), (Strings{T("s"), T("s\\n0"), T("s\\n1"), T("s\\n5"), T("s\\n5\\sub"), T("s\\n5\\sub\\deeper")}));
  const std::string prefix = "Файлов в выделенном каталоге";
  EXPECT_EQ(ControlText("frmEmptyFolders", "frFilesCount", 1), prefix + " 0");
  EXPECT_EQ(ControlText("frmEmptyFolders", "frFilesCount", 2), prefix + " 1");
  EXPECT_EQ(ControlText("frmEmptyFolders", "frFilesCount", 3), prefix + " 5");
  EXPECT_EQ(ControlText("frmEmptyFolders", "frFilesCount", 4), prefix + " 6");
}

TEST_F(EmptyFolders, ADoubleClickOpensTheLineInExplorer) {
  machine_.WriteConfig("[drives]\nT = " + machine_.Data() + ", fixed, Tests\n[programs]\nexplorer = /bin/true\n" +
                       "[registry]\nwrite = HKCU, HKLM\n");
  Folder("d/a b");
  auto result = Run("/EFD " + T("d"), {"select frmEmptyFolders.lbMain 1", "dblclick frmEmptyFolders.lbMain"});
  EXPECT_EQ(result.exitCode, 0);
  auto launches = Events("launch");
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ((*launches[0])["command"].text, "Explorer " + T("d\\a b"));
}

TEST_F(EmptyFolders, PressingTheMouseOnAnEmptyListCountsNothing) {
  File("full/one", "x");
  Run("/EFD " + T("full"), {"mouse frmEmptyFolders.lbMain down left", "dump"});
  EXPECT_EQ(Listed(), Strings{});
  EXPECT_EQ(ControlText("frmEmptyFolders", "frFilesCount", 0), "Файлов в выделенном каталоге 0");
}

TEST_F(EmptyFolders, TheArrowsStepTheStoredLimitAndNeverGoBelowZero) {
  Folder("d/a");
  File("d/k/f", std::string(1024, 'a'));
  struct Case {
    const char16_t* before;  // nullptr: no value stored
    const char* arrow;
    const char16_t* after;
    const char* label;
  };
  const Case cases[] = {
      {u"0", "down", u"1", "01"},        {nullptr, "down", u"1", "01"}, {u"9", "up", u"10", "10"},
      {u"5", "down", u"4", "04"},        {u"123", "up", u"124", "124"}, {u"2.5", "up", u"4", "04"},
  };
  for (const Case& c : cases) {
    if (c.before) SetSetting(u"EmptyFolderSize", c.before);
    else DeleteRegValue(win::HKEY_LOCAL_MACHINE, foldertools_e2e::kSettingsKey, u"EmptyFolderSize");
    Run("/EFD " + T("d"), {"dump", std::string("click frmEmptyFolders.udSize ") + c.arrow, "dump"});
    EXPECT_EQ(Setting(u"EmptyFolderSize"), c.after) << c.arrow << " from " << (c.before ? cp::ToUtf8(c.before) : "none");
    EXPECT_EQ(ControlText("frmEmptyFolders", "fr01", 1), std::string("Пустыми считать папки не более ") + c.label + " кб");
    // The list is not searched again with the new limit.
    EXPECT_EQ(Listed(1), Listed(0));
  }
}

TEST_F(EmptyFolders, WithoutWriteAccessTheArrowChangesNothing) {
  machine_.WriteConfig("[drives]\nT = " + machine_.Data() + ", fixed, Tests\n[registry]\nwrite = HKCU\n");
  Folder("d");
  Run("/EFD " + T("d"), {"click frmEmptyFolders.udSize up", "dump"});
  EXPECT_EQ(Setting(u"EmptyFolderSize"), u"");
  EXPECT_EQ(ControlText("frmEmptyFolders", "fr01", 0), "Пустыми считать папки не более 00 кб");
}

TEST_F(EmptyFolders, CtrlASelectsEveryLineAndOnlyCtrlAloneDoes) {
  Folder("d/a");
  Folder("d/b");
  Run("/EFD " + T("d"), {"key frmEmptyFolders.lbMain up 65 ctrl shift", "dump", "key frmEmptyFolders.lbMain up 65 ctrl",
                         "dump"});
  EXPECT_EQ(Selected("frmEmptyFolders", "lbMain", 0), std::vector<long long>{});
  EXPECT_EQ(Selected("frmEmptyFolders", "lbMain", 1), (std::vector<long long>{0, 1, 2}));
}

TEST_F(EmptyFolders, F5SearchesAgainWithTheLimitStoredNow) {
  Folder("d/a");
  File("d/k/f", "x");
  Run("/EFD " + T("d"), {"dump", "click frmEmptyFolders.udSize up", "key frmEmptyFolders.lbMain up 116", "dump"});
  EXPECT_EQ(Listed(0), Strings{T("d\\a")});
  EXPECT_EQ(Listed(1), (Strings{T("d"), T("d\\a"), T("d\\k")}));
}

TEST_F(EmptyFolders, AnsweringNoToTheDeletionChangesNothing) {
  Folder("d/a");
  Folder("d/b");
  Run("/EFD " + T("d"), {"answer msgbox no", "key frmEmptyFolders.lbMain up 65 ctrl",
                         "key frmEmptyFolders.lbMain up 46", "dump"});
  auto boxes = Events("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ((*boxes[0])["text"].text, "Действительно удалить выделенные каталоги");
  EXPECT_EQ((*boxes[0])["title"].text, "Казнь папок");
  EXPECT_EQ((*boxes[0])["style"].Int(), 36);
  EXPECT_EQ(Listed(), (Strings{T("d"), T("d\\a"), T("d\\b")}));
  EXPECT_TRUE(Exists("d/a"));
  EXPECT_TRUE(Exists("d/b"));
}

TEST_F(EmptyFolders, DeleteRemovesTheSelectedFoldersAndMarksEachLine) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no file held by another program
  Folder("d/gone/sub");
  File("d/gone/zero");
  File("d/held/busy");
  Folder("d/kept");
  testing_support::HeldByAnotherProgram holder(machine_.Path("d/held/busy"));
  ASSERT_TRUE(holder.Held());
  // Lines: d, d\gone, d\held, d\kept, d\gone\sub. Select gone, held and the
  // subfolder of gone; Shift+Delete deletes like Delete.
  Run("/EFD " + T("d"),
      {"answer msgbox yes", "select frmEmptyFolders.lbMain 1", "select frmEmptyFolders.lbMain 2 ctrl",
       "select frmEmptyFolders.lbMain 4 ctrl", "key frmEmptyFolders.lbMain up 46 shift", "dump"});
  EXPECT_EQ(Listed(), (Strings{T("d"), "Удален " + T("d\\gone"), "Нет доступа к " + T("d\\held"), T("d\\kept"),
                               "Удален " + T("d\\gone\\sub")}));
  EXPECT_FALSE(Exists("d/gone"));
  EXPECT_TRUE(Exists("d/held/busy"));
  EXPECT_TRUE(Exists("d/kept"));
}

TEST_F(EmptyFolders, ASecondDeleteMarksTheMarkedLinesAgain) {
  Folder("d/a");
  Run("/EFD " + T("d\\a"), {"answer msgbox yes", "answer msgbox yes", "select frmEmptyFolders.lbMain 0",
                            "key frmEmptyFolders.lbMain up 46", "key frmEmptyFolders.lbMain up 46", "dump"});
  EXPECT_EQ(Listed(), Strings{"Удален Удален " + T("d\\a")});
}

TEST_F(EmptyFolders, AStartFolderThatIsALinkIsNotSearched) {
  Folder("outside/empty");
  machine_.MakeLink("link", machine_.Host("outside"));
  Run("/EFD " + T("link"), {"dump"});
  EXPECT_EQ(Listed(), Strings{});
  Run("/EFD " + T("outside"), {"dump"});
  EXPECT_EQ(Listed(), (Strings{T("outside"), T("outside\\empty")}));
}

TEST_F(EmptyFolders, DeletionLeavesLinkedFoldersAndOtherFileSystemsAlone) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no file system mounted in it
  File("outside/keep1", "x");
  File("outside/keep2");
  Folder("d/empty");
  machine_.MakeLink("d/link", machine_.Host("outside"));
  std::string why;
  const bool mounted = MountTmpfs("d/mnt", why);
  if (mounted) File("d/mnt/keep3");
  SetSetting(u"EmptyFolderSize", u"1");
  Run("/EFD " + T("d"), {"answer msgbox yes", "key frmEmptyFolders.lbMain up 65 ctrl", "key frmEmptyFolders.lbMain up 46",
                         "dump"});
  EXPECT_TRUE(Exists("outside/keep1"));
  EXPECT_TRUE(Exists("outside/keep2"));
  EXPECT_FALSE(Exists("d/empty"));
  EXPECT_FALSE(Exists("d/link"));  // the link itself goes
  Strings listed = Listed();
  if (!mounted) {
    EXPECT_EQ(listed, (Strings{"Удален " + T("d"), "Удален " + T("d\\empty"), "Удален " + T("d\\link")}));
    GTEST_SKIP() << why;
  }
  EXPECT_TRUE(Exists("d/mnt/keep3"));
  EXPECT_EQ(listed, (Strings{"Нет доступа к " + T("d"), "Удален " + T("d\\empty"), "Удален " + T("d\\link"),
                             "Нет доступа к " + T("d\\mnt")}));
}

}  // namespace
