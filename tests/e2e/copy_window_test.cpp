// End-to-end runs of the copy window ("/SCH "): what a run copies, moves and
// reports, how the window looks before, during and after it, the exit ten seconds
// after a run, and the lists it remembers between runs.
#include <gtest/gtest.h>

#include "tests/e2e/copy_e2e.h"

namespace {

using namespace copy_e2e;

class CopyWindow : public CopyRun {};

TEST_F(CopyWindow, LoadsCollapsedWithItsDesignTextsAndAFirstStartsEmptyLists) {
  Make("src/a.txt", "a");
  RunWindow("src", {"dump", "click frmMain.pbOtherOptions", "dump"});
  const Json& w = Window(0);
  EXPECT_EQ(w["height"].Int(), 3030);
  EXPECT_EQ(w["caption"].text, "Копирование ... " + std::string("Z:\\...\\src"));
  EXPECT_EQ(Control("frRights", 0)["text"].text, checksums_e2e::kAppTitle);
  EXPECT_EQ(Control("cbOut", 0)["text"].text, "");
  EXPECT_EQ(Control("cbMask", 0)["text"].text, "*.*");
  EXPECT_EQ(Control("cbFileList", 0)["text"].text, "");
  EXPECT_FALSE(Control("cbOut2", 0)["enabled"].boolean);
  EXPECT_FALSE(Control("cbFileList", 0)["enabled"].boolean);
  EXPECT_FALSE(Control("frLog", 0)["visible"].boolean);
  EXPECT_EQ(Control("frLog", 0)["top"].Int(), 15);
  EXPECT_FALSE(Control("clExit", 0)["enabled"].boolean);
  EXPECT_EQ(Control("btStart", 0)["text"].text, "Начать копирование");
  EXPECT_EQ(Control("mtFile", 0)["text"].text, "Подготовка к копированию");
  // Expanded, one way.
  EXPECT_EQ(Window(1)["height"].Int(), 5475 + 405);
  EXPECT_FALSE(Control("pbOtherOptions", 1)["visible"].boolean);
  EXPECT_TRUE(Events("msgbox").empty());
}

TEST_F(CopyWindow, ARunCopiesWhatIsMissingSkipsEqualTargetsAndEndsTenSecondsLater) {
  for (int i = 0; i < 12; ++i) Make("src/sub" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
  Make("src/equal.txt", std::string(1200, 'e'));
  std::string target(1200, 'e');
  target[600] = 'T';  // equal by length and fast checksum: left as it is
  Make("dst/equal.txt", target);
  RunWindow("src", {"set frmMain.cbOut " + Win("dst"), "click frmMain.btStart", "wait 9999", "dump", "wait 1",
                    "dump"});
  EXPECT_EQ(Window(0)["caption"].text, Caption(12, 0));
  EXPECT_TRUE(Window(0)["topmost"].boolean);
  EXPECT_EQ(Read("dst/sub1/f4.txt"), "file 4");
  EXPECT_EQ(Read("dst/equal.txt"), target);
  // Locked for good.
  EXPECT_FALSE(Control("btStart", 0)["enabled"].boolean);
  EXPECT_EQ(Control("btStart", 0)["text"].text, "Копирование ...");
  EXPECT_FALSE(Control("cxOnlyMissed", 0)["visible"].boolean);
  EXPECT_TRUE(Control("pbMain", 0)["visible"].boolean);
  for (const char* name : {"cxAfterEmptyFolderCheck", "cxBreakFolderTree", "cxMoveFiles", "cxRemoveToRecycler",
                           "cxReport", "pbDest"})
    EXPECT_FALSE(Control(name, 0)["enabled"].boolean) << name;
  EXPECT_TRUE(Control("cbOut", 0)["locked"].boolean);
  EXPECT_TRUE(Control("cbMask", 0)["locked"].boolean);
  EXPECT_FALSE(Control("pbOtherOptions", 0)["visible"].boolean);
  EXPECT_EQ(Control("pbMain", 0)["value"].Int(), Control("pbMain", 0)["max"].Int());
  // The exit timer ended the program after ten seconds: the second dump never ran.
  EXPECT_EQ(ScriptDumps().size(), 1u);
  EXPECT_EQ(EndCode(), 0);
}

TEST_F(CopyWindow, TheEmptyFolderCheckOpensTheFinderOnTheSourceInsteadOfTheExitTimer) {
  Make("src/a.txt", "a");
  fs::create_directories(data_ / "src" / "empty");
  RunWindow("src", {"set frmMain.cbOut " + Win("dst"), "check frmMain.cxAfterEmptyFolderCheck 1",
                    "click frmMain.btStart", "wait 20000", "dump"});
  EXPECT_EQ(Window(0)["caption"].text, Caption(1, 0));
  EXPECT_FALSE(Control("clExit", 0)["enabled"].boolean);
  EXPECT_FALSE(Window(0)["topmost"].boolean);
  const Json* finder = DumpedForm("frmEmptyFolders", 0);
  ASSERT_NE(finder, nullptr);
  EXPECT_TRUE((*finder)["visible"].boolean);
  EXPECT_NE((*finder)["caption"].text.find(Win("src")), std::string::npos);
}

TEST_F(CopyWindow, AnEmptyDestinationAsksForAFolderAndTheWindowStaysUsable) {
  Make("src/a.txt", "a");
  RunWindow("src", {"set frmMain.cbOut    ", "click frmMain.btStart", "dump"});
  auto boxes = Events("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ((*boxes[0])["text"].text, "Выберите папку, в которую будем копировать");
  EXPECT_EQ((*boxes[0])["title"].text, "Ошибка");
  EXPECT_EQ((*boxes[0])["style"].Int(), 64);
  EXPECT_TRUE(Control("btStart", 0)["enabled"].boolean);
  EXPECT_FALSE(Control("clExit", 0)["enabled"].boolean);
}

TEST_F(CopyWindow, OptionsOfTheWindowReachTheRun) {
  struct Case {
    const char* name;
    std::string option;
    int copied;
    std::vector<std::string> present;  // in dst, with what b.txt holds there
    std::string bHolds;
  };
  std::string newB = std::to_string(checksums_e2e::AsciiFastCrc("new b")) + "b.txt";
  const Case cases[] = {
      {"only missing", "check frmMain.cxOnlyMissed 1", 1, {"a.txt", "b.txt", "deep"}, "old b"},
      {"flattened", "check frmMain.cxBreakFolderTree 1", 2, {newB, "a.txt", "b.txt", "x.txt"}, "old b"},
      {"masks", "set frmMain.cbMask *.md;b*", 1, {"a.txt", "b.txt"}, "new b"},
  };
  for (const Case& c : cases) {
    fs::remove_all(data_);
    Make("src/b.txt", "new b");
    Make("src/deep/x.txt", "x");
    Make("dst/a.txt", "a stays");
    Make("dst/b.txt", "old b");
    RunWindow("src", {"set frmMain.cbOut " + Win("dst"), c.option, "click frmMain.btStart", "dump"});
    std::vector<std::string> present = c.present;
    std::sort(present.begin(), present.end());
    EXPECT_EQ(Names("dst"), present) << c.name;
    EXPECT_EQ(Read("dst/b.txt"), c.bHolds) << c.name;
    EXPECT_EQ(Window(0)["caption"].text, Caption(c.copied, 0)) << c.name;
  }
}

TEST_F(CopyWindow, FlatteningTwoNamesakesThenASecondRunGivesEachItsChecksumName) {
  Make("src/a/x.txt", "first x");
  Make("src/b/x.txt", "second x");
  std::vector<std::string> script = {"set frmMain.cbOut " + Win("flat"), "check frmMain.cxBreakFolderTree 1",
                                     "click frmMain.btStart", "dump"};
  RunWindow("src", script);
  EXPECT_EQ(Window(0)["caption"].text, Caption(2, 0));
  EXPECT_EQ(Read("flat/x.txt"), "first x");
  std::string second = std::to_string(checksums_e2e::AsciiFastCrc("second x"));
  std::string first = std::to_string(checksums_e2e::AsciiFastCrc("first x"));
  EXPECT_EQ(Read("flat/" + second + "x.txt"), "second x");
  RunWindow("src", script);
  EXPECT_EQ(Window(0)["caption"].text, Caption(1, 0));
  EXPECT_EQ(Read("flat/" + first + "x.txt"), "first x");
  EXPECT_EQ(Names("flat").size(), 3u);
}

TEST_F(CopyWindow, TheSecondDestinationIsUsedOnlyWhileItsBoxIsTicked) {
  Make("src/a/new.txt", "new");
  Make("src/same.txt", "same");
  Make("dst/same.txt", "same");
  RunWindow("src", {"set frmMain.cbOut " + Win("dst"), "check frmMain.opNewFilesToNewFolder 1",
                    "set frmMain.cbOut2 " + Win("also"), "click frmMain.btStart", "dump"});
  EXPECT_EQ(Names("also"), std::vector<std::string>{"new.txt"});
  // Remembered, but not ticked in the next run: no second copy.
  fs::remove_all(data_ / "also");
  fs::remove_all(data_ / "dst");
  RunWindow("src", {"dump", "click frmMain.btStart", "dump"});
  EXPECT_EQ(Control("cbOut2", 0)["text"].text, Win("also"));
  EXPECT_EQ(Window(1)["caption"].text, Caption(2, 0));
  EXPECT_FALSE(Exists("also"));
}

TEST_F(CopyWindow, MovingKeepsASourceWhoseCopyFailedAndSendsTheOthersAway) {
  struct Case {
    bool toTrash;
  };
  for (Case c : {Case{false}, Case{true}}) {
    fs::remove_all(data_);
    fs::remove_all(root_ / "home");
    Make("src/moved.txt", "moved");
    Make("src/equal.txt", "equal");
    Make("dst/equal.txt", "equal");
    Make("src/blocked/kept.txt", "kept");
    Make("dst/blocked", "a file where the folder should be");
    std::vector<std::string> script = {"set frmMain.cbOut " + Win("dst"), "check frmMain.cxMoveFiles 1"};
    if (c.toTrash) script.push_back("check frmMain.cxRemoveToRecycler 1");
    script.insert(script.end(), {"click frmMain.btStart", "dump"});
    RunWindow("src", script);
    EXPECT_EQ(Window(0)["caption"].text, Caption(1, 1)) << c.toTrash;
    EXPECT_EQ(Read("dst/moved.txt"), "moved");
    EXPECT_FALSE(Exists("src/moved.txt")) << c.toTrash;
    EXPECT_FALSE(Exists("src/equal.txt")) << c.toTrash;
    EXPECT_EQ(Read("src/blocked/kept.txt"), "kept");
    fs::path trash = root_ / "home" / ".local" / "share" / "Trash";
    EXPECT_EQ(fs::exists(trash / "files" / "moved.txt"), c.toTrash);
    EXPECT_EQ(fs::exists(trash / "files" / "equal.txt"), c.toTrash);
    if (!c.toTrash) continue;
    // Debian's trash-cli, pointed at the test's home trash, lists what the Recycle Bin
    // received with where it came from.
    zemfo_test::RunOptions list;
    list.environment["HOME"] = (root_ / "home").string();
    list.environment["XDG_DATA_HOME"] = (root_ / "home" / ".local" / "share").string();
    zemfo_test::RunResult listed = zemfo_test::RunProgram("/usr/bin/trash-list", list);
    if (!listed.started) {
      ADD_FAILURE() << "trash-list (Debian's trash-cli) is not installed";
      continue;
    }
    EXPECT_NE(listed.standardOutput.find((data_ / "src" / "moved.txt").string()), std::string::npos)
        << listed.standardOutput << listed.standardError;
    EXPECT_NE(listed.standardOutput.find((data_ / "src" / "equal.txt").string()), std::string::npos);
    EXPECT_EQ(listed.standardOutput.find("kept.txt"), std::string::npos);
  }
}

TEST_F(CopyWindow, AReportListsWhatNeedsCopyingAndItsTickedEntriesAreCopiedUnderEveryForm) {
  struct Case {
    bool sourceSlash, destSlash;
  };
  for (Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    std::string label = std::to_string(c.sourceSlash) + std::to_string(c.destSlash);
    fs::remove_all(data_);
    Make("src/a/b.txt", "b");
    Make("src/c.txt", "c");
    Make("src/same.txt", "same");
    Make("dst/same.txt", "same");
    std::string source = Win("src") + (c.sourceSlash ? "\\" : "");
    std::string dest = Win("dst") + (c.destSlash ? "\\" : "");
    RunCopy("/SCH " + source, {"set frmMain.cbOut " + dest, "check frmMain.cxReport 1", "click frmMain.btStart",
                               "dump", "tick frmMain.lbLog 0 1", "click frmMain.btCopySelectedFiles", "dump"});
    EXPECT_EQ(Texts(Control("lbLog", 0)["items"]),
              (std::vector<std::string>{Win("src/c.txt"), Win("src/a/b.txt")}))
        << label;
    EXPECT_TRUE(Control("frLog", 0)["visible"].boolean) << label;
    EXPECT_FALSE(Control("clExit", 0)["enabled"].boolean) << label;
    EXPECT_EQ(Window(0)["caption"].text.rfind("Копирование ... ", 0), 0u) << label;
    EXPECT_TRUE(fs::is_directory(data_ / "dst" / "a")) << label;
    EXPECT_EQ(Read("dst/c.txt"), "c") << label;
    EXPECT_FALSE(Exists("dst/a/b.txt")) << label;
    EXPECT_TRUE(Control("lbLog", 1)["checked"].items.empty()) << label;
    EXPECT_TRUE(Control("clExit", 1)["enabled"].boolean) << label;
  }
}

TEST_F(CopyWindow, TheListsAreRememberedAcrossRunsInOnePrefix) {
  Make("src/a.txt", "a");
  RunWindow("src", {"set frmMain.cbOut " + Win("one"), "set frmMain.cbMask *.txt", "click frmMain.btStart"});
  RunWindow("src", {"dump", "set frmMain.cbOut " + Win("two"), "set frmMain.cbMask   ", "click frmMain.btStart",
                    "dump"});
  // The first (oldest) destination is shown; the mask list always starts at "*.*".
  EXPECT_EQ(Control("cbOut", 0)["text"].text, Win("one"));
  EXPECT_EQ(Texts(Control("cbOut", 0)["items"]), std::vector<std::string>{Win("one")});
  EXPECT_EQ(Control("cbMask", 0)["text"].text, "*.*");
  EXPECT_EQ(Texts(Control("cbMask", 0)["items"]), std::vector<std::string>{"*.txt"});
  EXPECT_EQ(Control("cbMask", 1)["text"].text, "*.*");
  RunWindow("src", {"dump"});
  EXPECT_EQ(Texts(Control("cbOut", 0)["items"]), (std::vector<std::string>{Win("one"), Win("two")}));
  EXPECT_EQ(Texts(Control("cbMask", 0)["items"]), (std::vector<std::string>{"*.txt", "*.*"}));
  EXPECT_EQ(Texts(Control("cbFileList", 0)["items"]), std::vector<std::string>{"*.*"});
  // Shift+Backspace takes the selected entry out for good.
  RunWindow("src", {"select frmMain.cbOut 1", "set frmMain.cbOut " + Win("one"),
                    "key frmMain.cbOut down 8 shift", "dump"});
  RunWindow("src", {"dump"});
  EXPECT_EQ(Texts(Control("cbOut", 0)["items"]), std::vector<std::string>{Win("one")});
}

TEST_F(CopyWindow, TheFolderPickerAppendsItsChoiceAndCancelSavesTheListsAnyway) {
  Make("src/a.txt", "a");
  fs::create_directories(data_ / "picked");
  RunWindow("src", {"answer folder " + Win("picked"), "click frmMain.pbDest", "dump", "click frmMain.pbDest",
                    "dump"});
  EXPECT_EQ(Control("cbOut", 0)["text"].text, Win("picked"));
  // Appended by the picker and again by the saving that follows it.
  EXPECT_EQ(Texts(Control("cbOut", 0)["items"]), (std::vector<std::string>{Win("picked"), Win("picked")}));
  auto dialogs = Events("dialog");
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ((*dialogs[0])["kind"].text, "folder");
  RunWindow("src", {"dump"});
  EXPECT_EQ(Texts(Control("cbOut", 0)["items"]), std::vector<std::string>{Win("picked")});
}

}  // namespace
